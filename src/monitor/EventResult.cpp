#include "monitor/EventResult.h"

#include "monitor/EventRendering.h"
#include "base/Failure.h"

#include <QSqlError>

namespace kestro::monitor {

namespace {

// The order a page is cut from. Rows that tie on the chosen order are kept in record order, so
// that consecutive pages neither repeat nor skip a record.
QString pagingOrder(const QString& order, RecordKind kind)
{
    const QString key = idColumn(kind);
    if (order.isEmpty() || key.isEmpty())
        return order;
    if (order.section(QLatin1Char(' '), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
        return order;
    const bool descending = order.trimmed().endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive);
    return order + QStringLiteral(", ") + key + (descending ? QStringLiteral(" desc") : QString());
}

// The same order the other way round: every term's direction flipped.
QString reversedOrder(const QString& order)
{
    QStringList terms;
    for (QString term : order.split(QLatin1Char(','))) {
        term = term.trimmed();
        if (term.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive))
            terms << term.chopped(5).trimmed() + QStringLiteral(" asc");
        else if (term.endsWith(QStringLiteral(" asc"), Qt::CaseInsensitive))
            terms << term.chopped(4).trimmed() + QStringLiteral(" desc");
        else
            terms << term + QStringLiteral(" desc");
    }
    return terms.join(QStringLiteral(", "));
}

} // namespace

void EventResult::open(EventConnection& connection, const Statement& base, const QString& order,
                       RecordKind kind)
{
    close();
    m_base = base;
    m_order = order;
    m_kind = kind;
    m_connection = &connection;
    try {
        QSqlQuery count = connection.run(countStatement());
        if (!count.next())
            throw Failure(count.lastError().text());
        m_recordCount = count.value(0).toInt();
    } catch (...) {
        close();
        throw;
    }
}

void EventResult::close()
{
    m_connection = nullptr;
    m_recordCount = 0;
}

Statement EventResult::countStatement() const
{
    return Statement{QStringLiteral("select count(*) from (") + m_base.text +
                         QStringLiteral(") counted"),
                     m_base.values};
}

EventResult::PageQuery EventResult::pageQuery(int number) const
{
    return buildPageQuery(m_connection ? m_connection->dialect() : Dialect::SQLite, m_base, m_order,
                          m_kind, m_recordCount, number);
}

EventResult::PageQuery EventResult::buildPageQuery(Dialect dialect, const Statement& base,
                                                   const QString& baseOrder, RecordKind kind,
                                                   int recordCount, int number)
{
    const qlonglong first = qlonglong(number - 1) * kPageSize;
    const qlonglong end = qMin<qlonglong>(recordCount, first + kPageSize);
    const int pages = (recordCount + kPageSize - 1) / kPageSize;
    QString order = pagingOrder(baseOrder, kind);
    PageQuery page;
    qlonglong offset = first;
    qlonglong limit = kPageSize;
    if (!order.isEmpty() && number > (pages + 1) / 2 && end > first) {
        page.reversed = true;
        order = reversedOrder(order);
        offset = recordCount - end;
        limit = end - first;
    }
    QString cut;
    if (dialect == Dialect::SqlServer) {
        // OFFSET ... FETCH needs an order; without one the server's own order is kept.
        cut = QStringLiteral(" order by ") +
              (order.isEmpty() ? QStringLiteral("(select null)") : order) +
              QStringLiteral(" offset %1 rows fetch next %2 rows only").arg(offset).arg(limit);
    } else {
        if (!order.isEmpty())
            cut = QStringLiteral(" order by ") + order;
        cut += QStringLiteral(" limit %1 offset %2").arg(limit).arg(offset);
    }
    // A statement on the list columns picks the page's record numbers first, from the indexes,
    // and reads the long columns of those records only.
    const QString prefix = selectListPrefix(kind);
    if (!order.isEmpty() && !prefix.isEmpty() && base.text.startsWith(prefix)) {
        const QString key = idColumn(kind);
        const QString condition = base.text.mid(prefix.size());
        page.statement.text = prefix + key + QStringLiteral(" in (select ") + key +
                              QStringLiteral(" from ") + tableName(kind) +
                              QStringLiteral(" where ") + condition + cut +
                              QStringLiteral(") order by ") + order;
        page.statement.values = base.values;
        return page;
    }
    page.statement = base;
    page.statement.text += cut;
    return page;
}

QList<QStringList> EventResult::page(int number) const
{
    QList<QStringList> rows;
    readPage(number, [&rows](const QStringList& row) { rows << row; });
    return rows;
}

void EventResult::readPage(int number, const std::function<void(const QStringList&)>& addRow) const
{
    if (!m_connection || number < 1 || number > pageCount() || m_kind == RecordKind::None)
        return;
    const PageQuery page = pageQuery(number);
    QSqlQuery query = m_connection->run(page.statement);
    const RowRenderer renderer(m_kind, query.record());
    QList<QStringList> backwards;
    int read = 0;
    while (read < kPageSize && query.next()) {
        if (page.reversed)
            backwards.prepend(renderer.render(query));
        else
            addRow(renderer.render(query));
        ++read;
    }
    if (query.lastError().isValid())
        throw Failure(query.lastError().text());
    for (const QStringList& row : backwards)
        addRow(row);
}

} // namespace kestro::monitor
