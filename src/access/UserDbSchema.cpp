#include "access/UserDbSchema.h"

#include "access/UserDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sys/stat.h>

namespace kestro::access {

namespace {

// User ids, interface names and locations compare without regard to letter case, as in the
// Access files the installations were first delivered with.
const char* const schemaStatements[] = {
    "create table users ("
    " userid varchar(50) collate nocase not null primary key,"
    " password varchar(255))",
    "create table interfaces ("
    " Interfacename varchar(50) collate nocase not null,"
    " location varchar(50) collate nocase not null)",
    "create table UsersByInterfaces ("
    " UserId varchar(50) collate nocase not null,"
    " Interfacename varchar(50) collate nocase not null,"
    " location varchar(50) collate nocase not null,"
    " Default_server varchar(255),"
    " Default_port varchar(10))",
    "create unique index UsersByInterfacesKey on UsersByInterfaces (UserId, Interfacename, location)",
};

void createTables(const QString& path)
{
    const QString name = QStringLiteral("kestro-userdb-schema-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            failure = db.lastError().text();
        } else if (!db.transaction()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            for (const char* statement : schemaStatements) {
                if (!query.exec(QString::fromLatin1(statement))) {
                    failure = query.lastError().text();
                    break;
                }
            }
            query.finish();
            if (failure.isEmpty() && !db.commit())
                failure = db.lastError().text();
            if (!failure.isEmpty())
                db.rollback();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw DatabaseError(failure);
}

bool folderHandsOnItsGroup(const QString& path)
{
    struct stat folder {};
    const QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::stat(name.constData(), &folder) == 0 && (folder.st_mode & S_ISGID) != 0;
}

} // namespace

void createUserDatabase(const QString& path)
{
    QFile file(path);
    // NewOnly: an existing file is an error, and the mode is set as the file comes into being,
    // so the password entries are never readable by others, not even for a moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw DatabaseError(QStringLiteral("The user database %1 could not be created: %2")
                                .arg(path, file.errorString()));
    }
    // In a folder shared by a group (set-group-ID, such as the package's /var/lib/kestro), the
    // file takes the folder's group and that group may read and write it; others still may not.
    if (folderHandsOnItsGroup(path))
        file.setPermissions(file.permissions() | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    file.close();
    try {
        createTables(path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

} // namespace kestro::access
