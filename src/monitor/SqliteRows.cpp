/*
 * Runs a statement directly through the SQLite C interface on a connection that Qt has opened.
 * handleOf obtains the handle, the constructor prepares the statement and binds its values, and
 * next steps through the rows; value and isNull read the current row, so they need a preceding
 * next that returned true. The object owns the prepared statement but not the handle, so the
 * connection must stay open for as long as the object lives.
 */
#include "monitor/SqliteRows.h"

#include "base/Failure.h"

#include <QDateTime>
#include <QSqlDriver>
#include <sqlite3.h>

namespace kestro::monitor {

namespace {

QString messageOf(sqlite3* handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

} // namespace

sqlite3* SqliteRows::handleOf(const QSqlDatabase& database)
{
    if (!database.isOpen() || database.driverName() != u"QSQLITE")
        return nullptr;
    // The variant holds a sqlite3 pointer under its type name. The name is checked before the cast
    // below, which reads the stored pointer without any check of its own.
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteRows::SqliteRows(sqlite3* handle, const Statement& statement) : m_handle(handle)
{
    const QByteArray text = statement.text.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr) !=
        SQLITE_OK)
        throw Failure(messageOf(handle));
    // SQLite counts placeholders from 1. A value beyond the last placeholder fails to bind and
    // ends in a Failure.
    int position = 1;
    for (const QVariant& value : statement.values) {
        int bound = SQLITE_OK;
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            bound = sqlite3_bind_null(m_statement, position);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            bound = sqlite3_bind_int64(m_statement, position, value.toLongLong());
            break;
        case QMetaType::Double:
            bound = sqlite3_bind_double(m_statement, position, value.toDouble());
            break;
        default: {
            // Dates in the stored text form, as the driver path binds them.
            const QByteArray utf8 =
                value.metaType().id() == QMetaType::QDateTime
                    ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                    : value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone
            // before the first step.
            bound = sqlite3_bind_text(m_statement, position, utf8.constData(), int(utf8.size()),
                                      SQLITE_TRANSIENT);
        }
        }
        // A null variant can still carry a type, such as a null whole number, which the switch has
        // bound as 0. Binding the position again replaces that with NULL.
        if (value.isNull() && value.metaType().id() != QMetaType::UnknownType)
            bound = sqlite3_bind_null(m_statement, position);
        if (bound != SQLITE_OK) {
            // The message is read before finalising, which may change the connection's error
            // state. The statement must be released here because a constructor that throws gets no
            // destructor call.
            const QString message = messageOf(handle);
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            throw Failure(message);
        }
        ++position;
    }
}

SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_statement);
}

bool SqliteRows::next()
{
    const int step = sqlite3_step(m_statement);
    if (step == SQLITE_ROW)
        return true;
    if (step == SQLITE_DONE)
        return false;
    throw Failure(messageOf(m_handle));
}

QStringList SqliteRows::columnNames() const
{
    QStringList names;
    const int columns = sqlite3_column_count(m_statement);
    for (int i = 0; i < columns; ++i)
        names << QString::fromUtf8(sqlite3_column_name(m_statement, i));
    return names;
}

bool SqliteRows::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QVariant SqliteRows::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_NULL:
        // A null keeps the text type, so callers must ask isNull rather than isValid.
        return QVariant(QMetaType::fromType<QString>());
    default: {
        // The text is fetched before its length: sqlite3_column_text may convert the value, and
        // the byte count must be that of the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)));
    }
    }
}

} // namespace kestro::monitor
