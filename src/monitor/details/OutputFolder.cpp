#include "monitor/details/OutputFolder.h"

#include "base/Installation.h"
#include "base/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kestro::monitor {

namespace {
QString& folderOverride()
{
    static QString value;
    return value;
}

// Permission bits say little (root ignores them, read-only mounts keep them): try a file.
bool canCreateFileIn(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kestro-write-test-XXXXXX")));
    return probe.open();
}
} // namespace

QString outputFolderFor(const QString& preferred)
{
    if (!preferred.isEmpty() && canCreateFileIn(preferred))
        return QDir::cleanPath(preferred);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return QDir::cleanPath(data);
}

QString outputFolder()
{
    const QString& over = folderOverride();
    if (!over.isEmpty())
        return over;
    // An installed program writes its detail files into the operator's own data folder.
    return outputFolderFor(runsInstalled() ? QString() : programFolder());
}

void overrideOutputFolderForTesting(const QString& folder)
{
    folderOverride() = folder;
}

} // namespace kestro::monitor
