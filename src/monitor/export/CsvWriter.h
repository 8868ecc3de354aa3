#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestro::monitor {

// One field as RFC 4180 writes it: in double quotes, with its quotes doubled, when it holds a
// comma, a quote, a carriage return or a line feed; else as it is.
QString csvField(const QString& value);
// One record: the fields joined by commas and ended by CR LF, in UTF-8.
QByteArray csvRecord(const QStringList& fields);

} // namespace kestro::monitor
