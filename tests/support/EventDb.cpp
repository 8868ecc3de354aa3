/*
 * Prepares an event database for one test, in a temporary SQLite file or on a running PostgreSQL
 * server, and fills it with rows. All statements go through the one connection opened by the
 * constructor: insert builds its text for exec, and the fill methods wrap many inserts in a
 * transaction on it. A Failure during setup is kept as text, so a test has to check isReady before
 * using the database.
 */
#include "support/EventDb.h"

#include "monitor/EventSchema.h"
#include "base/Failure.h"
#include "support/PostgresServer.h"

#include <QFile>
#include <QSqlQuery>

namespace kestro::test {

EventDb::EventDb(PostgresServer* server, bool throughLibpq)
{
    try {
        if (server) {
            if (!server->isRunning())
                throw Failure(QStringLiteral("PostgreSQL is not running: ") + server->errorText());
            m_connectionString = throughLibpq ? server->libpqConnectionString()
                                              : server->odbcConnectionString();
            m_connection.open(m_connectionString);
            // The server's database outlives the fixture, so tables left by an earlier test must
            // go first. The SQLite branch needs no such step, as its folder is new.
            for (const char* table : {"EVENT_LOG_TABLE", "UPLOAD_TABLE", "DOWNLOAD_TABLE"})
                m_connection.execute(
                    {QStringLiteral("drop table if exists ") + QLatin1StringView(table), {}});
        } else {
            const QString path = m_dir.filePath(QStringLiteral("events.db"));
            QFile file(path);
            // An empty file counts as a valid, empty SQLite database, so creating it is enough.
            file.open(QIODevice::WriteOnly); // the console opens existing files only
            file.close();
            m_connectionString = QStringLiteral("sqlite:") + path;
            m_connection.open(m_connectionString);
        }
        // Shared by both branches, which must have opened the connection by now.
        monitor::createEventSchema(m_connection);
    } catch (const Failure& failure) {
        m_error = failure.description();
    }
}

EventDb::~EventDb() = default;

void EventDb::exec(const QString& sql, const QVariantList& values)
{
    m_connection.run(monitor::Statement{sql, values});
}

void EventDb::insert(const QString& table, const QVariantMap& columns)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names, marks and values grow in the same pass, which keeps each value at the position of its
    // column. Columns A=1 and B=2 give "(A,B) values (?,?)" with 1 and 2 bound. The names go into
    // the text itself because a placeholder cannot stand for an identifier.
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    exec(QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
         values);
}

void EventDb::fillUploads(int first, int last, const QString& interfaceName, const QDate& day,
                          const QString& status)
{
    // One transaction spares a commit per row, which matters for the large ranges of paging tests.
    // Both ends are included; with first greater than last nothing is inserted.
    m_connection.beginTransaction();
    for (int id = first; id <= last; ++id) {
        // Id 1 gets 08:00:01 and id 3600 gets 09:00:00, so date order equals id order. From id
        // 57600 on the time falls on the next day.
        const QDateTime at = QDateTime(day, QTime(8, 0)).addSecs(id);
        insert(QStringLiteral("UPLOAD_TABLE"),
               {{QStringLiteral("Upload_Id"), id},
                {QStringLiteral("Interface_name"), interfaceName},
                {QStringLiteral("Object_Name"), QStringLiteral("Receipts")},
                {QStringLiteral("Data_sent"), at},
                {QStringLiteral("Data_received"), at},
                {QStringLiteral("Status"), status},
                {QStringLiteral("Error_status"), 0},
                {QStringLiteral("Data"),
                 QStringLiteral("<Receipt><Order>%1</Order></Receipt>").arg(id)}});
    }
    m_connection.commit();
}

void EventDb::fillEvents(int first, int last, const QString& interfaceName, const QDate& day)
{
    m_connection.beginTransaction();
    // The status below alternates with the id: 1, 2, 3, 4 get 1, 0, 1, 0, so a filter on it can be
    // checked by counting.
    for (int id = first; id <= last; ++id) {
        insert(QStringLiteral("EVENT_LOG_TABLE"),
               {{QStringLiteral("Event_id"), id},
                {QStringLiteral("Interface_name"), interfaceName},
                {QStringLiteral("Object_name"), QStringLiteral("Journal")},
                {QStringLiteral("Event_date"), QDateTime(day, QTime(8, 0)).addSecs(id)},
                {QStringLiteral("Event_status"), id % 2},
                {QStringLiteral("Key_information"),
                 QStringLiteral("<Key><Voucher>%1</Voucher></Key>").arg(id)}});
    }
    m_connection.commit();
}

int EventDb::count(const QString& table, const QString& condition)
{
    // The condition is appended as written, without bound values; an empty one counts the whole
    // table. A result of -1 means that the query gave no row, as distinct from a count of 0.
    QSqlQuery query = m_connection.run(
        {QStringLiteral("select count(*) from ") + table +
             (condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition),
         {}});
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace kestro::test
