/*
 * Writes a row about a piece of started work into an existing SQLite database. record() gets the
 * file from databaseFile(), which looks the connection text up in a configuration document, then
 * opens a connection of its own and lets insertRow() fill the event, upload or download table. The
 * XML stored in the row is built from the same record, work and time. Recording is best effort:
 * without a usable document, file or table no row is written, and the caller is told nothing.
 */
#include "EventRecorder.h"

#include "BrokerState.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <atomic>

namespace kestro::devbroker {

namespace {

const QLatin1StringView sqlitePrefix("sqlite:");
const QString storedTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString errorType = QStringLiteral("ProcessError");
const QString errorCode = QStringLiteral("CRV-1001");

// The text of the first element with this name, in document order.
std::optional<QString> firstElementText(const QByteArray& document, const QString& name)
{
    // The name is compared without a namespace prefix and with case. An element that is present
    // but empty gives an empty text, not nullopt. A parse error before the element ends the loop
    // with nullopt; one after it goes unnoticed, because reading stops at the match.
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return std::nullopt;
}

// The process name: the last path segment, without ".start()".
QString scriptName(const QString& statement)
{
    // "Root\Sub\Load.start()" becomes "Load.start()" and then "Load". Without a backslash the
    // whole statement is the segment, and the cut is at the first dot, so "Load.v2.start()" gives
    // "Load" too.
    QString name = statement.section(QLatin1Char('\\'), -1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString elementName(const QString& objectName)
{
    // An object name may hold characters an element name cannot: "Order_1" is used as it is, while
    // "Sales Order" or "1Order" becomes "Document" to keep the XML well formed.
    static const QRegularExpression xmlName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return xmlName.match(objectName).hasMatch() ? objectName : QStringLiteral("Document");
}

// An XML document in the form the scripts store: declaration, one root element.
template <typename Body> QString xmlDocument(const QString& root, Body body)
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(root);
    // body writes the content of the root and must close each element it opens, or the
    // writeEndElement() below would close that one instead of the root.
    body(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    return text;
}

QString keyInformation(const EventRecord& record, const StartedWork& work, const QDateTime& now)
{
    return xmlDocument(QStringLiteral("KeyInformation"), [&](QXmlStreamWriter& w) {
        w.writeTextElement(QStringLiteral("Process"), scriptName(work.statement));
        w.writeTextElement(QStringLiteral("Object"), record.objectName);
        // Exact to the second, so two pieces of work started within the same second share a Batch;
        // Event_id tells their rows apart.
        w.writeTextElement(QStringLiteral("Batch"), now.toString(QStringLiteral("yyyyMMddHHmmss")));
        w.writeTextElement(QStringLiteral("Started"), now.toString(Qt::ISODate));
    });
}

QString uploadDocument(const EventRecord& record, const StartedWork& work, const QDateTime& now)
{
    return xmlDocument(elementName(record.objectName), [&](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("Header"));
        w.writeTextElement(QStringLiteral("Sender"), record.interfaceName);
        w.writeTextElement(QStringLiteral("Process"), scriptName(work.statement));
        w.writeTextElement(QStringLiteral("DocumentNumber"),
                           QStringLiteral("FW") + now.toString(QStringLiteral("yyyyMMddHHmmss")));
        w.writeTextElement(QStringLiteral("Created"), now.toString(Qt::ISODate));
        w.writeEndElement();
        for (int line = 1; line <= 2; ++line) {
            w.writeStartElement(QStringLiteral("Line"));
            w.writeTextElement(QStringLiteral("LineNumber"), QString::number(line * 10));
            w.writeTextElement(QStringLiteral("Item"), QStringLiteral("ITM-1000%1").arg(line * 17));
            w.writeTextElement(QStringLiteral("Warehouse"), QStringLiteral("W01"));
            w.writeTextElement(QStringLiteral("Quantity"), QString::number(line * 12));
            w.writeEndElement();
        }
    });
}

QString downloadDocument(const EventRecord& record, const StartedWork& work, const QDateTime& now)
{
    return xmlDocument(elementName(record.objectName), [&](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("Header"));
        w.writeTextElement(QStringLiteral("Receiver"), record.interfaceName);
        w.writeTextElement(QStringLiteral("Process"), scriptName(work.statement));
        w.writeTextElement(QStringLiteral("Sent"), now.toString(Qt::ISODate));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("ListParameters"));
        // Work without a list folder still gets the attribute, with an empty value.
        w.writeAttribute(QStringLiteral("folder"), work.listFolder.value_or(QString()));
        // writeCharacters() escapes markup, so parameters that contain < or & are stored as text
        // and cannot break the document.
        w.writeCharacters(work.listParams);
        w.writeEndElement();
    });
}

QString responseDocument(const StartedWork& work)
{
    return xmlDocument(QStringLiteral("Response"), [&](QXmlStreamWriter& w) {
        w.writeTextElement(QStringLiteral("Status"),
                           work.failed ? QStringLiteral("Error") : QStringLiteral("OK"));
        if (work.failed)
            w.writeTextElement(QStringLiteral("Message"), work.errorDescription);
    });
}

QVariant whenFailed(const StartedWork& work, const QString& value)
{
    // An invalid QVariant is bound as NULL, so the error columns of successful work hold NULL
    // rather than an empty text.
    return work.failed ? QVariant(value) : QVariant();
}

QString nextConnectionName()
{
    // Qt's connection names are global to the program, and adding one that exists replaces that
    // connection. The atomic counter gives each call its own name, from several threads too.
    static std::atomic<int> counter{0};
    return QStringLiteral("devbroker-events-%1").arg(++counter);
}

// The values of an upload or download row after its id, in the column order both tables share.
void bindTransferRow(QSqlQuery& query, const EventRecord& record, const StartedWork& work,
                     const QString& sent, const QVariant& received, const QString& data)
{
    // Values are bound by position: these eleven calls must keep the order of the eleven question
    // marks in both transfer statements.
    query.addBindValue(record.interfaceName);
    query.addBindValue(record.objectName);
    query.addBindValue(sent);
    query.addBindValue(received);
    query.addBindValue(work.failed ? QStringLiteral("e") : QStringLiteral("p"));
    query.addBindValue(work.failed ? 1 : 0);
    query.addBindValue(whenFailed(work, work.errorDescription));
    query.addBindValue(whenFailed(work, errorType));
    query.addBindValue(data);
    query.addBindValue(responseDocument(work));
    query.addBindValue(whenFailed(work, errorCode));
}

void insertRow(QSqlDatabase& db, const EventRecord& record, const StartedWork& work)
{
    // One time serves the row and its documents, so they agree; work without a valid time gets the
    // current one.
    const QDateTime now = work.at.isValid() ? work.at : QDateTime::currentDateTime();
    const QString stamp = now.toString(storedTimeFormat);
    QSqlQuery query(db);
    // The next id is taken in the same statement, so it needs no key generator of the schema.
    if (record.table == QLatin1String("EVENT_LOG_TABLE")) {
        // max() gives one result row even for an empty table, where it is NULL: coalesce turns
        // that into 0 and the first id is 1. With 41 as the highest id the new row gets 42. If the
        // newest row is deleted, its id is used again.
        query.prepare(QStringLiteral(
            "insert into EVENT_LOG_TABLE (Event_id, Interface_name, Object_name, Event_date, "
            "Event_status, "
            "Error_type, Error_code, Key_information, Error_description) "
            "select coalesce(max(Event_id), 0) + 1, ?, ?, ?, ?, ?, ?, ?, ? from EVENT_LOG_TABLE"));
        query.addBindValue(record.interfaceName);
        query.addBindValue(record.objectName);
        query.addBindValue(stamp);
        query.addBindValue(work.failed ? 1 : 0);
        // The order differs from the transfer tables: type, code, key information, then
        // description.
        query.addBindValue(whenFailed(work, errorType));
        query.addBindValue(whenFailed(work, errorCode));
        query.addBindValue(keyInformation(record, work, now));
        query.addBindValue(whenFailed(work, work.errorDescription));
    } else if (record.table == QLatin1String("UPLOAD_TABLE")) {
        query.prepare(QStringLiteral(
            "insert into UPLOAD_TABLE (Upload_Id, Interface_name, Object_Name, Data_sent, "
            "Data_received, "
            "Status, Error_status, Error_Description, Error_Type, Data, Response, Error_Code) "
            "select coalesce(max(Upload_Id), 0) + 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? from "
            "UPLOAD_TABLE"));
        // An upload counts as received at the moment it was sent, so both columns get the same
        // stamp.
        bindTransferRow(query, record, work, stamp, stamp, uploadDocument(record, work, now));
    } else {
        query.prepare(QStringLiteral(
            "insert into DOWNLOAD_TABLE (Download_Id, Interface_name, Object_Name, Data_sent, "
            "Data_received, "
            "Status, Error_Status, Error_description, Error_Type, Data, Response, Error_code) "
            "select coalesce(max(Download_Id), 0) + 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? from "
            "DOWNLOAD_TABLE"));
        bindTransferRow(query, record, work, stamp, QVariant() /* not received yet */,
                        downloadDocument(record, work, now));
    }
    // The result is not looked at: a refused insert simply leaves no row.
    query.exec();
}

} // namespace

std::optional<QString> EventRecorder::databaseFile(const EventRecord& record) const
{
    // Read anew for each record, so a changed connection text applies from the next one on.
    const auto document = m_state.readDocument(record.config);
    if (!document)
        return std::nullopt;
    const auto connection = firstElementText(*document, record.dsnElement);
    // Any other kind of connection text means there is nothing to record to. The prefix may be in
    // any case: "SQLite:/tmp/ev.db" loses its first seven characters and gives "/tmp/ev.db".
    if (!connection || !connection->trimmed().startsWith(sqlitePrefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QString path = connection->trimmed().mid(sqlitePrefix.size());
    // Opening a missing file would create an empty database: only existing files are used.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

void EventRecorder::record(const EventRecord& record, const StartedWork& work) const
{
    const auto path = databaseFile(record);
    if (!path)
        return;
    const QString name = nextConnectionName();
    {
        // The handle, and the query inside insertRow(), must be gone before removeDatabase()
        // below, or Qt warns that the connection is still in use; hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(*path);
        // Waits up to two seconds, holding up the caller, when another program has the database
        // locked.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        // A database without the table is left as it is; no table is created.
        if (db.open() && db.tables().contains(record.table, Qt::CaseInsensitive))
            insertRow(db, record, work);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace kestro::devbroker
