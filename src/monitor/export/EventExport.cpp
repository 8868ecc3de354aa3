#include "monitor/export/EventExport.h"

#include "monitor/EventRendering.h"
#include "monitor/export/CsvWriter.h"
#include "base/Failure.h"

#include <QDir>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kestro::monitor {

namespace {
constexpr int kDateColumn = 2;
constexpr int kStatusColumn = 3;

QString isoText(const QVariant& value)
{
    const QDateTime moment = toDateTime(value);
    return moment.isValid() ? moment.toString(Qt::ISODate) : value.toString();
}
} // namespace

struct StatementPages::Reader {
    EventConnection connection;
    Statement ordered;
    Statement count;
    RecordKind kind = RecordKind::None;
    std::optional<QSqlQuery> query;
    std::array<int, kEventColumnCount> index{};
    bool done = false;
};

StatementPages::StatementPages(const QString& connectionString, const Statement& statement,
                               const QString& order, RecordKind kind)
    : m_reader(std::make_unique<Reader>())
{
    if (kind == RecordKind::None)
        throw Failure(QStringLiteral("This view has no records to export."));
    m_reader->kind = kind;
    m_reader->ordered = statement;
    if (!order.isEmpty())
        m_reader->ordered.text += QStringLiteral(" order by ") + order;
    m_reader->count = Statement{QStringLiteral("select count(*) from (") + statement.text +
                                    QStringLiteral(") counted"),
                                statement.values};
    m_reader->connection.open(connectionString);
}

StatementPages::~StatementPages() = default;

int StatementPages::total()
{
    QSqlQuery count = m_reader->connection.run(m_reader->count);
    if (!count.next())
        throw Failure(count.lastError().text());
    return count.value(0).toInt();
}

QList<QStringList> StatementPages::nextPage()
{
    Reader& r = *m_reader;
    QList<QStringList> page;
    if (r.done)
        return page;
    if (!r.query) {
        // One forward-only pass over the ordered statement: the driver hands the rows over as
        // they are read, so the whole result never sits in memory.
        r.query = r.connection.run(r.ordered);
        const auto names = listColumns(r.kind);
        const QSqlRecord record = r.query->record();
        for (int i = 0; i < kEventColumnCount; ++i) {
            r.index[i] = record.indexOf(names[i]);
            if (r.index[i] < 0)
                throw Failure(
                    QStringLiteral("The column %1 is missing from the result.").arg(names[i]));
        }
    }
    QSqlQuery& query = *r.query;
    while (page.size() < kPageSize && query.next()) {
        QStringList cells;
        cells.reserve(kEventColumnCount);
        for (int i = 0; i < kEventColumnCount; ++i) {
            const int at = r.index[i];
            if (i == kStatusColumn)
                cells << RowRenderer::statusText(r.kind, query.value(at), query.isNull(at));
            else if (query.isNull(at))
                cells << QString();
            else if (i == kDateColumn)
                cells << isoText(query.value(at));
            else
                cells << query.value(at).toString();
        }
        page << cells;
    }
    if (query.lastError().isValid())
        throw Failure(query.lastError().text());
    if (page.size() < kPageSize)
        r.done = true;
    return page;
}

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

Statement StatementPages::upTo(const Statement& statement, RecordKind kind, qint64 bound)
{
    return Statement{QStringLiteral("select * from (") + statement.text +
                         QStringLiteral(") loaded where ") + idColumn(kind) +
                         QStringLiteral(" <= ") + QString::number(bound),
                     statement.values};
}

ExportOutcome exportCsv(const QString& path, const QStringList& captions, RecordPages& pages,
                        ExportProgress& progress, int* records)
{
    const auto failed = [&path](const QString& why) {
        return Failure(QStringLiteral("The export to %1 failed: %2")
                           .arg(QDir::toNativeSeparators(path), why));
    };
    QSaveFile file(path);
    // Written into a temporary file beside it; the chosen name appears only on commit.
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    if (file.write(csvRecord(captions)) < 0)
        throw failed(file.errorString());
    const int total = pages.total();
    int done = 0;
    if (!progress.advance(done, total)) {
        file.cancelWriting();
        return ExportOutcome::Cancelled;
    }
    for (QList<QStringList> page = pages.nextPage(); !page.isEmpty(); page = pages.nextPage()) {
        QByteArray bytes;
        for (const QStringList& record : page)
            bytes += csvRecord(record);
        if (file.write(bytes) < 0)
            throw failed(file.errorString());
        done += int(page.size());
        if (!progress.advance(done, qMax(total, done))) {
            file.cancelWriting();
            return ExportOutcome::Cancelled;
        }
    }
    if (!file.commit())
        throw failed(file.errorString());
    if (records)
        *records = done;
    return ExportOutcome::Written;
}

} // namespace kestro::monitor
