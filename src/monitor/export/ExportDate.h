#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

namespace kestro::monitor {

// The date column as an export writes it: "yyyy-MM-ddTHH:mm:ss" for a moment (a fraction of a
// second is left out), and the stored text as it is when it names no moment that has an ISO
// form ("-4713-01-01 00:00:00").

// From the stored text's UTF-8. The stored form ("yyyy-MM-dd HH:mm:ss", a "T" between or a
// fraction after the seconds allowed) is read digit by digit, with no time zone looked up;
// any other text goes the long way through QDateTime.
void appendExportDate(QByteArray& out, QByteArrayView storedUtf8);
// From a value a driver answered (a QDateTime, a QDate or text).
QByteArray exportDate(const QVariant& value);

} // namespace kestro::monitor
