/*
 * Turns a stored or driver-given date into the bytes of an export field. Text in the stored form
 * is checked digit by digit and copied in slices; other text goes through QDateTime and is kept
 * unchanged if that gives no ISO form. Driver dates skip the text check.
 */
#include "monitor/export/ExportDate.h"

#include "monitor/EventRendering.h"

#include <QDate>
#include <QDateTime>

namespace kestro::monitor {

namespace {
// Does no bounds check, so the caller must have tested the size first; a sign or a space fails.
bool digitsAt(QByteArrayView text, qsizetype from, qsizetype count, int& value)
{
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// True when the text is the stored form of a valid moment.
bool isStoredMoment(QByteArrayView text)
{
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':')
        return false;
    if (text.size() > 19) {
        // At most 29 characters leaves nine fraction digits, so even 999999999 fits the int.
        if (text[19] != '.' || text.size() == 20 || text.size() > 29)
            return false;
        int fraction = 0;
        if (!digitsAt(text, 20, text.size() - 20, fraction))
            return false;
    }
    int year, month, day, hour, minute, second;
    // The && order matters: each number is set before the range checks at the end read it.
    return digitsAt(text, 0, 4, year) && digitsAt(text, 5, 2, month) &&
           digitsAt(text, 8, 2, day) && digitsAt(text, 11, 2, hour) &&
           digitsAt(text, 14, 2, minute) && digitsAt(text, 17, 2, second) &&
           QDate::isValid(year, month, day) && hour < 24 && minute < 60 && second < 60;
}

// The ISO form of a moment, or the empty text when it has none (years outside 0..9999).
QByteArray isoOf(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(Qt::ISODate).toUtf8() : QByteArray();
}
} // namespace

void appendExportDate(QByteArray& out, QByteArrayView storedUtf8)
{
    if (isStoredMoment(storedUtf8)) {
        // "2024-03-05 07:08:09.123" becomes "2024-03-05T07:08:09": ten characters, the T in place
        // of index 10, then eight from index 11.
        out.append(storedUtf8.first(10));
        out += 'T';
        out.append(storedUtf8.sliced(11, 8));
        return;
    }
    const QByteArray iso = isoOf(toDateTime(QString::fromUtf8(storedUtf8)));
    out.append(iso.isEmpty() ? storedUtf8 : QByteArrayView(iso));
}

QByteArray exportDate(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime || value.metaType().id() == QMetaType::QDate) {
        const QDateTime moment = toDateTime(value);
        const QByteArray iso = isoOf(moment);
        // A valid moment outside the ISO years keeps a readable text; an invalid one gives an
        // empty field.
        return iso.isEmpty() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() : iso;
    }
    QByteArray out;
    appendExportDate(out, value.toString().toUtf8());
    return out;
}

} // namespace kestro::monitor
