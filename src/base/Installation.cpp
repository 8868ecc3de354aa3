#include "base/Installation.h"

#include "BuildInfo.h"
#include "base/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kestro {

namespace {
// Permission bits say little (root ignores them, read-only mounts keep them): try a file.
bool canCreateFileIn(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kestro-write-test-XXXXXX")));
    return probe.open();
}

bool samePlace(const QString& a, const QString& b)
{
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}
} // namespace

bool runsInstalled()
{
    // The program's folder does not change while it runs.
    static const bool installed = [] {
        const QString folder = programFolder();
        return samePlace(folder, QString::fromUtf8(build::installedProgramFolder)) ||
               !canCreateFileIn(folder);
    }();
    return installed;
}

QString defaultUserDatabasePath()
{
    const QString folder =
        runsInstalled() ? QString::fromUtf8(build::sharedStateFolder) : programFolder();
    return QDir(folder).filePath(QStringLiteral("CRVDB.db"));
}

} // namespace kestro
