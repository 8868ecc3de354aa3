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

// Appends one line (LF added) and flushes it; returns false on failure.
bool appendLine(const QString& path, const QByteArray& line);

} // namespace kestro::devbroker
