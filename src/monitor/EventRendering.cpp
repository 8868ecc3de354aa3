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

RowRenderer::RowRenderer(RecordKind kind, const QSqlRecord& record) : m_kind(kind)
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
    const QDateTime moment = toDateTime(value);
    return moment.isValid() ? generalDateTime(moment) : value.toString().trimmed();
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
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(QStringLiteral("ss")))
        timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), timeFormat);
}

} // namespace kestro::monitor
