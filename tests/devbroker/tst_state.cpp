// What the dev broker keeps in its state folder: the seed, list parameters, failing paths,
// schedules, configuration documents and the statement log.
#include "WireClient.h"
#include "support/DevBroker.h"
#include "support/Files.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace kestro::test;

namespace {

// Seeded start statement that answers "1", used wherever a test needs proof that the broker still
// works. The doubled backslashes are C++ escapes, so the text sent has single ones.
const QString resaxStart = QStringLiteral(
    "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\pfResax.start()");
// The one start statement whose seeded tree entry is marked failing: it answers "0" with no edit
// by a test.
const QString hoursStart = QStringLiteral(
    "\\CRVWMS\\TransferObjects\\FWToVelk\\HoursAccounting\\Create\\pfHRACreate.start()");
// Ends with a backslash so that a script or variable name can be appended directly, as in
// itemsStart below.
const QString itemsFolder = QStringLiteral("\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\");
const QString itemsStart = itemsFolder + QStringLiteral("pfItemsList.start()");
const QString esconItemsFolder =
    QStringLiteral("\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\");
// Expected when the quoted text of a set or write statement does not parse. It comes back as an
// error response, unlike the plain answer "0" of a statement that merely fails.
constexpr qint64 syntaxErrorCode = -2146827286;

// A kestro-devbroker run of our own, for what the fixture does not show (its stdout).
struct OwnBroker {
    QProcess process;
    // All standard output read up to the moment start() returned; what the process prints later is
    // not collected here.
    QString output;

    // Returns true once the broker has printed its "listening on" line, false when it ends or
    // stays silent for 10 s. The limit applies to each wait for output, not to the whole start.
    // Port 0 lets the system choose a free port, so several brokers can run side by side.
    bool start(const QString& stateDir, const QStringList& extra = {})
    {
        process.start(QStringLiteral(KESTRO_DEVBROKER_PATH),
                      QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                  QStringLiteral("--state"), stateDir} +
                          extra);
        // The text is gathered before it is searched, because a single read may deliver only part
        // of a line.
        while (process.waitForReadyRead(10'000)) {
            output += QString::fromUtf8(process.readAllStandardOutput());
            if (output.contains(QLatin1String("listening on")))
                return true;
        }
        return false;
    }
    // Waits after the kill so that the process is gone before a test starts another broker on the
    // same state folder or the temporary folder is removed. This is why the folder is declared
    // before the broker in the tests: locals are destroyed in reverse order.
    ~OwnBroker()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

} // namespace

// Tests of one shared broker through its wire protocol and, next to that, through the files in its
// state folder. Qt Test runs the slots in the order they are declared, and only tree.json is put
// back between them. List parameters, schedules, documents and the log carry over, so a test
// either compares with a value it read at its own start or uses an object that the earlier tests
// leave alone. Tests that need special start options or the broker's standard output run an
// OwnBroker in a temporary folder instead.
class tst_state : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and restarted by some. A restart keeps the state folder but ends the
    // process that the open connections belong to, so a new session() is needed afterwards.
    std::unique_ptr<DevBroker> m_broker;
    // The exact bytes of tree.json as first seeded, the reference for cleanup() and the source for
    // the damaged file.
    QByteArray m_seedTree;

    QString statePath(const QString& name) const
    {
        return m_broker->stateDir() + QLatin1Char('/') + name;
    }

    // Opens a new connection and logs on with the broker's own user and password; null when the
    // logon is refused. The broker reads the tree at logon, so edits to tree.json must be written
    // before this call to take effect in the session.
    std::unique_ptr<WireClient> session()
    {
        auto client = std::make_unique<WireClient>(quint16(m_broker->port().toUInt()), 30'000);
        if (!client->logon(m_broker->user(), m_broker->password()))
            return nullptr;
        return client;
    }

    QString failureInfo(WireClient& client, const char* op)
    {
        const auto response = client.call({{QStringLiteral("op"), QLatin1String(op)}});
        return response ? response->value(QStringLiteral("text")).toString()
                        : QStringLiteral("<none>");
    }

    // Changes the tree entry whose key field has the value; the next logon reads it.
    bool editTreeEntry(const char* list, const char* key, const QString& value,
                       const QJsonObject& changes)
    {
        // A file that cannot be parsed gives an empty object here, hence no entries, no match and
        // a false result, with the file left as it was.
        QJsonObject root =
            QJsonDocument::fromJson(readFile(statePath(QStringLiteral("tree.json")))).object();
        QJsonArray entries = root.value(QLatin1String(list)).toArray();
        bool found = false;
        // The reference writes through to the array, but toObject() returns a copy, so the changed
        // entry has to be assigned back below. The loop does not stop at the first match: every
        // entry with this value is changed.
        for (QJsonValueRef ref : entries) {
            QJsonObject entry = ref.toObject();
            if (entry.value(QLatin1String(key)).toString() != value)
                continue;
            // A merge, not a replacement: fields named in the changes are added or overwritten,
            // the entry's others stay.
            for (auto it = changes.begin(); it != changes.end(); ++it)
                entry.insert(it.key(), it.value());
            ref = entry;
            found = true;
        }
        // The array is a copy too; without this the edits would never reach the root object.
        root.insert(QLatin1String(list), entries);
        // The file is written only when an entry matched, so a mistyped value shows up as a false
        // result and not as a rewritten file. Writing may also change the layout of the JSON,
        // which cleanup() undoes by restoring the bytes.
        return found &&
               writeFile(statePath(QStringLiteral("tree.json")), QJsonDocument(root).toJson());
    }

    // Names the files directly in the folder that are of no expected type, hidden ones included,
    // such as a temporary file that a write did not remove. Subfolders are not searched.
    QStringList leftoverFiles(const QString& folder) const
    {
        const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QStringList odd;
        for (const QString& name : all)
            if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".json")) &&
                !name.endsWith(QLatin1String(".log")) && name != QLatin1String("logon"))
                odd << name;
        return odd;
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test and runs none of them if it fails. The tree is
    // read only after the broker is known to be running, since the broker seeds it. An empty
    // reference would make cleanup() write an empty tree, hence the last check.
    void initTestCase()
    {
        m_broker = std::make_unique<DevBroker>(DevBrokerOptions{.certificates = {}, .arguments = {}});
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        m_seedTree = readFile(statePath(QStringLiteral("tree.json")));
        QVERIFY(!m_seedTree.isEmpty());
    }

    // Called after every test and every data row, also after a failed one, so a test that stops
    // halfway with an edited or broken tree does not upset the next.
    void cleanup()
    {
        // Every test starts from the seeded tree again.
        if (readFile(statePath(QStringLiteral("tree.json"))) != m_seedTree)
            QVERIFY(writeFile(statePath(QStringLiteral("tree.json")), m_seedTree));
    }

    // Runs three brokers: the first on a new folder, the second on that same folder, the third on
    // another one. Together they show that the logon is made once per folder, printed only then,
    // and kept in the file "logon".
    void seedingAndLogonFile()
    {
        QTemporaryDir dir;
        // A subfolder that does not exist yet, so the broker has to create it; the third run below
        // gets a folder that exists but is empty.
        const QString state = dir.path() + QStringLiteral("/state");
        QString logonLine;
        {
            // The enclosing block ends this broker before the second one starts on the same
            // folder.
            OwnBroker broker;
            QVERIFY2(broker.start(state), qPrintable(broker.output));
            // The multiline option lets ^ and $ match at each line of the output. Group 1 is the
            // user and password without the "broker logon " in front, which is the form stored in
            // the file; the password must have at least 16 characters and no blank.
            const auto match =
                QRegularExpression(QStringLiteral("^broker logon (SUPERUSER:\\S{16,})$"),
                                   QRegularExpression::MultilineOption)
                    .match(broker.output);
            QVERIFY2(match.hasMatch(), qPrintable(broker.output));
            logonLine = match.captured(1);
            QCOMPARE(QString::fromUtf8(readFile(state + QStringLiteral("/logon"))).trimmed(),
                     logonLine);
            // The first digit may not be 0: the line must show the port really in use, not the 0
            // passed to --listen.
            QVERIFY(QRegularExpression(QStringLiteral("^listening on 127\\.0\\.0\\.1:[1-9]\\d*$"),
                                       QRegularExpression::MultilineOption)
                        .match(broker.output)
                        .hasMatch());
        }
        // Seeded once: a second run keeps the logon and prints no password.
        OwnBroker again;
        QVERIFY(again.start(state));
        // The word itself must be absent, which rules out the password line in any wording that
        // mentions a logon.
        QVERIFY2(!again.output.contains(QLatin1String("logon")), qPrintable(again.output));
        QCOMPARE(QString::fromUtf8(readFile(state + QStringLiteral("/logon"))).trimmed(),
                 logonLine);
        // Another folder gets another password.
        QTemporaryDir other;
        OwnBroker third;
        QVERIFY(third.start(other.path()));
        // Compares user and password together; as the user is SUPERUSER in both, a difference can
        // only lie in the password.
        QVERIFY(!third.output.contains(logonLine));
    }

    void seededDocuments_data()
    {
        QTest::addColumn<QStringList>("extraArgs");
        QTest::addColumn<QString>("eventDb"); // relative to the state folder when not absolute
        QTest::newRow("default event database") << QStringList() << QStringLiteral("events.db");
        QTest::newRow("--event-db")
            << QStringList{QStringLiteral("--event-db"), QStringLiteral("/srv/demo/events.db")}
            << QStringLiteral("/srv/demo/events.db");
    }

    // Each row needs a broker of its own, because the event database is a start option and its
    // path is written into the documents when they are seeded.
    void seededDocuments()
    {
        QFETCH(QStringList, extraArgs);
        QFETCH(QString, eventDb);
        QTemporaryDir dir;
        OwnBroker broker;
        QVERIFY(broker.start(dir.path(), extraArgs));
        // With the state folder /tmp/x, "events.db" becomes "sqlite:/tmp/x/events.db", while
        // "/srv/demo/events.db" is taken as it stands and becomes "sqlite:/srv/demo/events.db".
        const QString dsn =
            QStringLiteral("sqlite:") + (eventDb.startsWith(QLatin1Char('/'))
                                             ? eventDb
                                             : dir.path() + QLatin1Char('/') + eventDb);
        const QStringList documents =
            QDir(dir.path() + QStringLiteral("/files")).entryList({QStringLiteral("*.xml")});
        // Guards the loop below, which would pass without checking anything if the folder were
        // empty. A document added to the seed must be counted here.
        QCOMPARE(documents.size(), 8);
        for (const QString& name : documents) {
            QDomDocument doc;
            QVERIFY2(doc.setContent(readFile(dir.path() + QStringLiteral("/files/") + name)),
                     qPrintable(name));
            // The editors take the second top-level node as the root: the declaration comes first.
            QVERIFY2(doc.firstChild().isProcessingInstruction(), qPrintable(name));
            // Only the configuration documents carry the connection text. If the element is
            // missing, item(0) is a null node whose text is empty, so the comparison fails instead
            // of crashing.
            if (name.endsWith(QLatin1String("-config.xml")))
                QCOMPARE(doc.elementsByTagName(QStringLiteral("DSN")).item(0).toElement().text(),
                         dsn);
        }
    }

    // Every start statement of the console's tables answers "1", but the one seeded failing.
    void startStatements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("answer");
        // Neighbouring literals without a comma between them form one statement, for example
        // "...pfRepOrdrCmpl." and "start()". A comma lost between two entries would silently join
        // them into one unknown path.
        const char* started[] = {
            "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\pfResax.start()",
            "\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\pfLon.start()",
            "\\CRVFinance\\TransferObjects\\Denmark\\EPOSToVelk\\CreateForEPOS\\pfEPOS.start()",
            "\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\pfTwin.start()",
            "\\CRVWMS\\TransferObjects\\FWToVelk\\Receipts\\Create\\pfReceiptsCreate.start()",
            "\\CRVWMS\\TransferObjects\\FWToVelk\\OutboundAdvice\\Change\\pfObAdviceChange.start()",
            "\\CRVWMS\\TransferObjects\\FWToVelk\\ReportOrdersComplete\\Change\\pfRepOrdrCmpl."
            "start()",
            "\\CRVWMS\\TransferObjects\\FWToVelk\\InventoryAdjustmentOrders\\Create\\pfInventoryAdj"
            "ustmentOrders.start()",
            "\\CRVWMS\\TransferObjects\\FWToVelk\\MaterialIssue\\Create\\pfMatIssueCreate.start()",
            "\\CRVWMS\\TransferObjects\\FWToVelk\\PlanningDataToFw\\Change\\pfPlanningDataFWChange."
            "start()",
            "\\CRVProduktGuiden\\TransferObjects\\VelkToPG\\Produkts\\List\\pfProdukts.start()",
            "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\Receipts\\pfAlcoaReceipts.start()",
            "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\PurchaseOrders\\pfAlcoaPO.start()",
            "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\InterimPurchaseOrders\\pfAlcoaInterimPO."
            "start()",
            "\\CRVAlcoa\\TransferObjects\\AlcoaProcessReport\\pfAlcoaProcessReport.start()",
            "\\CRVEDI\\Scripts\\pfEDIMAN.start()",
            "\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\pfItemsList.start()",
            "\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\pfItemsList.start()",
            "\\CRVWMS\\TransferObjects\\VelkToFW\\InboundOrders\\List\\pfIbOrderList.start()",
            "\\CRVWMS\\TransferObjects\\VelkToFW\\OutboundAdvice\\List\\pfObAdviceList.start()",
            "\\CRVESCON\\TransferObjects\\VelkToEscon\\OutBoundOrders\\List\\pfESCONOutboundOrders."
            "start()",
            "\\CRVWMS\\TransferObjects\\VelkToFW\\ProductionOrders\\List\\pfProdOrderList.start()",
            "\\CRVESCON\\TransferObjects\\VelkToEscon\\ProductionOrder\\List\\pfESCONProdOrder."
            "start()",
            "\\CRVWMS\\TransferObjects\\VelkToFW\\MPSDataTransfer\\List\\pfMPSList.start()",
            "\\CRVWMS\\TransferObjects\\VelkToFW\\PlanningDataForFw\\List\\pfOutboundOrderCAPSList."
            "start()",
            "\\CRVFinance\\GlobalObjects\\ParameterFile\\getFinanceParameters.run()",
            "\\CRVFinance\\GlobalObjects\\ConfigurationParameters\\getFinanceConfigParams.run()",
            "\\CRVProduktGuiden\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()",
            "\\CRVWMS\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()",
            "\\CRVESCON\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()",
        };
        // The statement also serves as the row name, so a failure report shows which one did not
        // start.
        for (const char* statement : started)
            QTest::newRow(statement) << QString::fromLatin1(statement) << QStringLiteral("1");
        QTest::newRow("seeded failing") << hoursStart << QStringLiteral("0");
    }

    void startStatements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, answer);
        const auto client = session();
        QVERIFY(client);
        QCOMPARE(client->answer(statement), answer);
    }

    // Rows without a mark test statements that fail with the tree as seeded; the others first
    // change the tree entry of a statement that would otherwise succeed.
    void failures_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QJsonObject>("mark"); // tree change of the entry, if any
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failureB"); // empty: only A is checked

        QTest::newRow("unknown path")
            << QStringLiteral("\\CRVWMS\\TransferObjects\\pfNothing.start()") << QJsonObject()
            << QStringLiteral("0") << QString();
        // Paths are matched exactly: other case, or the blank of the next row, makes the statement
        // unknown and it answers "0".
        QTest::newRow("path in other case")
            << resaxStart.toLower() << QJsonObject() << QStringLiteral("0") << QString();
        QTest::newRow("trailing blank")
            << resaxStart + QLatin1Char(' ') << QJsonObject() << QStringLiteral("0") << QString();
        QTest::newRow("empty statement")
            << QString() << QJsonObject() << QStringLiteral("0") << QString();
        // A well-formed set on a folder that the tree does not know fails like an unknown path; it
        // is not a syntax error.
        QTest::newRow("list params of an unknown folder")
            << QStringLiteral("\\CRVWMS\\Nowhere\\gvListParams.set(\"1\" )") << QJsonObject()
            << QStringLiteral("0") << QString();
        QTest::newRow("seeded failing process")
            << hoursStart << QJsonObject() << QStringLiteral("0")
            << QStringLiteral("Hours accounting file from Fidaware could not be read: the transfer "
                              "folder is locked");
        // A failing process answers "0" and its failureText becomes failure text B.
        QTest::newRow("marked failing")
            << resaxStart
            << QJsonObject{{QStringLiteral("failing"), true},
                           {QStringLiteral("failureText"), QStringLiteral("Resax file empty")}}
            << QStringLiteral("0") << QStringLiteral("Resax file empty");
        // A script error differs from a failing process: the response itself is an error with this
        // code, and the description, not a failureText, is what B must return.
        QTest::newRow("marked script error")
            << resaxStart
            << QJsonObject{{QStringLiteral("scriptError"),
                            QJsonObject{{QStringLiteral("code"), -2146828218},
                                        {QStringLiteral("description"),
                                         QStringLiteral("Permission denied")}}}}
            << QStringLiteral("<error -2146828218>") << QStringLiteral("Permission denied");
    }

    // Checks the answer and then the two failure texts that the session remembers. A must identify
    // the failure, by the statement or by the error code; B must be the exact text from the tree.
    void failures()
    {
        QFETCH(QString, statement);
        QFETCH(QJsonObject, mark);
        QFETCH(QString, answer);
        QFETCH(QString, failureB);
        // Has to come before session(), because the tree is read at logon.
        if (!mark.isEmpty())
            QVERIFY(editTreeEntry("processes", "statement", statement, mark));
        const auto client = session();
        QVERIFY(client);
        // A new session starts without a failure, so what is read later comes from the statement
        // of this row.
        QCOMPARE(failureInfo(*client, "failureInfoA"), QString());
        QCOMPARE(client->answer(statement), answer);
        // The failure texts stay those of the last failed statement, past a later success.
        QCOMPARE(client->answer(itemsStart), QStringLiteral("1"));
        const QString a = failureInfo(*client, "failureInfoA");
        // An answer starting with "<" is how the client shows an error response. In that case A
        // must contain the code; after a plain "0" it must contain the statement in quotes.
        if (answer.startsWith(QLatin1Char('<')))
            QVERIFY2(a.contains(QLatin1String("-2146828218")), qPrintable(a));
        else
            QVERIFY2(a.contains(QStringLiteral("\"%1\"").arg(statement)), qPrintable(a));
        if (!failureB.isEmpty())
            QCOMPARE(failureInfo(*client, "failureInfoB"), failureB);
        // Runs the statement once more with run(), because answer() shows only the code and the
        // description has to be read from the response itself.
        if (answer.startsWith(QLatin1Char('<')))
            QCOMPARE(client->run(statement)->value(QStringLiteral("description")).toString(),
                     failureB);
    }

    // A tree edit that breaks the file is refused loudly, and the fixed file is used again.
    void damagedTreeRefusesLogonUntilFixed()
    {
        // Half of a JSON document lacks its closing brackets and cannot be parsed.
        QVERIFY(writeFile(statePath(QStringLiteral("tree.json")), m_seedTree.left(m_seedTree.size() / 2)));
        // Logs on by hand: session() would only return null here, and the test needs the response
        // that explains the refusal.
        WireClient client(quint16(m_broker->port().toUInt()));
        const auto response = client.call({{QStringLiteral("op"), QStringLiteral("logon")},
                                           {QStringLiteral("user"), m_broker->user()},
                                           {QStringLiteral("password"), m_broker->password()}});
        QVERIFY(response);
        QCOMPARE(response->value(QStringLiteral("ok")).toBool(), false);
        QVERIFY2(response->value(QStringLiteral("description")).toString().contains(QLatin1String("tree.json")),
                 qPrintable(response->value(QStringLiteral("description")).toString()));
        // The refused logon leaves the connection usable but not logged on, so a statement on it
        // gets the error for that state.
        QCOMPARE(client.answer(resaxStart), QStringLiteral("<error -2147352567>"));
        QVERIFY(writeFile(statePath(QStringLiteral("tree.json")), m_seedTree));
        // The same broker process accepts the logon again, which shows that the tree is read anew
        // for each logon and no restart is needed.
        const auto fixed = session();
        QVERIFY(fixed);
        QCOMPARE(fixed->answer(resaxStart), QStringLiteral("1"));
    }

    void listParams_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain range") << QStringLiteral("ITEM000100;ITEM000999;1");
        QTest::newRow("double quotes") << QStringLiteral("say \"yes\" twice \"\"");
        // Ends with a backslash. Unescaped it would swallow the closing quote of the statement, as
        // the "unclosed" case in listParamsRefusedAndKept() shows.
        QTest::newRow("backslashes") << QStringLiteral("C:\\data\\ and \\\\server\\share\\");
        QTest::newRow("escape look-alikes") << QStringLiteral("a\\\"b\\\\\"c\\");
        // Line feed and carriage return must come back as they were sent, without being turned
        // into one another or into a pair.
        QTest::newRow("lone line feed and CR") << QStringLiteral("first\nsecond\rthird");
        QTest::newRow("non-ASCII") << QStringLiteral("Smörgås ÅÄÖ æøå € 漢字");
        QTest::newRow("empty") << QString();
    }

    // Stores a text with set and reads it back with get, which tests escapeForScript() and the
    // broker's parser against each other. The reading from a second connection shows that the text
    // belongs to the folder, not to the session.
    void listParams()
    {
        QFETCH(QString, text);
        const auto client = session();
        QVERIFY(client);
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("gvListParams.set(\"") +
                                escapeForScript(text) + QStringLiteral("\" )")),
                 QStringLiteral("1"));
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("gvListParams.get")), text);
        // Each folder keeps its own text, and another connection sees the stored one.
        QVERIFY(client->answer(esconItemsFolder + QStringLiteral("gvListParams.set(\"other\" )")) ==
                QStringLiteral("1"));
        const auto next = session();
        QCOMPARE(next->answer(itemsFolder + QStringLiteral("gvListParams.get")), text);
    }

    // A set that does not parse must leave the earlier text in place, both in the running broker
    // and after a restart.
    void listParamsRefusedAndKept()
    {
        const auto client = session();
        QVERIFY(client);
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("gvListParams.set(\"kept\" )")),
                 QStringLiteral("1"));
        // The second quote is not escaped, so the literal ends after the a and the rest makes no
        // sense.
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("gvListParams.set(\"a\"b\" )")),
                 QStringLiteral("<error %1>").arg(syntaxErrorCode));
        // The statement ends in \" ), where the backslash makes the quote part of the text, so the
        // literal is never closed.
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("gvListParams.set(\"unclosed\\\" )")),
                 QStringLiteral("<error %1>").arg(syntaxErrorCode));
        QCOMPARE(client->answer(itemsFolder + QStringLiteral("gvListParams.get")),
                 QStringLiteral("kept"));
        QVERIFY(m_broker->restart());
        QCOMPARE(session()->answer(itemsFolder + QStringLiteral("gvListParams.get")),
                 QStringLiteral("kept"));
    }

    void scheduleSurvivesRestart_data()
    {
        QTest::addColumn<QString>("path");
        // 0 for the rows with an interval or week days, 1 for the monthly ones, 2 for the yearly
        // one; the test compares it with getScheduleKind before it sets anything.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QJsonArray>("args");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QJsonValue>("expected");
        // A getter for several values answers with an array, one for a single value with the bare
        // number, as the next row shows. Both rows change the same object, which works because
        // each checks only its own field.
        QTest::newRow("interval") << QStringLiteral("\\CRVWMS\\CommonModel\\ppUploadAllStreams")
                                  << 0 << QStringLiteral("setInterval") << QJsonArray{45, 2}
                                  << QStringLiteral("getInterval") << QJsonValue(QJsonArray{45, 2});
        QTest::newRow("week days") << QStringLiteral("\\CRVWMS\\CommonModel\\ppUploadAllStreams")
                                   << 0 << QStringLiteral("setWeekDays") << QJsonArray{5}
                                   << QStringLiteral("getWeekDays") << QJsonValue(5);
        QTest::newRow("month step")
            << QStringLiteral(
                   "\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\ppLon")
            << 1 << QStringLiteral("setMonthStep") << QJsonArray{3}
            << QStringLiteral("getMonthStep") << QJsonValue(3);
        QTest::newRow("month day")
            << QStringLiteral(
                   "\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\ppLon")
            << 1 << QStringLiteral("setMonthDay") << QJsonArray{31} << QStringLiteral("getMonthDay")
            << QJsonValue(31);
        QTest::newRow("year date")
            << QStringLiteral(
                   "\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\ppTwin")
            << 2 << QStringLiteral("setYearDate") << QJsonArray{9, 27}
            << QStringLiteral("getYearDate") << QJsonValue(QJsonArray{9, 27});
    }

    // The console's Start: inactive, start time, the kind's fields, active, applyChanges.
    void scheduleSurvivesRestart()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, setter);
        QFETCH(QJsonArray, args);
        QFETCH(QString, getter);
        QFETCH(QJsonValue, expected);
        // Reduces a response to its result. A missing response and a refused call both become
        // "<error>". Setters are compared with QJsonValue(), JSON null, so a response without any
        // "result" field fails as well, being undefined and not null.
        const auto result = [](const std::optional<QJsonObject>& r) {
            return r && r->value(QStringLiteral("ok")).toBool()
                       ? r->value(QStringLiteral("result"))
                       : QJsonValue(QStringLiteral("<error>"));
        };
        {
            const auto client = session();
            QVERIFY(client);
            QVERIFY(client
                        ->call({{QStringLiteral("op"), QStringLiteral("findObject")},
                                {QStringLiteral("path"), path}})
                        ->value(QStringLiteral("found"))
                        .toBool());
            QCOMPARE(result(client->invoke(path, QStringLiteral("getScheduleKind"))),
                     QJsonValue(kind));
            QCOMPARE(result(client->invoke(path, QStringLiteral("setActive"), {false})),
                     QJsonValue());
            QCOMPARE(result(client->invoke(path, QStringLiteral("setStartTime"),
                                           {QStringLiteral("2002-09-27T14:05:00")})),
                     QJsonValue());
            QCOMPARE(result(client->invoke(path, setter, args)), QJsonValue());
            QCOMPARE(result(client->invoke(path, QStringLiteral("setActive"), {true})),
                     QJsonValue());
            QVERIFY(client->invoke(path, QStringLiteral("applyChanges"))
                        ->value(QStringLiteral("ok"))
                        .toBool());
        }
        // Everything read from here on can only come from the state folder, as the process that
        // took the changes is gone.
        QVERIFY(m_broker->restart());
        const auto client = session();
        QVERIFY(client);
        QCOMPARE(result(client->invoke(path, getter)), expected);
        QCOMPARE(result(client->invoke(path, QStringLiteral("getStartTime"))),
                 QJsonValue(QStringLiteral("2002-09-27T14:05:00")));
        QCOMPARE(result(client->invoke(path, QStringLiteral("isActive"))), QJsonValue(true));
        // End: inactive and applied.
        QVERIFY(client->invoke(path, QStringLiteral("setActive"), {false})
                    ->value(QStringLiteral("ok"))
                    .toBool());
        QVERIFY(client->invoke(path, QStringLiteral("applyChanges"))
                    ->value(QStringLiteral("ok"))
                    .toBool());
        // Read through a further session, so the value is the applied one and not the private view
        // of the session that set it.
        QCOMPARE(result(session()->invoke(path, QStringLiteral("isActive"))), QJsonValue(false));
    }

    void unappliedChangesAreDropped()
    {
        // Not used by scheduleSurvivesRestart(), so it still has the seeded interval 5, 1 that is
        // expected below.
        const QString path = QStringLiteral("\\CRVWMS\\CommonModel\\ppDownloadAllStreams");
        const QByteArray before = readFile(statePath(QStringLiteral("schedules.json")));
        {
            const auto client = session();
            QVERIFY(client->invoke(path, QStringLiteral("setInterval"), {7, 0})
                        ->value(QStringLiteral("ok"))
                        .toBool());
            // The session sees its own change ...
            QCOMPARE(client->invoke(path, QStringLiteral("getInterval"))
                         ->value(QStringLiteral("result")),
                     QJsonValue(QJsonArray{7, 0}));
        }
        // ... which goes with it when it ends without applyChanges.
        QCOMPARE(
            session()->invoke(path, QStringLiteral("getInterval"))->value(QStringLiteral("result")),
            QJsonValue(QJsonArray{5, 1}));
        // Neither the set nor the end of the session may have written to the file.
        QCOMPARE(readFile(statePath(QStringLiteral("schedules.json"))), before);
    }

    // The codes fall into groups: unknown method, wrong type, wrong number of arguments, value out
    // of range, and no such periodic object. The rows near a border show which check decides.
    void invokeErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonArray>("args");
        QTest::addColumn<qint64>("code");
        const QString interval = QStringLiteral("\\CRVWMS\\CommonModel\\ppUploadAllStreams");
        const QString yearly = QStringLiteral(
            "\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\ppTwin");
        QTest::newRow("unknown method")
            << interval << QStringLiteral("start") << QJsonArray() << qint64(-2147352570);
        QTest::newRow("kind is read only") << interval << QStringLiteral("setScheduleKind")
                                           << QJsonArray{1} << qint64(-2147352570);
        QTest::newRow("flag as text") << interval << QStringLiteral("setActive")
                                      << QJsonArray{QStringLiteral("true")} << qint64(-2147352571);
        QTest::newRow("count as text") << interval << QStringLiteral("setInterval")
                                       << QJsonArray{QStringLiteral("5"), 1} << qint64(-2147352571);
        // A number, but not a whole one: treated as a wrong type, not as a value out of range.
        QTest::newRow("fraction") << interval << QStringLiteral("setWeekDays") << QJsonArray{1.5}
                                  << qint64(-2147352571);
        QTest::newRow("missing argument")
            << interval << QStringLiteral("setInterval") << QJsonArray{5} << qint64(-2147352562);
        QTest::newRow("extra argument")
            << interval << QStringLiteral("isActive") << QJsonArray{1} << qint64(-2147352562);
        QTest::newRow("no such unit")
            << interval << QStringLiteral("setInterval") << QJsonArray{5, 5} << qint64(-2147352566);
        // 3e10 is whole but larger than 2147483647, the most a 32-bit Long holds, so it is out of
        // range and must not be cut down to some valid count.
        QTest::newRow("count beyond Long") << interval << QStringLiteral("setInterval")
                                           << QJsonArray{3e10, 1} << qint64(-2147352566);
        QTest::newRow("week days beyond Sunday")
            << interval << QStringLiteral("setWeekDays") << QJsonArray{128} << qint64(-2147352566);
        QTest::newRow("month 0") << yearly << QStringLiteral("setYearDate") << QJsonArray{0, 27}
                                 << qint64(-2147352566);
        // 40000 would fit a Long but not a 16-bit Integer, which ends at 32767.
        QTest::newRow("day beyond Integer") << yearly << QStringLiteral("setYearDate")
                                            << QJsonArray{9, 40000} << qint64(-2147352566);
        QTest::newRow("day 32") << yearly << QStringLiteral("setMonthDay") << QJsonArray{32}
                                << qint64(-2147352566);
        // Correct in form, but February has no 30th. Text that gives no date counts as a wrong
        // type, as does the date without a time below.
        QTest::newRow("no such date")
            << yearly << QStringLiteral("setStartTime")
            << QJsonArray{QStringLiteral("2002-02-30T10:00:00")} << qint64(-2147352571);
        QTest::newRow("date without time")
            << yearly << QStringLiteral("setStartTime") << QJsonArray{QStringLiteral("2002-09-27")}
            << qint64(-2147352571);
        // The process script next to the periodic object ppTwin. It can be started by a statement
        // but has no schedule to invoke methods on.
        QTest::newRow("process, not periodic")
            << QStringLiteral(
                   "\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\pfTwin")
            << QStringLiteral("isActive") << QJsonArray() << qint64(-2147352573);
    }

    // Compares the schedule file with its content at the start of the row, not with the seed,
    // because earlier tests have already applied changes to it.
    void invokeErrors()
    {
        QFETCH(QString, path);
        QFETCH(QString, method);
        QFETCH(QJsonArray, args);
        QFETCH(qint64, code);
        const QByteArray before = readFile(statePath(QStringLiteral("schedules.json")));
        const auto client = session();
        const auto response = client->invoke(path, method, args);
        QVERIFY(response);
        QCOMPARE(response->value(QStringLiteral("ok")).toBool(), false);
        QCOMPARE(response->value(QStringLiteral("code")).toInteger(), code);
        // A refused set changes nothing, even when applied afterwards.
        client->invoke(path, QStringLiteral("applyChanges"));
        QCOMPARE(readFile(statePath(QStringLiteral("schedules.json"))), before);
        // The refusal concerns one request only; the session stays logged on and usable.
        QCOMPARE(client->answer(resaxStart), QStringLiteral("1"));
    }

    void findObject_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("periodic") << QStringLiteral("\\CRVEDI\\Scripts\\ppRunProcessing") << true;
        // Can be started as a statement, as startStatements() shows, yet is not found here: the
        // lookup covers periodic objects.
        QTest::newRow("process script") << QStringLiteral("\\CRVEDI\\Scripts\\pfEDIMAN") << false;
        QTest::newRow("empty path") << QString() << false;
        QTest::newRow("other case")
            << QStringLiteral("\\crvedi\\scripts\\pprunprocessing") << false;
    }

    // An unknown path is a normal answer, with "ok" true and "found" false, not an error.
    void findObject()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        const auto response = session()->call(
            {{QStringLiteral("op"), QStringLiteral("findObject")}, {QStringLiteral("path"), path}});
        QVERIFY(response && response->value(QStringLiteral("ok")).toBool());
        QCOMPARE(response->value(QStringLiteral("found")).toBool(), found);
    }

    void documents_data()
    {
        QTest::addColumn<QString>("read");
        // Ends with the opening quote; the test adds the escaped document and the closing quote
        // with its bracket.
        QTest::addColumn<QString>("writePrefix");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("untouched"); // a document the write must leave alone
        // Finance reads both its documents through one script, with 2 for the configuration and 1
        // for the parameters, but writes them through two scripts. Each is therefore the other's
        // "untouched" document, to catch a mix-up.
        QTest::newRow("finance configuration")
            << QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(2)")
            << QStringLiteral("\\CRVFinance\\GlobalScripts\\writeConfigFile.run(\"")
            << QStringLiteral("finance-config.xml") << QStringLiteral("finance-parameters.xml");
        QTest::newRow("finance parameters")
            << QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(1)")
            << QStringLiteral("\\CRVFinance\\GlobalScripts\\writeParamFile.run(\"")
            << QStringLiteral("finance-parameters.xml") << QStringLiteral("finance-config.xml");
        QTest::newRow("alcoa parameters")
            << QStringLiteral("\\CRVAlcoa\\GlobalScripts\\readConfigFile.run(1)")
            << QStringLiteral("\\CRVAlcoa\\GlobalScripts\\writeParamFile.run(\"")
            << QStringLiteral("alcoa-parameters.xml") << QStringLiteral("alcoa-config.xml");
        QTest::newRow("escon") << QStringLiteral("\\CRVESCON\\GlobalScripts\\readConfigFile.run()")
                               << QStringLiteral(
                                      "\\CRVESCON\\GlobalScripts\\writeConfigFile.run(\"")
                               << QStringLiteral("escon-config.xml")
                               << QStringLiteral("fidaware-config.xml");
        QTest::newRow("ediman") << QStringLiteral("\\CRVEDI\\Common\\readConfigFile.run()")
                                << QStringLiteral("\\CRVEDI\\Common\\writeConfigFile.run(\"")
                                << QStringLiteral("ediman-config.xml")
                                << QStringLiteral("escon-config.xml");
    }

    // Reads a document, writes a changed one and checks answer, file, neighbour and folder. The
    // changes are never taken back, so each row compares with what it read at its own start.
    void documents()
    {
        QFETCH(QString, read);
        QFETCH(QString, writePrefix);
        QFETCH(QString, file);
        QFETCH(QString, untouched);
        const QString files = statePath(QStringLiteral("files"));
        const QByteArray other = readFile(files + QLatin1Char('/') + untouched);
        const auto client = session();
        const QString original = client->answer(read);
        QCOMPARE(original, QString::fromUtf8(readFile(files + QLatin1Char('/') + file)));
        QVERIFY(original.startsWith(QLatin1String("<?xml")));

        QString changed = original;
        // Puts quotes, an apostrophe, backslashes, a non-ASCII letter and a line feed before every
        // closing tag. As XML comments they leave the document well-formed while testing the
        // escaping in many places.
        changed.replace(QLatin1String("</"), QStringLiteral("<!-- \"Åsa's\" C:\\tmp\\ -->\n</"),
                        Qt::CaseSensitive);
        // Skips the two characters of "?>" and finds the next "<", the start of the root element.
        // The insert below then goes before the first ">" after it: <R> becomes <R note='a
        // "quoted" value'>. The single quotes allow double ones inside the value.
        const qsizetype rootStart =
            changed.indexOf(QLatin1Char('<'), changed.indexOf(QLatin1String("?>")) + 2);
        changed.insert(changed.indexOf(QLatin1Char('>'), rootStart),
                       QStringLiteral(" note='a \"quoted\" value'"));
        QCOMPARE(client->answer(writePrefix + escapeForScript(changed) + QStringLiteral("\")")),
                 QStringLiteral("1"));
        QCOMPARE(client->answer(read), changed);
        QCOMPARE(readFile(files + QLatin1Char('/') + file), changed.toUtf8());
        QCOMPARE(readFile(files + QLatin1Char('/') + untouched), other);
        // The write must not leave a helper file behind in the folder.
        QCOMPARE(leftoverFiles(files), QStringList());

        // A write that does not parse is refused and the stored document stays.
        QCOMPARE(client->answer(writePrefix + QStringLiteral("<a b=\"c\"/>\")")),
                 QStringLiteral("<error %1>").arg(syntaxErrorCode));
        // The same document that was just accepted, but with a blank before the closing bracket.
        // The write statements must end in ") exactly, while gvListParams.set is sent with that
        // blank.
        QCOMPARE(client->answer(writePrefix + escapeForScript(changed) + QStringLiteral("\" )")),
                 QStringLiteral("<error %1>").arg(syntaxErrorCode));
        QVERIFY(m_broker->restart());
        QCOMPARE(session()->answer(read), changed);
    }

    // Sends and reads back a document of more than 8 million characters, then removes its file. It
    // stays removed, so a test that needs fidaware-config.xml has to run before this one.
    void largeDocumentAndMissingFile()
    {
        const QString read = QStringLiteral("\\CRVWMS\\GlobalScripts\\readConfigFile.run()");
        const QString write = QStringLiteral("\\CRVWMS\\GlobalScripts\\writeConfigFile.run(\"");
        QString big = QStringLiteral("<?xml version=\"1.0\"?>\n<WMSConfiguration>");
        // Every entry contains quotes and a backslash, so escaping makes the request longer still.
        // It must stay below the 64 MiB that the broker accepts for one line.
        while (big.size() < 8 * 1024 * 1024)
            big += QStringLiteral("<Object><ObjectName>Q41z\"x\"</ObjectName><MethodName>C:\\List</"
                                  "MethodName></Object>\n");
        big += QStringLiteral("</WMSConfiguration>\n");
        const auto client = session();
        QCOMPARE(client->answer(write + escapeForScript(big) + QStringLiteral("\")")),
                 QStringLiteral("1"));
        QCOMPARE(client->answer(read), big);
        // A removed file reads as the empty text.
        QVERIFY(QFile::remove(statePath(QStringLiteral("files/fidaware-config.xml"))));
        // The same session read the full document just before, so the empty answer shows that each
        // read goes to the file and not to a remembered copy.
        QCOMPARE(client->answer(read), QString());
    }

    // Each statement of a logged-on session must give one JSON line with exactly the text
    // received, whether it succeeds, fails or is empty.
    void statementsLog()
    {
        const QString logPath = statePath(QStringLiteral("statements.log"));
        // Earlier tests have filled the log already; only what is added after this size is
        // checked.
        const qint64 start = readFile(logPath).size();
        const QStringList statements{
            resaxStart,
            QString(),
            itemsFolder + QStringLiteral("gvListParams.set(\"") +
                escapeForScript(QStringLiteral("a\"b\\c\r\nd\te")) + QStringLiteral("\" )"),
            QStringLiteral("\\CRVNowhere\\Smörgås.start()\n"),
            QStringLiteral("  \\CRVEDI\\Scripts\\pfEDIMAN.start()"),
        };
        {
            // Sends a statement without a logon. If it were logged, the line count below would be
            // one too high.
            WireClient refused(quint16(m_broker->port().toUInt()));
            refused.run(QStringLiteral("not logged on, not run"));
        }
        const auto client = session();
        for (const QString& statement : statements)
            client->run(statement);
        const QList<QByteArray> lines = readFile(logPath).mid(start).split('\n');
        // Every entry ends with a line feed, so splitting gives one empty piece after the last: 5
        // statements make 6 pieces. The count also shows that line feeds inside a statement are
        // escaped and do not split its entry.
        QCOMPARE(lines.size(), statements.size() + 1);
        QCOMPARE(lines.last(), QByteArray());
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const QJsonObject entry = QJsonDocument::fromJson(lines.at(i)).object();
            // The entry may hold the statement and nothing else, so a field added to the log has
            // to be added here too.
            QCOMPARE(entry.keys(), QStringList{QStringLiteral("statement")});
            QCOMPARE(entry.value(QStringLiteral("statement")).toString(), statements.at(i));
        }
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it; without
// that its meta-object, through which Qt Test finds the slots, would be missing at link time.
KESTRO_TEST_MAIN(tst_state)
#include "tst_state.moc"
