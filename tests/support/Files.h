#pragma once

#include <QByteArray>
#include <QString>

namespace kestro::test {

// A file's whole content; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Replaces a file's content; false when it could not all be written.
bool writeFile(const QString& path, const QByteArray& content);

} // namespace kestro::test
