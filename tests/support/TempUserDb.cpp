/*
 * Creates a user database in a temporary folder and points the application's settings at it until
 * the fixture is destroyed. Tests fill it with the add and grant methods and inspect it with
 * rows() and count(). All of these go through withConnection(), which opens a connection for one
 * piece of work and drops it again, so the fixture holds no handle on the file between calls. SQL
 * failures are thrown as std::runtime_error.
 */
#include "support/TempUserDb.h"

#include "access/PasswordHasher.h"
#include "access/UserDbSchema.h"
#include "base/Settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <stdexcept>

namespace kestro::test {

namespace {
template <typename Work>
auto withConnection(const QString& path, Work work)
{
    const QString name = QStringLiteral("tempuserdb-") + QUuid::createUuid().toString();
    // Declared before db and query so that it is destroyed after them: a connection may be removed
    // only when no handle or query uses it any more. It also runs when opening or the work throws.
    struct Remover {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery query(db);
    return work(query);
}

// Binds the values to the question marks in order. The SQL is put in front of the error text, so a
// failing test shows which statement it was.
void run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
}
} // namespace

// The old setting is saved in the initialiser list, before the body replaces it. The new path is
// set only after the database was created, so an exception leaves the settings as they were.
TempUserDb::TempUserDb()
    : m_path(m_dir.filePath(QStringLiteral("CRVDB.db"))), m_previousSetting(settings().userDatabase)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the user database");
    access::createUserDatabase(m_path);
    settings().userDatabase = m_path;
}

TempUserDb::~TempUserDb() { settings().userDatabase = m_previousSetting; }

void TempUserDb::addInterface(const QString& name, const QString& location) const
{
    exec(QStringLiteral("insert into interfaces (Interfacename, location) values (?, ?)"),
         {name, location});
}

void TempUserDb::addUser(const QString& userId, const QString& password) const
{
    // A password is stored only as its hash; an empty one is not hashed at all.
    addUserEntry(userId, password.isEmpty() ? QStringLiteral("")
                                            : access::PasswordHasher::hashPassword(password));
}

void TempUserDb::addUserEntry(const QString& userId, const QString& entry) const
{
    // A null entry becomes SQL NULL, while one that is empty but not null stays text.
    exec(QStringLiteral("insert into users (userid, password) values (?, ?)"),
         {userId, entry.isNull() ? QVariant() : QVariant(entry)});
}

// Server and port are variants so that a null one can be stored as NULL.
void TempUserDb::grant(const QString& userId, const QString& interfaceName,
                       const QString& location, const QVariant& server, const QVariant& port) const
{
    exec(QStringLiteral("insert into UsersByInterfaces (UserId, Interfacename, location, "
                        "Default_server, Default_port) values (?, ?, ?, ?, ?)"),
         {userId, interfaceName, location, server, port});
}

void TempUserDb::exec(const QString& sql, const QVariantList& values) const
{
    withConnection(m_path, [&](QSqlQuery& query) {
        run(query, sql, values);
        return 0;
    });
}

// Turns each row into one string for easy comparison: the columns "ann", NULL and 5 give
// "ann|<null>|5".
QStringList TempUserDb::rows(const QString& sql, const QVariantList& values) const
{
    return withConnection(m_path, [&](QSqlQuery& query) {
        run(query, sql, values);
        QStringList result;
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns.append(query.value(i).isNull() ? QStringLiteral("<null>")
                                                       : query.value(i).toString());
            result.append(columns.join(QLatin1Char('|')));
        }
        return result;
    });
}

int TempUserDb::count(const QString& sql, const QVariantList& values) const
{
    const QStringList result = rows(sql, values);
    // Only the first row counts, and it must have a single column: "3" gives 3, but a joined "3|x"
    // is no number and gives 0.
    return result.isEmpty() ? 0 : result.first().toInt();
}

} // namespace kestro::test
