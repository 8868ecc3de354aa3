#include "config/history/HistoryStore.h"

#include "base/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <atomic>

namespace kestro::config {

namespace {
QString& overriddenPath()
{
    static QString path;
    return path;
}

const QString kSavedAtFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

Failure storeFailure(const QString& what, const QSqlError& error)
{
    return Failure(QStringLiteral("The history of broker files could not be %1: %2")
                       .arg(what, error.text()));
}

QSqlQuery prepared(const QString& connection, const QString& sql)
{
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
    return v;
}

const QString kColumns = QStringLiteral(
    "id, file_key, saved_at, user_id, interface_name, file_kind, broker_address, before_text, "
    "written_text");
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

HistoryStore::HistoryStore(const QString& path)
{
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("kestro-history-%1").arg(++counter);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw storeFailure(QStringLiteral("opened at ") + QDir::toNativeSeparators(path), error);
    }
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral(
            "create table if not exists file_versions (id integer primary key autoincrement, "
            "file_key text not null, saved_at text not null, user_id text, interface_name text, "
            "file_kind text, broker_address text, before_text text, written_text text)")) ||
        !create.exec(QStringLiteral("create index if not exists ix_file_versions_file on "
                                    "file_versions (file_key, id)"))) {
        const QSqlError error = create.lastError();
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
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

qint64 HistoryStore::add(FileVersion version, int keep)
{
    QSqlQuery insert = prepared(
        m_name, QStringLiteral("insert into file_versions (file_key, saved_at, user_id, "
                               "interface_name, file_kind, broker_address, before_text, "
                               "written_text) values (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(version.fileKey);
    insert.addBindValue(version.savedAt.toString(kSavedAtFormat));
    insert.addBindValue(version.userId);
    insert.addBindValue(version.interfaceName);
    insert.addBindValue(version.fileKind);
    insert.addBindValue(version.brokerAddress);
    insert.addBindValue(version.before);
    insert.addBindValue(version.written);
    run(insert, QStringLiteral("written"));
    version.id = insert.lastInsertId().toLongLong();
    // The newest `keep` versions of the file stay; older ones go.
    QSqlQuery prune = prepared(
        m_name, QStringLiteral("delete from file_versions where file_key = ? and id not in "
                               "(select id from file_versions where file_key = ? order by id "
                               "desc limit ?)"));
    prune.addBindValue(version.fileKey);
    prune.addBindValue(version.fileKey);
    prune.addBindValue(qMax(keep, 1));
    run(prune, QStringLiteral("written"));
    return version.id;
}

void HistoryStore::remove(qint64 id)
{
    QSqlQuery query = prepared(m_name, QStringLiteral("delete from file_versions where id = ?"));
    query.addBindValue(id);
    run(query, QStringLiteral("written"));
}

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
