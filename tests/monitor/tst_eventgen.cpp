/*
 * Runs the kestro-eventgen program as a separate process on each backend's database, then reads
 * the result back through counting queries and through EventResult. The command line asks for 400
 * rows with XML over three days, and the checks on row counts, document lengths and dates rest on
 * those options. The tool must have been built beforehand, since the test only looks for it.
 */
#include "Backends.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventResult.h"
#include "support/TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>

using namespace kestro;
using namespace kestro::monitor;
using kestro::test::backendNames;

// kestro-eventgen fills both backends with records of every kind and status that the console
// reads back.
class tst_eventgen : public QObject {
    Q_OBJECT
    test::Backends m_backends;

    static QString tool()
    {
        // Relative to the folder of the test program, so it depends on the layout of the build
        // tree.
        return QCoreApplication::applicationDirPath() +
               QStringLiteral("/../tools/eventgen/kestro-eventgen");
    }
    // Without a result row this gives -1; a null value, such as min over an empty table, becomes
    // 0.
    static int scalar(EventConnection& connection, const QString& sql,
                      const QVariantList& values = {})
    {
        QSqlQuery query = connection.run({sql, values});
        return query.next() ? query.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void fills_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString& name : backendNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void fills();
};

void tst_eventgen::fills()
{
    QVERIFY2(QFileInfo(tool()).isExecutable(), "build the kestro-eventgen target first");
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    QProcess run;
    // The end day counts as one of the three, so the dates run from 15 to 17 December.
    run.start(tool(), {"--rows", "400", "--xml", "--days", "3", "--end", "2026-12-17",
                       db->connectionString()});
    // The exit code is valid only once the process has ended.
    QVERIFY(run.waitForFinished(120'000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

    EventConnection& c = db->connection();
    for (const char* table : {"EVENT_LOG_TABLE", "UPLOAD_TABLE", "DOWNLOAD_TABLE"})
        QCOMPARE(db->count(table), 400);
    // Every status the list renders, nulls included.
    QVERIFY(db->count("EVENT_LOG_TABLE", "Event_status = 0") > 0);
    // In SQL a null status satisfies neither this comparison nor the one above, so nulls need
    // their own count.
    QVERIFY(db->count("EVENT_LOG_TABLE", "Event_status <> 0") > 0);
    QVERIFY(db->count("EVENT_LOG_TABLE", "Event_status is null") > 0);
    // Compared without regard to case or padding, so a stored code may be a capital or have blanks
    // around it.
    for (const char* code : {"p", "o", "e", "i"})
        QVERIFY2(db->count("UPLOAD_TABLE", QStringLiteral("lower(trim(Status)) = '%1'").arg(code)) >
                     0,
                 code);
    QVERIFY(db->count("UPLOAD_TABLE", "Status is null") > 0);
    QVERIFY(db->count("DOWNLOAD_TABLE", "Error_Status is null") > 0);
    QVERIFY(db->count("DOWNLOAD_TABLE", "Error_Status = 0") > 0);
    QVERIFY(db->count("DOWNLOAD_TABLE", "Error_Status = 1") > 0);
    QVERIFY(db->count("UPLOAD_TABLE", "Interface_name = 'CAPS'") > 0);
    QVERIFY(db->count("DOWNLOAD_TABLE", "Interface_name = 'ESCON'") > 0);
    // About a kilobyte of XML per document.
    QVERIFY(scalar(c, "select min(length(Data)) from UPLOAD_TABLE") >= 1000);
    QVERIFY(scalar(c, "select max(length(Data)) from UPLOAD_TABLE") < 1400);
    // The dates lie within the three days.
    QCOMPARE(
        scalar(c, "select count(*) from UPLOAD_TABLE where Data_received < ? or Data_received > ?",
               {QDateTime(QDate(2026, 12, 15), QTime(0, 0)),
                QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59))}),
        0);

    for (const char* view : {"RESAX", "Fidaware Upload", "Fidaware Download", "Escon Download"}) {
        EventResult result;
        result.open(c, {buildDefaultQuery(view), {}}, defaultOrder(view), listKind(view));
        QVERIFY(result.recordCount() > 0);
        // A page holds at most 100 records: 250 records give 100 on page 1, and 40 give 40.
        QCOMPARE(result.page(1).size(), qMin(100, result.recordCount()));
    }
}

KESTRO_TEST_MAIN(tst_eventgen)
#include "tst_eventgen.moc"
