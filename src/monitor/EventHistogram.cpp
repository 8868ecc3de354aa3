#include "monitor/EventHistogram.h"

#include "base/Failure.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <algorithm>
#include <mutex>

namespace kestro::monitor {

namespace {

const QString kBucketFormat[2] = {QStringLiteral("yyyy-MM-dd HH"), QStringLiteral("yyyy-MM-dd")};

QString bucketFormat(BucketSize size)
{
    return kBucketFormat[size == BucketSize::Hour ? 0 : 1];
}

// The bucket of a date column as text that sorts and groups as the time does.
QString bucketExpression(Dialect dialect, const QString& column, BucketSize size)
{
    const bool hour = size == BucketSize::Hour;
    switch (dialect) {
    case Dialect::PostgreSQL:
        return QStringLiteral("to_char(%1, '%2')")
            .arg(column, hour ? QStringLiteral("YYYY-MM-DD HH24") : QStringLiteral("YYYY-MM-DD"));
    case Dialect::SqlServer:
        return QStringLiteral("convert(varchar(%1), %2, 120)").arg(hour ? 13 : 10).arg(column);
    case Dialect::SQLite:
        break;
    }
    // The stored text's own beginning ("yyyy-MM-dd HH" or "yyyy-MM-dd"): an index holding the
    // date column answers it without a date conversion per record. A time stored in the "T"
    // form gives its hour as "yyyy-MM-ddTHH", which fillBuckets reads as the same hour.
    return QStringLiteral("substr(%1, 1, %2)").arg(column).arg(hour ? 13 : 10);
}

// Whether a record succeeded or failed, as the list's status column tells it ("Success",
// "Error"); the rest ("Open", "In Process", "-") is neither.
QString succeededTerm(RecordKind kind)
{
    switch (kind) {
    case RecordKind::EventLog:
        return QStringLiteral("Event_status = 0");
    case RecordKind::Upload:
        return QStringLiteral("upper(trim(Status)) = 'P'");
    case RecordKind::Download:
        return QStringLiteral("Error_Status = 0");
    case RecordKind::None:
        break;
    }
    return QStringLiteral("1 = 0");
}

QString failedTerm(RecordKind kind)
{
    switch (kind) {
    case RecordKind::EventLog:
        // A missing status is no success: the list says Error.
        return QStringLiteral("(Event_status is null or Event_status <> 0)");
    case RecordKind::Upload:
        return QStringLiteral("upper(trim(Status)) = 'E'");
    case RecordKind::Download:
        // A download without an error status has none to tell ("-").
        return QStringLiteral("(Error_Status is not null and Error_Status <> 0)");
    case RecordKind::None:
        break;
    }
    return QStringLiteral("1 = 0");
}

QString sumOf(const QString& term)
{
    return QStringLiteral("sum(case when %1 then 1 else 0 end)").arg(term);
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
                             BucketSize size, const QDateTime& since)
{
    static const QString countSelect = QStringLiteral("select count(*)");
    if (kind == RecordKind::None || !count.text.startsWith(countSelect))
        return {};
    const QString column = dateColumn(kind);
    const QString bucket = bucketExpression(dialect, column, size);
    Statement grouped;
    grouped.text = QStringLiteral("select ") + bucket + QStringLiteral(" as kestro_bucket, count(*), ") +
                   sumOf(succeededTerm(kind)) + QStringLiteral(", ") + sumOf(failedTerm(kind)) +
                   count.text.mid(countSelect.size());
    grouped.values = count.values;
    grouped.text += QStringLiteral(" and ") + column + QStringLiteral(" is not null");
    if (since.isValid()) {
        grouped.text += QStringLiteral(" and ") + column + QStringLiteral(" >= ?");
        grouped.values << since;
    }
    grouped.text += QStringLiteral(" group by ") + bucket;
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

QList<Bucket> fillBuckets(QSqlQuery& grouped, BucketSize size, const QDate& day)
{
    QHash<QString, Bucket> found;
    while (grouped.next()) {
        if (grouped.isNull(0))
            continue;
        Bucket bucket;
        bucket.records = grouped.value(1).toInt();
        bucket.succeeded = grouped.value(2).toInt();
        bucket.failed = grouped.value(3).toInt();
        QString key = grouped.value(0).toString().trimmed();
        if (key.size() > 10 && key.at(10) == u'T')
            key[10] = u' ';
        // Both forms of one hour are one bucket.
        Bucket& sum = found[key];
        sum.records += bucket.records;
        sum.succeeded += bucket.succeeded;
        sum.failed += bucket.failed;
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

struct BackgroundHistogram::Job {
    std::mutex mutex;
    BackgroundHistogram* receiver = nullptr; // cleared under the mutex when abandoned
    StatementCancel cancel;
};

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
    {
        std::lock_guard lock(m_job->mutex);
        m_job->receiver = nullptr;
    }
    m_job->cancel.cancel();
    m_job.reset();
}

void BackgroundHistogram::start(const QString& connectionString, Dialect dialect,
                                const Statement& count, RecordKind kind, BucketSize size,
                                qint64 bound, const QDate& day)
{
    abandon();
    auto job = std::make_shared<Job>();
    job->receiver = this;
    m_job = job;
    histogramPool().start([job, connectionString, dialect, count, kind, size, bound, day] {
        QList<Bucket> buckets;
        QString failure;
        bool done = false;
        if (!job->cancel.isCancelled()) {
            try {
                EventConnection connection;
                connection.open(connectionString);
                QDate last = day;
                QDateTime since;
                if (size == BucketSize::Day) {
                    // The strip ends on the day of the load's newest record (today for none).
                    QSqlQuery newest = connection.run(newestDateStatement(kind, bound), &job->cancel);
                    last = newest.next() && !newest.isNull(0) ? newest.value(0).toDateTime().date()
                                                              : QDate::currentDate();
                    if (!last.isValid())
                        last = QDate::fromString(newest.value(0).toString().left(10), Qt::ISODate);
                    since = QDateTime(last.addDays(1 - kHistogramDays), QTime(0, 0));
                }
                QSqlQuery grouped = connection.run(
                    histogramStatement(dialect, count, kind, size, since), &job->cancel);
                if (!grouped.isActive())
                    throw Failure(grouped.lastError().text());
                buckets = fillBuckets(grouped, size, last);
                done = true;
            } catch (const Failure& error) {
                failure = error.description();
            }
        }
        std::lock_guard lock(job->mutex);
        if (BackgroundHistogram* receiver = job->receiver) {
            QMetaObject::invokeMethod(
                receiver,
                [receiver, job, buckets, size, done, failure] {
                    if (receiver->m_job != job)
                        return;
                    receiver->m_job.reset();
                    if (done)
                        Q_EMIT receiver->counted(buckets, size);
                    else
                        Q_EMIT receiver->failed(failure);
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace kestro::monitor
