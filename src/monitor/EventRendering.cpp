#include "monitor/EventRendering.h"

#include "base/Failure.h"

#include <QLocale>

namespace kestro::monitor {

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
    throw Failure(QStringLiteral("No record kind to show."));
}

namespace {

// The time format with seconds, whatever the short form of the workstation leaves out.
QString timeWithSeconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("ss")))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return format;
}

} // namespace

RowRenderer::RowRenderer(RecordKind kind, const QSqlRecord& record)
    : m_kind(kind), m_dateFormat(m_locale.dateFormat(QLocale::ShortFormat)),
      m_timeFormat(timeWithSeconds(m_locale))
{
    const auto names = listColumns(kind);
    for (int i = 0; i < kEventColumnCount; ++i) {
        // Column names are matched without regard to case.
        m_index[i] = record.indexOf(names[i]);
        if (m_index[i] < 0)
            throw Failure(
                QStringLiteral("The column %1 is missing from the result.").arg(names[i]));
    }
}

QString RowRenderer::statusText(RecordKind kind, const QVariant& value, bool isNull)
{
    switch (kind) {
    case RecordKind::EventLog: {
        bool ok = false;
        const int status = value.toInt(&ok);
        return !isNull && ok && status == 0 ? QStringLiteral("Success") : QStringLiteral("Error");
    }
    case RecordKind::Upload: {
        if (isNull)
            return QStringLiteral("-");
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
        bool ok = false;
        const int status = value.toInt(&ok);
        return ok && status == 0 ? QStringLiteral("Success") : QStringLiteral("Error");
    }
    case RecordKind::None:
        break;
    }
    return QStringLiteral("-");
}

QString RowRenderer::plain(const QSqlQuery& query, int index) const
{
    return query.isNull(index) ? QStringLiteral("-") : query.value(index).toString().trimmed();
}

QString RowRenderer::dateText(const QSqlQuery& query, int index) const
{
    if (query.isNull(index))
        return QStringLiteral("-");
    const QVariant value = query.value(index);
    QDateTime moment;
    if (value.metaType().id() == QMetaType::QString)
        moment = parseStoredDateTime(value.toString());
    if (!moment.isValid())
        moment = toDateTime(value);
    if (!moment.isValid())
        return value.toString().trimmed();
    return m_locale.toString(moment.date(), m_dateFormat) + QLatin1Char(' ') +
           m_locale.toString(moment.time(), m_timeFormat);
}

QStringList RowRenderer::render(const QSqlQuery& query) const
{
    QStringList row;
    row.reserve(kEventColumnCount);
    row << query.value(m_index[0]).toString();
    row << plain(query, m_index[1]);
    row << dateText(query, m_index[2]);
    row << statusText(m_kind, query.value(m_index[3]), query.isNull(m_index[3]));
    for (int i = 4; i < kEventColumnCount; ++i)
        row << plain(query, m_index[i]);
    return row;
}

QDateTime parseStoredDateTime(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 19)
        return {};
    int digits[14];
    static constexpr int kPositions[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (int i = 0; i < 14; ++i) {
        const QChar c = text[kPositions[i]];
        if (c < u'0' || c > u'9')
            return {};
        digits[i] = c.unicode() - u'0';
    }
    if (text[4] != u'-' || text[7] != u'-' || (text[10] != u' ' && text[10] != u'T') ||
        text[13] != u':' || text[16] != u':')
        return {};
    int msecs = 0;
    if (text.size() > 19) {
        // A fraction of a second, as PostgreSQL and SQL Server write it.
        if (text[19] != u'.')
            return {};
        int scale = 100;
        for (qsizetype i = 20; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return {};
            msecs += (text[i].unicode() - u'0') * scale;
            scale /= 10;
        }
    }
    const QDate date(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                     digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
    const QTime time(digits[8] * 10 + digits[9], digits[10] * 10 + digits[11],
                     digits[12] * 10 + digits[13], msecs);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QDateTime toDateTime(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')),
                                       Qt::ISODateWithMs);
    return moment;
}

QString generalDateTime(const QDateTime& moment)
{
    const QLocale locale;
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), timeWithSeconds(locale));
}

} // namespace kestro::monitor
