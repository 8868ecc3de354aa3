/*
 * Handles a whole file in one call; the open is tested first, so a failed one skips the read or
 * write.
 */
#include "support/Files.h"

#include <QFile>

namespace kestro::test {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

} // namespace kestro::test
