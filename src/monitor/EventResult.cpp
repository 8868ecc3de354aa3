#include "monitor/EventResult.h"

#include "monitor/EventRendering.h"
#include "shell/Failure.h"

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

Statement EventResult::pageStatement(int number) const
{
    const qlonglong offset = qlonglong(number - 1) * kPageSize;
    Statement statement = m_base;
    const QString order = pagingOrder(m_order, m_kind);
    const Dialect dialect = m_connection ? m_connection->dialect() : Dialect::SQLite;
    if (dialect == Dialect::SqlServer) {
        // OFFSET ... FETCH needs an order; without one the server's own order is kept.
        statement.text += QStringLiteral(" order by ") +
                          (order.isEmpty() ? QStringLiteral("(select null)") : order) +
                          QStringLiteral(" offset %1 rows fetch next %2 rows only")
                              .arg(offset)
                              .arg(kPageSize);
    } else {
        if (!order.isEmpty())
            statement.text += QStringLiteral(" order by ") + order;
        statement.text += QStringLiteral(" limit %1 offset %2").arg(kPageSize).arg(offset);
    }
    return statement;
}

QList<QStringList> EventResult::page(int number) const
{
    QList<QStringList> rows;
    readPage(number, [&rows](const QStringList& row) { rows << row; });
    return rows;
}

void EventResult::readPage(int number,
                           const std::function<void(const QStringList&)>& addRow) const
{
    if (!m_connection || number < 1 || number > pageCount() || m_kind == RecordKind::None)
        return;
    QSqlQuery query = m_connection->run(pageStatement(number));
    const RowRenderer renderer(m_kind, query.record());
    int read = 0;
    while (read < kPageSize && query.next()) {
        addRow(renderer.render(query));
        ++read;
    }
    if (query.lastError().isValid())
        throw Failure(query.lastError().text());
}

} // namespace kestro::monitor
