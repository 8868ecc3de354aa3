#pragma once

#include <QByteArray>
#include <QString>

namespace kestro::monitor {

// ISO-8859-1 bytes of a text. A character ISO-8859-1 cannot hold is written as an XML character
// reference of its code point ("&#8364;" for the euro sign), so nothing of the text is lost.
QByteArray toLatin1WithReferences(const QString& text);

// Replaces the file's content with the text in that encoding. A file left read-only is made
// writable first. Throws Failure naming the file when it cannot be written.
void writeLatin1File(const QString& path, const QString& text);
// The same for a file only its owner may read and write (0600), as the detail files and the mail
// report are: they hold record texts. A new file is created so; an existing one is made so first.
void writePrivateLatin1File(const QString& path, const QString& text);

// Makes an existing file writable by its owner, so that it can be replaced or deleted.
void clearReadOnly(const QString& path);

} // namespace kestro::monitor
