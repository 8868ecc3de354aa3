#include "monitor/EventConnection.h"

#include "base/Failure.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QUrl>
#include <QUrlQuery>
#include <optional>
#include <atomic>

#include <libpq-fe.h>

#include <memory>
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
    // PGconn is a typedef of struct pg_conn; the meta type may carry either name.
    if (type == "PGconn*" || type == "pg_conn*") {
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

// The PostgreSQL connection behind a QPSQL database, or null.
PGconn* postgresConnection(const QSqlDatabase& db)
{
    const QVariant connection = db.driver()->handle();
    const QByteArrayView type(connection.typeName() ? connection.typeName() : "");
    if (type != "PGconn*" && type != "pg_conn*")
        return nullptr;
    return *static_cast<PGconn* const*>(connection.constData());
}

// A value as a PostgreSQL literal. Text is quoted by libpq itself (PQescapeLiteral), for the
// connection's encoding and its standard_conforming_strings, so no value can end its literal.
QString postgresLiteral(PGconn* connection, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        break;
    }
    const QString text = value.metaType().id() == QMetaType::QDateTime
                             ? EventConnection::dateTimeText(value.toDateTime(), Dialect::PostgreSQL)
                             : value.toString();
    const QByteArray utf8 = text.toUtf8();
    if (!connection)
        throw Failure(QStringLiteral("The PostgreSQL connection is not open."));
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(
        PQescapeLiteral(connection, utf8.constData(), size_t(utf8.size())), PQfreemem);
    if (!quoted)
        throw Failure(QStringLiteral("A value could not be quoted for PostgreSQL: %1")
                          .arg(QString::fromUtf8(PQerrorMessage(connection)).trimmed()));
    return QString::fromUtf8(quoted.get());
}

// The statement's text with each "?" outside quotes replaced by its value as a literal.
QString withValues(PGconn* connection, const Statement& statement)
{
    if (statement.values.isEmpty())
        return statement.text;
    QString text;
    text.reserve(statement.text.size() + 32 * statement.values.size());
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : statement.text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            if (next >= statement.values.size())
                throw Failure(QStringLiteral("The statement has more places than values."));
            text += postgresLiteral(connection, statement.values[next++]);
            continue;
        }
        text += c;
    }
    if (next != statement.values.size())
        throw Failure(QStringLiteral("The statement has fewer places than values."));
    return text;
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

namespace {

// The keywords of a libpq connection string ("host=db port=5432 dbname=events ...").
bool isLibpqKeyword(QStringView key)
{
    static const QStringList keywords{
        QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"),
        QStringLiteral("dbname"), QStringLiteral("user"), QStringLiteral("password"),
        QStringLiteral("passfile"), QStringLiteral("connect_timeout"),
        QStringLiteral("client_encoding"), QStringLiteral("options"),
        QStringLiteral("application_name"), QStringLiteral("sslmode"), QStringLiteral("sslcert"),
        QStringLiteral("sslkey"), QStringLiteral("sslrootcert"), QStringLiteral("sslcrl"),
        QStringLiteral("sslpassword"), QStringLiteral("target_session_attrs"),
        QStringLiteral("service"), QStringLiteral("keepalives"), QStringLiteral("gssencmode")};
    return keywords.contains(key.toString().toLower());
}

// The key=value pairs of a libpq connection string: blanks between pairs, a value in single
// quotes may hold blanks, a backslash escapes the next character. Empty on anything else.
std::optional<QList<std::pair<QString, QString>>> libpqPairs(const QString& text)
{
    QList<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString key;
        while (i < n && !text[i].isSpace() && text[i] != u'=')
            key += text[i++];
        skipBlanks();
        if (i >= n || text[i] != u'=' || !isLibpqKeyword(key))
            return std::nullopt;
        ++i;
        skipBlanks();
        QString value;
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == u'\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            while (i < n && !text[i].isSpace()) {
                // ODBC strings are the ones that separate their pairs with ";".
                if (text[i] == u';')
                    return std::nullopt;
                if (text[i] == u'\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
        }
        pairs.append({key.toLower(), value});
        skipBlanks();
    }
    if (pairs.isEmpty())
        return std::nullopt;
    return pairs;
}

// The same pairs from a "postgresql://user:password@host:port/dbname?key=value" address.
std::optional<QList<std::pair<QString, QString>>> uriPairs(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QList<std::pair<QString, QString>> pairs;
    if (!url.host().isEmpty())
        pairs.append({QStringLiteral("host"), url.host(QUrl::FullyDecoded)});
    if (url.port() > 0)
        pairs.append({QStringLiteral("port"), QString::number(url.port())});
    const QString database = url.path(QUrl::FullyDecoded).mid(1);
    if (!database.isEmpty())
        pairs.append({QStringLiteral("dbname"), database});
    if (!url.userName().isEmpty())
        pairs.append({QStringLiteral("user"), url.userName(QUrl::FullyDecoded)});
    if (!url.password().isEmpty())
        pairs.append({QStringLiteral("password"), url.password(QUrl::FullyDecoded)});
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!isLibpqKeyword(key))
            return std::nullopt;
        pairs.append({key.toLower(), value});
    }
    return pairs;
}

std::optional<QList<std::pair<QString, QString>>> postgresPairs(const QString& connectionString)
{
    const QString text = connectionString.trimmed();
    if (text.startsWith(QLatin1StringView("postgresql://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1StringView("postgres://"), Qt::CaseInsensitive))
        return uriPairs(text);
    return libpqPairs(text);
}

} // namespace

bool isPostgresConnectionString(const QString& connectionString)
{
    return postgresPairs(connectionString).has_value();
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
    } else if (const auto pairs = postgresPairs(connectionString)) {
        // PostgreSQL through libpq, Qt's own driver for it.
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        QStringList options;
        for (const auto& [key, value] : *pairs) {
            if (key == u"host" || key == u"hostaddr")
                db.setHostName(value);
            else if (key == u"port")
                db.setPort(value.toInt());
            else if (key == u"dbname")
                db.setDatabaseName(value);
            else if (key == u"user")
                db.setUserName(value);
            else if (key == u"password")
                db.setPassword(value);
            else if (value.contains(u';'))
                // The driver separates its options by ";".
                throw Failure(QStringLiteral("The PostgreSQL option %1 holds a \";\".").arg(key));
            else
                options << key + QStringLiteral("='") +
                               QString(value).replace(u'\\', QStringLiteral("\\\\"))
                                   .replace(u'\'', QStringLiteral("\\'")) +
                               QLatin1Char('\'');
        }
        db.setConnectOptions(options.join(QLatin1Char(';')));
        m_dialect = Dialect::PostgreSQL;
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(connectionString);
    }
    // The PostgreSQL driver keeps the user and password set above; ODBC strings carry their own.
    const bool opened = db.driverName() == u"QPSQL" ? db.open() : db.open(QString(), QString());
    if (!opened) {
        const QString description = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw Failure(description);
    }
    if (db.driverName() == u"QODBC") {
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
    const QSqlDatabase db = database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // libpq: one round trip with the values written in as literals, as psql sends a statement;
    // the driver's prepared form costs a PREPARE, an EXECUTE and a DEALLOCATE, and takes no
    // statement but select, insert, update and delete.
    const bool direct = db.driverName() == u"QPSQL";
    if (direct) {
        query.setForwardOnly(true);
    } else {
        if (!query.prepare(statement.text))
            throw Failure(query.lastError().text());
        for (const QVariant& value : statement.values) {
            if (value.metaType().id() == QMetaType::QDateTime)
                query.addBindValue(dateTimeText(value.toDateTime(), m_dialect));
            else
                query.addBindValue(value);
        }
    }
    if (cancel && !cancel->arm(stopperOf(db, query)))
        throw Failure(QStringLiteral("The statement was cancelled."));
    const bool ran = direct ? query.exec(withValues(postgresConnection(db), statement)) : query.exec();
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
