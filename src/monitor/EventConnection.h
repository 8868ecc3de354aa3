#pragma once

#include "monitor/Statement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace kestro::monitor {

// The SQL dialects the event database comes in.
enum class Dialect { SQLite, PostgreSQL, SqlServer };

// One connection to the event database. The connection string is "sqlite:" followed by the path
// of a SQLite file (which must exist), or else an ODBC connection string passed whole to the
// driver manager with empty user and password: it carries every credential itself. Closed and
// released on destruction. Failures throw kestro::Failure with the database's description.
class EventConnection {
public:
    EventConnection();
    ~EventConnection();
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    void open(const QString& connectionString);
    void close();
    bool isOpen() const;
    Dialect dialect() const { return m_dialect; }
    QSqlDatabase database() const;

    // Prepares, binds and runs a statement; the answer reads forward only.
    QSqlQuery run(const Statement& statement);
    // Runs a statement that answers no rows; answers the rows it changed.
    int execute(const Statement& statement);

    void beginTransaction();
    void commit();
    void rollback(); // quietly does nothing when no transaction is open

    // The text form that this dialect's date columns take for a moment.
    static QString dateTimeText(const QDateTime& moment, Dialect dialect);

private:
    QString m_name;
    Dialect m_dialect = Dialect::SQLite;
    bool m_inTransaction = false;
};

// True for a connection string that names a SQLite file.
bool isSqliteConnectionString(const QString& connectionString);

} // namespace kestro::monitor
