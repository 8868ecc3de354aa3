#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro::devbroker {

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QByteArray readWholeFile(const QString& path, bool* ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

bool appendRecord(const QString& path, const QByteArray& record, qint64 maxFileBytes)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    QByteArray data;
    data.reserve(record.size() + 2);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        if (info.st_size + record.size() + 2 > maxFileBytes) {
            ::close(fd);
            const QByteArray older = QFile::encodeName(path + QStringLiteral(".1"));
            ::rename(name.constData(), older.constData());
            fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
        } else {
            // A record cut short by a kill ends the file without its LF: end it, so this record
            // starts on a line of its own instead of running into the cut one.
            char last = '\n';
            if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
                data += '\n';
        }
    }
    data += record;
    data += '\n';
    // One write of the whole line: O_APPEND puts it at the end in one piece.
    const char* from = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, from, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        from += written;
        left -= written;
    }
    ::close(fd);
    return left == 0;
}

} // namespace kestro::devbroker
