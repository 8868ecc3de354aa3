#pragma once

#include "monitor/BackgroundJob.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"
#include "monitor/Statement.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace kestro::monitor {

// The records of a load per hour (a search of one day) or per day (the other views), each
// bucket split into succeeded, failed and the rest (an upload still open or in process).
enum class BucketSize { Hour, Day };

struct Bucket {
    QDateTime start; // local, on the hour or at midnight
    int records = 0;
    int succeeded = 0;
    int failed = 0;
    friend bool operator==(const Bucket&, const Bucket&) = default;
};

// The days a day-per-bar strip shows, ending with the day of the load's newest record.
constexpr int kHistogramDays = 30;

// The start of the bucket after this one.
QDateTime bucketEnd(const Bucket& bucket, BucketSize size);
// The records of a bucket that neither succeeded nor failed (an upload open or in process, a
// status the list shows as "-").
int otherRecords(const Bucket& bucket);
// "18 Dec 14:00: 120 records, 3 failed" (", 2 pending" when some are neither), for a screen
// reader and the bar's tool tip.
QString bucketDescription(const Bucket& bucket, BucketSize size);
// "14:00-15:00 on 18 Dec 2026" or "18 Dec 2026": what a narrowed load holds.
QString bucketSpan(const Bucket& bucket, BucketSize size);

// The grouped statement over a load: count is the load's count statement (see
// KeysetPaging::count(): the view's terms and its bound), over the buckets from since until
// before until (invalid: open). Its rows are a bucket ("yyyy-MM-dd HH" or "yyyy-MM-dd"; on
// SQLite always the hour), a value of the status column and its records; fillBuckets reads them.
Statement histogramStatement(Dialect dialect, const Statement& count, RecordKind kind,
                             BucketSize size, const QDateTime& since = {},
                             const QDateTime& until = {});
// The date of the record with that id (the load's newest), where a day strip ends.
Statement newestDateStatement(RecordKind kind, qint64 id);
// The base statement narrowed to the records of one bucket; the same form, so that it is paged
// as the view's own (KeysetPaging).
Statement narrowedStatement(const Statement& base, RecordKind kind, const Bucket& bucket,
                            BucketSize size);

// The rows of histogramStatement read into buckets: every hour of the day (Hour) or every day of
// the kHistogramDays ending with day (Day), empty ones included, in time order; succeeded and
// failed as the list shows the status ("Success", "Error"), the rest neither.
QList<Bucket> fillBuckets(QSqlQuery& grouped, RecordKind kind, BucketSize size, const QDate& day);

// A row of histogramStatement, as read.
struct GroupedRow {
    QString bucket;
    QVariant status;
    bool statusIsNull = false;
    int records = 0;
};
QList<GroupedRow> readGroupedRows(QSqlQuery& grouped);
// The rows of several statements over parts of the span, together.
QList<Bucket> fillBuckets(const QList<GroupedRow>& rows, RecordKind kind, BucketSize size,
                          const QDate& day);

// Counts a load's buckets on a worker thread, on a connection of its own, as BackgroundCount
// does for its count: starting another or destroying the object abandons the one running (its
// statement is stopped through the driver) and its answer is dropped.
class BackgroundHistogram : public QObject {
    Q_OBJECT
public:
    // The most statements a strip of days is counted in at once (see daySlices).
    static constexpr int kMaxSlices = 4;

    explicit BackgroundHistogram(QObject* parent = nullptr);
    ~BackgroundHistogram() override;

    // day: the search's day for Hour; ignored for Day (the strip ends on the newest record's).
    void start(const QString& connectionString, Dialect dialect, const Statement& count,
               RecordKind kind, BucketSize size, qint64 bound, const QDate& day);
    void abandon();
    bool isCounting() const { return m_job != nullptr; }
    // Waits until no worker runs (tests, the program's end); false on time-out.
    static bool waitForWorkers(int timeoutMs);

Q_SIGNALS:
    void counted(const QList<kestro::monitor::Bucket>& buckets, kestro::monitor::BucketSize size);
    void failed(const QString& description);

public:
    using Job = BackgroundJob<kMaxSlices>;

private:
    std::shared_ptr<Job> m_job;
};

} // namespace kestro::monitor
