#pragma once

#include <QByteArray>
#include <QString>

namespace kestro::devbroker {

// Writes the whole file through a temporary file in the same folder and a rename, so a reader
// sees the old content or the new one, never a part. Creates missing parent folders.
// Returns false and fills error when it fails; the old file then stays as it was.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);

// The whole file, or nullopt-like empty with ok=false when it cannot be read.
QByteArray readWholeFile(const QString& path, bool* ok = nullptr);

// Appends one record (a line without LF) to a log: one write() of the whole line to a file
// opened with O_APPEND. When the file does not end with an LF (a record cut short by a kill),
// an LF goes first, so records never run into each other; when the line would take the file
// past maxFileBytes, the file is renamed to PATH.1 (replacing the older one) and a new one is
// begun. Returns false on failure.
bool appendRecord(const QString& path, const QByteArray& record, qint64 maxFileBytes);

} // namespace kestro::devbroker
