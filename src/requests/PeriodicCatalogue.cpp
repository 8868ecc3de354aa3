/*
 * Turns an interface and a location into the process choices to offer, a choice into a broker
 * path, and a path into the object's name. The parts are tied together by the choice texts alone:
 * a text offered by the first function comes back lower-cased as the key into the path tables, so
 * rewording a choice without its key leaves it with no path. Interface names and choices are
 * lower-cased before they are compared, so the constants and keys they are held against have to be
 * lower case too. Apart from the tables, which are built once and never changed, nothing is kept
 * between calls.
 */
#include "requests/PeriodicCatalogue.h"

#include "base/ApplicationState.h"
#include "base/InterfaceKeys.h"

#include <QHash>

namespace kestro::requests {

// Picks the list by interface, and the returned order is the order written here. The texts are
// display wording and lookup key in one: "List Items" is found again as "list items" in
// periodicScriptPath.
QStringList periodicProcessChoices(const QString& interfaceName, const QString& location)
{
    const QString key = interfaceName.toLower();
    if (key == interfaces::finance) {
        // The location counts for the finance interface alone. A location other than Sweden, an
        // empty one included, gets the single EPOS choice.
        if (location.toLower() == QLatin1String("sweden"))
            return {QStringLiteral("Resax"), QStringLiteral("Lon"), QStringLiteral("Twin")};
        return {QStringLiteral("EPOS")};
    }
    if (key == interfaces::fidaware)
        return {QStringLiteral("Download All"),
                QStringLiteral("Upload All"),
                QStringLiteral("Resend All Items"),
                QStringLiteral("List Items"),
                QStringLiteral("List Inbound Orders"),
                QStringLiteral("Maintain Receipts"),
                QStringLiteral("List Outbound Advice"),
                QStringLiteral("Update Outbound Advice"),
                QStringLiteral("List Production Order"),
                QStringLiteral("Update Report Orders Complete"),
                QStringLiteral("Update Materials to Issue"),
                QStringLiteral("Create Hours Accounting"),
                QStringLiteral("List MPS Data"),
                QStringLiteral("List Planning Data Fidaware"),
                QStringLiteral("Create Planning Data Fidaware"),
                QStringLiteral("Create Inventory Adjustment Orders")};
    // "List Production Orders" here and "List Production Order" in the list above differ by one
    // letter and are separate keys: the plural leads to a path under \CRVESCON, the singular to
    // one under \CRVWMS. Making the wording uniform would send one interface to the other's
    // script.
    if (key == interfaces::escon)
        return {QStringLiteral("Download All"), QStringLiteral("Resend All Items"),
                QStringLiteral("List Items"), QStringLiteral("List Outbound Orders"),
                QStringLiteral("List Production Orders")};
    if (key == interfaces::alcoa)
        return {QStringLiteral("Process ASCII File"), QStringLiteral("Create Purchase Order"),
                QStringLiteral("Create Receipts"), QStringLiteral("Process Report")};
    if (key == interfaces::ediman)
        return {QStringLiteral("Process EDIMan ASCII File")};
    // An interface without a list of its own offers itself as the only choice, spelled as it was
    // passed in. Its path is then found only if the lower-cased name is a key of the fixed table,
    // as interfaces::produktguiden is.
    return {interfaceName};
}

// Looks in the table of paths that hold for every interface first, then in the one that needs the
// interface to decide. No key stands in both today; one added to both would take the fixed path
// and ignore the interface.
QString periodicScriptPath(const QString& choice, const QString& interfaceName)
{
    struct ByInterface {
        QString escon;
        QString fidaware;
    };
    // The three choices offered under the same text to both ESCON and Fidaware, so the text alone
    // cannot tell which path is meant. Both tables are function-local statics, built at the first
    // call and only read afterwards.
    static const QHash<QString, ByInterface> byInterface{
        {QStringLiteral("list items"),
         {QStringLiteral(R"(\CRVESCON\TransferObjects\VelkToEscon\Items\List\ppItemListESCON)"),
          QStringLiteral(R"(\CRVWMS\TransferObjects\VelkToFW\Items\List\ppItemsListFW)")}},
        {QStringLiteral("download all"),
         {QStringLiteral(R"(\CRVESCON\CommonModel\ppESCONDownloadAll)"),
          QStringLiteral(R"(\CRVWMS\CommonModel\ppDownloadAllStreams)")}},
        {QStringLiteral("resend all items"),
         {QStringLiteral(R"(\CRVESCON\TransferObjects\VelkToEscon\Items\List\ppItemListESCONFull)"),
          QStringLiteral(R"(\CRVWMS\TransferObjects\VelkToFW\Items\List\ppItemsListFWFull)")}},
    };
    // Keys must be written in lower case, because the lookup lower-cases only the choice; a key
    // with a capital would never match. The raw strings keep each backslash as a single character,
    // including the leading one that belongs to the path.
    static const QHash<QString, QString> fixed{
        {QString(interfaces::epos),
         QStringLiteral(R"(\CRVFinance\TransferObjects\Denmark\EPOSToVelk\CreateForEPOS\ppEPOS)")},
        {QString(interfaces::lon),
         QStringLiteral(R"(\CRVFinance\TransferObjects\Sweden\LonToVelk\CreateForLon\ppLon)")},
        {QString(interfaces::resax),
         QStringLiteral(
             R"(\CRVFinance\TransferObjects\Sweden\ResaxToVelk\CreateForResax\ppResax)")},
        {QString(interfaces::twin),
         QStringLiteral(R"(\CRVFinance\TransferObjects\Sweden\TwinToVelk\CreateForTwin\ppTwin)")},
        {QString(interfaces::produktguiden),
         QStringLiteral(R"(\CRVProduktGuiden\TransferObjects\VelkToPG\Produkts\List\ppProdukts)")},
        {QStringLiteral("list inbound orders"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\VelkToFW\InboundOrders\List\ppInboundOrdersList)")},
        {QStringLiteral("maintain receipts"),
         QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\Receipts\Create\ppReceiptsCreate)")},
        {QStringLiteral("list outbound advice"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\VelkToFW\OutboundAdvice\List\ppOutboundAdviceList)")},
        {QStringLiteral("update outbound advice"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\FWToVelk\OutboundAdvice\Change\ppOutboundAdviceChange)")},
        {QStringLiteral("list production order"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\VelkToFW\ProductionOrders\List\ppProductionOrdersList)")},
        {QStringLiteral("update report orders complete"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\FWToVelk\ReportOrdersComplete\Change\ppReportOrdersChange)")},
        {QStringLiteral("update materials to issue"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\FWToVelk\MaterialIssue\Create\ppMaterialIssueCreate)")},
        {QStringLiteral("create hours accounting"),
         QStringLiteral(R"(\CRVWMS\TransferObjects\FWToVelk\HoursAccounting\Create\ppHRACreate)")},
        {QStringLiteral("list mps data"),
         QStringLiteral(R"(\CRVWMS\TransferObjects\VelkToFW\MPSDataTransfer\List\ppMPSList)")},
        {QStringLiteral("list planning data fidaware"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\VelkToFW\PlanningDataForFw\List\ppOutboundCAPSList)")},
        {QStringLiteral("create planning data fidaware"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\FWToVelk\PlanningDataToFw\Change\ppPlanningDataFWChange)")},
        {QStringLiteral("create inventory adjustment orders"),
         QStringLiteral(
             R"(\CRVWMS\TransferObjects\FWToVelk\InventoryAdjustmentOrders\Create\ppInventoryAdjustmentOrders)")},
        {QStringLiteral("list outbound orders"),
         QStringLiteral(
             R"(\CRVESCON\TransferObjects\VelkToEscon\OutBoundOrders\List\ppESCONOutboundOrders)")},
        {QStringLiteral("list production orders"),
         QStringLiteral(
             R"(\CRVESCON\TransferObjects\VelkToEscon\ProductionOrder\List\ppESCONProdOrder)")},
        {QStringLiteral("process ascii file"),
         QStringLiteral(
             R"(\CRVAlcoa\TransferObjects\AlcoaToVelk\InterimPurchaseOrders\ppAlcoaInterimPurchaseOrder)")},
        {QStringLiteral("create purchase order"),
         QStringLiteral(
             R"(\CRVAlcoa\TransferObjects\AlcoaToVelk\PurchaseOrders\ppAlcoaPurchaseOrder)")},
        {QStringLiteral("create receipts"),
         QStringLiteral(R"(\CRVAlcoa\TransferObjects\AlcoaToVelk\Receipts\ppAlcoaReceipts)")},
        {QStringLiteral("process report"),
         QStringLiteral(R"(\CRVAlcoa\TransferObjects\AlcoaProcessReport\ppAlcoaProcessReport)")},
        {QStringLiteral("process ediman ascii file"),
         QStringLiteral(R"(\CRVEDI\Scripts\ppRunProcessing)")},
        {QStringLiteral("upload all"), QStringLiteral(R"(\CRVWMS\CommonModel\ppUploadAllStreams)")},
    };

    const QString key = choice.toLower();
    if (const auto it = fixed.constFind(key); it != fixed.constEnd())
        return *it;
    if (const auto it = byInterface.constFind(key); it != byInterface.constEnd()) {
        const QString iface = interfaceName.toLower();
        if (iface == interfaces::escon)
            return it->escon;
        if (iface == interfaces::fidaware)
            return it->fidaware;
    }
    // Reached by an unknown choice and also by a known one under the wrong interface: "List Items"
    // has a path for ESCON and Fidaware, but none for the finance interface.
    return {};
}

QString periodicScriptPath(const QString& choice)
{
    // The interface is read from the application state at each call, so the same choice can give
    // another path once the state has changed.
    return periodicScriptPath(choice, appState().interfaceName);
}

// Without a backslash lastIndexOf gives -1, so mid(0) returns the whole text, and an empty path
// stays empty. In "\CRVEDI\Scripts\ppRunProcessing" the last backslash is at index 15, and mid(16)
// gives "ppRunProcessing".
QString periodicProcessName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace kestro::requests
