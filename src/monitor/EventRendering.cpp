/*
 * Turns the records a query answers into the text cells of the list. listColumns names the columns
 * of each record kind in one fixed order, and a RowRenderer looks up once, when it is built, where
 * those columns stand in the result. Each row's cells then go by position to plain, dateText or
 * statusText. Dates take the quickest way that fits: stored text is read digit by digit by
 * parseStoredMoment and written by MomentFormat, which has split the locale's pattern into tokens
 * beforehand; other values go through toDateTime first.
 */
#include "monitor/EventRendering.h"

#include "base/Failure.h"

#include <QLocale>

namespace kestro::monitor {

// The position carries the meaning: for each kind the id is at 0, the date at 2 and the status at
// 3. renderCells and isLongTextColumn go by these numbers, and the paging statements select in
// this order, so a column moved for one kind would be rendered by the wrong rule.
std::array<QString, kEventColumnCount> listColumns(RecordKind kind)
{
    switch (kind) {
    case RecordKind::EventLog:
        // The event log shows the interface under "Object Name".
        return {QStringLiteral("Event_id"),        QStringLiteral("Interface_name"),
                QStringLiteral("Event_date"),      QStringLiteral("Event_status"),
                QStringLiteral("Key_information"), QStringLiteral("Error_type"),
                QStringLiteral("Error_code"),      QStringLiteral("Error_description")};
    case RecordKind::Upload:
        return {QStringLiteral("Upload_Id"),     QStringLiteral("Object_name"),
                QStringLiteral("Data_received"), QStringLiteral("Status"),
                QStringLiteral("Data"),          QStringLiteral("Error_type"),
                QStringLiteral("Error_code"),    QStringLiteral("Error_description")};
    case RecordKind::Download:
        return {QStringLiteral("Download_Id"), QStringLiteral("Object_name"),
                QStringLiteral("Data_sent"),   QStringLiteral("Error_Status"),
                QStringLiteral("Data"),        QStringLiteral("Error_type"),
                QStringLiteral("Error_code"),  QStringLiteral("Error_description")};
    case RecordKind::None:
        break;
    }
    // RecordKind::None ends here, which is why cellStatement tests for it before asking for a
    // column.
    throw Failure(QStringLiteral("No record kind to show."));
}

namespace {

// The time format with seconds, whatever the short form of the workstation leaves out.
QString timeWithSeconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // "h:mm AP" becomes "h:mm:ss AP"; a pattern that already has "ss" stays as it is.
    if (!format.contains(QStringLiteral("ss")))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return format;
}

// A numeric status is a success only when it is exactly the success code 0, read at whatever
// width the database answers it in: 4294967296 is no 0, nor is 0.5 or "0x".
bool isSuccessCode(const QVariant& value)
{
    switch (value.metaType().id()) {
    // Compared as a floating value: converted to an integer, 0.4 would lose its fraction and pass
    // for 0.
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() == 0.0;
    // Blanks around the number are dropped and the whole rest must be a decimal integer, so " 0 "
    // is a success, while an empty text leaves ok false and is none.
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qlonglong status = value.toString().trimmed().toLongLong(&ok);
        return ok && status == 0;
    }
    case QMetaType::ULongLong:
        return value.toULongLong() == 0;
    // A type that does not convert to an integer leaves ok false and so is no success.
    default: {
        bool ok = false;
        const qlonglong status = value.toLongLong(&ok);
        return ok && status == 0;
    }
    }
}

} // namespace

// Splits the pattern once, so that a row costs no parsing: "dd.MM.yyyy" becomes d of width 2, the
// text ".", M of width 2, "." and y of width 4. Where the tokens cannot express the locale's form,
// m_byLocale is set and both format methods hand the whole pattern to QLocale instead.
MomentFormat::MomentFormat(const QLocale& locale)
    : m_locale(locale), m_pattern(locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                  timeWithSeconds(locale))
{
    for (qsizetype i = 0; i < m_pattern.size();) {
        const QChar c = m_pattern[i];
        if (c == u'\'') {
            // Quoted text; two quotes stand for one.
            Token literal;
            qsizetype j = i + 1;
            while (j < m_pattern.size()) {
                if (m_pattern[j] == u'\'') {
                    if (j + 1 < m_pattern.size() && m_pattern[j + 1] == u'\'') {
                        literal.text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal.text += m_pattern[j++];
            }
            // Nothing between the quotes means the pair itself stands for an apostrophe.
            if (j == i + 1)
                literal.text = u"'"_qs;
            m_tokens << literal;
            // Steps over the closing quote. Without one, j is at the pattern's end and this ends
            // the loop.
            i = j + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < m_pattern.size() && m_pattern[i + run] == c)
            ++run;
        Token token;
        switch (c.unicode()) {
        case u'y': case u'M': case u'd': case u'H': case u'h': case u'm': case u's': case u'z':
            // A field of 0, the token's state when none is set, marks literal text for format.
            token.field = char(c.unicode());
            token.width = int(run);
            // Names of months and days, from the tables read below.
            if (c == u'M' && run > 2)
                token.field = 'N';
            else if (c == u'd' && run > 2)
                token.field = 'D';
            break;
        case u'A': case u'a':
            token.field = 'a';
            token.upper = c == u'A';
            // "AP" and "ap" are one field.
            if (i + 1 < m_pattern.size() && (m_pattern[i + 1] == u'P' || m_pattern[i + 1] == u'p'))
                run = 2;
            break;
        case u't':
            m_byLocale = true; // the time zone
            break;
        // Separators such as "/" or a blank are copied as they stand.
        default:
            token.text = m_pattern.mid(i, run);
        }
        m_tokens << token;
        i += run;
    }
    // QLocale counts months from 1 and days from 1 for Monday, as QDate does; the tables start at
    // 0, hence the minus one here and in format.
    for (int month = 1; month <= 12; ++month) {
        m_shortMonths[month - 1] = locale.monthName(month, QLocale::ShortFormat);
        m_longMonths[month - 1] = locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 1; day <= 7; ++day) {
        m_shortDays[day - 1] = locale.dayName(day, QLocale::ShortFormat);
        m_longDays[day - 1] = locale.dayName(day, QLocale::LongFormat);
    }
    // The locale's own digits (Arabic, Devanagari, ...) count up from its zero.
    const QString zero = locale.zeroDigit();
    // A zero that takes two UTF-16 units does not fit m_zero, so such a locale is left to QLocale.
    if (zero.size() == 1)
        m_zero = zero[0].unicode();
    else
        m_byLocale = true;
    m_am = locale.amText();
    m_pm = locale.pmText();
    m_twelveHours = m_pattern.contains(u'A') || m_pattern.contains(u'a');
}

QString MomentFormat::format(const QDateTime& moment) const
{
    if (m_byLocale)
        return m_locale.toString(moment, m_pattern);
    return format(moment.date(), moment.time());
}

// The date must be valid: an invalid one has month 0 and would index the name tables at -1.
// dateText calls this only after parseStoredMoment has succeeded or the moment has proved valid.
QString MomentFormat::format(const QDate& date, const QTime& time) const
{
    if (m_byLocale)
        return m_locale.toString(QDateTime(date, time), m_pattern);
    QString out;
    out.reserve(24);
    const char16_t zero = m_zero;
    // Collects the digits from the last to the first, then writes them in reverse behind the
    // padding: 7 at width 2 gives "07". Twelve places are enough for the ten digits of the largest
    // int.
    auto number = [&out, zero](int value, int width) {
        char16_t digits[12];
        int count = 0;
        const bool negative = value < 0;
        // Negated as unsigned, because the smallest int has no positive counterpart.
        unsigned magnitude = negative ? 0u - unsigned(value) : unsigned(value);
        do {
            digits[count++] = char16_t(zero + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0);
        if (negative)
            out += u'-';
        for (int pad = width - count; pad > 0; --pad)
            out += QChar(zero);
        while (count > 0)
            out += QChar(digits[--count]);
    };
    for (const Token& token : m_tokens) {
        const bool two = token.width >= 2;
        switch (token.field) {
        case 0:
            out += token.text;
            break;
        case 'y':
            // "yyyy" writes 2026, "yy" writes 26.
            if (token.width >= 4)
                number(date.year(), 4);
            else
                number(date.year() % 100, 2);
            break;
        case 'M':
            number(date.month(), two ? 2 : 1);
            break;
        case 'd':
            number(date.day(), two ? 2 : 1);
            break;
        case 'H':
            number(time.hour(), two ? 2 : 1);
            break;
        case 'N':
            out += (token.width == 3 ? m_shortMonths : m_longMonths)[date.month() - 1];
            break;
        case 'D':
            out += (token.width == 3 ? m_shortDays : m_longDays)[date.dayOfWeek() - 1];
            break;
        case 'h': {
            // With AM/PM the hour counts from 1 to 12.
            int hour = time.hour();
            if (m_twelveHours) {
                // 0 becomes 12, 12 stays 12 and 13 becomes 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            number(hour, two ? 2 : 1);
            break;
        }
        case 'm':
            number(time.minute(), two ? 2 : 1);
            break;
        case 's':
            number(time.second(), two ? 2 : 1);
            break;
        case 'z':
            number(time.msec(), token.width >= 3 ? 3 : 1);
            break;
        case 'a': {
            const QString& text = time.hour() < 12 ? m_am : m_pm;
            out += token.upper ? text.toUpper() : text.toLower();
            break;
        }
        }
    }
    return out;
}

namespace {

// Keeps the record's field order, so that an index into the names is also the field's index in the
// query.
QStringList namesOf(const QSqlRecord& record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

} // namespace

RowRenderer::RowRenderer(RecordKind kind, const QSqlRecord& record)
    : RowRenderer(kind, namesOf(record))
{
}

// Columns beyond the listed ones, such as the paging's kestro_key, are ignored, and of two with
// the same name the first is taken. A missing one throws here, before any row is rendered, so a
// finished renderer has no index of -1. Case must not count: PostgreSQL, for one, folds unquoted
// names to lower case.
RowRenderer::RowRenderer(RecordKind kind, const QStringList& columnNames) : m_kind(kind)
{
    const auto names = listColumns(kind);
    for (int i = 0; i < kEventColumnCount; ++i) {
        // Column names are matched without regard to case.
        m_index[i] = -1;
        for (qsizetype c = 0; c < columnNames.size() && m_index[i] < 0; ++c)
            if (columnNames[c].compare(names[i], Qt::CaseInsensitive) == 0)
                m_index[i] = int(c);
        if (m_index[i] < 0)
            throw Failure(
                QStringLiteral("The column %1 is missing from the result.").arg(names[i]));
    }
}

// A null status differs by kind: an event log record without one is an "Error", an upload or
// download shows "-".
QString RowRenderer::statusText(RecordKind kind, const QVariant& value, bool isNull)
{
    switch (kind) {
    case RecordKind::EventLog:
        return !isNull && isSuccessCode(value) ? QStringLiteral("Success") : QStringLiteral("Error");
    case RecordKind::Upload: {
        if (isNull)
            return QStringLiteral("-");
        // Trimmed and lowered, so "P " from a padded column still reads as "p".
        const QString code = value.toString().trimmed().toLower();
        if (code == u"p")
            return QStringLiteral("Success");
        if (code == u"o")
            return QStringLiteral("Open");
        if (code == u"e")
            return QStringLiteral("Error");
        if (code == u"i")
            return QStringLiteral("In Process");
        return QStringLiteral("-");
    }
    case RecordKind::Download: {
        if (isNull)
            return QStringLiteral("-");
        return isSuccessCode(value) ? QStringLiteral("Success") : QStringLiteral("Error");
    }
    case RecordKind::None:
        break;
    }
    return QStringLiteral("-");
}

// Columns 1 and 4 to 7, the same ones renderCells passes to plain. KeysetPaging reads only a
// prefix of these, and plain marks the cut; a column counted here but rendered otherwise would be
// cut without a mark. The id, date and status must arrive whole to be read.
bool isLongTextColumn(int column)
{
    return column == 1 || column >= 4;
}

QString RowRenderer::plainText(const QVariant& value, bool isNull)
{
    return isNull ? QStringLiteral("-") : value.toString().trimmed();
}

QString RowRenderer::plain(const Cell& cell)
{
    if (cell.isNull)
        return QStringLiteral("-");
    // The length is tested before trimming: trimming first could remove the one extra character
    // and hide that the text was cut.
    const QString text = cell.value.toString();
    // The statement read one character more than the list keeps when there was more.
    if (text.size() > kListCharacters)
        return QStringView(text).left(kListCharacters).trimmed().toString() + kCutMark;
    return text.trimmed();
}

QString RowRenderer::dateText(const Cell& cell) const
{
    if (cell.isNull)
        return QStringLiteral("-");
    if (cell.value.metaType().id() == QMetaType::QString) {
        // The stored text as written: no time zone to look up for each row.
        QDate date;
        QTime time;
        if (parseStoredMoment(cell.value.toString(), date, time))
            return m_moments.format(date, time);
    }
    // Reached by native date types and by text in another form, such as one with a time zone. Text
    // that is no date at all is shown as stored rather than lost.
    const QDateTime moment = toDateTime(cell.value);
    if (!moment.isValid())
        return cell.value.toString().trimmed();
    return m_moments.format(moment);
}

QStringList RowRenderer::renderCells(const std::array<Cell, kEventColumnCount>& cells) const
{
    QStringList row;
    row.reserve(kEventColumnCount);
    row << cells[0].value.toString();
    row << plain(cells[1]);
    row << dateText(cells[2]);
    row << statusText(m_kind, cells[3].value, cells[3].isNull);
    for (int i = 4; i < kEventColumnCount; ++i)
        row << plain(cells[i]);
    return row;
}

QStringList RowRenderer::render(const QSqlQuery& query) const
{
    return renderRow(query);
}

// The result is in local time, and invalid when the text does not have the stored form.
QDateTime parseStoredDateTime(QStringView text)
{
    QDate date;
    QTime time;
    if (!parseStoredMoment(text, date, time))
        return {};
    return QDateTime(date, time);
}

// Use date and time only when this returns true: they are assigned before their validity is
// checked.
bool parseStoredMoment(QStringView text, QDate& date, QTime& time)
{
    text = text.trimmed();
    // "yyyy-MM-dd HH:mm:ss" has 19 characters, so the fixed positions read below all exist.
    if (text.size() < 19)
        return false;
    int digits[14];
    // Where the digits stand in that form, the separators between them left out.
    static constexpr int kPositions[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (int i = 0; i < 14; ++i) {
        const QChar c = text[kPositions[i]];
        if (c < u'0' || c > u'9')
            return false;
        digits[i] = c.unicode() - u'0';
    }
    if (text[4] != u'-' || text[7] != u'-' || (text[10] != u' ' && text[10] != u'T') ||
        text[13] != u':' || text[16] != u':')
        return false;
    int msecs = 0;
    if (text.size() > 19) {
        // A fraction of a second, as PostgreSQL and SQL Server write it.
        if (text[19] != u'.')
            return false;
        // ".25" gives 2 * 100 + 5 * 10 = 250. From the fourth digit on the scale is 0, so ".9996"
        // gives 999: finer fractions are cut, not rounded, and never spill into the next second.
        // Those digits are still checked.
        int scale = 100;
        for (qsizetype i = 20; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return false;
            msecs += (text[i].unicode() - u'0') * scale;
            scale /= 10;
        }
    }
    date = QDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                 digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
    time = QTime(digits[8] * 10 + digits[9], digits[10] * 10 + digits[11],
                 digits[12] * 10 + digits[13], msecs);
    // Digits in the right places may still name no day or time, such as 30 February or hour 24.
    return date.isValid() && time.isValid();
}

// Native types are taken directly; text is tried in one form after the other, and the result is
// invalid when none fits, which callers must test.
QDateTime toDateTime(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    // A date without a time counts from the start of its day.
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    // This form must match the whole text, so one with a fraction falls through to the ISO forms.
    QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                       Qt::ISODateWithMs);
    return moment;
}

// Reads the default locale at each call, whereas a MomentFormat keeps the one it was built with.
QString generalDateTime(const QDateTime& moment)
{
    const QLocale locale;
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), timeWithSeconds(locale));
}

} // namespace kestro::monitor
