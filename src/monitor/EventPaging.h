#pragma once

#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"

#include <QList>
#include <QVariant>
#include <optional>

namespace kestro::monitor {

// Where a record stands in the order of a result: its id and, for an order on a date column,
// that column's value in a form the database compares exactly (null for a record without one).
struct RecordKey {
    qint64 id = 0;
    QVariant value;
    bool valueIsNull = false;
};

// "select <column> from <table> where <id> = 42": the text of one cell of the list (column
// 0..7) of a record, whole, or its first characters and one more when characters > 0; empty for
// a bad id, a column out of range or RecordKind::None.
Statement cellStatement(Dialect dialect, RecordKind kind, int column, const QString& id,
                        int characters = 0);

// The statements of keyset paging over one loaded result. The result is the base statement's
// records whose id is at most the bound (the highest id when it was loaded), so records that
// arrive later never shift its pages. A page is read by seeking past the key of the row it
// follows on the order's columns, with the record id breaking ties: the database steps over
// nothing, whatever the depth. Records without a date sit where the dialect sorts nulls (first
// ascending on SQLite and SQL Server, last on PostgreSQL) and are read as a segment of their
// own, so that every seek is a plain range on one index.
//
// Which index serves a read: a search's own terms (its day on the date column) lead to the
// day's records; a view's statement (its interfaces only) is left to filter, so that the index
// of the order serves it. SQLite is told so by a unary plus on the terms it must not seek on:
// it cannot merge the sorted runs of an "in" list and would sort the whole view instead.
// PostgreSQL is given a day's search in id order as the day's index walked in a subquery of its
// own, the search's terms one value of its rows, so that its estimate of the day's range cannot
// make it sort the whole day for a page.
class KeysetPaging {
public:
    // order: the order text the viewer opens with ("Upload_Id desc", "Event_date", ...); an
    // empty order or one on another column pages by id ascending.
    KeysetPaging(Dialect dialect, const Statement& base, const QString& order, RecordKind kind,
                 qint64 bound);

    enum class Segment { All, WithValue, WithoutValue };
    // The segments in the order a read meets them, forwards or backwards.
    QList<Segment> segments(bool backward) const;
    Segment segmentOf(const RecordKey& key) const;

    // Up to limit records of one segment, forwards (the order) or backwards (the order
    // reversed), after the key (or from it, inclusive), or from the segment's start.
    Statement read(Segment segment, bool backward, const std::optional<RecordKey>& after,
                   bool inclusive, int limit) const;
    // limit records after skipping offset of them in the order: the one jump that costs with
    // its depth, for showing a page by number after a reload.
    Statement jump(qint64 offset, int limit) const;
    Statement count() const;
    // How many records of the result come before the key in the order: the number of the page
    // that begins there. Counted on the order's index, like count().
    Statement countBefore(const RecordKey& key) const;
    // "select <id>, <the order value as kestro_key> ... where <id> = 42": a record's key in this
    // order, for keeping a place when the order changes.
    Statement keyStatement(qint64 id) const;
    // How many records of the view have arrived since the load: a range on the primary key.
    Statement newer() const;
    // The highest record id of the kind's table (empty table: null).
    static Statement boundStatement(RecordKind kind);

    // The column the rows carry their order value in, for RecordKey; empty for id orders.
    static QString keyColumn() { return QStringLiteral("kestro_key"); }
    bool byId() const { return m_byId; }
    // The highest id the result holds (that of the table when it was loaded).
    qint64 bound() const { return m_bound; }
    QString idName() const { return m_id; }

private:
    QString select(int top) const;
    // The order column as the database compares it, to the last fraction of a second.
    QString exactKey() const;
    // forCount: the base's terms may lead (a count reads an index only, whatever the order).
    QString where(const QStringList& extra, bool forCount = false) const;
    QString orderBy(Segment segment, bool descending) const;
    QString limitTail(int limit) const;
    QString boundTerm(const QString& comparison) const;
    bool descending(bool backward) const { return m_descending != backward; }

    Dialect m_dialect;
    Statement m_base;
    RecordKind m_kind;
    QString m_id;       // the id column
    QString m_column;   // the order column (the id for id orders)
    QString m_selected; // "select <columns>" of the base, or empty: the base is read as a table
    QString m_from;     // " from <table>" or " from (<base>) kestro_base"
    QString m_condition;
    bool m_byId = true;
    bool m_descending = false;
    bool m_nullsLargest = false;
    bool m_guided = false; // the base's terms lead to its records (a search's day)
    // A day's search on PostgreSQL: the terms that find the day's records through the day's
    // index (the interface and the day), its value, and the search's own terms without the day's.
    QString m_dayLead;
    QVariant m_dayValue;
    QString m_search;
    qint64 m_bound = 0;
};

} // namespace kestro::monitor
