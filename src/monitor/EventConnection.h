#pragma once

#include "monitor/Statement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <mutex>

namespace kestro::monitor {

// The SQL dialects the event database comes in.
enum class Dialect { SQLite, PostgreSQL, SqlServer };

// Ends a statement that runs on another thread. The thread running the statement arms it with
// the driver's way to stop that statement; cancel() from any thread stops it then, or keeps it
// from starting when it comes first.
class StatementCancel {
public:
    // False when cancelled already: the statement is not to run.
    bool arm(std::function<void()> stop);
    void disarm();
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_stop;
    bool m_cancelled = false;
};

// One connection to the event database. The connection string is "sqlite:" followed by the path
// of a SQLite file (which must exist); a PostgreSQL connection string, "host=... dbname=..."
// (libpq keywords only) or "postgresql://user@host:port/dbname", opened through libpq (Qt's
// QPSQL driver); or else an ODBC connection string passed whole to the driver manager with
// empty user and password: it carries every credential itself. Closed and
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

    // Prepares, binds and runs a statement; the answer reads forward only. With a cancel, the
    // statement can be stopped from another thread while it runs (sqlite3_interrupt, SQLCancel,
    // the PostgreSQL cancel request); a stopped statement fails.
    QSqlQuery run(const Statement& statement, StatementCancel* cancel = nullptr);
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
// True for a libpq connection string or a postgresql:// address (see EventConnection).
bool isPostgresConnectionString(const QString& connectionString);

} // namespace kestro::monitor
