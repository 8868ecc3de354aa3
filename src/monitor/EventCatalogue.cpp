#include "monitor/EventCatalogue.h"

#include "base/InterfaceKeys.h"

namespace kestro::monitor {

namespace {

const QString kEventLogSelect = QStringLiteral(
    "select Event_id,Interface_name,Object_name,Event_date,Event_status,Error_type,Error_code,"
    "Key_information,Error_description from EVENT_LOG_TABLE where ");
const QString kUploadSelect = QStringLiteral(
    "select Upload_Id,Interface_name,Object_Name,Data_sent,Data_received,Status, Error_status, "
    "Error_Description,Error_Type,Data,Response,Error_Code from UPLOAD_TABLE where ");
const QString kDownloadSelect = QStringLiteral(
    "select Download_Id,Interface_name,Object_Name,Data_sent,Data_received,Status,Error_Status,"
    "Error_description,Error_Type,Data,Response,Error_code from DOWNLOAD_TABLE where ");

} // namespace

QString viewKey(const QString& selectedInterface)
{
    const QString key = selectedInterface.toLower();
    if (key == u"wms upload")
        return QStringLiteral("fidaware upload");
    if (key == u"wms download")
        return QStringLiteral("fidaware download");
    return key;
}

RecordKind listKind(const QString& selectedInterface)
{
    const QString key = viewKey(selectedInterface);
    if (interfaces::isFinanceSystem(key) || key == interfaces::alcoa ||
        key == interfaces::produktguiden)
        return RecordKind::EventLog;
    if (key == u"fidaware upload" || key == u"escon upload")
        return RecordKind::Upload;
    if (key == u"fidaware download" || key == u"escon download")
        return RecordKind::Download;
    return RecordKind::None;
}

RecordKind actionKind(const QString& selectedInterface)
{
    return listKind(selectedInterface);
}

RecordKind searchKind(const QString& selectedInterface)
{
    const QString key = viewKey(selectedInterface);
    if (interfaces::isFinanceSystem(key) || key == interfaces::alcoa)
        return RecordKind::EventLog;
    if (key == u"fidaware upload")
        return RecordKind::Upload;
    if (key == u"fidaware download" || key == u"escon download")
        return RecordKind::Download;
    return RecordKind::None;
}

QString buildDefaultQuery(const QString& selectedInterface)
{
    const QString key = viewKey(selectedInterface);
    if (interfaces::isFinanceSystem(key) || key == interfaces::alcoa)
        return kEventLogSelect + QStringLiteral("Interface_name = '") +
               selectedInterface.trimmed().toUpper() + QStringLiteral("' ");
    if (key == interfaces::produktguiden)
        return kEventLogSelect + QStringLiteral("Interface_name = '") +
               selectedInterface.trimmed() + QStringLiteral("' ");
    if (key == u"fidaware upload")
        return kUploadSelect + QStringLiteral("Interface_name in ('FIDAWARE','CAPS')");
    if (key == u"escon upload")
        return kUploadSelect + QStringLiteral("Interface_name = 'ESCON'");
    if (key == u"fidaware download")
        return kDownloadSelect + QStringLiteral("Interface_name in ('FIDAWARE','CAPS')");
    if (key == u"escon download")
        return kDownloadSelect + QStringLiteral("Interface_name ='ESCON'");
    return {};
}

QString defaultOrder(const QString& selectedInterface)
{
    const QString key = viewKey(selectedInterface);
    if (key == u"escon upload")
        return {};
    const RecordKind kind = listKind(selectedInterface);
    return kind == RecordKind::None ? QString() : idColumn(kind) + QStringLiteral(" desc");
}

Statement orderedStatement(const Statement& base, const QString& order,
                           const QString& selectedInterface)
{
    const QString effective = order.isEmpty() ? defaultOrder(selectedInterface) : order;
    Statement statement = base;
    if (!effective.isEmpty())
        statement.text += QStringLiteral(" order by ") + effective;
    return statement;
}

namespace {

// The names of a kind's table; empty for RecordKind::None.
struct KindNames {
    QString table, id, date, select;
};

const KindNames& namesOf(RecordKind kind)
{
    static const KindNames none;
    static const KindNames eventLog{QStringLiteral("EVENT_LOG_TABLE"), QStringLiteral("Event_id"),
                                    QStringLiteral("Event_date"), kEventLogSelect};
    static const KindNames upload{QStringLiteral("UPLOAD_TABLE"), QStringLiteral("Upload_Id"),
                                  QStringLiteral("Data_received"), kUploadSelect};
    static const KindNames download{QStringLiteral("DOWNLOAD_TABLE"), QStringLiteral("Download_Id"),
                                    QStringLiteral("Data_sent"), kDownloadSelect};
    switch (kind) {
    case RecordKind::EventLog:
        return eventLog;
    case RecordKind::Upload:
        return upload;
    case RecordKind::Download:
        return download;
    case RecordKind::None:
        break;
    }
    return none;
}

} // namespace

QString idColumn(RecordKind kind)
{
    return namesOf(kind).id;
}

QString dateColumn(RecordKind kind)
{
    return namesOf(kind).date;
}

QString tableName(RecordKind kind)
{
    return namesOf(kind).table;
}

QString selectListPrefix(RecordKind kind)
{
    return namesOf(kind).select;
}

QString idOrder(RecordKind kind, bool descending)
{
    if (kind == RecordKind::None)
        return {};
    return idColumn(kind) + (descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
}

QString dateOrder(RecordKind kind, bool descending)
{
    if (kind == RecordKind::None)
        return {};
    return dateColumn(kind) + (descending ? QStringLiteral(" desc") : QString());
}

QStringList checkedIds(const QStringList& ids)
{
    QStringList out;
    for (const QString& id : ids) {
        bool ok = false;
        const qlonglong number = id.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        out << QString::number(number);
    }
    return out;
}

QString deleteStatement(RecordKind kind, const QStringList& ids)
{
    const QStringList numbers = checkedIds(ids);
    if (kind == RecordKind::None || numbers.isEmpty())
        return {};
    return QStringLiteral("delete from ") + tableName(kind) + QStringLiteral(" where ") +
           idColumn(kind) + QStringLiteral(" in (") + numbers.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString detailsStatement(RecordKind kind, DetailField field, const QString& id)
{
    const QStringList number = checkedIds({id});
    if (number.isEmpty())
        return {};
    QString column;
    if (kind == RecordKind::EventLog && field == DetailField::KeyInformation)
        column = QStringLiteral("Key_information");
    else if ((kind == RecordKind::Upload || kind == RecordKind::Download) &&
             field != DetailField::KeyInformation)
        column = field == DetailField::Data ? QStringLiteral("Data") : QStringLiteral("Response");
    else
        return {};
    return QStringLiteral("select ") + column + QStringLiteral(" from ") + tableName(kind) +
           QStringLiteral(" where ") + idColumn(kind) + QStringLiteral(" = ") + number.first();
}

} // namespace kestro::monitor
