#include "monitor/EventConnection.h"

#include "base/Failure.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <atomic>

#include <libpq-fe.h>
#include <sql.h>
#include <sqlite3.h>

namespace kestro::monitor {

namespace {

const QLatin1StringView kSqlitePrefix("sqlite:");

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kestro-events-%1").arg(++counter);
}

// How to stop the prepared query's statement from another thread; empty when its driver offers
// no way.
std::function<void()> stopperOf(const QSqlDatabase& db, const QSqlQuery& prepared)
{
    const QVariant connection = db.driver()->handle();
    const QByteArrayView type(connection.typeName() ? connection.typeName() : "");
    if (type == "sqlite3*") {
        sqlite3* handle = *static_cast<sqlite3* const*>(connection.constData());
        if (!handle)
            return {};
        return [handle] { sqlite3_interrupt(handle); };
    }
    if (type == "PGconn*") {
        PGconn* handle = *static_cast<PGconn* const*>(connection.constData());
        PGcancel* request = handle ? PQgetCancel(handle) : nullptr;
        if (!request)
            return {};
        // Sent on a connection of its own; freed with the last copy of the stopper.
        std::shared_ptr<PGcancel> owned(request, PQfreeCancel);
        return [owned] {
            char error[256];
            PQcancel(owned.get(), error, int(sizeof error));
        };
    }
    // The ODBC driver answers its statement handle as a plain pointer (SQLHANDLE is void*).
    if (db.driverName() == u"QODBC" && prepared.result()) {
        const QVariant statement = prepared.result()->handle();
        if (!statement.isValid() || statement.metaType().sizeOf() != int(sizeof(SQLHANDLE)))
            return {};
        SQLHANDLE handle = *static_cast<const SQLHANDLE*>(statement.constData());
        if (!handle)
            return {};
        return [handle] { SQLCancel(handle); };
    }
    return {};
}

} // namespace

bool StatementCancel::arm(std::function<void()> stop)
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled)
        return false;
    m_stop = std::move(stop);
    return true;
}

void StatementCancel::disarm()
{
    std::lock_guard lock(m_mutex);
    m_stop = nullptr;
}

void StatementCancel::cancel()
{
    // Under the lock: the running thread cannot disarm, finish and close its connection while
    // the driver is told to stop.
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_stop)
        m_stop();
}

bool StatementCancel::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool isSqliteConnectionString(const QString& connectionString)
{
    return connectionString.startsWith(kSqlitePrefix, Qt::CaseInsensitive);
}

EventConnection::EventConnection() : m_name(nextConnectionName()) {}

EventConnection::~EventConnection()
{
    close();
}

QSqlDatabase EventConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool EventConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void EventConnection::open(const QString& connectionString)
{
    close();
    QSqlDatabase db;
    if (isSqliteConnectionString(connectionString)) {
        const QString path = connectionString.mid(kSqlitePrefix.size());
        // A wrong path must not leave an empty database file behind.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            throw Failure(QStringLiteral("The event database %1 does not exist.").arg(path));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        m_dialect = Dialect::SQLite;
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(connectionString);
    }
    if (!db.open(QString(), QString())) {
        const QString description = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw Failure(description);
    }
    if (!isSqliteConnectionString(connectionString)) {
        // The ODBC driver tells which server it reached (from SQL_DBMS_NAME).
        m_dialect = db.driver()->dbmsType() == QSqlDriver::PostgreSQL ? Dialect::PostgreSQL
                                                                      : Dialect::SqlServer;
    }
}

void EventConnection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
    }
    m_inTransaction = false;
    QSqlDatabase::removeDatabase(m_name);
}

QString EventConnection::dateTimeText(const QDateTime& moment, Dialect dialect)
{
    // SQL Server reads the "T" form the same way whatever the session's date format.
    return moment.toString(dialect == Dialect::SqlServer ? QStringLiteral("yyyy-MM-ddTHH:mm:ss")
                                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QSqlQuery EventConnection::run(const Statement& statement, StatementCancel* cancel)
{
    if (!isOpen())
        throw Failure(QStringLiteral("The event database is not open."));
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(statement.text))
        throw Failure(query.lastError().text());
    for (const QVariant& value : statement.values) {
        if (value.metaType().id() == QMetaType::QDateTime)
            query.addBindValue(dateTimeText(value.toDateTime(), m_dialect));
        else
            query.addBindValue(value);
    }
    if (cancel && !cancel->arm(stopperOf(database(), query)))
        throw Failure(QStringLiteral("The statement was cancelled."));
    const bool ran = query.exec();
    if (cancel)
        cancel->disarm();
    if (!ran)
        throw Failure(query.lastError().text());
    return query;
}

int EventConnection::execute(const Statement& statement)
{
    QSqlQuery query = run(statement);
    return query.numRowsAffected();
}

void EventConnection::beginTransaction()
{
    if (!isOpen())
        throw Failure(QStringLiteral("The event database is not open."));
    QSqlDatabase db = database();
    if (!db.transaction())
        throw Failure(db.lastError().text());
    m_inTransaction = true;
}

void EventConnection::commit()
{
    QSqlDatabase db = database();
    if (!db.commit())
        throw Failure(db.lastError().text());
    m_inTransaction = false;
}

void EventConnection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (isOpen())
        database().rollback();
}

} // namespace kestro::monitor
