/*
 * Exports records from a SQL statement to a CSV file. exportCsv pulls pages into one reused
 * CsvPage, writes each to the file and asks the progress object after each whether to go on.
 * StatementPages fills those pages, through the sqlite3 interface when the connection's driver
 * offers that handle and through QSqlQuery otherwise. ExportStop links a stop request to the
 * reading: its flag is checked between records, and a running SQLite call is interrupted.
 */
#include "monitor/export/EventExport.h"

#include "monitor/EventConnection.h"
#include "monitor/EventRendering.h"
#include "monitor/export/ExportDate.h"
#include "base/Failure.h"

#include <QDir>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>
#include <vector>
#include <sqlite3.h>

namespace kestro::monitor {

namespace {
// Positions in the select list, which the constructor builds from listColumns(kind); a change of
// order there has to be followed here.
constexpr int kDateColumn = 2;
constexpr int kStatusColumn = 3;

// Null when the driver is not SQLite's, which sends the whole reading down the QSqlQuery path. The
// type name is compared first because the variant's memory is then read as a sqlite3 pointer.
sqlite3* sqliteHandle(const EventConnection& connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The value as the Qt SQLite driver answers it (its default precision: a real as text).
QVariant sqliteValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    default:
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column));
    }
}
} // namespace

// The flag is set before the interrupt, so a step that ends with SQLITE_INTERRUPT already finds
// stopped() true and counts as an end, not an error. Holding the mutex during the interrupt makes
// a reader that is detaching its handle wait until the call is over.
void ExportStop::request()
{
    m_requested.store(true, std::memory_order_relaxed);
    const std::lock_guard lock(m_mutex);
    if (m_sqlite)
        sqlite3_interrupt(static_cast<sqlite3*>(m_sqlite));
}

// Null detaches. A request made before the handle was attached is not repeated on it; the flag
// alone then ends the reading at the next check.
void ExportStop::attachSqlite(void* database)
{
    const std::lock_guard lock(m_mutex);
    m_sqlite = database;
}

// Everything one reading holds, from the prepared texts to the open cursor. Members are destroyed
// in reverse order, so query goes before the connection it runs on. The ExportStop is not owned
// and must outlive the reader, whose destructor still uses it.
struct StatementPages::Reader {
    EventConnection connection;
    Statement ordered;
    Statement count;
    RecordKind kind = RecordKind::None;
    ExportStop* stop = nullptr;
    Statement keys;      // the ids of the records, in the load's order
    QString lookupText;  // one record by its id
    // SQLite is read through its own interface: the text comes as the UTF-8 it is stored in.
    // Where the id is the table's key, the ids are sorted first and the records read one by
    // one, so that SQLite never sorts whole records (twenty of 50 MB would be a gigabyte).
    sqlite3* sqlite = nullptr;
    // Null until start(). With byKeys it is the lookup of one record, reset for each id; otherwise
    // it is the whole ordered select.
    sqlite3_stmt* statement = nullptr;
    bool byKeys = false;
    // Eight bytes per record are kept here, however large the records are; nextId is the index of
    // the next one to look up.
    std::vector<qint64> ids;
    size_t nextId = 0;
    bool started = false;
    bool reading = false; // in the read transaction that spans the ids and the records
    std::optional<QSqlQuery> query;
    QByteArray date;
    // Set once the reading has ended. Later nextPage calls then return at once, as stepping a
    // finished SQLite statement would start it over.
    bool done = false;

    // The handle is detached first, so that no interrupt can reach a connection that is going
    // away. The statement is finalized before the transaction ends, and a rollback is enough
    // because the transaction only read.
    ~Reader()
    {
        if (stop)
            stop->attachSqlite(nullptr);
        if (statement)
            sqlite3_finalize(statement);
        if (reading)
            sqlite3_exec(sqlite, "rollback", nullptr, nullptr, nullptr);
    }
    bool stopped() const { return stop && stop->requested(); }

    void start();
    void startSqlite();
    void startQuery();
    sqlite3_stmt* prepareSqlite(const Statement& text);
    bool idIsTheKey(const QString& table, const QString& column) const;
    bool nextSqliteRecord(CsvPage& page);
    void writeSqliteRecord(CsvPage& page);
    bool nextQueryRecord(CsvPage& page);
    [[noreturn]] void sqliteFailed() const
    {
        throw Failure(QString::fromUtf8(sqlite3_errmsg(sqlite)));
    }
};

// Prepares the text and binds its values in order, SQLite's parameters counting from 1. The caller
// owns the result and must finalize it; on failure it is finalized here, as nobody else holds it
// yet.
sqlite3_stmt* StatementPages::Reader::prepareSqlite(const Statement& source)
{
    const QByteArray text = source.text.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(sqlite, text.constData(), int(text.size()), &prepared, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(prepared);
        sqliteFailed();
    }
    int at = 0;
    for (const QVariant& value : source.values) {
        ++at;
        int rc = SQLITE_OK;
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(prepared, at);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(prepared, at, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(prepared, at, value.toDouble());
            break;
        default: {
            const QByteArray bound =
                value.metaType().id() == QMetaType::QDateTime
                    ? EventConnection::dateTimeText(value.toDateTime(), Dialect::SQLite).toUtf8()
                    : value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since bound is gone at the end of this
            // block.
            rc = sqlite3_bind_text(prepared, at, bound.constData(), int(bound.size()),
                                   SQLITE_TRANSIENT);
        }
        }
        // A typed null, such as a null QString, was bound above as empty text or zero; binding
        // again turns it into a real NULL. An invalid variant already got one.
        if (value.isNull() && value.isValid())
            rc = sqlite3_bind_null(prepared, at);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(prepared);
            sqliteFailed();
        }
    }
    return prepared;
}

// True only for a column of the primary key in the main database. SQLite answers an error for a
// view or an unknown name, which also gives false, and the records are then read with the single
// ordered select.
bool StatementPages::Reader::idIsTheKey(const QString& table, const QString& column) const
{
    const char* type = nullptr;
    const char* collation = nullptr;
    int notNull = 0;
    int primaryKey = 0;
    int autoIncrement = 0;
    return sqlite3_table_column_metadata(sqlite, "main", table.toUtf8().constData(),
                                         column.toUtf8().constData(), &type, &collation, &notNull,
                                         &primaryKey, &autoIncrement) == SQLITE_OK &&
           primaryKey != 0;
}

// Without a key the ordered select is simply stepped. With one, the sorted ids are collected first
// and each record is fetched later by its id: if the order yields ids 9, 4, 7, the records are
// written in just that sequence.
void StatementPages::Reader::startSqlite()
{
    byKeys = idIsTheKey(tableName(kind), idColumn(kind));
    if (!byKeys) {
        statement = prepareSqlite(ordered);
        return;
    }
    // One snapshot for the ids and the records, read without a lock taken per record.
    if (sqlite3_exec(sqlite, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqliteFailed();
    // Set right after the begin, so the destructor also rolls back when one of the next steps
    // throws.
    reading = true;
    sqlite3_stmt* sorted = prepareSqlite(keys);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(sorted)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(sorted, 0));
    sqlite3_finalize(sorted);
    // An interrupt counts as a failure unless a stop was requested. After a stop ids may be
    // incomplete, which does no harm because nextPage then delivers nothing.
    if (rc != SQLITE_DONE && !(rc == SQLITE_INTERRUPT && stopped()))
        sqliteFailed();
    // The filter and its values were applied when the ids were collected, so the lookup needs no
    // parameter but the id.
    statement = prepareSqlite({lookupText, {}});
}

// Called by total() and by nextPage(), whichever comes first. The mark is set before the work, so
// a start that threw is not tried again.
void StatementPages::Reader::start()
{
    if (started)
        return;
    started = true;
    // One forward-only pass: the rows are handed over as they are read, so the whole result
    // never sits in memory.
    if (sqlite)
        startSqlite();
    else
        startQuery();
}

void StatementPages::Reader::startQuery()
{
    query = connection.run(ordered);
}

// Writes one record, or answers false at the end or after a stop. With byKeys the end is reached
// when the ids run out, not when a step finds no row.
bool StatementPages::Reader::nextSqliteRecord(CsvPage& page)
{
    for (;;) {
        if (byKeys) {
            if (nextId >= ids.size())
                return false;
            // SQLite refuses to bind to a statement that has been stepped and not reset.
            sqlite3_reset(statement);
            if (sqlite3_bind_int64(statement, 1, ids[nextId++]) != SQLITE_OK)
                sqliteFailed();
        }
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE && byKeys)
            continue; // deleted since its id was read
        if (rc == SQLITE_DONE || (rc == SQLITE_INTERRUPT && stopped()))
            return false;
        if (rc != SQLITE_ROW)
            sqliteFailed();
        writeSqliteRecord(page);
        return true;
    }
}

// Copies the current row into the page straight from SQLite's own buffers. Those stay valid only
// until the next step or reset, so the views on them must not be kept.
void StatementPages::Reader::writeSqliteRecord(CsvPage& page)
{
    for (int column = 0; column < kEventColumnCount; ++column) {
        // Read before any text is fetched: sqlite3_column_text may convert the value, and the type
        // is undefined after that.
        const int type = sqlite3_column_type(statement, column);
        if (column == kStatusColumn) {
            page.field(QStringView(RowRenderer::statusText(kind, sqliteValue(statement, column),
                                                           type == SQLITE_NULL)));
            continue;
        }
        // Every stored class reads as text the way the Qt driver shows it.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // The length is asked for after the text, so it counts the UTF-8 bytes of the converted
        // value. A NULL has no text, hence the zero.
        const QByteArrayView stored(text, text ? sqlite3_column_bytes(statement, column) : 0);
        if (type == SQLITE_NULL) {
            page.field(QByteArrayView());
        } else if (column == kDateColumn) {
            date.resize(0);
            appendExportDate(date, stored);
            page.field(QByteArrayView(date));
        } else {
            page.field(stored);
        }
    }
    page.endRecord();
}

// The counterpart for other drivers, with the same treatment of status, NULL and date columns.
bool StatementPages::Reader::nextQueryRecord(CsvPage& page)
{
    // next() answers false both at the end and on an error; lastError() tells them apart, and an
    // error caused by a stop counts as an end.
    if (!query->next()) {
        if (query->lastError().isValid() && !stopped())
            throw Failure(query->lastError().text());
        return false;
    }
    for (int column = 0; column < kEventColumnCount; ++column) {
        const bool isNull = query->isNull(column);
        const QVariant value = query->value(column);
        if (column == kStatusColumn)
            page.field(QStringView(RowRenderer::statusText(kind, value, isNull)));
        else if (isNull)
            page.field(QByteArrayView());
        else if (column == kDateColumn)
            page.field(QByteArrayView(exportDate(value)));
        else
            page.field(QStringView(value.toString()));
    }
    page.endRecord();
    return true;
}

// Builds the statements and opens the connection, but reads no record before start(). The caller's
// statement is nested once in each of ordered, count and keys, so its values fit all three
// unchanged.
StatementPages::StatementPages(const QString& connectionString, const Statement& statement,
                               const QString& order, RecordKind kind, ExportStop* stop)
    : m_reader(std::make_unique<Reader>())
{
    if (kind == RecordKind::None)
        throw Failure(QStringLiteral("This view has no records to export."));
    Reader& r = *m_reader;
    r.kind = kind;
    r.stop = stop;
    // Only the columns written are read: a document's response is left where it is.
    QStringList columns;
    for (const QString& name : listColumns(kind))
        columns << name;
    r.ordered = Statement{QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                              QStringLiteral(" from (") + statement.text +
                              QStringLiteral(") exported"),
                          statement.values};
    // Placed outside the nested statement, so the order may only name columns which that statement
    // yields.
    if (!order.isEmpty())
        r.ordered.text += QStringLiteral(" order by ") + order;
    r.count = Statement{QStringLiteral("select count(*) from (") + statement.text +
                            QStringLiteral(") counted"),
                        statement.values};
    r.keys = Statement{QStringLiteral("select ") + idColumn(kind) + QStringLiteral(" from (") +
                           statement.text + QStringLiteral(") exported"),
                       statement.values};
    if (!order.isEmpty())
        r.keys.text += QStringLiteral(" order by ") + order;
    r.lookupText = QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                   QStringLiteral(" from ") + tableName(kind) + QStringLiteral(" where ") +
                   idColumn(kind) + QStringLiteral(" = ?");
    r.connection.open(connectionString);
    r.sqlite = sqliteHandle(r.connection);
    // The handle is null for other databases; a stop then works through the flag alone.
    if (stop)
        stop->attachSqlite(r.sqlite);
}

// Defined here because unique_ptr needs the complete Reader to delete it.
StatementPages::~StatementPages() = default;

// With byKeys the number of ids is the answer, taken from the same snapshot as the records.
// Otherwise a separate count runs, and its number may differ from what is read later if the table
// changes in between. After a stop the answer can be 0.
int StatementPages::total()
{
    Reader& r = *m_reader;
    if (r.sqlite) {
        r.start();
        if (r.byKeys)
            return int(r.ids.size());
    }
    // A stop interrupts the count too: then there is nothing to count any more.
    try {
        QSqlQuery count = m_reader->connection.run(m_reader->count);
        if (count.next())
            return count.value(0).toInt();
        // The handler below catches this one too and asks about the stop again before passing it
        // on.
        if (!m_reader->stopped())
            throw Failure(count.lastError().text());
    } catch (const Failure&) {
        if (!m_reader->stopped())
            throw;
    }
    return 0;
}

// Adds records until one of the two limits is reached and answers whether any were added. The
// last, partly filled page still answers true; the call after it answers false.
bool StatementPages::nextPage(CsvPage& page)
{
    Reader& r = *m_reader;
    if (r.done || r.stopped())
        return false;
    r.start();
    const int before = page.records();
    // The size is checked before a record, not after it, so a page can pass kPageBytes by its last
    // record. This lets a single record larger than the limit through.
    while (page.records() - before < kPageRecords && page.bytes().size() < kPageBytes) {
        if (r.stopped() || !(r.sqlite ? r.nextSqliteRecord(page) : r.nextQueryRecord(page))) {
            r.done = true;
            break;
        }
    }
    return page.records() > before;
}

// Narrows a statement to chosen records. For the ids 4 and 9 the added condition ends in "in
// (4,9)"; they are part of the text, so the bound values keep their positions. An empty list is
// refused, as is a kind without records.
Statement StatementPages::onlyIds(const Statement& statement, RecordKind kind,
                                  const QStringList& ids)
{
    const QStringList checked = checkedIds(ids);
    if (checked.isEmpty() || kind == RecordKind::None)
        throw Failure(QStringLiteral("The checked records could not be named for the export."));
    return Statement{QStringLiteral("select * from (") + statement.text +
                         QStringLiteral(") chosen where ") + idColumn(kind) +
                         QStringLiteral(" in (") + checked.join(QLatin1Char(',')) +
                         QLatin1Char(')'),
                     statement.values};
}

// Keeps ids up to and including the bound: with 500, record 501 is left out.
Statement StatementPages::upTo(const Statement& statement, RecordKind kind, qint64 bound)
{
    return Statement{QStringLiteral("select * from (") + statement.text +
                         QStringLiteral(") loaded where ") + idColumn(kind) +
                         QStringLiteral(" <= ") + QString::number(bound),
                     statement.values};
}

// Any throw or cancel before the commit leaves a file already at the path as it was, since
// QSaveFile discards its temporary file. The count in records is set only when the export was
// written.
ExportOutcome exportCsv(const QString& path, const QStringList& captions, RecordPages& pages,
                        ExportProgress& progress, FormulaCells cells, int* records)
{
    const auto failed = [&path](const QString& why) {
        return Failure(QStringLiteral("The export to %1 failed: %2")
                           .arg(QDir::toNativeSeparators(path), why));
    };
    QSaveFile file(path);
    // Written into a temporary file beside it; the chosen name appears only on commit.
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    CsvPage page(cells);
    for (const QString& caption : captions)
        page.field(QStringView(caption));
    page.endRecord();
    if (file.write(page.bytes()) < 0)
        throw failed(file.errorString());
    // Ending the caption line counted as a record; without this clear it would be written twice
    // and added to done.
    page.clear();
    const auto cancelled = [&file] {
        file.cancelWriting();
        return ExportOutcome::Cancelled;
    };
    const int total = pages.total();
    int done = 0;
    if (!progress.advance(done, total))
        return cancelled();
    while (pages.nextPage(page)) {
        if (file.write(page.bytes()) < 0)
            throw failed(file.errorString());
        done += page.records();
        page.clear();
        // The total may lag behind the reading: 120 records done against a count of 100 are
        // reported as 120 of 120.
        if (!progress.advance(done, qMax(total, done)))
            return cancelled();
    }
    // A stop may have ended the reading early: only a whole export takes the name.
    if (!progress.advance(done, qMax(total, done)))
        return cancelled();
    // An earlier write error that was still held back by buffering also surfaces here.
    if (!file.commit())
        throw failed(file.errorString());
    if (records)
        *records = done;
    return ExportOutcome::Written;
}

} // namespace kestro::monitor
