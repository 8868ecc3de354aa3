#pragma once

#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"
#include "monitor/EventPaging.h"

#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestro::monitor {

// The open result of a view, read one page at a time. Opening fixes what the result holds: the
// records of the statement whose id is at most the highest id at that moment. From then on its
// pages hold every one of those records once, in order, whatever arrives or goes meanwhile, and
// a page turn seeks from the page before (see KeysetPaging), so it costs the same at any depth.
// The record count is that of the load; it may be taken later, on a connection of its own.
class EventResult {
public:
    static constexpr int kPageSize = 100;
    using Rows = QList<QStringList>;

    enum class Count { Now, Later };
    // base: the view's statement without order; order: the order text the statement is opened
    // with (empty: none); kind: the record kind the rows are rendered as (None: no rows).
    // Count::Later leaves the count to the caller (countStatement(), setRecordCount()).
    void open(EventConnection& connection, const Statement& base, const QString& order,
              RecordKind kind, Count count = Count::Now);
    void close();
    bool isOpen() const { return m_connection != nullptr; }

    // -1 while not counted.
    int recordCount() const { return m_recordCount; }
    int pageCount() const;
    bool isCounted() const { return m_recordCount >= 0; }
    void setRecordCount(int records) { m_recordCount = records; }
    void countNow();
    Statement countStatement() const;
    // The count of the view's records that arrived after the load: cheap, on the primary key.
    Statement newerStatement() const;

    // The page shown last (0: none yet, or not numbered yet after reopenAt) and the moves
    // between pages. Each answers the rendered rows of the page it arrives at. Next on the last
    // page, or where nothing follows any more, reads the current page again; Previous on page 1
    // reads page 1; Last needs the count.
    int currentPage() const { return m_pageKnown ? m_page : 0; }
    bool isPageNumbered() const { return m_pageKnown; }
    Rows first();
    Rows next();
    Rows previous();
    Rows last();
    Rows current();
    // Page n by number, as a reload keeps it: a jump whose cost grows with n. Beyond the end of
    // the result it shows the last page there is.
    Rows goTo(int number);

    // Where the page shown begins (none before a page is shown), to keep the operator's place
    // over a reload.
    std::optional<RecordKey> pageStart() const
    {
        return m_page > 0 || !m_pageKnown ? m_firstKey : std::nullopt;
    }
    // The key in this result's order of the record with that id (none when it is gone).
    std::optional<RecordKey> keyOf(qint64 id) const;
    // The page that begins at the key (or the first record after it), read by seeking from it:
    // what a reload shows to keep the place, at the cost of a page turn at any depth. Its number
    // comes later, from the count of the records before it (recordsBeforeStatement(),
    // setRecordsBefore()); the pages before it end where it begins. With nothing left from the
    // key on, the last records are shown.
    Rows reopenAt(const RecordKey& key);
    // How many records of the result come before the page shown; empty when it is numbered.
    Statement recordsBeforeStatement() const;
    void setRecordsBefore(qint64 records);

    // Page 1..pageCount() by number, without moving (empty beyond either end).
    Rows page(int number) const;
    // Every record of the result in order, a page at a time, on a connection of the caller's
    // (an export running beside the viewer); stops early when addRow answers false.
    void forEachRecord(EventConnection& connection,
                       const std::function<bool(const QStringList&)>& addRow) const;

    // The whole text of one cell of the list (column 0..7) of the record with that id, as the
    // list would show it were it not cut (characters > 0: no more than that many, then the cut
    // mark); empty when the record is gone.
    QString wholeCell(const QString& id, int column, int characters = 0) const;

    // The statements the last move ran, in order.
    QList<Statement> lastStatements() const { return m_ran; }
    const KeysetPaging* paging() const { return m_paging ? &*m_paging : nullptr; }

private:
    struct Read {
        Rows rows;
        QList<RecordKey> keys;
    };
    Read read(EventConnection& connection, bool backward, const std::optional<RecordKey>& after,
              bool inclusive, int limit) const;
    Read readJump(qint64 offset) const;
    // Runs the statement and renders its rows with their keys into out until it holds `until`
    // rows (on SQLite straight from its handle).
    void readRows(EventConnection& connection, const Statement& statement, qsizetype until,
                  Read& out) const;
    void readRows(QSqlQuery& query, qsizetype until, Read& out) const;
    Rows arrive(Read read, int page, bool backward);
    // Arrives pages away from the page shown, numbered or not.
    Rows moved(Read read, int pages, bool backward);

    EventConnection* m_connection = nullptr;
    Statement m_base;
    RecordKind m_kind = RecordKind::None;
    std::optional<KeysetPaging> m_paging; // none: the table was empty at the load
    int m_recordCount = -1;
    int m_page = 0;
    // After reopenAt the page has no number until the records before it are counted; the moves
    // made meanwhile are added to it then.
    bool m_pageKnown = true;
    int m_moved = 0;
    // Records on a short page 1, when the pages were laid out from a kept place (0: none).
    int m_leading = 0;
    std::optional<RecordKey> m_placeKey; // where the page kept by reopenAt begins
    std::optional<RecordKey> m_firstKey;
    std::optional<RecordKey> m_lastKey;
    mutable QList<Statement> m_ran;
};

} // namespace kestro::monitor
