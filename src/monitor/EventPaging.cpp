#include "monitor/EventPaging.h"

#include "monitor/EventRendering.h"

namespace kestro::monitor {

namespace {

// The first characters of a long text column, one more than wanted, so that a cut text is told
// from one that fits.
QString prefixOf(Dialect dialect, const QString& column, int characters = kListCharacters)
{
    const QString length = QString::number(characters + 1);
    if (dialect == Dialect::SqlServer)
        return QStringLiteral("substring(%1, 1, %2) as %1").arg(column, length);
    return QStringLiteral("substr(%1, 1, %2) as %1").arg(column, length);
}

QString direction(bool descending)
{
    return descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
}

} // namespace

Statement cellStatement(Dialect dialect, RecordKind kind, int column, const QString& id,
                        int characters)
{
    const QStringList ids = checkedIds({id});
    if (kind == RecordKind::None || ids.size() != 1 || column < 0 || column >= kEventColumnCount)
        return {};
    const QString name = listColumns(kind)[column];
    return Statement{QStringLiteral("select ") +
                         (characters > 0 ? prefixOf(dialect, name, characters) : name) +
                         QStringLiteral(" from ") + tableName(kind) + QStringLiteral(" where ") +
                         idColumn(kind) + QStringLiteral(" = ") + ids.first(),
                     {}};
}

KeysetPaging::KeysetPaging(Dialect dialect, const Statement& base, const QString& order,
                           RecordKind kind, qint64 bound)
    : m_dialect(dialect), m_base(base), m_kind(kind), m_id(idColumn(kind)), m_bound(bound)
{
    // PostgreSQL sorts nulls as if larger than every value; SQLite and SQL Server as smaller.
    m_nullsLargest = dialect == Dialect::PostgreSQL;
    const QString column = order.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const bool descending =
        order.trimmed().endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive);
    m_column = m_id;
    if (!column.isEmpty() && column.compare(m_id, Qt::CaseInsensitive) == 0) {
        m_descending = descending;
    } else if (!column.isEmpty() && column.compare(dateColumn(kind), Qt::CaseInsensitive) == 0) {
        m_byId = false;
        m_column = dateColumn(kind);
        m_descending = descending;
    }
    // Without an order (or with one the viewer never asks for) the records come by id.

    const QString prefix = selectListPrefix(kind);
    if (!prefix.isEmpty() && base.text.startsWith(prefix)) {
        // A page reads the columns the list shows, not the whole list statement: the long
        // Response text is for the details view only, and of the long texts it shows only
        // their beginnings.
        QStringList shown;
        const auto columns = listColumns(kind);
        for (int i = 0; i < kEventColumnCount; ++i)
            shown << (isLongTextColumn(i) ? prefixOf(dialect, columns[i]) : columns[i]);
        m_selected = QStringLiteral("select ") + shown.join(QLatin1Char(','));
        m_from = QStringLiteral(" from ") + tableName(kind);
        m_condition = base.text.mid(prefix.size());
        m_guided = m_condition.contains(dateColumn(kind), Qt::CaseInsensitive);
        const QString lead = m_condition.section(QStringLiteral(" and "), 0, 0);
        if (base.day.isValid() && dialect == Dialect::PostgreSQL &&
            lead.startsWith(QStringLiteral("Interface_name = '")) &&
            !lead.contains(QLatin1Char('?'))) {
            // PostgreSQL takes the day's range and the day's term for independent and
            // expects a few dozen of a day's thousands of records: it would read the whole day
            // and sort it. A page in id order finds the day's records through the day's index
            // in a subquery of their own (offset 0 keeps it apart), walking it in the page's
            // order until a page of them has passed the search's terms.
            m_dayLead = lead + QStringLiteral(" and date(%1) = ?").arg(dateColumn(kind));
            m_dayValue = base.day.toString(Qt::ISODate);
            m_search = m_condition;
        }
        if (base.day.isValid() && dialect != Dialect::SqlServer) {
            // The day's index holds the day's records in id order, (interface, date(day), id):
            // a search's page is a range on it at any size, without sorting the day. The range
            // on the date column stays what decides; this term is what the index is found by.
            m_condition += QStringLiteral(" and date(%1) = ?").arg(dateColumn(kind));
            m_base.values << base.day.toString(Qt::ISODate);
        }
    } else {
        // A statement of another shape is read as a table of its own.
        m_from = QStringLiteral(" from (") + base.text + QStringLiteral(") kestro_base");
    }
}

QList<KeysetPaging::Segment> KeysetPaging::segments(bool backward) const
{
    if (m_byId)
        return {Segment::All};
    // A search's day holds no record without a date.
    if (m_guided)
        return {Segment::WithValue};
    const bool nullsFirst = m_nullsLargest == descending(backward);
    if (nullsFirst)
        return {Segment::WithoutValue, Segment::WithValue};
    return {Segment::WithValue, Segment::WithoutValue};
}

KeysetPaging::Segment KeysetPaging::segmentOf(const RecordKey& key) const
{
    if (m_byId)
        return Segment::All;
    return key.valueIsNull ? Segment::WithoutValue : Segment::WithValue;
}

QString KeysetPaging::select(int top) const
{
    QString text = m_selected.isEmpty() ? QStringLiteral("select *") : m_selected;
    if (top > 0 && m_dialect == Dialect::SqlServer)
        text.insert(6, QStringLiteral(" top (%1)").arg(top));
    if (!m_byId)
        text += QStringLiteral(", ") + exactKey() + QStringLiteral(" as ") + keyColumn();
    return text;
}

QString KeysetPaging::exactKey() const
{
    if (m_dialect == Dialect::PostgreSQL)
        return QStringLiteral("cast(%1 as varchar)").arg(m_column);
    if (m_dialect == Dialect::SqlServer)
        return QStringLiteral("convert(varchar(33), %1, 126)").arg(m_column);
    return m_column;
}

QString KeysetPaging::where(const QStringList& extra, bool forCount) const
{
    QStringList terms;
    if (!m_condition.isEmpty()) {
        const bool filterOnly = m_dialect == Dialect::SQLite && !m_guided && !forCount;
        terms << (filterOnly ? QStringLiteral("+(") : QStringLiteral("(")) + m_condition +
                     QLatin1Char(')');
    }
    terms << extra;
    return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
}

QString KeysetPaging::orderBy(Segment segment, bool descending) const
{
    if (segment == Segment::WithValue)
        return QStringLiteral(" order by ") + m_column + direction(descending) +
               QStringLiteral(", ") + m_id + direction(descending);
    return QStringLiteral(" order by ") + m_id + direction(descending);
}

QString KeysetPaging::boundTerm(const QString& comparison) const
{
    // Ordered by date, SQLite must not take the bound for a range on the primary key.
    const bool filterOnly = m_dialect == Dialect::SQLite && !m_byId;
    return (filterOnly ? QStringLiteral("+") : QString()) + m_id + comparison +
           QString::number(m_bound);
}

QString KeysetPaging::limitTail(int limit) const
{
    return m_dialect == Dialect::SqlServer ? QString() : QStringLiteral(" limit %1").arg(limit);
}

Statement KeysetPaging::read(Segment segment, bool backward, const std::optional<RecordKey>& after,
                             bool inclusive, int limit) const
{
    const bool desc = descending(backward);
    QVariantList values = m_base.values;
    const bool seek = after && segmentOf(*after) == segment;
    // A seek downwards on the id is below the bound already; two upper limits on the primary key
    // would have SQLite range on the wrong one.
    QStringList extra;
    if (!(seek && desc && segment != Segment::WithValue))
        extra << boundTerm(QStringLiteral(" <= "));
    const QString idAfter = seek ? m_id + (desc ? QStringLiteral(" <") : QStringLiteral(" >")) +
                                       (inclusive ? QStringLiteral("= ") : QStringLiteral(" ")) +
                                       QString::number(after->id)
                                 : QString();
    switch (segment) {
    case Segment::All:
        if (seek)
            extra << idAfter;
        break;
    case Segment::WithoutValue:
        extra << m_column + QStringLiteral(" is null");
        if (seek)
            extra << idAfter;
        break;
    case Segment::WithValue:
        extra << m_column + QStringLiteral(" is not null");
        if (seek) {
            // One range on the order column, the id deciding among equal values.
            const QString wide = desc ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?");
            const QString strict = desc ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
            extra << m_column + wide
                  << QLatin1Char('(') + m_column + strict + QStringLiteral(" or ") + idAfter +
                         QLatin1Char(')');
            values << after->value << after->value;
        }
        break;
    }
    if (!m_dayLead.isEmpty() && segment == Segment::All) {
        // The search's terms are told apart as one value of the fenced rows: the planner
        // expects half of the day to pass them, not the few its estimate of the day's range
        // would leave, and so walks the day's index for a page of them. The fence carries the
        // day's term; the search's own terms go without it.
        const QString order = orderBy(segment, desc);
        extra.prepend(m_dayLead);
        values = m_base.values.mid(0, m_base.values.size() - 1);
        values << m_dayValue;
        return Statement{select(0) + m_from + QStringLiteral(" where ") + m_id +
                             QStringLiteral(" in (select ") + m_id + QStringLiteral(" from (select ") +
                             m_id + QStringLiteral(", (") + m_search +
                             QStringLiteral(") as kestro_in") + m_from + QStringLiteral(" where ") +
                             extra.join(QStringLiteral(" and ")) + order +
                             QStringLiteral(" offset 0) kestro_day where kestro_in") +
                             limitTail(limit) + QLatin1Char(')') + order,
                         values};
    }
    if (m_guided && segment == Segment::All && !m_selected.isEmpty()) {
        // A search's day in id order: no index has both, so the ids of the page are sorted out
        // of the day's index entries first, and only their records are read whole.
        QString inner = QStringLiteral("select ") + m_id;
        if (m_dialect == Dialect::SqlServer)
            inner = QStringLiteral("select top (%1) ").arg(limit) + m_id;
        return Statement{select(0) + m_from + QStringLiteral(" where ") + m_id +
                             QStringLiteral(" in (") + inner + m_from + where(extra) +
                             orderBy(segment, desc) + limitTail(limit) + QLatin1Char(')') +
                             orderBy(segment, desc),
                         values};
    }
    return Statement{select(limit) + m_from + where(extra) + orderBy(segment, desc) +
                         limitTail(limit),
                     values};
}

Statement KeysetPaging::jump(qint64 offset, int limit) const
{
    const QString bound = boundTerm(QStringLiteral(" <= "));
    const QString order = m_byId ? orderBy(Segment::All, m_descending)
                                 : orderBy(Segment::WithValue, m_descending);
    const QString tail = m_dialect == Dialect::SqlServer
                             ? QStringLiteral(" offset %1 rows fetch next %2 rows only")
                                   .arg(offset)
                                   .arg(limit)
                             : QStringLiteral(" limit %1 offset %2").arg(limit).arg(offset);
    return Statement{select(0) + m_from + where({bound}) + order + tail, m_base.values};
}

Statement KeysetPaging::count() const
{
    return Statement{QStringLiteral("select count(*)") + m_from +
                         where({m_id + QStringLiteral(" <= ") + QString::number(m_bound)}, true),
                     m_base.values};
}

Statement KeysetPaging::countBefore(const RecordKey& key) const
{
    const QString earlier = m_descending ? QStringLiteral(" > ") : QStringLiteral(" < ");
    const QString idBefore = m_id + earlier + QString::number(key.id);
    QVariantList values = m_base.values;
    QString before;
    if (m_byId) {
        before = idBefore;
    } else {
        // The segment of records without a date comes first or last, as the reads meet it.
        const bool nullsFirst = m_nullsLargest == m_descending;
        if (key.valueIsNull) {
            before = QLatin1Char('(') +
                     (nullsFirst ? QString() : m_column + QStringLiteral(" is not null or ")) +
                     QLatin1Char('(') + m_column + QStringLiteral(" is null and ") + idBefore +
                     QStringLiteral("))");
        } else {
            before = QLatin1Char('(') +
                     (nullsFirst ? m_column + QStringLiteral(" is null or ") : QString()) +
                     m_column + earlier + QStringLiteral("? or (") + m_column +
                     QStringLiteral(" = ? and ") + idBefore + QStringLiteral("))");
            values << key.value << key.value;
        }
    }
    return Statement{QStringLiteral("select count(*)") + m_from +
                         where({m_id + QStringLiteral(" <= ") + QString::number(m_bound), before},
                               true),
                     values};
}

Statement KeysetPaging::keyStatement(qint64 id) const
{
    return Statement{QStringLiteral("select ") + m_id + QStringLiteral(", ") +
                         (m_byId ? m_id : exactKey()) + QStringLiteral(" as ") + keyColumn() +
                         m_from + QStringLiteral(" where ") + m_id + QStringLiteral(" = ") +
                         QString::number(id),
                     {}};
}

Statement KeysetPaging::newer() const
{
    return Statement{QStringLiteral("select count(*)") + m_from +
                         where({m_id + QStringLiteral(" > ") + QString::number(m_bound)}, true),
                     m_base.values};
}

Statement KeysetPaging::boundStatement(RecordKind kind)
{
    return Statement{QStringLiteral("select max(") + idColumn(kind) + QStringLiteral(") from ") +
                         tableName(kind),
                     {}};
}

} // namespace kestro::monitor
