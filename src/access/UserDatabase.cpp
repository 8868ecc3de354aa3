/*
 * Reads and changes users, interfaces and the relations between them through Qt SQL, on an SQLite
 * file or an ODBC source. Each operation opens its own Session on the stored target, runs its
 * statements with bound values and closes the connection on return, so calls share no connection
 * or transaction. A failed open, statement, row step or commit surfaces as DatabaseError.
 */
#include "access/UserDatabase.h"

#include "base/Installation.h"
#include "base/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <initializer_list>

namespace kestro::access {

namespace {

QString defaultTarget()
{
    const QString configured = settings().userDatabase.trimmed();
    return configured.isEmpty() ? defaultUserDatabasePath() : configured;
}

// An '=' anywhere selects ODBC, so the path of an SQLite file must not contain one.
bool isOdbcConnectionString(const QString& target) { return target.contains(QLatin1Char('=')); }

// The connection string as Qt's ODBC driver must be given it. That driver puts "DSN=" before
// any string that names neither a driver nor a server, so a leading "DSN=" is left to it. The
// database password is added as PWD; a value holding ';' or braces is enclosed in braces, with
// '}' doubled, so that it cannot add or change attributes.
QString odbcConnectionString(const QString& target, const QString& password)
{
    // Trailing semicolons go first, so that adding ";PWD=" leaves no empty attribute between them.
    QString text = target.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    const bool namesDriver = text.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
                             text.contains(QLatin1String("SERVER="), Qt::CaseInsensitive) ||
                             text.contains(QLatin1String(".dsn"), Qt::CaseInsensitive);
    // For example, "DSN=users;UID=app;" is passed on as "users;UID=app", and the driver puts
    // "DSN=" in front again.
    if (!namesDriver && text.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive))
        text.remove(0, 4);
    if (!password.isEmpty()) {
        QString value = password;
        // Blanks at either end also call for braces. The password "a;b}" becomes "{a;b}}}": the
        // '}' is doubled, then the whole is enclosed.
        if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
            value.contains(QLatin1Char('}')) || value.trimmed() != value)
            value = QLatin1Char('{') + value.replace(QLatin1Char('}'), QLatin1String("}}")) +
                    QLatin1Char('}');
        text += QStringLiteral(";PWD=") + value;
    }
    return text;
}

// One connection per operation: opened on construction, removed on destruction.
class Session {
public:
    // Qt keeps connections in a table by name, and adding a name twice replaces the first
    // connection. The random UUID keeps sessions that overlap apart.
    explicit Session(const QString& target)
        : m_name(QStringLiteral("kestro-userdb-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db;
        if (isOdbcConnectionString(target)) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
            db.setDatabaseName(odbcConnectionString(target, settings().userDbPassword));
        } else {
            // The program never creates the database: a missing file is a failure.
            if (!QFileInfo::exists(target)) {
                QSqlDatabase::removeDatabase(m_name);
                throw DatabaseError(QStringLiteral("The user database %1 does not exist.").arg(target));
            }
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(target);
            // Waits up to 5000 ms for a lock held by another connection before the statement fails
            // as busy.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        }
        if (!db.open()) {
            // The destructor does not run when a constructor throws, so the clean-up is done here.
            // The error text is read first, because resetting the handle loses it, and the handle
            // is reset before removeDatabase, which expects no handle to the connection to be
            // left.
            const QString description = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DatabaseError(description);
        }
    }
    ~Session()
    {
        {
            // The inner block ends this handle before removeDatabase is called below. The false
            // argument keeps Qt from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                // Still set when an exception left the operation between begin and commit; the
                // changes are then undone.
                if (m_inTransaction)
                    db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would remove the same named connection a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Looked up by name on each call and not kept as a member, since a member would still hold the
    // connection while the destructor removes it.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    QSqlQuery run(const QString& sql, std::initializer_list<QVariant> values) const
    {
        return run(sql, QList<QVariant>(values));
    }

    QSqlQuery run(const QString& sql, const QList<QVariant>& values) const
    {
        QSqlQuery query(db());
        // Set before the statement is executed, so the driver need not cache rows already passed.
        // Results can only be stepped through once, from first to last.
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw DatabaseError(query.lastError().text());
        // Values are bound by position, so their order must be that of the question marks in the
        // statement.
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec())
            throw DatabaseError(query.lastError().text());
        return query;
    }

    void begin()
    {
        if (!db().transaction())
            throw DatabaseError(db().lastError().text());
        m_inTransaction = true;
    }
    void commit()
    {
        // When the commit fails the flag stays set, and the destructor rolls back.
        if (!db().commit())
            throw DatabaseError(db().lastError().text());
        m_inTransaction = false;
    }

private:
    QString m_name;
    bool m_inTransaction = false;
};

// Null becomes an empty string, and the blank padding of fixed-width columns is cut off.
QString textOf(const QVariant& value) { return value.isNull() ? QString() : value.toString().trimmed(); }

// Steps to the next row. A step that fails is a database failure, not the end of the rows.
bool nextRow(QSqlQuery& query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw DatabaseError(query.lastError().text());
    return false;
}

// Takes the query by value, so that it is gone before the caller's Session closes the connection.
QStringList firstColumn(QSqlQuery query)
{
    QStringList values;
    while (nextRow(query))
        values.append(textOf(query.value(0)));
    return values;
}

} // namespace

UserDatabase::UserDatabase() : m_target(defaultTarget()) {}
UserDatabase::UserDatabase(QString target) : m_target(std::move(target)) {}

// Tells two cases apart: nullopt when there is no such user, an empty string when the user's
// password column is null. The entry is returned untrimmed; PasswordHasher trims it itself.
std::optional<QString> UserDatabase::findPasswordEntry(const QString& userId) const
{
    Session s(m_target);
    // Declared after the Session and so destroyed before it, as a query must not outlive its
    // connection. The other methods that hold a query keep the same order.
    QSqlQuery q = s.run(QStringLiteral("select password from users where userid = ?"), {userId});
    if (!nextRow(q))
        return std::nullopt;
    return q.value(0).isNull() ? QString() : q.value(0).toString();
}

QList<UserRight> UserDatabase::listUserRights(const QString& userId, const QString& location) const
{
    Session s(m_target);
    QSqlQuery q = s.run(QStringLiteral("select Interfacename, Default_server, Default_port from "
                                       "UsersByInterfaces where UserId = ? and location = ?"),
                        {userId, location});
    QList<UserRight> rights;
    while (nextRow(q))
        rights.append({textOf(q.value(0)), textOf(q.value(1)), textOf(q.value(2))});
    return rights;
}

// The location is bound like every other value, although it comes from the build.
QStringList UserDatabase::listLoginInterfaces(const QString& location) const
{
    Session s(m_target);
    // Rows marked 'both' count for every location.
    return firstColumn(s.run(QStringLiteral("select distinct Interfacename from interfaces where "
                                            "location = 'both' or location = ?"),
                             {location}));
}

// An unknown user is no error: the update then matches no row and the method returns normally.
void UserDatabase::setPasswordEntry(const QString& userId, const QString& entry) const
{
    Session s(m_target);
    s.run(QStringLiteral("update users set password = ? where userid = ?"), {entry, userId});
}

void UserDatabase::insertUser(const QString& userId, const QString& entry) const
{
    Session s(m_target);
    s.run(QStringLiteral("insert into users (userid, password) values (?, ?)"), {userId, entry});
}

void UserDatabase::insertInterface(const QString& interfaceName, const QString& location) const
{
    Session s(m_target);
    s.run(QStringLiteral("insert into interfaces (Interfacename, location) values (?, ?)"),
          {interfaceName, location});
}

// A user has a row for each interface, hence the distinct.
QStringList UserDatabase::listUsersAtLocation(const QString& location) const
{
    Session s(m_target);
    return firstColumn(s.run(
        QStringLiteral("select distinct UserId from UsersByInterfaces where location = ?"),
        {location.trimmed()}));
}

QStringList UserDatabase::listInterfacesAtLocation(const QString& location) const
{
    Session s(m_target);
    return firstColumn(
        s.run(QStringLiteral("select distinct interfacename from interfaces where location = ?"),
              {location.trimmed()}));
}

// Without distinct, a relation stored twice is listed twice.
QStringList UserDatabase::listUserInterfaces(const QString& userId, const QString& location) const
{
    Session s(m_target);
    return firstColumn(s.run(QStringLiteral("select interfacename from UsersByInterfaces where "
                                            "userid = ? and location = ?"),
                             {userId, location.trimmed()}));
}

bool UserDatabase::findRelation(const QString& userId, const QString& interfaceName,
                                const QString& location) const
{
    Session s(m_target);
    QSqlQuery q = s.run(QStringLiteral("select interfacename from UsersByInterfaces where "
                                       "userid = ? and interfacename = ? and location = ?"),
                        {userId, interfaceName, location});
    return nextRow(q);
}

// Writes no default server or port; saveBrokerDefaults fills them in later. It does not look for
// an existing relation, which is what findRelation answers.
void UserDatabase::insertRelation(const QString& userId, const QString& interfaceName,
                                  const QString& location) const
{
    Session s(m_target);
    s.run(QStringLiteral("insert into UsersByInterfaces (userid, interfacename, location) "
                         "values (?, ?, ?)"),
          {userId, interfaceName, location});
}

// Removes every row with these three values, duplicates included; finding none is no error.
void UserDatabase::deleteRelation(const QString& userId, const QString& interfaceName,
                                  const QString& location) const
{
    Session s(m_target);
    s.run(QStringLiteral("delete from UsersByInterfaces where userid = ? and interfacename = ? "
                         "and location = ?"),
          {userId, interfaceName, location});
}

void UserDatabase::deleteAllRelations(const QString& userId) const
{
    Session s(m_target);
    s.begin();
    s.run(QStringLiteral("delete from UsersByInterfaces where userid = ?"), {userId});
    s.commit();
}

// Both deletes share one transaction: if the second fails, the exception ends the Session, whose
// destructor rolls back, and the user keeps the relations. Relations go first, so that no row
// refers to a user already deleted.
void UserDatabase::deleteUser(const QString& userId) const
{
    Session s(m_target);
    s.begin();
    s.run(QStringLiteral("delete from UsersByInterfaces where userid = ?"), {userId});
    s.run(QStringLiteral("delete from users where userid = ?"), {userId});
    s.commit();
}

void UserDatabase::saveBrokerDefaults(const QString& interfaceName, const QString& location,
                                      const QString& userId, const QString& server,
                                      const QString& port) const
{
    Session s(m_target);
    // Only the first matching row is written. Without a row id that every driver knows, the row
    // is named by all of its values: rows identical to it cannot be told apart and get the same
    // values, a duplicate that differs keeps its own.
    QSqlQuery q = s.run(QStringLiteral("select Default_server, Default_port from UsersByInterfaces "
                                       "where InterfaceName = ? and Location = ? and userId = ?"),
                        {interfaceName, location, userId});
    // Without a relation there is nothing to carry the defaults: the method returns without adding
    // a row or reporting it.
    if (!nextRow(q))
        return;
    // The values are kept as read, not passed through textOf, because the update has to match the
    // stored value, padding included.
    const QVariant oldServer = q.value(0);
    const QVariant oldPort = q.value(1);
    // Ends the select before the update runs on the same connection; the old values are copied out
    // by then.
    q.finish();

    QString sql = QStringLiteral("update UsersByInterfaces set Default_server = ?, Default_port = ? "
                                 "where InterfaceName = ? and Location = ? and userId = ?");
    QList<QVariant> values{server, port, interfaceName, location, userId};
    // In SQL "= ?" never matches a null, so a null column needs "is null" and binds nothing. With
    // old server "a" and a null port, the statement gains " and Default_server = ? and
    // Default_port is null" and the list grows from five values to six. Text and value are added
    // together, which keeps the positions in step.
    const auto matchValue = [&](const char* column, const QVariant& value) {
        if (value.isNull()) {
            sql += QStringLiteral(" and %1 is null").arg(QLatin1String(column));
        } else {
            sql += QStringLiteral(" and %1 = ?").arg(QLatin1String(column));
            values.append(value);
        }
    };
    matchValue("Default_server", oldServer);
    matchValue("Default_port", oldPort);
    s.run(sql, values);
}

} // namespace kestro::access
