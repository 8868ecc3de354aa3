#pragma once

#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace kestro::monitor {

// The open result of a view, read one page at a time. Opening counts the records; a page is
// fetched when it is shown, so a large table never travels whole. The records, counts and pages
// are those of the complete ordered result: page n holds its records (n-1)*size+1 to n*size.
class EventResult {
public:
    static constexpr int kPageSize = 100;

    // base: the view's statement without order; order: the order text the statement is opened
    // with (empty: none); kind: the record kind the rows are rendered as (None: no rows).
    void open(EventConnection& connection, const Statement& base, const QString& order,
              RecordKind kind);
    void close();
    bool isOpen() const { return m_connection != nullptr; }

    int recordCount() const { return m_recordCount; }
    int pageCount() const { return (m_recordCount + kPageSize - 1) / kPageSize; }
    // The rendered rows of page 1..pageCount(); empty beyond either end.
    QList<QStringList> page(int number) const;
    // The same, handing each row over as it is read: rows read before a failure stay handed over.
    void readPage(int number, const std::function<void(const QStringList&)>& addRow) const;

    // The statements the result runs, for the record count and for one page. A page in the
    // second half of an ordered result is read from the end, in the reverse order, so that no
    // page has to step over more than half of the records.
    Statement countStatement() const;
    struct PageQuery {
        Statement statement;
        bool reversed = false; // the rows come last first
    };
    PageQuery pageQuery(int number) const;
    // The page statement of a result of recordCount records in a dialect.
    static PageQuery buildPageQuery(Dialect dialect, const Statement& base, const QString& order,
                                    RecordKind kind, int recordCount, int number);
    Statement pageStatement(int number) const { return pageQuery(number).statement; }

private:
    EventConnection* m_connection = nullptr;
    Statement m_base;
    QString m_order;
    RecordKind m_kind = RecordKind::None;
    int m_recordCount = 0;
};

} // namespace kestro::monitor
