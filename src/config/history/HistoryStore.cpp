/*
 * Keeps the versions of broker files in an SQLite table, one row per version with the text before
 * and after the write. Constructing a store makes the file private, opens a connection under a
 * name of its own and brings the table up to date; the other methods find the connection by that
 * name, and the destructor removes it. Database errors reach the caller as a Failure. Listing and
 * pruning both go by id, not by time, so the order of adding decides what counts as newest.
 */
#include "config/history/HistoryStore.h"

#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace kestro::config {

namespace {
// An empty path means that no override is set. Returned by reference so that
// overridePathForTesting() can assign to it.
QString& overriddenPath()
{
    static QString path;
    return path;
}

// Used both to write and to read saved_at: with another format, times already stored would no
// longer parse.
const QString kSavedAtFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// The word passed in completes the sentence, so "read" gives "could not be read" followed by the
// database's own text.
Failure storeFailure(const QString& what, const QSqlError& error)
{
    return Failure(QStringLiteral("The history of broker files could not be %1: %2")
                       .arg(what, error.text()));
}

QSqlQuery prepared(const QString& connection, const QString& sql)
{
    // The false keeps Qt from opening the connection during the lookup; the constructor has opened
    // it already.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (!query.prepare(sql))
        throw storeFailure(QStringLiteral("read"), query.lastError());
    return query;
}

void run(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        throw storeFailure(what, query.lastError());
}

// Reads the columns by position, from id at 0 to confirmed at 9, so a query passed here must
// select exactly kColumns in that order.
FileVersion versionOf(const QSqlQuery& q)
{
    FileVersion v;
    v.id = q.value(0).toLongLong();
    v.fileKey = q.value(1).toString();
    v.savedAt = QDateTime::fromString(q.value(2).toString(), kSavedAtFormat);
    v.userId = q.value(3).toString();
    v.interfaceName = q.value(4).toString();
    v.fileKind = q.value(5).toString();
    v.brokerAddress = q.value(6).toString();
    v.before = q.value(7).toString();
    v.written = q.value(8).toString();
    v.confirmed = q.value(9).toInt() != 0;
    return v;
}

const QString kColumns = QStringLiteral(
    "id, file_key, saved_at, user_id, interface_name, file_kind, broker_address, before_text, "
    "written_text, confirmed");

// The history's folder and file are the operator's alone. The file is made before SQLite opens
// it, so that it never exists with wider rights; SQLite gives its journal the file's rights. Only
// a folder the console made, or its own data folder, is narrowed: never one it merely writes in.
bool makePrivate(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Must be asked before mkpath(), since afterwards the folder exists in either case.
    const bool made = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        return false;
    const QString ownFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (made || (!ownFolder.isEmpty() && QFileInfo(folder) == QFileInfo(ownFolder)))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileDevice::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (!QFileInfo::exists(path)) {
        // O_EXCL makes the call fail if the file has appeared since the check, and 0600 applies
        // from the moment the file exists. A failure is not reported here; if there is still no
        // file, setting its rights below fails.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    // Also narrows a file that was there before, and its result is the answer of the whole
    // function.
    return QFile::setPermissions(path, owner);
}
} // namespace

QString HistoryStore::defaultPath()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("history.db"));
}

void HistoryStore::overridePathForTesting(const QString& path)
{
    overriddenPath() = path;
}

namespace {
// Histories kept before versions were confirmed hold only versions the broker stored.
bool addConfirmedColumn(QSqlQuery& query)
{
    // The count is 1 for a table that has the column, including one just created, and 0 for an
    // older table. On failure the error stays in the query, where the constructor reads it.
    if (!query.exec(QStringLiteral("select count(*) from pragma_table_info('file_versions') "
                                   "where name = 'confirmed'")) ||
        !query.next())
        return false;
    if (query.value(0).toInt() > 0)
        return true;
    // Rows already in the table take the default 1 and so count as confirmed.
    return query.exec(QStringLiteral(
        "alter table file_versions add column confirmed integer not null default 1"));
}
} // namespace

HistoryStore::HistoryStore(const QString& path)
{
    // Each store gets its own connection name, such as kestro-history-1 and then kestro-history-2.
    // Qt would replace an open connection if the same name were added again.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("kestro-history-%1").arg(++counter);
    if (!makePrivate(path))
        throw Failure(QStringLiteral("The history of broker files could not be made at %1.")
                          .arg(QDir::toNativeSeparators(path)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open()) {
        // The error is copied before the handle is let go, and the handle is let go before
        // removeDatabase(), which expects that nothing uses the connection any more. The
        // destructor does not run when a constructor throws, so the cleanup has to happen here.
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw storeFailure(QStringLiteral("opened at ") + QDir::toNativeSeparators(path), error);
    }
    QSqlQuery create(db);
    // With autoincrement an id is not used again after its row is deleted, so a higher id is
    // always a later version. The index on file_key and id serves both the listing and the
    // pruning.
    if (!create.exec(QStringLiteral(
            "create table if not exists file_versions (id integer primary key autoincrement, "
            "file_key text not null, saved_at text not null, user_id text, interface_name text, "
            "file_kind text, broker_address text, before_text text, written_text text, "
            "confirmed integer not null default 1)")) ||
        !create.exec(QStringLiteral("create index if not exists ix_file_versions_file on "
                                    "file_versions (file_key, id)")) ||
        !addConfirmedColumn(create)) {
        const QSqlError error = create.lastError();
        // The query holds on to the connection as well, so it is reset along with the handle
        // before the connection is removed.
        create = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw storeFailure(QStringLiteral("prepared"), error);
    }
}

HistoryStore::~HistoryStore()
{
    {
        // The inner block ends the handle's life before removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

// Ignores the id passed in and returns the new row's id, which the caller needs for confirm() or
// remove().
qint64 HistoryStore::add(FileVersion version, int keep)
{
    QSqlQuery insert = prepared(
        m_name, QStringLiteral("insert into file_versions (file_key, saved_at, user_id, "
                               "interface_name, file_kind, broker_address, before_text, "
                               "written_text, confirmed) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(version.fileKey);
    insert.addBindValue(version.savedAt.toString(kSavedAtFormat));
    insert.addBindValue(version.userId);
    insert.addBindValue(version.interfaceName);
    insert.addBindValue(version.fileKind);
    insert.addBindValue(version.brokerAddress);
    insert.addBindValue(version.before);
    insert.addBindValue(version.written);
    insert.addBindValue(version.confirmed ? 1 : 0);
    run(insert, QStringLiteral("written"));
    version.id = insert.lastInsertId().toLongLong();
    // The newest `keep` versions of the file stay; older ones go.
    QSqlQuery prune = prepared(
        m_name, QStringLiteral("delete from file_versions where file_key = ? and id not in "
                               "(select id from file_versions where file_key = ? order by id "
                               "desc limit ?)"));
    // The key is bound twice, once for the rows to delete and once for the rows to keep, so
    // versions of other files are not touched. With keep at 3 and ids 4, 7, 9 and 12 for this
    // file, only 4 is deleted.
    prune.addBindValue(version.fileKey);
    prune.addBindValue(version.fileKey);
    // At least 1, so that a setting of 0 does not delete the version just added. A negative limit
    // would mean no limit to SQLite.
    prune.addBindValue(qMax(keep, 1));
    run(prune, QStringLiteral("written"));
    return version.id;
}

// An id with no row changes nothing and raises no error; the same holds for remove().
void HistoryStore::confirm(qint64 id)
{
    QSqlQuery query =
        prepared(m_name, QStringLiteral("update file_versions set confirmed = 1 where id = ?"));
    query.addBindValue(id);
    run(query, QStringLiteral("written"));
}

void HistoryStore::remove(qint64 id)
{
    QSqlQuery query = prepared(m_name, QStringLiteral("delete from file_versions where id = ?"));
    query.addBindValue(id);
    run(query, QStringLiteral("written"));
}

// Newest first, which the history window relies on when it selects row 0. A key without versions
// gives an empty list, while a failed read throws.
QList<FileVersion> HistoryStore::versions(const QString& fileKey) const
{
    QSqlQuery query = prepared(m_name, QStringLiteral("select ") + kColumns +
                                           QStringLiteral(" from file_versions where file_key = "
                                                          "? order by id desc"));
    query.addBindValue(fileKey);
    run(query, QStringLiteral("read"));
    QList<FileVersion> list;
    while (query.next())
        list.append(versionOf(query));
    return list;
}

// An empty optional means there is no such row; a failed read throws instead.
std::optional<FileVersion> HistoryStore::version(qint64 id) const
{
    QSqlQuery query = prepared(m_name, QStringLiteral("select ") + kColumns +
                                           QStringLiteral(" from file_versions where id = ?"));
    query.addBindValue(id);
    run(query, QStringLiteral("read"));
    if (!query.next())
        return std::nullopt;
    return versionOf(query);
}

} // namespace kestro::config
