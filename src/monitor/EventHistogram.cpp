#include "monitor/EventHistogram.h"

#include "base/Failure.h"
#include "monitor/EventRendering.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <algorithm>
#include <QThread>
#include <array>
#include <mutex>
#include <thread>
#include <vector>

namespace kestro::monitor {

namespace {

const QString kBucketFormat[2] = {QStringLiteral("yyyy-MM-dd HH"), QStringLiteral("yyyy-MM-dd")};

QString bucketFormat(BucketSize size)
{
    return kBucketFormat[size == BucketSize::Hour ? 0 : 1];
}

// The bucket of a date column, grouping as the time does.
QString bucketExpression(Dialect dialect, const QString& column, BucketSize size)
{
    const bool hour = size == BucketSize::Hour;
    switch (dialect) {
    case Dialect::PostgreSQL:
        // Grouped on the time itself, which costs less a record than its text (see bucketText).
        return QStringLiteral("date_trunc('%1', %2)")
            .arg(hour ? QStringLiteral("hour") : QStringLiteral("day"), column);
    case Dialect::SqlServer:
        return QStringLiteral("convert(varchar(%1), %2, 120)").arg(hour ? 13 : 10).arg(column);
    case Dialect::SQLite:
        break;
    }
    // The stored text's hour, "yyyy-MM-dd HH", for both sizes: the schema's index of the
    // interface, this hour and the status holds it, so that the count reads that index alone and
    // in its order (fillBuckets adds the hours of a day). A time stored in the "T" form gives
    // "yyyy-MM-ddTHH", read as the same hour.
    return QStringLiteral("substr(%1, 1, 13)").arg(column);
}

// The bucket as text "yyyy-MM-dd HH..." or "yyyy-MM-dd...", made once a group.
QString bucketText(Dialect dialect, const QString& bucket)
{
    return dialect == Dialect::PostgreSQL ? QStringLiteral("cast(%1 as varchar)").arg(bucket)
                                          : bucket;
}

// The column whose value the list's status column shows.
QString statusColumn(RecordKind kind)
{
    return listColumns(kind)[3];
}

// The bucket of a moment as SQLite's bucket expression answers it.
QString sqliteBucketText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH"));
}

} // namespace

QDateTime bucketEnd(const Bucket& bucket, BucketSize size)
{
    return size == BucketSize::Hour ? bucket.start.addSecs(3600) : bucket.start.addDays(1);
}

QString bucketDescription(const Bucket& bucket, BucketSize size)
{
    const QLocale locale;
    const QString when = size == BucketSize::Hour
                             ? bucket.start.toString(QStringLiteral("d MMM HH:mm"))
                             : bucket.start.toString(QStringLiteral("d MMM"));
    QString text = QStringLiteral("%1: %2 %3, %4 failed")
                       .arg(when, locale.toString(bucket.records),
                            bucket.records == 1 ? QStringLiteral("record")
                                                : QStringLiteral("records"),
                            locale.toString(bucket.failed));
    if (const int other = otherRecords(bucket); other > 0)
        text += QStringLiteral(", %1 pending").arg(locale.toString(other));
    return text;
}

int otherRecords(const Bucket& bucket)
{
    return std::max(0, bucket.records - bucket.succeeded - bucket.failed);
}

QString bucketSpan(const Bucket& bucket, BucketSize size)
{
    const QString day = bucket.start.toString(QStringLiteral("d MMM yyyy"));
    if (size == BucketSize::Day)
        return day;
    return QStringLiteral("%1-%2 on %3")
        .arg(bucket.start.toString(QStringLiteral("HH:mm")),
             bucketEnd(bucket, size).toString(QStringLiteral("HH:mm")), day);
}

Statement histogramStatement(Dialect dialect, const Statement& count, RecordKind kind,
                             BucketSize size, const QDateTime& since, const QDateTime& until)
{
    static const QString countSelect = QStringLiteral("select count(*)");
    if (kind == RecordKind::None || !count.text.startsWith(countSelect))
        return {};
    const QString column = dateColumn(kind);
    const QString bucket = bucketExpression(dialect, column, size);
    const QString status = statusColumn(kind);
    // Counted per bucket and status value: the database counts index entries, nothing more per
    // record, and the few values are told apart as the list tells them (fillBuckets).
    Statement grouped;
    grouped.text = QStringLiteral("select ") + bucketText(dialect, bucket) +
                   QStringLiteral(" as kestro_bucket, ") +
                   status + QStringLiteral(", count(*)") + count.text.mid(countSelect.size());
    grouped.values = count.values;
    // The span as a range on what the index is searched by: on SQLite the bucket (the same
    // records as the date range for the buckets shown), elsewhere the date column.
    const bool sqlite = dialect == Dialect::SQLite;
    const QString ranged = sqlite ? bucket : column;
    auto bound = [&](const QDateTime& moment) {
        return sqlite ? QVariant(sqliteBucketText(moment)) : QVariant(moment);
    };
    if (since.isValid()) {
        grouped.text += QStringLiteral(" and ") + ranged + QStringLiteral(" >= ?");
        grouped.values << bound(since);
    }
    if (until.isValid()) {
        grouped.text += QStringLiteral(" and ") + ranged + QStringLiteral(" < ?");
        grouped.values << bound(until);
    }
    if (!since.isValid() && !until.isValid())
        grouped.text += QStringLiteral(" and ") + column + QStringLiteral(" is not null");
    // SQLite groups in the index's order (interface, hour, status) without sorting.
    grouped.text += QStringLiteral(" group by ") +
                    (sqlite ? QStringLiteral("Interface_name, ") : QString()) +
                    bucket + QStringLiteral(", ") + status;
    return grouped;
}

Statement newestDateStatement(RecordKind kind, qint64 id)
{
    if (kind == RecordKind::None)
        return {};
    return Statement{QStringLiteral("select %1 from %2 where %3 = ?")
                         .arg(dateColumn(kind), tableName(kind), idColumn(kind)),
                     {id}};
}

Statement narrowedStatement(const Statement& base, RecordKind kind, const Bucket& bucket,
                            BucketSize size)
{
    const QString prefix = selectListPrefix(kind);
    const QString column = dateColumn(kind);
    Statement narrowed = base;
    const QString range =
        column + QStringLiteral(" >= ? and ") + column + QStringLiteral(" < ?");
    if (!prefix.isEmpty() && base.text.startsWith(prefix)) {
        // The view's own form, its terms kept together before the bucket's range.
        narrowed.text = prefix + QLatin1Char('(') + base.text.mid(prefix.size()) +
                        QStringLiteral(") and ") + range;
    } else {
        narrowed.text = QStringLiteral("select * from (") + base.text +
                        QStringLiteral(") kestro_view where ") + range;
    }
    narrowed.values << bucket.start << bucketEnd(bucket, size);
    // A day's search stays on its day; a day of another view becomes one.
    if (size == BucketSize::Day)
        narrowed.day = bucket.start.date();
    return narrowed;
}

QList<GroupedRow> readGroupedRows(QSqlQuery& grouped)
{
    QList<GroupedRow> rows;
    while (grouped.next()) {
        if (grouped.isNull(0))
            continue;
        rows.append({grouped.value(0).toString(), grouped.value(1), grouped.isNull(1),
                     grouped.value(2).toInt()});
    }
    return rows;
}

QList<Bucket> fillBuckets(QSqlQuery& grouped, RecordKind kind, BucketSize size, const QDate& day)
{
    return fillBuckets(readGroupedRows(grouped), kind, size, day);
}

QList<Bucket> fillBuckets(const QList<GroupedRow>& rows, RecordKind kind, BucketSize size,
                          const QDate& day)
{
    QHash<QString, Bucket> found;
    for (const GroupedRow& row : rows) {
        QString key = row.bucket.trimmed();
        if (key.size() > 10 && key.at(10) == u'T')
            key[10] = u' ';
        // Rows of one bucket (its interfaces, its hours of a day, its status values) add up.
        Bucket& bucket = found[key.left(size == BucketSize::Hour ? 13 : 10)];
        const QString status = RowRenderer::statusText(kind, row.status, row.statusIsNull);
        bucket.records += row.records;
        if (status == u"Success")
            bucket.succeeded += row.records;
        else if (status == u"Error")
            bucket.failed += row.records;
    }
    QList<Bucket> buckets;
    const int slots = size == BucketSize::Hour ? 24 : kHistogramDays;
    const QDateTime first = size == BucketSize::Hour
                                ? QDateTime(day, QTime(0, 0))
                                : QDateTime(day.addDays(1 - kHistogramDays), QTime(0, 0));
    for (int i = 0; i < slots; ++i) {
        // Counted in local wall time: a clock change leaves the hour's slot as it is.
        const QDateTime start = size == BucketSize::Hour
                                    ? QDateTime(day, QTime(i, 0))
                                    : QDateTime(first.date().addDays(i), QTime(0, 0));
        Bucket bucket = found.value(start.toString(bucketFormat(size)));
        bucket.start = start;
        buckets << bucket;
    }
    return buckets;
}

namespace {

QThreadPool& histogramPool()
{
    static QThreadPool* threads = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(2);
        // No worker outlives the database drivers.
        qAddPostRoutine([] { BackgroundHistogram::waitForWorkers(500); });
        return created;
    }();
    return *threads;
}

} // namespace

namespace {

// The days of a strip cut into slices counted at once on connections of their own: a SQLite
// statement runs on one core, and the days' index entries are many at a few million records.
// One slice where the cores are few, for an hour strip (one day) and for the other databases,
// which count in parallel themselves or are not known to.
QList<QPair<QDateTime, QDateTime>> daySlices(Dialect dialect, BucketSize size,
                                             const QDateTime& since, const QDateTime& until)
{
    const int cores = QThread::idealThreadCount();
    const int slices = dialect == Dialect::SQLite && size == BucketSize::Day
                           ? std::clamp(cores / 2, 1, BackgroundHistogram::kMaxSlices)
                           : 1;
    QList<QPair<QDateTime, QDateTime>> spans;
    const qint64 days = since.daysTo(until);
    if (slices == 1 || days < slices)
        return {{since, until}};
    for (int i = 0; i < slices; ++i)
        spans.append({QDateTime(since.date().addDays(days * i / slices), QTime(0, 0)),
                      QDateTime(since.date().addDays(days * (i + 1) / slices), QTime(0, 0))});
    return spans;
}

QList<GroupedRow> countSlice(EventConnection& connection, Dialect dialect, const Statement& count,
                             RecordKind kind, BucketSize size,
                             const QPair<QDateTime, QDateTime>& span, StatementCancel& cancel)
{
    QSqlQuery grouped = connection.run(
        histogramStatement(dialect, count, kind, size, span.first, span.second), &cancel);
    if (!grouped.isActive())
        throw Failure(grouped.lastError().text());
    return readGroupedRows(grouped);
}

// The first slice on the job's connection, the others each on a thread and connection of its
// own; all of them or a failure.
QList<GroupedRow> countSlices(EventConnection& connection, const QString& connectionString,
                              Dialect dialect, const Statement& count, RecordKind kind,
                              BucketSize size, const QList<QPair<QDateTime, QDateTime>>& spans,
                              BackgroundHistogram::Job& job)
{
    struct Slice {
        QList<GroupedRow> rows;
        QString failure;
        bool done = false;
        std::thread thread;
    };
    std::vector<Slice> others(spans.size() - 1);
    for (qsizetype i = 1; i < spans.size(); ++i) {
        Slice& slice = others[i - 1];
        StatementCancel& cancel = job.statement(std::size_t(i));
        const QPair<QDateTime, QDateTime> span = spans[i];
        slice.thread = std::thread([&slice, &cancel, connectionString, dialect, count, kind, size,
                                    span] {
            try {
                EventConnection own;
                own.open(connectionString);
                slice.rows = countSlice(own, dialect, count, kind, size, span, cancel);
                slice.done = true;
            } catch (const Failure& error) {
                slice.failure = error.description();
            }
        });
    }
    QList<GroupedRow> rows;
    QString failure;
    try {
        rows = countSlice(connection, dialect, count, kind, size, spans.first(), job.statement());
    } catch (const Failure& error) {
        failure = error.description();
        // The others are of no use now.
        job.stop();
    }
    for (Slice& slice : others) {
        slice.thread.join();
        if (!slice.done && failure.isEmpty())
            failure = slice.failure;
        rows += slice.rows;
    }
    if (!failure.isEmpty())
        throw Failure(failure);
    return rows;
}

} // namespace

BackgroundHistogram::BackgroundHistogram(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QList<Bucket>>();
}

BackgroundHistogram::~BackgroundHistogram()
{
    abandon();
}

bool BackgroundHistogram::waitForWorkers(int timeoutMs)
{
    return histogramPool().waitForDone(timeoutMs);
}

void BackgroundHistogram::abandon()
{
    if (!m_job)
        return;
    m_job->abandon();
    m_job.reset();
}

void BackgroundHistogram::start(const QString& connectionString, Dialect dialect,
                                const Statement& count, RecordKind kind, BucketSize size,
                                qint64 bound, const QDate& day)
{
    abandon();
    auto job = std::make_shared<Job>(this);
    m_job = job;
    histogramPool().start([this, job, connectionString, dialect, count, kind, size, bound, day] {
        QList<Bucket> buckets;
        QString failure;
        bool done = false;
        if (!job->isStopped()) {
            try {
                EventConnection connection;
                connection.open(connectionString);
                QDate last = day;
                QDateTime since;
                if (size == BucketSize::Day) {
                    // The strip ends on the day of the load's newest record (today for none).
                    QSqlQuery newest =
                        connection.run(newestDateStatement(kind, bound), &job->statement());
                    last = newest.next() && !newest.isNull(0) ? newest.value(0).toDateTime().date()
                                                              : QDate::currentDate();
                    if (!last.isValid())
                        last = QDate::fromString(newest.value(0).toString().left(10), Qt::ISODate);
                    since = QDateTime(last.addDays(1 - kHistogramDays), QTime(0, 0));
                }
                QDateTime until;
                if (size == BucketSize::Hour) {
                    since = QDateTime(day, QTime(0, 0));
                    until = QDateTime(day.addDays(1), QTime(0, 0));
                } else {
                    until = QDateTime(last.addDays(1), QTime(0, 0));
                }
                const QList<GroupedRow> rows =
                    countSlices(connection, connectionString, dialect, count, kind, size,
                                daySlices(dialect, size, since, until), *job);
                buckets = fillBuckets(rows, kind, size, last);
                done = true;
            } catch (const Failure& error) {
                failure = error.description();
            }
        }
        job->answer([this, job, buckets, size, done, failure] {
            if (m_job != job)
                return;
            m_job.reset();
            if (done)
                Q_EMIT counted(buckets, size);
            else
                Q_EMIT failed(failure);
        });
    });
}

} // namespace kestro::monitor
