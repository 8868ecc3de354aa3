/*
 * Reads a view's statement a page at a time and keeps the place between moves. Opening takes the
 * highest id first and builds the paging on it. Each move then collects rows and their keys
 * through read() or readJump() and hands them to arrive(), which stores the page number and the
 * keys at both ends of the page, from which the next move seeks. After reopenAt() a page may have
 * no number; m_moved then sums the moves until setRecordsBefore() supplies one. A non-zero
 * m_leading means that page 1 is short, which shifts the page count and the size of the last page.
 */
#include "monitor/EventResult.h"

#include "monitor/EventRendering.h"
#include "monitor/SqliteRows.h"
#include "base/Failure.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

namespace kestro::monitor {

namespace {

// Expects a statement that yields a row even when it has nothing to report, as an aggregate does,
// so a missing row is thrown as a failure. A null reads as 0; only isNull tells the two apart.
qint64 scalar(EventConnection& connection, const Statement& statement, bool* isNull = nullptr)
{
    QSqlQuery query = connection.run(statement);
    if (!query.next())
        throw Failure(query.lastError().text());
    if (isNull)
        *isNull = query.isNull(0);
    return query.value(0).toLongLong();
}

} // namespace

// Keeps a pointer to the connection, so it must outlive the open result. On an exception the
// result ends up closed, never half open.
void EventResult::open(EventConnection& connection, const Statement& base, const QString& order,
                       RecordKind kind, Count count)
{
    close();
    m_base = base;
    m_kind = kind;
    m_connection = &connection;
    try {
        // Returning here leaves the result open and counted as 0 but without paging, a state the
        // other methods test for through m_paging.
        if (kind == RecordKind::None) {
            // Nothing to show, but the statement must still be one the database takes.
            QSqlQuery probe = connection.run(base);
            m_recordCount = 0;
            return;
        }
        bool empty = false;
        const Statement bound = KeysetPaging::boundStatement(kind);
        m_ran = {bound};
        // A null highest id means the table holds no record; an id of 0 would not be taken for
        // that.
        const qint64 highest = scalar(connection, bound, &empty);
        if (empty) {
            // Validate the statement all the same: a bad search must fail at the load.
            QSqlQuery probe = connection.run(base);
            m_recordCount = 0;
            return;
        }
        m_paging.emplace(connection.dialect(), base, order, kind, highest);
        if (count == Count::Now)
            countNow();
    } catch (...) {
        close();
        throw;
    }
}

// The values set here send the first move after an open to first(): page 0 that counts as
// numbered, and no keys. A count of -1 means not counted, as opposed to 0 records. m_ran is kept,
// so the statements run remain readable after a failed open.
void EventResult::close()
{
    m_connection = nullptr;
    m_paging.reset();
    m_recordCount = -1;
    m_page = 0;
    m_pageKnown = true;
    m_moved = 0;
    m_leading = 0;
    m_firstKey.reset();
    m_placeKey.reset();
    m_lastKey.reset();
}

int EventResult::pageCount() const
{
    if (m_recordCount < 0)
        return -1;
    // With 250 records and 30 on the short page 1, the other 220 fill three pages, so there are 1
    // + 319 / 100 = 4. When page 1 holds everything, the plain rounding below gives 1.
    if (m_leading > 0 && m_recordCount > m_leading)
        return 1 + (m_recordCount - m_leading + kPageSize - 1) / kPageSize;
    return (m_recordCount + kPageSize - 1) / kPageSize;
}

void EventResult::countNow()
{
    if (!m_connection)
        return;
    if (!m_paging) {
        m_recordCount = 0;
        return;
    }
    m_ran << m_paging->count();
    m_recordCount = int(scalar(*m_connection, m_paging->count()));
}

Statement EventResult::countStatement() const
{
    return m_paging ? m_paging->count() : Statement{};
}

Statement EventResult::newerStatement() const
{
    if (m_paging)
        return m_paging->newer();
    if (!m_connection || m_kind == RecordKind::None)
        return {};
    // The table was empty at the load: every record of the view is new.
    return Statement{QStringLiteral("select count(*) from (") + m_base.text +
                         QStringLiteral(") kestro_new"),
                     m_base.values};
}

// Rows come in reading order, so a backward read starts with the record nearest the key; arrive()
// turns them round. Without a key, reading starts at that direction's end of the result.
EventResult::Read EventResult::read(EventConnection& connection, bool backward,
                                    const std::optional<RecordKey>& after, bool inclusive,
                                    int limit) const
{
    Read out;
    if (!m_paging || limit < 1)
        return out;
    const QList<KeysetPaging::Segment> segments = m_paging->segments(backward);
    qsizetype start = 0;
    if (after)
        start = segments.indexOf(m_paging->segmentOf(*after));
    for (qsizetype s = std::max<qsizetype>(start, 0); s < segments.size(); ++s) {
        // A page may span segments: if the first gives 60 of 100 rows, the next is asked for 40.
        const int wanted = limit - int(out.rows.size());
        if (wanted < 1)
            break;
        // The key applies only within the segment it lies in; the segments after it are read from
        // their beginning.
        const Statement statement =
            m_paging->read(segments[s], backward, s == start ? after : std::nullopt, inclusive,
                           wanted);
        readRows(connection, statement, limit, out);
    }
    return out;
}

EventResult::Read EventResult::readJump(qint64 offset) const
{
    Read out;
    if (!m_paging)
        return out;
    const Statement statement = m_paging->jump(offset, kPageSize);
    readRows(*m_connection, statement, kPageSize, out);
    return out;
}

QString EventResult::wholeCell(const QString& id, int column, int characters) const
{
    if (!m_connection)
        return {};
    const Statement statement =
        cellStatement(m_connection->dialect(), m_kind, column, id, characters);
    if (statement.isEmpty())
        return {};
    QSqlQuery query = m_connection->run(statement);
    // No row is either a failed step, which is thrown, or a record that is gone, which gives an
    // empty text.
    if (!query.next()) {
        if (query.lastError().isValid())
            throw Failure(query.lastError().text());
        return {};
    }
    const QString text = RowRenderer::plainText(query.value(0), query.isNull(0));
    // Trimming after the cut keeps a space from standing before the mark: "abcd efgh" cut at 5
    // becomes "abcd" and the mark.
    if (characters > 0 && text.size() > characters)
        return QStringView(text).left(characters).trimmed().toString() + kCutMark;
    return text;
}

// The limit until counts all the rows in out, including those from earlier segments, not just this
// statement's.
void EventResult::readRows(EventConnection& connection, const Statement& statement,
                           qsizetype until, Read& out) const
{
    m_ran << statement;
    if (sqlite3* handle = SqliteRows::handleOf(connection.database())) {
        // SQLite's own text, converted once.
        SqliteRows rows(handle, statement);
        const QStringList names = rows.columnNames();
        const RowRenderer renderer(m_kind, names);
        // Ignores case, as QSqlRecord::indexOf does on the other path, so both find the same
        // columns.
        auto indexOf = [&names](const QString& name) {
            for (qsizetype i = 0; i < names.size(); ++i)
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    return int(i);
            return -1;
        };
        const int idIndex = indexOf(m_paging->idName());
        const int keyIndex = indexOf(KeysetPaging::keyColumn());
        while (out.rows.size() < until && rows.next()) {
            out.rows << renderer.renderRow(rows);
            RecordKey key;
            key.id = rows.value(idIndex < 0 ? renderer.position(0) : idIndex).toLongLong();
            // Without a key column the id alone makes up the key.
            if (keyIndex >= 0) {
                key.valueIsNull = rows.isNull(keyIndex);
                key.value = rows.value(keyIndex);
            }
            out.keys << key;
        }
        return;
    }
    QSqlQuery query = connection.run(statement);
    readRows(query, until, out);
}

void EventResult::readRows(QSqlQuery& query, qsizetype until, Read& out) const
{
    const QSqlRecord record = query.record();
    const RowRenderer renderer(m_kind, record);
    const int idIndex = record.indexOf(m_paging->idName());
    const int keyIndex = record.indexOf(KeysetPaging::keyColumn());
    while (out.rows.size() < until && query.next()) {
        out.rows << renderer.render(query);
        RecordKey key;
        key.id = query.value(idIndex).toLongLong();
        if (keyIndex >= 0) {
            key.valueIsNull = query.isNull(keyIndex);
            key.value = query.value(keyIndex);
        }
        out.keys << key;
    }
    // next() answers false at the end of the rows and on an error alike, so the error is checked
    // once the loop is over.
    if (query.lastError().isValid())
        throw Failure(query.lastError().text());
}

// Marks the page as numbered; callers without a number must clear m_pageKnown afterwards. An empty
// read leaves the old keys in place.
EventResult::Rows EventResult::arrive(Read read, int page, bool backward)
{
    if (backward) {
        std::reverse(read.rows.begin(), read.rows.end());
        std::reverse(read.keys.begin(), read.keys.end());
    }
    m_page = page;
    m_pageKnown = true;
    if (!read.keys.isEmpty()) {
        m_firstKey = read.keys.first();
        m_lastKey = read.keys.last();
    }
    return read.rows;
}

EventResult::Rows EventResult::first()
{
    m_ran.clear();
    if (!m_connection)
        return {};
    Read page1 = read(*m_connection, false, std::nullopt, false, kPageSize);
    // A short first page is the whole result: its count is known.
    if (!isCounted() && page1.rows.size() < kPageSize)
        m_recordCount = int(page1.rows.size());
    // Pages are laid out from the top again, so no short page 1 remains. The keys are dropped
    // first because arrive() would keep them if the page came back empty.
    m_leading = 0;
    m_firstKey.reset();
    m_lastKey.reset();
    return arrive(std::move(page1), 1, false);
}

EventResult::Rows EventResult::current()
{
    if ((m_pageKnown && m_page < 1) || !m_firstKey)
        return first();
    m_ran.clear();
    // A short page 1 before a kept place stays as short.
    const int size = m_pageKnown && m_page == 1 && m_leading > 0 ? m_leading : kPageSize;
    // Inclusive, so the page begins with its own first record again, or with the one after it if
    // that is gone.
    return moved(read(*m_connection, false, m_firstKey, true, size), 0, false);
}

// While the page is unnumbered the moves are only summed: two steps forward and one back leave
// m_moved at 1.
EventResult::Rows EventResult::moved(Read read, int pages, bool backward)
{
    if (m_pageKnown)
        return arrive(std::move(read), m_page + pages, backward);
    const int moves = m_moved + pages;
    Rows rows = arrive(std::move(read), 0, backward);
    m_pageKnown = false;
    m_moved = moves;
    return rows;
}

EventResult::Rows EventResult::next()
{
    if ((m_pageKnown && m_page < 1) || !m_lastKey)
        return first();
    if (m_pageKnown && isCounted() && m_page >= pageCount())
        return current();
    m_ran.clear();
    Read following = read(*m_connection, false, m_lastKey, false, kPageSize);
    // Covers the cases the check above cannot decide, when the count or the page number is still
    // unknown.
    if (following.rows.isEmpty())
        return current();
    return moved(std::move(following), 1, false);
}

EventResult::Rows EventResult::previous()
{
    if ((m_pageKnown && m_page <= 1) || !m_firstKey)
        return first();
    m_ran.clear();
    Read before = read(*m_connection, true, m_firstKey, false, kPageSize);
    if (before.rows.isEmpty())
        return first();
    // If only 30 records precede the page, they become page 1 and m_leading is 30, so the
    // following pages keep their boundaries.
    if (!m_pageKnown && before.rows.size() < kPageSize) {
        // The start of the result, before the kept place was numbered: a short page 1.
        m_leading = int(before.rows.size());
        return arrive(std::move(before), 1, true);
    }
    return moved(std::move(before), -1, true);
}

EventResult::Rows EventResult::last()
{
    if (!m_connection)
        return {};
    if (!isCounted())
        countNow();
    const int pages = pageCount();
    if (pages < 1)
        return first();
    m_ran.clear();
    // The last page holds what the pages before it leave, as at the load.
    int size = m_recordCount - (pages - 1) * kPageSize;
    // With 250 records, 30 of them on page 1, there are 4 pages and the last holds 250 - 30 - 200
    // = 20. Without a short page 1 there are 3, and the last holds 50.
    if (m_leading > 0 && pages > 1)
        size = m_recordCount - m_leading - (pages - 2) * kPageSize;
    Read tail = read(*m_connection, true, std::nullopt, false, size);
    if (tail.rows.isEmpty())
        return first();
    return arrive(std::move(tail), pages, true);
}

EventResult::Rows EventResult::goTo(int number)
{
    if (number <= 1 || !m_connection)
        return first();
    // The jump counts full pages from the top, page 3 starting at offset 200, so the short page 1
    // must go before pageCount() is asked.
    m_leading = 0;
    if (isCounted() && number >= pageCount())
        return last();
    m_ran.clear();
    Read jumped = readJump(qint64(number - 1) * kPageSize);
    if (jumped.rows.isEmpty())
        return last();
    return arrive(std::move(jumped), number, false);
}

std::optional<RecordKey> EventResult::keyOf(qint64 id) const
{
    if (!m_paging || !m_connection)
        return std::nullopt;
    // In id order the id is the whole place and no query is needed. The id of a deleted record
    // still serves, as reopenAt() starts at the first record after it.
    if (m_paging->byId())
        return RecordKey{id, {}, false};
    QSqlQuery query = m_connection->run(m_paging->keyStatement(id));
    if (!query.next())
        return std::nullopt;
    return RecordKey{id, query.value(1), query.isNull(1)};
}

EventResult::Rows EventResult::reopenAt(const RecordKey& key)
{
    m_ran.clear();
    if (!m_connection || !m_paging)
        return first();
    Read from = read(*m_connection, false, key, true, kPageSize);
    bool backward = false;
    if (from.rows.isEmpty()) {
        // Nothing is left from the place on: the last records there are.
        from = read(*m_connection, true, std::nullopt, false, kPageSize);
        backward = true;
        if (from.rows.isEmpty())
            return first();
    }
    Rows rows = arrive(std::move(from), 0, backward);
    m_moved = 0;
    m_leading = 0;
    // Page turns move m_firstKey, but the records before are counted from this fixed place, and
    // m_moved bridges the difference.
    m_placeKey = m_firstKey;
    // Reading a single record backward is enough to tell whether this is page 1, without a count.
    if (!backward && read(*m_connection, true, m_firstKey, false, 1).rows.isEmpty()) {
        // Nothing before it: page 1, and a short one is the whole result.
        m_page = 1;
        if (!isCounted() && rows.size() < kPageSize)
            m_recordCount = int(rows.size());
        return rows;
    }
    m_pageKnown = false;
    return rows;
}

Statement EventResult::recordsBeforeStatement() const
{
    if (m_pageKnown || !m_placeKey || !m_paging)
        return {};
    return m_paging->countBefore(*m_placeKey);
}

void EventResult::setRecordsBefore(qint64 records)
{
    // Numbered already: the operator went to the first or the last page meanwhile.
    if (m_pageKnown || records < 0)
        return;
    // With 230 records before the place, page 1 holds 30 and the place is on page 329 / 100 + 1 =
    // 4; one step forward since then makes it 5. With 200 before it, m_leading is 0 and the place
    // is page 3.
    m_leading = int(records % kPageSize);
    m_page = int((records + kPageSize - 1) / kPageSize) + 1 + m_moved;
    m_pageKnown = true;
    m_moved = 0;
}

// Leaves the page number and keys alone. While the result is uncounted, a number past the end is
// found out only by its empty read.
EventResult::Rows EventResult::page(int number) const
{
    if (!m_connection || number < 1 || (isCounted() && number > pageCount()))
        return {};
    if (number == 1)
        return read(*m_connection, false, std::nullopt, false, kPageSize).rows;
    return readJump(qint64(number - 1) * kPageSize).rows;
}

void EventResult::forEachRecord(EventConnection& connection,
                                const std::function<bool(const QStringList&)>& addRow) const
{
    std::optional<RecordKey> after;
    for (;;) {
        const Read chunk = read(connection, false, after, false, kPageSize);
        for (const QStringList& row : chunk.rows)
            if (!addRow(row))
                return;
        // A short chunk is the end. With exactly 200 records a third, empty read ends the loop, so
        // the key below is taken only from a full chunk.
        if (chunk.rows.size() < kPageSize)
            return;
        after = chunk.keys.last();
    }
}

} // namespace kestro::monitor
