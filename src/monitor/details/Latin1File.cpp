#include "monitor/details/Latin1File.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestro::monitor {

QByteArray toLatin1WithReferences(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t codePoint : text.toUcs4()) {
        if (codePoint < 0x100)
            bytes.append(static_cast<char>(codePoint));
        else
            bytes.append("&#" + QByteArray::number(static_cast<quint32>(codePoint)) + ';');
    }
    return bytes;
}

void clearReadOnly(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::WriteUser);
}

void writeLatin1File(const QString& path, const QString& text)
{
    clearReadOnly(path);
    QFile file(path);
    const QByteArray bytes = toLatin1WithReferences(text);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        throw Failure(QStringLiteral("The file %1 could not be written: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

} // namespace kestro::monitor
