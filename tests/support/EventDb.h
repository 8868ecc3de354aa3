#pragma once

#include "monitor/EventConnection.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace kestro::test {

class PostgresServer;

// An event database with empty tables for one test: a temporary SQLite file, or the "events"
// database of a running PostgreSQL server reached through psqlODBC (its tables are dropped and
// created again).
class EventDb {
public:
    // server == nullptr: SQLite. throughLibpq: the server through Qt's QPSQL driver, not ODBC.
    explicit EventDb(PostgresServer* server = nullptr, bool throughLibpq = false);
    ~EventDb();
    EventDb(const EventDb&) = delete;
    EventDb& operator=(const EventDb&) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }
    QString connectionString() const { return m_connectionString; }
    monitor::EventConnection& connection() { return m_connection; }

    // Inserts one row; a null QVariant is NULL, a QDateTime is stored in the column's form.
    void insert(const QString& table, const QVariantMap& columns);
    // Rows with ids first..last of a table, in one transaction, for paging tests: interface,
    // object and day given; the date counts up a second per id from day 08:00:00.
    void fillUploads(int first, int last, const QString& interfaceName, const QDate& day,
                     const QString& status = QStringLiteral("p"));
    void fillEvents(int first, int last, const QString& interfaceName, const QDate& day);
    int count(const QString& table, const QString& condition = {});
    void exec(const QString& sql, const QVariantList& values = {});

private:
    QTemporaryDir m_dir;
    QString m_connectionString;
    monitor::EventConnection m_connection;
    QString m_error;
};

} // namespace kestro::test
