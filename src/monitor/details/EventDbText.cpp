/*
 * Runs one statement on a short-lived connection and hands back its first field. The prefix of the
 * connection string selects the SQLite or the ODBC driver, and errors in opening, executing or
 * fetching become a Failure.
 */
#include "monitor/details/EventDbText.h"

#include "shell/Failure.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace kestro::monitor {

namespace {
const QString kSqlitePrefix = QStringLiteral("sqlite:");

// Removes the named connection once every handle on it is gone.
class ConnectionName {
public:
    ConnectionName()
    {
        // The counter gives each call a connection name of its own, so a nested call cannot
        // replace a connection still in use.
        static int serial = 0;
        m_name = QStringLiteral("kestro-details-%1").arg(++serial);
    }
    ~ConnectionName() { QSqlDatabase::removeDatabase(m_name); }
    ConnectionName(const ConnectionName&) = delete;
    ConnectionName& operator=(const ConnectionName&) = delete;
    const QString& name() const { return m_name; }

private:
    QString m_name;
};
} // namespace

std::optional<QVariant> readFirstField(const QString& connectionString, const QString& statement)
{
    // Declared before db so that it is destroyed after it, also when an exception leaves the
    // function. Qt wants no database or query object left when a connection is removed; the inner
    // block below ends the query's life before the close.
    const ConnectionName connection;
    QSqlDatabase db;
    if (connectionString.startsWith(kSqlitePrefix)) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection.name());
        db.setDatabaseName(connectionString.mid(kSqlitePrefix.size()));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection.name());
        db.setDatabaseName(connectionString);
    }
    if (!db.isValid())
        throw Failure(db.lastError().text());
    if (!db.open(QString(), QString()))
        throw Failure(db.lastError().text());

    std::optional<QVariant> field;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(statement))
            throw Failure(query.lastError().text());
        if (query.next())
            field = query.value(0);
        else if (query.lastError().isValid())
            throw Failure(query.lastError().text());
    }
    db.close();
    return field;
}

} // namespace kestro::monitor
