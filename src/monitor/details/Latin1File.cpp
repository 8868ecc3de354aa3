/*
 * Text is first turned into ISO-8859-1 bytes, then one helper opens, truncates and fills the file
 * and reports a failed step as a Failure. The public and the private writer differ only in how
 * they treat permissions before the open.
 */
#include "monitor/details/Latin1File.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace kestro::monitor {

QByteArray toLatin1WithReferences(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Going by code point keeps a surrogate pair together: U+1F600 gives the one reference
    // &#128512; instead of two halves.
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

namespace {
void writeBytes(const QString& path, const QByteArray& bytes,
                std::optional<QFileDevice::Permissions> permissions)
{
    QFile file(path);
    // Built at the moment of the throw, so errorString() describes the step that just failed.
    const auto failed = [&] {
        return Failure(QStringLiteral("The file %1 could not be written: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    // An existing file keeps its mode on open: it is narrowed before the text goes in.
    if (permissions && file.exists() && !file.setPermissions(*permissions))
        throw failed();
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    // The flush brings a late write error, such as a full disk, to light here; the destructor's
    // close could not report it.
    if (!(permissions ? file.open(mode, *permissions) : file.open(mode)) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw failed();
}
} // namespace

void writeLatin1File(const QString& path, const QString& text)
{
    clearReadOnly(path);
    writeBytes(path, toLatin1WithReferences(text), std::nullopt);
}

void writePrivateLatin1File(const QString& path, const QString& text)
{
    // Setting the owner's read and write bits also lifts a read-only mark, so clearReadOnly is not
    // needed.
    writeBytes(path, toLatin1WithReferences(text), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace kestro::monitor
