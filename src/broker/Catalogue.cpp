/*
 * Maps process keys and list task numbers to the broker statements that start them. The first
 * lookup depends on the key alone; the second also looks at the logged-in interface, because some
 * tasks have a separate Escon script. Neither sends anything: the caller gets text to run, and an
 * empty text means that there is no such process or task.
 */
#include "broker/Catalogue.h"

#include "base/ApplicationState.h"
#include "base/InterfaceKeys.h"

#include <QHash>

namespace kestro::broker {

// Despite the name, the result is a complete statement ending in start(), not a bare object path.
QString startProcessPath(const QString& processKey)
{
    // Built once, on the first call. Keys must be entered in lower case, since the lookup lowers
    // what it is given; an entry with capitals would never be found. In the raw literals the last
    // parenthesis before the quote closes the literal, so the stored text ends in "start()".
    static const QHash<QString, QString> statements{
        {QString(interfaces::resax), QStringLiteral(R"(\CRVFinance\TransferObjects\Sweden\ResaxToVelk\CreateForResax\pfResax.start())")},
        {QString(interfaces::lon), QStringLiteral(R"(\CRVFinance\TransferObjects\Sweden\LonToVelk\CreateForLon\pfLon.start())")},
        {QString(interfaces::epos), QStringLiteral(R"(\CRVFinance\TransferObjects\Denmark\EPOSToVelk\CreateForEPOS\pfEPOS.start())")},
        {QString(interfaces::twin), QStringLiteral(R"(\CRVFinance\TransferObjects\Sweden\TwinToVelk\CreateForTwin\pfTwin.start())")},
        {QStringLiteral("maintainreceipts"), QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\Receipts\Create\pfReceiptsCreate.start())")},
        {QStringLiteral("updateoutboundadvice"), QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\OutboundAdvice\Change\pfObAdviceChange.start())")},
        {QStringLiteral("repordrcmpl"), QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\ReportOrdersComplete\Change\pfRepOrdrCmpl.start())")},
        {QStringLiteral("createinventoryadjustmentorders"), QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\InventoryAdjustmentOrders\Create\pfInventoryAdjustmentOrders.start())")},
        {QStringLiteral("materialissue"), QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\MaterialIssue\Create\pfMatIssueCreate.start())")},
        {QStringLiteral("hoursacc"), QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\HoursAccounting\Create\pfHRACreate.start())")},
        {QStringLiteral("planningdatafwchange"), QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\PlanningDataToFw\Change\pfPlanningDataFWChange.start())")},
        {QString(interfaces::produktguiden), QStringLiteral(R"(\CRVProduktGuiden\TransferObjects\VelkToPG\Produkts\List\pfProdukts.start())")},
        {QStringLiteral("alcoareceipt"), QStringLiteral(R"(\CRVAlcoa\TransferObjects\AlcoaToVelk\Receipts\pfAlcoaReceipts.start())")},
        {QStringLiteral("alcoapo"), QStringLiteral(R"(\CRVAlcoa\TransferObjects\AlcoaToVelk\PurchaseOrders\pfAlcoaPO.start())")},
        {QStringLiteral("alcoaprocessfile"), QStringLiteral(R"(\CRVAlcoa\TransferObjects\AlcoaToVelk\InterimPurchaseOrders\pfAlcoaInterimPO.start())")},
        {QStringLiteral("alcoaprocessreport"), QStringLiteral(R"(\CRVAlcoa\TransferObjects\AlcoaProcessReport\pfAlcoaProcessReport.start())")},
        {QStringLiteral("ediprocessfile"), QStringLiteral(R"(\CRVEDI\Scripts\pfEDIMAN.start())")},
    };
    // An unknown key gives the empty string: "MaterialIssue" finds the "materialissue" entry,
    // while "material" finds nothing.
    return statements.value(processKey.toLower());
}

namespace {
// One startable list task. The folder is the statement up to and including its last backslash, so
// the two must be changed together. Both point to string literals and need no freeing.
struct ListTask {
    const char* statement;
    const char* folder;
};

// Folders end with a backslash: gvListParams follows them directly.
constexpr ListTask itemsWms{R"(\CRVWMS\TransferObjects\VelkToFW\Items\List\pfItemsList.start())",
                            R"(\CRVWMS\TransferObjects\VelkToFW\Items\List\)"};
// The Escon twin of the task above. It is a separate entry because object names differ as well as
// the root folder, as the outbound and production pairs show.
constexpr ListTask itemsEscon{R"(\CRVESCON\TransferObjects\VelkToEscon\Items\List\pfItemsList.start())",
                              R"(\CRVESCON\TransferObjects\VelkToEscon\Items\List\)"};
constexpr ListTask inboundOrders{R"(\CRVWMS\TransferObjects\VelkToFW\InboundOrders\List\pfIbOrderList.start())",
                                 R"(\CRVWMS\TransferObjects\VelkToFW\InboundOrders\List\)"};
constexpr ListTask outboundWms{R"(\CRVWMS\TransferObjects\VelkToFW\OutboundAdvice\List\pfObAdviceList.start())",
                               R"(\CRVWMS\TransferObjects\VelkToFW\OutboundAdvice\List\)"};
constexpr ListTask outboundEscon{R"(\CRVESCON\TransferObjects\VelkToEscon\OutBoundOrders\List\pfESCONOutboundOrders.start())",
                                 R"(\CRVESCON\TransferObjects\VelkToEscon\OutBoundOrders\List\)"};
constexpr ListTask productionWms{R"(\CRVWMS\TransferObjects\VelkToFW\ProductionOrders\List\pfProdOrderList.start())",
                                 R"(\CRVWMS\TransferObjects\VelkToFW\ProductionOrders\List\)"};
constexpr ListTask productionEscon{R"(\CRVESCON\TransferObjects\VelkToEscon\ProductionOrder\List\pfESCONProdOrder.start())",
                                   R"(\CRVESCON\TransferObjects\VelkToEscon\ProductionOrder\List\)"};
constexpr ListTask mpsData{R"(\CRVWMS\TransferObjects\VelkToFW\MPSDataTransfer\List\pfMPSList.start())",
                           R"(\CRVWMS\TransferObjects\VelkToFW\MPSDataTransfer\List\)"};
constexpr ListTask planningData{R"(\CRVWMS\TransferObjects\VelkToFW\PlanningDataForFw\List\pfOutboundOrderCAPSList.start())",
                                R"(\CRVWMS\TransferObjects\VelkToFW\PlanningDataForFw\List\)"};
} // namespace

QString listTaskStatements(qint16 number, QString& folder)
{
    // Cleared before the number is looked at, so an unknown number cannot leave the caller with
    // the folder of an earlier task.
    folder.clear();
    // This is the login's interface; a BrokerFileInterface scope has no influence here.
    const bool escon = appState().interfaceKey() == interfaces::escon;
    const ListTask* task = nullptr;
    switch (number) {
    // Only tasks 1, 3 and 4 have an Escon variant. Number 3 under an Escon login gives
    // pfESCONOutboundOrders.start() and the folder ending in \OutBoundOrders\List\, under any
    // other login pfObAdviceList.start() and \OutboundAdvice\List\.
    case 1: task = escon ? &itemsEscon : &itemsWms; break;
    // Tasks 2, 6 and 7 use the CRVWMS scripts whatever the login.
    case 2: task = &inboundOrders; break;
    case 3: task = escon ? &outboundEscon : &outboundWms; break;
    case 4: task = escon ? &productionEscon : &productionWms; break;
    case 6: task = &mpsData; break;
    case 7: task = &planningData; break;
    // Number 5 is not assigned and ends here, as do zero, negative numbers and those above 7:
    // statement and folder are both empty.
    default: return {};
    }
    // Statement and folder come from the same entry, so parameters placed under the folder belong
    // to the process that the statement starts.
    folder = QString::fromLatin1(task->folder);
    return QString::fromLatin1(task->statement);
}

} // namespace kestro::broker
