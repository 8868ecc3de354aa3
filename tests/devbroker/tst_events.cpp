// The rows the dev broker writes to the event database when processes and list tasks start.
#include "WireClient.h"
#include "support/DevBroker.h"
#include "support/Files.h"
#include "support/EventDb.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

using namespace kestro::test;

namespace {

const QString itemsFolder = QStringLiteral("\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\");

} // namespace

// Starts processes and list tasks through a broker and checks what reaches the event database by
// counting rows before and after. One database and one broker serve the whole run: initTestCase
// creates both and rewrites the broker's documents so that their connection strings lead to the
// test's database. Since the tables are not emptied between tests, expectations are relative to
// the counts taken at the start of a test. A test that redirects the documents has to point them
// back for those that follow.
class tst_events : public QObject {
    Q_OBJECT

private:
    // Declared before m_broker, so the broker object is destroyed first and the database object
    // outlives it.
    std::unique_ptr<EventDb> m_db;
    std::unique_ptr<DevBroker> m_broker;

    QString documentPath(const QString& name) const
    {
        return m_broker->stateDir() + QStringLiteral("/files/") + name;
    }

    // Points every DSN and DSNPG of the seeded documents at this connection string.
    bool pointDocumentsAt(const QString& from, const QString& to)
    {
        // The swap is a plain text replacement, so "from" must be the exact string the documents
        // hold at that moment. Swapping the two arguments undoes it. A document without a match is
        // written back unchanged, and true means that the writes succeeded, not that something was
        // replaced.
        for (const QString& name : QDir(m_broker->stateDir() + QStringLiteral("/files"))
                                       .entryList({QStringLiteral("*.xml")})) {
            QByteArray text = readFile(documentPath(name));
            if (!writeFile(documentPath(name), text.replace(from.toUtf8(), to.toUtf8())))
                return false;
        }
        return true;
    }

    // Opens a new connection with its own buffer and id counter: the logon takes id 1, so the
    // first statement goes out with id 2. The result is null when the logon is not answered with
    // ok.
    std::unique_ptr<WireClient> session()
    {
        auto client = std::make_unique<WireClient>(quint16(m_broker->port().toUInt()));
        return client->logon(m_broker->user(), m_broker->password()) ? std::move(client) : nullptr;
    }

    // The newest row of a table as column -> value.
    QVariantMap lastRow(const QString& table, const QString& id)
    {
        // Table and column names cannot be bound as SQL parameters, so they are put into the text;
        // callers pass fixed names.
        QSqlQuery query = m_db->connection().run(
            {QStringLiteral("select * from %1 order by %2 desc limit 1").arg(table, id), {}});
        QVariantMap row;
        // The query stands before the first record until next() is called. An empty table gives an
        // empty map, from which every lookup yields a null value.
        if (query.next())
            for (int i = 0; i < query.record().count(); ++i)
                row.insert(query.record().fieldName(i), query.value(i));
        return row;
    }

    // The sum over the three tables lets a test notice a row that landed in a table other than the
    // expected one.
    int rows()
    {
        return m_db->count(QStringLiteral("EVENT_LOG_TABLE")) +
               m_db->count(QStringLiteral("UPLOAD_TABLE")) +
               m_db->count(QStringLiteral("DOWNLOAD_TABLE"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<EventDb>();
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        // No periodic process runs: the rows counted are only those of the starts made here.
        m_broker = std::make_unique<DevBroker>(DevBrokerOptions{
            .certificates = {}, .arguments = {QStringLiteral("--no-periodic-runs")}});
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        // The broker is already running here, so the tests count on it picking up the connection
        // string from the documents after this edit.
        QVERIFY(pointDocumentsAt(QStringLiteral("sqlite:") + m_broker->stateDir() +
                                     QStringLiteral("/events.db"),
                                 m_db->connectionString()));
        // ProduktGuiden logs where DSNPG says, not DSN.
        QByteArray pg = readFile(documentPath(QStringLiteral("produktguiden-config.xml")));
        // The closing bracket in "<DSN>" keeps the DSNPG element from matching, so that one goes
        // on naming the test's database. The search works only after pointDocumentsAt has put that
        // connection string in.
        const QByteArray dsn = "<DSN>" + m_db->connectionString().toUtf8() + "</DSN>";
        // Without this check a replacement that matched nothing would go unnoticed, and the DSNPG
        // case would pass even if the broker used DSN.
        QVERIFY(pg.contains(dsn));
        QVERIFY(writeFile(documentPath(QStringLiteral("produktguiden-config.xml")),
                          pg.replace(dsn, "<DSN>sqlite:/nonexistent/erp.db</DSN>")));
    }

    void startWritesRow_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("expected");   // columns compared exactly
        QTest::addColumn<QString>("documentColumn"); // holds an XML document
        QTest::addColumn<QString>("documentText");   // which contains this text

        // A null QVariant as the expected value demands SQL NULL in that column; an empty string
        // would not do.
        QTest::newRow("finance")
            << QStringLiteral(
                   "\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\pfLon.start()")
            << QStringLiteral("EVENT_LOG_TABLE")
            << QVariantMap{{QStringLiteral("Interface_name"), QStringLiteral("LON")},
                           {QStringLiteral("Event_status"), 0},
                           {QStringLiteral("Error_description"), QVariant()}}
            << QStringLiteral("Key_information") << QStringLiteral("pfLon");
        // The keys are looked up case-sensitively in the map from lastRow, so they must be spelled
        // as the table's columns are: Object_name here, but Object_Name in the upload and download
        // tables.
        QTest::newRow("alcoa")
            << QStringLiteral(
                   "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\PurchaseOrders\\pfAlcoaPO.start()")
            << QStringLiteral("EVENT_LOG_TABLE")
            << QVariantMap{{QStringLiteral("Interface_name"), QStringLiteral("ALCOA")},
                           {QStringLiteral("Object_name"),
                            QStringLiteral("Q41zCRVtdpurPurchaseOrdersForAlcoa")}}
            << QStringLiteral("Key_information") << QStringLiteral("pfAlcoaPO");
        // The DSN of this document names a path that does not exist, so a row in the test's
        // database can only have come through DSNPG.
        QTest::newRow("produktguiden through DSNPG")
            << QStringLiteral("\\CRVProduktGuiden\\TransferObjects\\VelkToPG\\Produkts\\List\\pfPro"
                              "dukts.start()")
            << QStringLiteral("EVENT_LOG_TABLE")
            << QVariantMap{{QStringLiteral("Interface_name"), QStringLiteral("ProduktGuiden")}}
            << QStringLiteral("Key_information") << QStringLiteral("pfProdukts");
        QTest::newRow("warehouse upload")
            << QStringLiteral("\\CRVWMS\\TransferObjects\\FWToVelk\\Receipts\\Create\\pfReceiptsCre"
                              "ate.start()")
            << QStringLiteral("UPLOAD_TABLE")
            << QVariantMap{{QStringLiteral("Interface_name"), QStringLiteral("FIDAWARE")},
                           {QStringLiteral("Object_Name"), QStringLiteral("Receipts")},
                           {QStringLiteral("Status"), QStringLiteral("p")},
                           {QStringLiteral("Error_status"), 0}}
            << QStringLiteral("Data") << QStringLiteral("pfReceiptsCreate");
        // A failed transfer still adds exactly one row. It differs from the one above by status
        // "e" and error status 1, and its checked document is in Response instead of Data.
        QTest::newRow("failing upload")
            << QStringLiteral("\\CRVWMS\\TransferObjects\\FWToVelk\\HoursAccounting\\Create\\pfHRAC"
                              "reate.start()")
            << QStringLiteral("UPLOAD_TABLE")
            << QVariantMap{{QStringLiteral("Object_Name"), QStringLiteral("HoursAccounting")},
                           {QStringLiteral("Status"), QStringLiteral("e")},
                           {QStringLiteral("Error_status"), 1},
                           {QStringLiteral("Error_Description"),
                            QStringLiteral("Hours accounting file from Fidaware could not be read: "
                                           "the transfer folder is locked")}}
            << QStringLiteral("Response") << QStringLiteral("Error");
        // The expected text is the value startWritesRow puts into gvListParams before the start.
        // Its angle brackets, ampersand and quotes show that the value survives both the script
        // escaping and the XML.
        QTest::newRow("list task")
            << itemsFolder + QStringLiteral("pfItemsList.start()")
            << QStringLiteral("DOWNLOAD_TABLE")
            << QVariantMap{{QStringLiteral("Interface_name"), QStringLiteral("FIDAWARE")},
                           {QStringLiteral("Object_Name"), QStringLiteral("Q41zCRVwhwmdItems")},
                           {QStringLiteral("Error_Status"), 0}}
            << QStringLiteral("Data") << QStringLiteral("ITEM<100> & \"more\"");
        QTest::newRow("escon list task")
            << QStringLiteral("\\CRVESCON\\TransferObjects\\VelkToEscon\\OutBoundOrders\\List\\pfES"
                              "CONOutboundOrders.start()")
            << QStringLiteral("DOWNLOAD_TABLE")
            << QVariantMap{{QStringLiteral("Interface_name"), QStringLiteral("ESCON")},
                           {QStringLiteral("Object_Name"),
                            QStringLiteral("Q41zCRVwhinhOutboundOrdersforESCON")}}
            << QStringLiteral("Data") << QStringLiteral("pfESCONOutboundOrders");
    }

    void startWritesRow()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        QFETCH(QVariantMap, expected);
        QFETCH(QString, documentColumn);
        QFETCH(QString, documentText);
        // Each table has its own id column, which serves to find the newest row; a table that is
        // neither of the two named falls to Download_Id.
        const QString id = table == QLatin1String("EVENT_LOG_TABLE") ? QStringLiteral("Event_id")
                           : table == QLatin1String("UPLOAD_TABLE")  ? QStringLiteral("Upload_Id")
                                                                    : QStringLiteral("Download_Id");
        // Both counts are taken before the logon and the set() call, so a row written by either of
        // those would also break the comparisons below.
        const int before = m_db->count(table);
        const int all = rows();
        const auto client = session();
        QVERIFY(client);
        // The parameter is set on the same connection that later starts the statement. After
        // escaping, the quoted part travels as \"more\", so the inner quotes do not end the script
        // string.
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("gvListParams.set(\"") +
                                escapeForScript(QStringLiteral("ITEM<100> & \"more\"")) +
                                QStringLiteral("\" )")),
                 QStringLiteral("1"));
        // The answer's text is not compared, but waiting for it matters: the counts that follow
        // expect the row to be there once the broker has answered.
        client->answer(statement);
        QCOMPARE(m_db->count(table), before + 1);
        QCOMPARE(rows(), all + 1);
        const QVariantMap row = lastRow(table, id);
        // Ids are expected to run from 1 without gaps: with two rows before the start, the new one
        // must have id 3.
        QCOMPARE(row.value(id).toInt(), before + 1);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // Nullness is compared first because a null value also converts to an empty string.
            // The rest is compared as text, so an expected integer 0 matches whatever numeric type
            // the driver returns.
            QCOMPARE(row.value(it.key()).isNull(), it.value().isNull());
            if (!it.value().isNull())
                QCOMPARE(row.value(it.key()).toString(), it.value().toString());
        }
        QDomDocument document;
        QVERIFY2(document.setContent(row.value(documentColumn).toString()),
                 qPrintable(row.value(documentColumn).toString()));
        // text() joins the text of the root and its descendants with entities resolved, so a
        // stored &lt; is compared as a plain angle bracket.
        QVERIFY2(document.documentElement().text().contains(documentText),
                 qPrintable(row.value(documentColumn).toString()));
        // Stored in the text form the console reads.
        const QString dateColumn = table == QLatin1String("EVENT_LOG_TABLE")
                                       ? QStringLiteral("Event_date")
                                       : QStringLiteral("Data_sent");
        // The whole text must fit the pattern; a "T" in place of the space, for example, gives an
        // invalid date and fails.
        QVERIFY(QDateTime::fromString(row.value(dateColumn).toString(),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid());
    }

    void nothingToWriteTo_data()
    {
        // The %1 in each connection is replaced by the path of the test's temporary directory.
        QTest::addColumn<QString>("connection");
        QTest::newRow("missing file") << QStringLiteral("sqlite:%1/none.db");
        QTest::newRow("file without tables") << QStringLiteral("sqlite:%1/empty.db");
        QTest::newRow("not sqlite")
            << QStringLiteral("Driver={ODBC Driver 18 for SQL Server};Server=%1");
    }

    // The start is answered as usual, and no database file appears.
    void nothingToWriteTo()
    {
        QFETCH(QString, connection);
        QTemporaryDir dir;
        // A zero-byte file exists but holds no tables, whereas none.db is deliberately not
        // created.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("empty.db")), QByteArray()));
        connection = connection.arg(dir.path());
        QVERIFY(pointDocumentsAt(m_db->connectionString(), connection));
        const int all = rows();
        const auto client = session();
        // One process and one list task are started, covering the two kinds of start that would
        // otherwise log to different tables.
        QCOMPARE(client->answer(QStringLiteral("\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk"
                                               "\\CreateForResax\\pfResax.start()")),
                 QStringLiteral("1"));
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("pfItemsList.start()")),
                 QStringLiteral("1"));
        // The documents are pointed back before the remaining checks, so a failure in those does
        // not leave later tests with the wrong connection.
        QVERIFY(pointDocumentsAt(connection, m_db->connectionString()));
        QCOMPARE(rows(), all);
        // SQLite by default creates a missing file when it opens one, so this shows that no such
        // open took place.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.db"))));
        // Still zero bytes: no tables were created in the file to make room for the row.
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("empty.db"))).size(), 0);
    }

    // This start gets the usual answer "1" although it adds no row to any of the three tables.
    void ediProcessWritesNothing()
    {
        const int all = rows();
        QCOMPARE(session()->answer(QStringLiteral("\\CRVEDI\\Scripts\\pfEDIMAN.start()")),
                 QStringLiteral("1"));
        QCOMPARE(rows(), all);
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file;
// its meta-object code has to be compiled here.
KESTRO_TEST_MAIN(tst_events)
#include "tst_events.moc"
