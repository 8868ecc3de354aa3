#include "Backends.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventHistogram.h"
#include "monitor/EventPaging.h"
#include "monitor/EventSearch.h"
#include "monitor/gui/DayStrip.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QAccessible>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>

using namespace kestro;
using gui::frmEventViewer;
using kestro::test::child;

namespace {

const QDate kLastDay(2026, 12, 18);

QString at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Records of RESAX over several days and hours, ids rising with time, of every status; a LON
// record and one older than the strip's days are not counted.
void fill(test::EventDb& db)
{
    struct Row {
        QString interfaceName;
        QDate day;
        int hour;
        int minute;
        QVariant status;
    };
    const QList<Row> rows{
        {"RESAX", kLastDay.addDays(-40), 9, 0, 1},     {"RESAX", kLastDay.addDays(-29), 0, 0, 0},
        {"RESAX", kLastDay.addDays(-3), 8, 15, 0},     {"RESAX", kLastDay.addDays(-3), 8, 59, 1},
        {"LON", kLastDay.addDays(-3), 9, 0, 1},        {"RESAX", kLastDay.addDays(-1), 23, 59, 0},
        {"RESAX", kLastDay, 0, 0, QVariant()},         {"RESAX", kLastDay, 13, 59, 0},
        {"RESAX", kLastDay, 14, 0, 2},                 {"RESAX", kLastDay, 14, 30, 0},
        {"RESAX", kLastDay, 14, 59, 0},                {"RESAX", kLastDay, 23, 0, 1},
    };
    int id = 0;
    for (const Row& row : rows)
        db.exec(QStringLiteral("insert into EVENT_LOG_TABLE (Event_id, Interface_name, "
                               "Object_name, Event_date, Event_status) values (?, ?, 'o', '%1', ?)")
                    .arg(at(row.day, row.hour, row.minute)),
                {++id, row.interfaceName, row.status});
}

// The test's own count of a span's RESAX records.
int directCount(test::EventDb& db, const QString& from, const QString& to, const QString& extra = {})
{
    return db.count(QStringLiteral("EVENT_LOG_TABLE"),
                    QStringLiteral("Interface_name = 'RESAX' and Event_date >= '%1' and "
                                   "Event_date < '%2'%3")
                        .arg(from, to, extra.isEmpty() ? QString() : QStringLiteral(" and ") + extra));
}

// bound: the load's own terms beside the span's (empty: none).
void compareWithDirectCounts(test::EventDb& db, const QList<monitor::Bucket>& buckets,
                             monitor::BucketSize size, const QString& bound = {})
{
    const QString also = bound.isEmpty() ? QString() : QStringLiteral(" and ") + bound;
    int total = 0;
    for (const monitor::Bucket& bucket : buckets) {
        const QString from = bucket.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString to = (size == monitor::BucketSize::Hour ? bucket.start.addSecs(3600)
                                                              : bucket.start.addDays(1))
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(bucket.records, directCount(db, from, to, bound));
        QCOMPARE(bucket.succeeded, directCount(db, from, to, "Event_status = 0" + also));
        QCOMPARE(bucket.failed,
                 directCount(db, from, to, "(Event_status is null or Event_status <> 0)" + also));
        total += bucket.records;
    }
    QVERIFY(total > 0);
}

// One table's records for the statement cases: the same moments in each table, a status of
// every kind the list tells apart at each, and records of another interface and of another day
// that a bucket must not count.
struct Table {
    QString view;
    QString table;
    QString dateColumn;
    QString statusColumn;
    QVariantList statuses; // every one of them is given to a record at each moment
    QString ownInterface;  // the view's records
    QString succeeded;     // the test's own terms, as the list shows the status
    QString failed;
    QString other;
};

const QList<Table>& tables()
{
    static const QList<Table> all{
        {"RESAX", "EVENT_LOG_TABLE", "Event_date", "Event_status", {0, 1, 2, -1, QVariant()},
         "RESAX", "Event_status = 0", "(Event_status is null or Event_status in (1, 2, -1))",
         "1 = 0"},
        // Open, In Process and an unknown or missing code are neither success nor error.
        {"Fidaware Upload", "UPLOAD_TABLE", "Data_received", "Status",
         {"P", " p", "E", "e ", "O", "I", "x", QVariant()}, "FIDAWARE", "Status in ('P', ' p')",
         "Status in ('E', 'e ')", "(Status is null or Status in ('O', 'I', 'x'))"},
        {"Fidaware Download", "DOWNLOAD_TABLE", "Data_sent", "Error_Status",
         {0, 3, -2, QVariant()}, "FIDAWARE", "Error_Status = 0", "Error_Status in (3, -2)",
         "Error_Status is null"},
    };
    return all;
}

const Table& tableOf(const QString& view)
{
    for (const Table& table : tables())
        if (table.view == view)
            return table;
    qFatal("no table for %s", qPrintable(view));
}

// Every status at a few moments of the last day and of the days before, ids rising with time.
void fillTable(test::EventDb& db, const Table& table)
{
    const QList<QPair<QDate, QTime>> moments{
        {kLastDay.addDays(-40), QTime(9, 0)},  {kLastDay.addDays(-29), QTime(0, 0)},
        {kLastDay.addDays(-3), QTime(8, 15)},  {kLastDay.addDays(-1), QTime(23, 59, 59)},
        {kLastDay, QTime(0, 0)},               {kLastDay, QTime(13, 59, 59)},
        {kLastDay, QTime(14, 0)},              {kLastDay, QTime(14, 30)},
        {kLastDay, QTime(23, 0)},
    };
    const QString idColumn = monitor::idColumn(monitor::listKind(table.view));
    int id = 0;
    for (const auto& [day, time] : moments) {
        const QString when = QDateTime(day, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (const QVariant& status : table.statuses)
            for (const QString& name : {table.ownInterface, QStringLiteral("LON")})
                db.exec(QStringLiteral("insert into %1 (%2, Interface_name, %3, %4) "
                                       "values (?, ?, '%5', ?)")
                            .arg(table.table, idColumn, table.dateColumn, table.statusColumn, when),
                        {++id, name, status});
    }
}

} // namespace

class tst_daystrip : public QObject {
    Q_OBJECT
    test::Backends m_backends;
    std::unique_ptr<test::ScriptedPrompter> m_prompts;

private Q_SLOTS:
    void init() { m_prompts = std::make_unique<test::ScriptedPrompter>(); }
    void cleanup() { m_prompts.reset(); }

    void hoursOfADayMatchADirectCount_data() { test::addDriverBackendRows(); }
    void hoursOfADayMatchADirectCount();
    void partsOfEveryKindMatchADirectCount_data();
    void partsOfEveryKindMatchADirectCount();
    void daysOfTheViewAndABarClick_data() { test::addDriverBackendRows(); }
    void daysOfTheViewAndABarClick();
    void descriptions();
    void keyboard_data();
    void keyboard();
};

void tst_daystrip::hoursOfADayMatchADirectCount()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    fill(*db);
    const QString resax = QStringLiteral("resax");
    monitor::Statement base{monitor::buildDefaultQuery(resax) +
                                QStringLiteral(" and Event_date >= ? and Event_date < ?"),
                            {QDateTime(kLastDay, QTime(0, 0)), QDateTime(kLastDay.addDays(1), QTime(0, 0))},
                            kLastDay};
    const monitor::Dialect dialect = db->connection().dialect();
    // The bound leaves out the day's last record, as a load made before it arrived would.
    const monitor::KeysetPaging paging(dialect, base, monitor::defaultOrder(resax),
                                       monitor::RecordKind::EventLog, 11);
    const monitor::Statement grouped = monitor::histogramStatement(
        dialect, paging.count(), monitor::RecordKind::EventLog, monitor::BucketSize::Hour);
    QSqlQuery query = db->connection().run(grouped);
    const QList<monitor::Bucket> hours =
        monitor::fillBuckets(query, monitor::RecordKind::EventLog, monitor::BucketSize::Hour, kLastDay);
    QCOMPARE(hours.size(), 24);
    QCOMPARE(hours.first().start, QDateTime(kLastDay, QTime(0, 0)));
    QCOMPARE(hours.last().start, QDateTime(kLastDay, QTime(23, 0)));
    compareWithDirectCounts(*db, hours, monitor::BucketSize::Hour, "Event_id <= 11");
    // The record after the bound is in the day but not in the load.
    QVERIFY(directCount(*db, at(kLastDay, 23), at(kLastDay.addDays(1), 0)) > hours.last().records);
}

void tst_daystrip::partsOfEveryKindMatchADirectCount_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("hours");
    for (const QString& backend : test::driverBackendNames())
        for (const Table& table : tables())
            for (const bool hours : {true, false})
                QTest::addRow("%s %s %s", qPrintable(backend), qPrintable(table.view),
                              hours ? "hours" : "days")
                    << backend << table.view << hours;
}

// Succeeded, failed and the rest of each bucket as the list tells a record's status, over the
// load's bound: a day's search per hour, the view per day; and the index that counts them.
void tst_daystrip::partsOfEveryKindMatchADirectCount()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    QFETCH(QString, view);
    QFETCH(bool, hours);
    const Table& table = tableOf(view);
    fillTable(*db, table);
    const monitor::RecordKind kind = monitor::listKind(view);
    const monitor::Dialect dialect = db->connection().dialect();
    const monitor::Statement base =
        hours ? monitor::buildSearchStatement({view, "All", "", "", std::nullopt, kLastDay})
              : monitor::Statement{monitor::buildDefaultQuery(view), {}};
    QVERIFY(!base.text.isEmpty());
    // The bound leaves out the last moment's records, as a load made before they came would.
    const int perMoment = 2 * int(table.statuses.size());
    const int bound = 8 * perMoment;
    const monitor::KeysetPaging paging(dialect, base, monitor::defaultOrder(view), kind, bound);
    const monitor::BucketSize size = hours ? monitor::BucketSize::Hour : monitor::BucketSize::Day;
    // The span the strip shows, as the background count asks for it.
    const QDateTime since(hours ? kLastDay : kLastDay.addDays(1 - monitor::kHistogramDays),
                          QTime(0, 0));
    const QDateTime until(kLastDay.addDays(1), QTime(0, 0));
    const monitor::Statement statement =
        monitor::histogramStatement(dialect, paging.count(), kind, size, since, until);
    QSqlQuery grouped = db->connection().run(statement);
    QVERIFY2(grouped.isActive(), qPrintable(grouped.lastError().text()));
    const QList<monitor::Bucket> buckets = monitor::fillBuckets(grouped, kind, size, kLastDay);
    QCOMPARE(buckets.size(), hours ? 24 : monitor::kHistogramDays);

    const QString idColumn = monitor::idColumn(kind);
    auto count = [&](const monitor::Bucket& bucket, const QString& extra) {
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        return db->count(table.table,
                         QStringLiteral("Interface_name = '%1' and %2 <= %3 and %4 >= '%5' and "
                                        "%4 < '%6'%7")
                             .arg(table.ownInterface, idColumn, QString::number(bound),
                                  table.dateColumn, bucket.start.toString(format),
                                  monitor::bucketEnd(bucket, size).toString(format),
                                  extra.isEmpty() ? QString() : QStringLiteral(" and ") + extra));
    };
    int records = 0;
    int other = 0;
    for (const monitor::Bucket& bucket : buckets) {
        const QByteArray where = bucket.start.toString(Qt::ISODate).toLatin1();
        QVERIFY2(bucket.records == count(bucket, {}), where.constData());
        QVERIFY2(bucket.succeeded == count(bucket, table.succeeded), where.constData());
        QVERIFY2(bucket.failed == count(bucket, table.failed), where.constData());
        const int neither = count(bucket, table.other);
        QVERIFY2(monitor::otherRecords(bucket) == neither, where.constData());
        records += bucket.records;
        other += neither;
    }
    // Records of every part were counted, and the ones past the bound or before the first
    // bucket were not.
    QVERIFY(other > 0 || kind == monitor::RecordKind::EventLog);
    QCOMPARE(records, hours ? 4 * perMoment / 2 : 7 * perMoment / 2);

    // On SQLite's shipped schema the count reads one index alone, in its order: no record is
    // read whole and nothing sorted, whatever the size. (PostgreSQL's planner picks by the
    // table's size: its plan at a million records is in bench/strip.sh.)
    if (dialect == monitor::Dialect::SQLite) {
        QSqlQuery explain = db->connection().run(
            {QStringLiteral("explain query plan ") + statement.text, statement.values});
        QStringList plan;
        while (explain.next())
            plan << explain.value(3).toString();
        const QByteArray why = (statement.text + QStringLiteral(" -- ") + plan.join(" / ")).toUtf8();
        QCOMPARE(plan.size(), 1);
        QVERIFY2(plan.first().contains(QStringLiteral("COVERING INDEX")), why.constData());
    }
}

void tst_daystrip::daysOfTheViewAndABarClick()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    fill(*db);
    appState().interfaceName = QStringLiteral("resax");
    const QString connection = db->connectionString();
    frmEventViewer::setConnectionLookup([connection] { return connection; });
    frmEventViewer viewer;
    viewer.show();
    monitor::DayStrip* strip = viewer.dayStrip();
    QVERIFY(strip);
    QTRY_COMPARE_WITH_TIMEOUT(strip->buckets().size(), monitor::kHistogramDays, 20000);
    const QList<monitor::Bucket> days = strip->buckets();
    QCOMPARE(days.first().start.date(), kLastDay.addDays(1 - monitor::kHistogramDays));
    QCOMPARE(days.last().start.date(), kLastDay);
    compareWithDirectCounts(*db, days, monitor::BucketSize::Day);
    QCOMPARE(strip->bar(monitor::kHistogramDays - 1)->accessibleName(),
             QStringLiteral("18 Dec: 6 records, 3 failed"));

    // A bar's click loads exactly its day's records.
    const int threeDaysBack = monitor::kHistogramDays - 4;
    QTest::mouseClick(strip->bar(threeDaysBack), Qt::LeftButton);
    QSqlQuery own = db->connection().run(
        {QStringLiteral("select Event_id from EVENT_LOG_TABLE where Interface_name = 'RESAX' and "
                        "Event_date >= '%1' and Event_date < '%2' order by Event_id desc")
             .arg(at(kLastDay.addDays(-3), 0), at(kLastDay.addDays(-2), 0)),
         {}});
    QStringList expected;
    while (own.next())
        expected << own.value(0).toString();
    QCOMPARE(expected.size(), 2);
    auto ids = [&viewer] {
        QStringList shown;
        for (int i = 0; i < viewer.eventList()->topLevelItemCount(); ++i)
            shown << viewer.eventList()->topLevelItem(i)->text(0);
        return shown;
    };
    QCOMPARE(ids(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(viewer, "lblPageStatus")->text().contains("15 Dec 2026"),
                             20000);
    QCOMPARE(child<QLabel>(viewer, "lblPageStatus")->text(),
             QStringLiteral("Page 1 of 1 (2 records of 15 Dec 2026)"));
    // The whole view's bars stay, to choose another.
    QCOMPARE(strip->buckets(), days);

    auto* whole = child<QToolButton>(viewer, "cmdWholeView");
    QVERIFY(whole->isVisible());
    whole->click();
    QCOMPARE(viewer.eventList()->topLevelItemCount(), 11);
    QVERIFY(!whole->isVisible());
    QVERIFY(monitor::BackgroundHistogram::waitForWorkers(20000));
    QVERIFY(m_prompts->messages.isEmpty());
}

void tst_daystrip::descriptions()
{
    const monitor::Bucket hour{QDateTime(QDate(2026, 12, 18), QTime(14, 0)), 120, 117, 3};
    QCOMPARE(monitor::bucketDescription(hour, monitor::BucketSize::Hour),
             QStringLiteral("18 Dec 14:00: 120 records, 3 failed"));
    QCOMPARE(monitor::bucketSpan(hour, monitor::BucketSize::Hour),
             QStringLiteral("14:00-15:00 on 18 Dec 2026"));
    const monitor::Bucket day{QDateTime(QDate(2026, 12, 18), QTime(0, 0)), 1, 0, 1};
    QCOMPARE(monitor::bucketDescription(day, monitor::BucketSize::Day),
             QStringLiteral("18 Dec: 1 record, 1 failed"));
    // Records neither succeeded nor failed are named only when there are some.
    const monitor::Bucket open{QDateTime(QDate(2026, 12, 18), QTime(14, 0)), 120, 115, 3};
    QCOMPARE(monitor::bucketDescription(open, monitor::BucketSize::Hour),
             QStringLiteral("18 Dec 14:00: 120 records, 3 failed, 2 pending"));
}

void tst_daystrip::keyboard_data()
{
    // Keys pressed once Tab has come to the strip from the list; the bars by their place from
    // the first (the oldest day), -1: nothing loaded.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("loaded");
    const int last = monitor::kHistogramDays - 1;
    QTest::newRow("arrives on the latest day") << "" << last << -1;
    QTest::newRow("left") << "Left" << last - 1 << -1;
    QTest::newRow("right at the end stays") << "Right" << last << -1;
    QTest::newRow("home") << "Home" << 0 << -1;
    QTest::newRow("left at the start stays") << "Home Left" << 0 << -1;
    QTest::newRow("end") << "Home Right End" << last << -1;
    QTest::newRow("return loads") << "Left Return" << last - 1 << last - 1;
    QTest::newRow("space loads") << "Home Space" << 0 << 0;
    QTest::newRow("keypad enter loads") << "Left Left Left Enter" << last - 3 << last - 3;
    QTest::newRow("tab leaves, shift+tab comes back to the same bar") << "Home Tab Backtab Space" << 0 << 0;
}

void tst_daystrip::keyboard()
{
    QFETCH(QString, keys);
    QFETCH(int, focused);
    QFETCH(int, loaded);
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    fill(db);
    appState().interfaceName = QStringLiteral("resax");
    const QString connection = db.connectionString();
    frmEventViewer::setConnectionLookup([connection] { return connection; });
    frmEventViewer viewer;
    viewer.show();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    monitor::DayStrip* strip = viewer.dayStrip();
    QTRY_COMPARE_WITH_TIMEOUT(strip->buckets().size(), monitor::kHistogramDays, 20000);
    const QList<monitor::Bucket> days = strip->buckets();

    // One Tab stop for all the bars, just above the list in the chain.
    viewer.eventList()->setFocus();
    QTest::keyClick(viewer.eventList(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), strip->barRow());
    for (const QString& key : keys.split(u' ', Qt::SkipEmptyParts)) {
        static const QHash<QString, Qt::Key> named{
            {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home},
            {"End", Qt::Key_End},      {"Return", Qt::Key_Return}, {"Space", Qt::Key_Space},
            {"Enter", Qt::Key_Enter},  {"Tab", Qt::Key_Tab},     {"Backtab", Qt::Key_Backtab}};
        QVERIFY2(named.contains(key), qPrintable(key));
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, named[key],
                        key == u"Enter" ? Qt::KeypadModifier : Qt::NoModifier);
        if (key == u"Tab")
            QCOMPARE(QApplication::focusWidget(), viewer.eventList());
    }
    QCOMPARE(QApplication::focusWidget(), strip->barRow());
    QCOMPARE(strip->currentBar(), focused);
    // A screen reader is on the same bar: the row's focused child, with the focused state.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(strip->barRow());
    QVERIFY(row);
    QAccessibleInterface* bar = row->focusChild();
    QVERIFY(bar);
    QCOMPARE(bar->object(), strip->bar(focused));
    QVERIFY(bar->state().focused);
    QCOMPARE(bar->role(), QAccessible::Button);
    QCOMPARE(row->indexOfChild(bar), focused);

    // Loaded: exactly the records of the bar's day, as the database counts them.
    const QString from = at(days[loaded < 0 ? 0 : loaded].start.date(), 0);
    const QString to = at(days[loaded < 0 ? 0 : loaded].start.date().addDays(1), 0);
    QSqlQuery own = db.connection().run(
        {QStringLiteral("select Event_id from EVENT_LOG_TABLE where Interface_name = 'RESAX' %1 "
                        "order by Event_id desc")
             .arg(loaded < 0 ? QString()
                             : QStringLiteral("and Event_date >= '%1' and Event_date < '%2'")
                                   .arg(from, to)),
         {}});
    QStringList expected;
    while (own.next())
        expected << own.value(0).toString();
    QVERIFY(!expected.isEmpty());
    QStringList shown;
    for (int i = 0; i < viewer.eventList()->topLevelItemCount(); ++i)
        shown << viewer.eventList()->topLevelItem(i)->text(0);
    QCOMPARE(shown, expected);
    auto* whole = child<QToolButton>(viewer, "cmdWholeView");
    QCOMPARE(whole->isVisible(), loaded >= 0);
    if (loaded >= 0) {
        // "Whole view" is the stop before the bars, and Space on it goes back.
        QTest::keyClick(strip->barRow(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), whole);
        QTest::keyClick(whole, Qt::Key_Space);
        QCOMPARE(viewer.eventList()->topLevelItemCount(),
                 db.count("EVENT_LOG_TABLE", "Interface_name = 'RESAX'"));
    }
    QVERIFY(monitor::BackgroundHistogram::waitForWorkers(20000));
    QVERIFY(m_prompts->messages.isEmpty());
}

KESTRO_GUI_TEST_MAIN(tst_daystrip)
#include "tst_daystrip.moc"
