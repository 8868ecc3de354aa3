/*
 * Pins down three text functions of the broker code without a broker: escaping text for a script,
 * finding the start path for a process name, and finding the statement and folder for a numbered
 * list task. Inputs are compared with literal results, mostly from row tables. The list task
 * lookup also depends on the interface name in the shared application state, which its test sets
 * before the call.
 */
#include "broker/Catalogue.h"
#include "broker/Runner.h"
#include "base/ApplicationState.h"
#include "support/TestMain.h"

using namespace kestro;

// Qt Test calls a slot ending in _data first, then runs its partner once for each row added there.
class CatalogueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escapeScriptText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("quote and backslash") << "a\"b\\c" << "a\\\"b\\\\c";
        QTest::newRow("tab removed") << "x\ty" << "xy";
        QTest::newRow("lone line feed stays") << "x\ny" << "x\ny";
        QTest::newRow("lone carriage return stays") << "x\ry" << "x\ry";
        QTest::newRow("CR LF pair removed") << "<a>\r\n<b/>" << "<a><b/>";
        // Only the exact order CR then LF counts as a pair to drop; the reversed one is two lone
        // characters, and those stay.
        QTest::newRow("LF CR is not a pair") << "x\n\ry" << "x\n\ry";
        QTest::newRow("attribute quote") << "<o name=\"A\"/>" << "<o name=\\\"A\\\"/>";
        QTest::newRow("empty") << "" << "";
    }
    void escapeScriptText()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(broker::escapeScriptText(text), escaped);
    }

    void startProcessPathIgnoresCase()
    {
        // A raw string keeps the backslashes single; the closing parenthesis of start() is
        // followed by the one that ends the literal.
        const QString interim = QStringLiteral(
            R"(\CRVAlcoa\TransferObjects\AlcoaToVelk\InterimPurchaseOrders\pfAlcoaInterimPO.start())");
        QCOMPARE(broker::startProcessPath(QStringLiteral("AlcoaProcessFile")), interim);
        QCOMPARE(broker::startProcessPath(QStringLiteral("alcoaprocessfile")), interim);
        QCOMPARE(broker::startProcessPath(QStringLiteral("MaintainReceipts")),
                 QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\Receipts\Create\pfReceiptsCreate.start())"));
        // An unknown name yields an empty path, not an error.
        QCOMPARE(broker::startProcessPath(QStringLiteral("nosuchprocess")), QString());
    }

    void listTaskStatements_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("folder");
        const QString wmsItems = R"(\CRVWMS\TransferObjects\VelkToFW\Items\List\)";
        const QString esconItems = R"(\CRVESCON\TransferObjects\VelkToEscon\Items\List\)";
        QTest::newRow("items for ESCON") << "ESCON" << 1 << esconItems + "pfItemsList.start()" << esconItems;
        QTest::newRow("items for Fidaware") << "Fidaware" << 1 << wmsItems + "pfItemsList.start()" << wmsItems;
        QTest::newRow("items for another text") << "resax" << 1 << wmsItems + "pfItemsList.start()" << wmsItems;
        QTest::newRow("items without interface") << "" << 1 << wmsItems + "pfItemsList.start()" << wmsItems;
        QTest::newRow("outbound for escon")
            << "escon" << 3
            << R"(\CRVESCON\TransferObjects\VelkToEscon\OutBoundOrders\List\pfESCONOutboundOrders.start())"
            << R"(\CRVESCON\TransferObjects\VelkToEscon\OutBoundOrders\List\)";
        QTest::newRow("production for fidaware")
            << "fidaware" << 4
            << R"(\CRVWMS\TransferObjects\VelkToFW\ProductionOrders\List\pfProdOrderList.start())"
            << R"(\CRVWMS\TransferObjects\VelkToFW\ProductionOrders\List\)";
        // Task 7 gives the CRVWMS path even for escon, unlike tasks 1 and 3, where escon switches
        // to CRVESCON.
        QTest::newRow("planning data")
            << "escon" << 7
            << R"(\CRVWMS\TransferObjects\VelkToFW\PlanningDataForFw\List\pfOutboundOrderCAPSList.start())"
            << R"(\CRVWMS\TransferObjects\VelkToFW\PlanningDataForFw\List\)";
        QTest::newRow("5 is unknown") << "fidaware" << 5 << "" << "";
        QTest::newRow("8 is unknown") << "fidaware" << 8 << "" << "";
    }
    void listTaskStatements()
    {
        QFETCH(QString, interfaceName);
        QFETCH(int, number);
        QFETCH(QString, statement);
        QFETCH(QString, folder);
        appState().interfaceName = interfaceName;
        // The folder is an output argument. Starting it as stale makes the rows for 5 and 8 prove
        // that an unknown number empties it instead of leaving the old value.
        QString gotFolder = QStringLiteral("stale");
        QCOMPARE(broker::listTaskStatements(static_cast<qint16>(number), gotFolder), statement);
        QCOMPARE(gotFolder, folder);
    }
};

KESTRO_TEST_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
