// The dev broker's active periodic processes run at the times the console forecasts for them,
// each run writing its event row, and stop when they are ended.
#include "WireClient.h"
#include "requests/NextRuns.h"
#include "support/DevBroker.h"
#include "support/EventDb.h"
#include "support/Files.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <memory>

using namespace kestro;
using namespace kestro::test;

namespace {

// An interval process whose folder holds a process that writes event-log rows of its own
// interface, which no other seeded schedule writes.
const QString resax =
    QStringLiteral("\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\ppResax");
const QString resaxInterface = QStringLiteral("RESAX");
const QString wallFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// The broker runs in this zone; the forecast and the stored dates are read in it.
const QByteArray zoneName = QByteArrayLiteral("Europe/Stockholm");

// How far a record may lie from its forecast time: the stored date has whole seconds.
constexpr qint64 toleranceMs = 1000;

// What a wait may take beyond the time it waits for: a loaded machine or a sanitizer build
// answers late, but never this late.
constexpr int slackMs = 15'000;

struct Record {
    QDateTime at;
    int status = -1;
    QString errorDescription;
};

} // namespace

class tst_periodicruns : public QObject {
    Q_OBJECT

private:
    QTimeZone m_zone{zoneName};
    std::unique_ptr<EventDb> m_db;
    std::unique_ptr<DevBroker> m_broker;
    std::unique_ptr<WireClient> m_client;

    QDateTime now() const { return QDateTime::currentDateTime().toTimeZone(m_zone); }

    // A whole second of the zone's wall clock, at least `ahead` ms from now.
    QDateTime wholeSecondAhead(qint64 aheadMs) const
    {
        QDateTime at = now().addMSecs(aheadMs + 1000);
        at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
        return at;
    }

    QList<Record> records()
    {
        QSqlQuery query = m_db->connection().run(
            {QStringLiteral("select Event_date, Event_status, Error_description from "
                            "EVENT_LOG_TABLE where Interface_name = ? order by Event_id"),
             {resaxInterface}});
        QList<Record> list;
        while (query.next()) {
            const QDateTime wall = QDateTime::fromString(query.value(0).toString(),
                                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            list.append({QDateTime(wall.date(), wall.time(), m_zone), query.value(1).toInt(),
                         query.value(2).toString()});
        }
        return list;
    }

    // Waits until there are `count` records, or `until` has passed by the slack.
    bool waitForRecords(qsizetype count, const QDateTime& until)
    {
        const int timeout = int(qMax<qint64>(0, now().msecsTo(until)) + slackMs);
        return QTest::qWaitFor([&] { return records().size() >= count; }, timeout);
    }

    // Sets an every-`seconds` schedule from start on all week days, active or not, as the
    // console's Start and End do, and applies it; answers the schedule's values.
    requests::ScheduleValues apply(const QDateTime& start, int seconds, bool active,
                                   const QString& path = resax)
    {
        const QList<std::pair<QString, QJsonArray>> calls{
            {QStringLiteral("setActive"), {false}},
            {QStringLiteral("setStartTime"), {start.toString(wallFormat)}},
            {QStringLiteral("setInterval"), {seconds, 0}},
            {QStringLiteral("setWeekDays"), {127}},
            {QStringLiteral("setActive"), {active}},
            {QStringLiteral("applyChanges"), {}},
        };
        for (const auto& [method, args] : calls) {
            const auto answer = m_client->invoke(path, method, args);
            if (!answer || !answer->value(QStringLiteral("ok")).toBool())
                qWarning() << method << "was not answered ok:" << answer.value_or(QJsonObject());
        }
        requests::ScheduleValues values;
        values.start = QDateTime(start.date(), start.time());
        values.kind = requests::ScheduleKind::Interval;
        values.count = seconds;
        values.unit = 0;
        values.weekDays = 127;
        return values;
    }

    QList<QDateTime> forecast(const requests::ScheduleValues& values, const QDateTime& from,
                              int count)
    {
        QList<QDateTime> times;
        for (const requests::NextRun& run : requests::nextRuns(values, from, count, m_zone).runs)
            times.append(run.at);
        return times;
    }

    // The runs the broker logged in runs.log: when each was due and when it was made, to the
    // millisecond, as instants of the zone.
    struct LoggedRun {
        QDateTime due;
        QDateTime at;
        qint64 ms = 0; // how long the run took
        QDateTime ended() const { return at.addMSecs(ms); }
    };
    QList<LoggedRun> loggedRuns()
    {
        QList<LoggedRun> list;
        QFile log(m_broker->stateDir() + QStringLiteral("/runs.log"));
        if (!log.open(QIODevice::ReadOnly))
            return list;
        const auto instant = [&](const QJsonValue& text) {
            const QDateTime wall =
                QDateTime::fromString(text.toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            return QDateTime(wall.date(), wall.time(), m_zone);
        };
        while (!log.atEnd()) {
            const QJsonObject run = QJsonDocument::fromJson(log.readLine()).object();
            if (run.value(QStringLiteral("path")).toString() == resax &&
                run.contains(QStringLiteral("run")))
                list.append({instant(run.value(QStringLiteral("due"))),
                             instant(run.value(QStringLiteral("at"))),
                             qint64(run.value(QStringLiteral("ms")).toDouble())});
        }
        return list;
    }

    // How far each run came after its due time, in ms.
    QList<qint64> lateness()
    {
        QList<qint64> list;
        for (const LoggedRun& run : loggedRuns())
            list.append(run.due.msecsTo(run.at));
        return list;
    }

    static QString describe(const QList<Record>& list)
    {
        QStringList text;
        for (const Record& record : list)
            text << record.at.toString(wallFormat) + QLatin1Char('/') +
                        QString::number(record.status);
        return text.join(QStringLiteral(", "));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_zone.isValid());
        m_db = std::make_unique<EventDb>();
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        m_broker = std::make_unique<DevBroker>(DevBrokerOptions{
            .certificates = {},
            .arguments = {},
            .environment = {QStringLiteral("TZ=") + QString::fromLatin1(zoneName)}});
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        // The seeded documents name STATE/events.db: point them at this test's database.
        const QString files = m_broker->stateDir() + QStringLiteral("/files/");
        const QByteArray seeded = "sqlite:" + m_broker->stateDir().toUtf8() + "/events.db";
        for (const QString& name : QDir(files).entryList({QStringLiteral("*.xml")})) {
            QByteArray text = readFile(files + name);
            QVERIFY(
                writeFile(files + name, text.replace(seeded, m_db->connectionString().toUtf8())));
        }
        m_client = std::make_unique<WireClient>(quint16(m_broker->port().toUInt()));
        QVERIFY(m_client->logon(m_broker->user(), m_broker->password()));
        // The seeded streams run every few minutes: none of their rows may come in between.
        for (const char* path : {"\\CRVWMS\\CommonModel\\ppUploadAllStreams",
                                 "\\CRVWMS\\CommonModel\\ppDownloadAllStreams",
                                 "\\CRVESCON\\CommonModel\\ppESCONDownloadAll"})
            for (const auto& [method, args] :
                 {std::pair{QStringLiteral("setActive"), QJsonArray{false}},
                  std::pair{QStringLiteral("applyChanges"), QJsonArray{}}}) {
                const auto answer = m_client->invoke(QString::fromLatin1(path), method, args);
                QVERIFY(answer && answer->value(QStringLiteral("ok")).toBool());
            }
    }

    void cleanup()
    {
        // A test that failed while the broker was stopped leaves it stopped.
        if (m_broker && m_broker->process().processId() > 0)
            ::kill(pid_t(m_broker->process().processId()), SIGCONT);
        m_client.reset();
        m_broker.reset();
        m_db.reset();
    }

    // Every run at a forecast time, the fifth an error, and none once the process is ended. A
    // forecast time is passed over only while the run before it was still writing (a loaded
    // disk can hold a write for longer than the two seconds between runs): runs are missed,
    // never made up.
    void runsAtTheForecastTimesUntilEnded()
    {
        const QDateTime start = wholeSecondAhead(2000);
        const requests::ScheduleValues values = apply(start, 2, true);
        const QList<QDateTime> expected = forecast(values, now(), 12);
        QCOMPARE(expected.size(), 12);
        QCOMPARE(expected.first(), start);
        QCOMPARE(expected.first().msecsTo(expected.last()), 22'000);

        QVERIFY2(waitForRecords(5, expected.at(10)), qPrintable(describe(records())));
        for (const auto& [method, args] :
             {std::pair{QStringLiteral("setActive"), QJsonArray{false}},
              std::pair{QStringLiteral("applyChanges"), QJsonArray{}}}) {
            const auto answer = m_client->invoke(resax, method, args);
            QVERIFY(answer && answer->value(QStringLiteral("ok")).toBool());
        }
        const QList<Record> written = records();
        QCOMPARE(written.size(), 5);
        const QList<LoggedRun> runs = loggedRuns();
        QCOMPARE(runs.size(), 5);
        qsizetype next = 0; // the first forecast time not yet met
        for (qsizetype i = 0; i < written.size(); ++i) {
            qsizetype met = next;
            while (met < expected.size() &&
                   expected.at(met).msecsTo(written.at(i).at) > toleranceMs)
                ++met;
            QVERIFY2(met < expected.size() &&
                         qAbs(expected.at(met).msecsTo(written.at(i).at)) <= toleranceMs,
                     qPrintable(QStringLiteral("run %1 at %2 meets no forecast time from %3")
                                    .arg(i + 1)
                                    .arg(written.at(i).at.toString(wallFormat),
                                         expected.at(next).toString(wallFormat))));
            for (qsizetype passed = next; passed < met; ++passed)
                QVERIFY2(i > 0 && runs.at(i - 1).ended() > expected.at(passed),
                         qPrintable(QStringLiteral("the forecast time %1 was passed over, though "
                                                   "the run before it ended at %2")
                                        .arg(expected.at(passed).toString(wallFormat),
                                             i > 0 ? runs.at(i - 1).ended().toString(wallFormat)
                                                   : QStringLiteral("(none)"))));
            next = met + 1;
            // A success most of the time; the fifth run of an active process is an error.
            QCOMPARE(written.at(i).status, i == 4 ? 1 : 0);
            QCOMPARE(written.at(i).errorDescription.isEmpty(), i != 4);
        }
        // Past the next forecast time nothing more comes.
        QVERIFY(next < expected.size());
        QTest::qWait(int(qMax<qint64>(0, now().msecsTo(expected.at(next))) + 1500));
        QCOMPARE(records().size(), 5);
        qInfo() << "ms after the due time:" << lateness();
    }

    // A run starts the process or list task in the folder of the periodic process, or what
    // the tree says it runs; each start writes its row.
    void aRunStartsWhatTheProcessRuns_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("objects"); // Object_Name of the rows, sorted
        QTest::addColumn<QStringList>("failed");  // those of them with an error status

        QTest::newRow("the process in its folder")
            << QStringLiteral(
                   "\\CRVWMS\\TransferObjects\\FWToVelk\\Receipts\\Create\\ppReceiptsCreate")
            << QStringLiteral("UPLOAD_TABLE") << QStringList{QStringLiteral("Receipts")}
            << QStringList();
        QTest::newRow("the list task in its folder")
            << QStringLiteral("\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\ppItemsListFW")
            << QStringLiteral("DOWNLOAD_TABLE") << QStringList{QStringLiteral("Q41zCRVwhwmdItems")}
            << QStringList();
        QTest::newRow("every upload stream, one marked failing")
            << QStringLiteral("\\CRVWMS\\CommonModel\\ppUploadAllStreams")
            << QStringLiteral("UPLOAD_TABLE") << QStringList{QStringLiteral("HoursAccounting"),
                                                             QStringLiteral("InventoryAdjustment"),
                                                             QStringLiteral("MaterialIssue"),
                                                             QStringLiteral("OutboundAdvice"),
                                                             QStringLiteral("PlanningDataToFw"),
                                                             QStringLiteral("Receipts"),
                                                             QStringLiteral("ReportOrdersComplete")}
            << QStringList{QStringLiteral("HoursAccounting")};
    }

    void aRunStartsWhatTheProcessRuns()
    {
        QFETCH(QString, path);
        QFETCH(QString, table);
        QFETCH(QStringList, objects);
        QFETCH(QStringList, failed);
        const QString id = table == QLatin1String("UPLOAD_TABLE") ? QStringLiteral("Upload_Id")
                                                                  : QStringLiteral("Download_Id");
        const QString status = table == QLatin1String("UPLOAD_TABLE")
                                   ? QStringLiteral("Error_status")
                                   : QStringLiteral("Error_Status");
        const QDateTime start = wholeSecondAhead(1500);
        apply(start, 60, true, path);
        const int timeout = int(now().msecsTo(start)) + slackMs;
        QVERIFY(QTest::qWaitFor([&] { return m_db->count(table) >= objects.size(); }, timeout));
        QTest::qWait(300); // a run writes its rows one after the other: all of them are there
        QCOMPARE(m_db->count(table), objects.size());
        QSqlQuery query = m_db->connection().run(
            {QStringLiteral("select Object_Name, %1 from %2 order by Object_Name, %3")
                 .arg(status, table, id),
             {}});
        QStringList written;
        QStringList errors;
        while (query.next()) {
            written << query.value(0).toString();
            if (query.value(1).toInt() != 0)
                errors << query.value(0).toString();
        }
        QCOMPARE(written, objects);
        QCOMPARE(errors, failed);
    }

    // What a periodic process runs must be in the tree: a tree that names anything else is
    // refused at the start, as any damaged tree is.
    void runsOfAnUnknownStartAreRefused()
    {
        const QString treeFile = m_broker->stateDir() + QStringLiteral("/tree.json");
        QJsonObject tree = QJsonDocument::fromJson(readFile(treeFile)).object();
        QJsonArray periodic = tree.value(QStringLiteral("periodic")).toArray();
        QJsonObject entry = periodic.at(0).toObject();
        entry.insert(QStringLiteral("runs"), QStringLiteral("\\CRVNone\\pfNone.start()"));
        periodic.replace(0, entry);
        tree.insert(QStringLiteral("periodic"), periodic);
        QVERIFY(writeFile(treeFile, QJsonDocument(tree).toJson()));
        m_client.reset();
        QVERIFY(!m_broker->restart());
        QVERIFY2(m_broker->errorText().contains(QLatin1String("\\CRVNone\\pfNone.start()")),
                 qPrintable(m_broker->errorText()));
    }

    // A schedule changed while its process is active runs by the new times only.
    void changingTheScheduleRearms()
    {
        const QDateTime first = wholeSecondAhead(1500);
        apply(first, 2, true);
        QVERIFY2(waitForRecords(1, first), qPrintable(describe(records())));

        const QDateTime start = wholeSecondAhead(2500);
        const requests::ScheduleValues changed = apply(start, 5, true);
        const QList<QDateTime> expected = forecast(changed, now(), 2);
        QCOMPARE(expected, (QList<QDateTime>{start, start.addSecs(5)}));
        QVERIFY2(waitForRecords(3, expected.at(1)), qPrintable(describe(records())));
        // The old schedule would have run every 2 seconds in between.
        QTest::qWait(1500);
        const QList<Record> written = records();
        QCOMPARE(written.size(), 3);
        for (qsizetype i = 0; i < 2; ++i)
            QVERIFY2(qAbs(expected.at(i).msecsTo(written.at(i + 1).at)) <= toleranceMs,
                     qPrintable(describe(written)));
    }

    // A schedule stored active runs from the broker's start.
    void runsFromTheStartOfTheBroker()
    {
        const QDateTime start = wholeSecondAhead(4000);
        const requests::ScheduleValues values = apply(start, 2, true);
        const QList<QDateTime> expected = forecast(values, now(), 2);
        m_client.reset();
        QVERIFY2(m_broker->restart(), qPrintable(m_broker->errorText()));
        QVERIFY2(now() < start, "the broker took longer to start again than the test allows");
        QVERIFY2(waitForRecords(2, expected.at(1)), qPrintable(describe(records())));
        const QList<Record> written = records();
        QCOMPARE(written.size(), 2);
        for (qsizetype i = 0; i < 2; ++i)
            QVERIFY2(qAbs(expected.at(i).msecsTo(written.at(i).at)) <= toleranceMs,
                     qPrintable(describe(written)));
    }

    // Runs missed while the broker was held up are not made one after the other: it runs once
    // when it goes on, then at the schedule's next time.
    void missedRunsAreNotMadeUp()
    {
        const QDateTime start = wholeSecondAhead(1500);
        const requests::ScheduleValues values = apply(start, 2, true);
        QVERIFY2(waitForRecords(1, start), qPrintable(describe(records())));
        const pid_t pid = pid_t(m_broker->process().processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        // Two runs fall due meanwhile; it goes on half-way between two run times.
        QTest::qWait(int(qMax<qint64>(0, now().msecsTo(start.addMSecs(5500)))));
        const QDateTime resumed = now();
        QCOMPARE(::kill(pid, SIGCONT), 0);

        QVERIFY2(waitForRecords(2, resumed), qPrintable(describe(records())));
        // The overdue run, made once after the pause (on a loaded machine the broker may take
        // a moment to go on).
        const Record late = records().at(1);
        QVERIFY2(late.at >= resumed.addMSecs(-toleranceMs), qPrintable(describe(records())));
        // Logged once its rows are written.
        QTRY_COMPARE_WITH_TIMEOUT(loggedRuns().size(), 2, slackMs);
        const QList<LoggedRun> logged = loggedRuns();
        QVERIFY2(logged.at(1).due < resumed && logged.at(1).at >= resumed,
                 qPrintable(QStringLiteral("due %1, made %2, resumed %3")
                                .arg(logged.at(1).due.toString(Qt::ISODateWithMs),
                                     logged.at(1).at.toString(Qt::ISODateWithMs),
                                     resumed.toString(Qt::ISODateWithMs))));
        // Then the schedule's first time after it: its stored date has whole seconds, and the
        // run times are whole seconds too.
        const QList<QDateTime> next = forecast(values, late.at.addMSecs(1), 1);
        QCOMPARE(next.size(), 1);
        QVERIFY2(waitForRecords(3, next.first()), qPrintable(describe(records())));
        const QList<Record> written = records();
        QCOMPARE(written.size(), 3);
        // Missed runs made up one after the other would share the late run's second.
        QVERIFY2(late.at < written.at(2).at, qPrintable(describe(written)));
        QVERIFY2(qAbs(next.first().msecsTo(written.at(2).at)) <= toleranceMs,
                 qPrintable(describe(written)));
    }
};

KESTRO_TEST_MAIN(tst_periodicruns)
#include "tst_periodicruns.moc"
