// The broker's built-in description of the script tree and the documents it starts with.
// Written into an empty state folder once; from then on the files there are what counts.
#include "SeedData.h"

namespace kestro::devbroker {

namespace {

// Every script the console may run, and what the broker scripts record when it runs. The
// warehouse hours accounting process is marked failing, so the demo shows a failed start.
const char treeText[] = R"seed({
 "processes": [
  {"statement": "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\pfResax.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "RESAX", "object": "Q41zCRVtfgldResaxVouchers", "config": "finance-config.xml"}},
  {"statement": "\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\pfLon.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "LON", "object": "Q41zCRVtfgldSalaryVouchers", "config": "finance-config.xml"}},
  {"statement": "\\CRVFinance\\TransferObjects\\Denmark\\EPOSToVelk\\CreateForEPOS\\pfEPOS.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "EPOS", "object": "Q41zCRVtfgldEPOSJournalVouchers", "config": "finance-config.xml"}},
  {"statement": "\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\pfTwin.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "TWIN", "object": "Q41zCRVtfgldTwinVouchers", "config": "finance-config.xml"}},
  {"statement": "\\CRVWMS\\TransferObjects\\FWToVelk\\Receipts\\Create\\pfReceiptsCreate.start()", "record": {"table": "UPLOAD_TABLE", "interface": "FIDAWARE", "object": "Receipts", "config": "fidaware-config.xml"}},
  {"statement": "\\CRVWMS\\TransferObjects\\FWToVelk\\OutboundAdvice\\Change\\pfObAdviceChange.start()", "record": {"table": "UPLOAD_TABLE", "interface": "FIDAWARE", "object": "OutboundAdvice", "config": "fidaware-config.xml"}},
  {"statement": "\\CRVWMS\\TransferObjects\\FWToVelk\\ReportOrdersComplete\\Change\\pfRepOrdrCmpl.start()", "record": {"table": "UPLOAD_TABLE", "interface": "FIDAWARE", "object": "ReportOrdersComplete", "config": "fidaware-config.xml"}},
  {"statement": "\\CRVWMS\\TransferObjects\\FWToVelk\\InventoryAdjustmentOrders\\Create\\pfInventoryAdjustmentOrders.start()", "record": {"table": "UPLOAD_TABLE", "interface": "FIDAWARE", "object": "InventoryAdjustment", "config": "fidaware-config.xml"}},
  {"statement": "\\CRVWMS\\TransferObjects\\FWToVelk\\MaterialIssue\\Create\\pfMatIssueCreate.start()", "record": {"table": "UPLOAD_TABLE", "interface": "FIDAWARE", "object": "MaterialIssue", "config": "fidaware-config.xml"}},
  {"statement": "\\CRVWMS\\TransferObjects\\FWToVelk\\HoursAccounting\\Create\\pfHRACreate.start()", "failing": true, "failureText": "Hours accounting file from Fidaware could not be read: the transfer folder is locked", "record": {"table": "UPLOAD_TABLE", "interface": "FIDAWARE", "object": "HoursAccounting", "config": "fidaware-config.xml"}},
  {"statement": "\\CRVWMS\\TransferObjects\\FWToVelk\\PlanningDataToFw\\Change\\pfPlanningDataFWChange.start()", "record": {"table": "UPLOAD_TABLE", "interface": "CAPS", "object": "PlanningDataToFw", "config": "fidaware-config.xml"}},
  {"statement": "\\CRVProduktGuiden\\TransferObjects\\VelkToPG\\Produkts\\List\\pfProdukts.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "ProduktGuiden", "object": "Q41zCRVtcibdProdukts", "config": "produktguiden-config.xml", "dsn": "DSNPG"}},
  {"statement": "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\Receipts\\pfAlcoaReceipts.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "ALCOA", "object": "Q41zCRVwhinhPurchaseReceiptsForAlcoa", "config": "alcoa-config.xml"}},
  {"statement": "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\PurchaseOrders\\pfAlcoaPO.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "ALCOA", "object": "Q41zCRVtdpurPurchaseOrdersForAlcoa", "config": "alcoa-config.xml"}},
  {"statement": "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\InterimPurchaseOrders\\pfAlcoaInterimPO.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "ALCOA", "object": "Q41zCRVtdpurInterimPurchaseOrders", "config": "alcoa-config.xml"}},
  {"statement": "\\CRVAlcoa\\TransferObjects\\AlcoaProcessReport\\pfAlcoaProcessReport.start()", "record": {"table": "EVENT_LOG_TABLE", "interface": "ALCOA", "object": "AlcoaProcessReport", "config": "alcoa-config.xml"}},
  {"statement": "\\CRVEDI\\Scripts\\pfEDIMAN.start()"}
 ],
 "listTasks": [
  {"folder": "\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\", "start": "\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\pfItemsList.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "FIDAWARE", "object": "Q41zCRVwhwmdItems", "config": "fidaware-config.xml"}},
  {"folder": "\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\", "start": "\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\pfItemsList.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "ESCON", "object": "Q41zCRVwhwmdItems", "config": "escon-config.xml"}},
  {"folder": "\\CRVWMS\\TransferObjects\\VelkToFW\\InboundOrders\\List\\", "start": "\\CRVWMS\\TransferObjects\\VelkToFW\\InboundOrders\\List\\pfIbOrderList.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "FIDAWARE", "object": "Q41zCRVwhinhInboundOrders", "config": "fidaware-config.xml"}},
  {"folder": "\\CRVWMS\\TransferObjects\\VelkToFW\\OutboundAdvice\\List\\", "start": "\\CRVWMS\\TransferObjects\\VelkToFW\\OutboundAdvice\\List\\pfObAdviceList.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "FIDAWARE", "object": "Q41zCRVwhinhOutboundOrders", "config": "fidaware-config.xml"}},
  {"folder": "\\CRVESCON\\TransferObjects\\VelkToEscon\\OutBoundOrders\\List\\", "start": "\\CRVESCON\\TransferObjects\\VelkToEscon\\OutBoundOrders\\List\\pfESCONOutboundOrders.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "ESCON", "object": "Q41zCRVwhinhOutboundOrdersforESCON", "config": "escon-config.xml"}},
  {"folder": "\\CRVWMS\\TransferObjects\\VelkToFW\\ProductionOrders\\List\\", "start": "\\CRVWMS\\TransferObjects\\VelkToFW\\ProductionOrders\\List\\pfProdOrderList.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "FIDAWARE", "object": "Q41zCRVtisfcProductionOrders", "config": "fidaware-config.xml"}},
  {"folder": "\\CRVESCON\\TransferObjects\\VelkToEscon\\ProductionOrder\\List\\", "start": "\\CRVESCON\\TransferObjects\\VelkToEscon\\ProductionOrder\\List\\pfESCONProdOrder.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "ESCON", "object": "Q41zCRVtisfcProductionOrdersforESCON", "config": "escon-config.xml"}},
  {"folder": "\\CRVWMS\\TransferObjects\\VelkToFW\\MPSDataTransfer\\List\\", "start": "\\CRVWMS\\TransferObjects\\VelkToFW\\MPSDataTransfer\\List\\pfMPSList.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "FIDAWARE", "object": "Q41zCRVcprmpItemMasterPlan", "config": "fidaware-config.xml"}},
  {"folder": "\\CRVWMS\\TransferObjects\\VelkToFW\\PlanningDataForFw\\List\\", "start": "\\CRVWMS\\TransferObjects\\VelkToFW\\PlanningDataForFw\\List\\pfOutboundOrderCAPSList.start()", "record": {"table": "DOWNLOAD_TABLE", "interface": "CAPS", "object": "PlanningDataForFw", "config": "fidaware-config.xml"}}
 ],
 "periodic": [
  {"path": "\\CRVFinance\\TransferObjects\\Denmark\\EPOSToVelk\\CreateForEPOS\\ppEPOS", "kind": "monthly"},
  {"path": "\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\ppLon", "kind": "monthly"},
  {"path": "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\ppResax", "kind": "interval"},
  {"path": "\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\ppTwin", "kind": "yearly"},
  {"path": "\\CRVProduktGuiden\\TransferObjects\\VelkToPG\\Produkts\\List\\ppProdukts", "kind": "interval"},
  {"path": "\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\ppItemListESCON", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\ppItemsListFW", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\VelkToFW\\InboundOrders\\List\\ppInboundOrdersList", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\FWToVelk\\Receipts\\Create\\ppReceiptsCreate", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\VelkToFW\\OutboundAdvice\\List\\ppOutboundAdviceList", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\FWToVelk\\OutboundAdvice\\Change\\ppOutboundAdviceChange", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\VelkToFW\\ProductionOrders\\List\\ppProductionOrdersList", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\FWToVelk\\ReportOrdersComplete\\Change\\ppReportOrdersChange", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\FWToVelk\\MaterialIssue\\Create\\ppMaterialIssueCreate", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\FWToVelk\\HoursAccounting\\Create\\ppHRACreate", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\VelkToFW\\MPSDataTransfer\\List\\ppMPSList", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\VelkToFW\\PlanningDataForFw\\List\\ppOutboundCAPSList", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\FWToVelk\\PlanningDataToFw\\Change\\ppPlanningDataFWChange", "kind": "interval"},
  {"path": "\\CRVWMS\\TransferObjects\\FWToVelk\\InventoryAdjustmentOrders\\Create\\ppInventoryAdjustmentOrders", "kind": "interval"},
  {"path": "\\CRVESCON\\TransferObjects\\VelkToEscon\\OutBoundOrders\\List\\ppESCONOutboundOrders", "kind": "interval"},
  {"path": "\\CRVESCON\\TransferObjects\\VelkToEscon\\ProductionOrder\\List\\ppESCONProdOrder", "kind": "interval"},
  {"path": "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\InterimPurchaseOrders\\ppAlcoaInterimPurchaseOrder", "kind": "interval"},
  {"path": "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\PurchaseOrders\\ppAlcoaPurchaseOrder", "kind": "interval"},
  {"path": "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\Receipts\\ppAlcoaReceipts", "kind": "interval"},
  {"path": "\\CRVAlcoa\\TransferObjects\\AlcoaProcessReport\\ppAlcoaProcessReport", "kind": "yearly"},
  {"path": "\\CRVEDI\\Scripts\\ppRunProcessing", "kind": "interval"},
  {"path": "\\CRVESCON\\CommonModel\\ppESCONDownloadAll", "kind": "interval", "runs": ["\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\pfItemsList.start()", "\\CRVESCON\\TransferObjects\\VelkToEscon\\OutBoundOrders\\List\\pfESCONOutboundOrders.start()", "\\CRVESCON\\TransferObjects\\VelkToEscon\\ProductionOrder\\List\\pfESCONProdOrder.start()"]},
  {"path": "\\CRVWMS\\CommonModel\\ppDownloadAllStreams", "kind": "interval", "runs": ["\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\pfItemsList.start()", "\\CRVWMS\\TransferObjects\\VelkToFW\\InboundOrders\\List\\pfIbOrderList.start()", "\\CRVWMS\\TransferObjects\\VelkToFW\\OutboundAdvice\\List\\pfObAdviceList.start()", "\\CRVWMS\\TransferObjects\\VelkToFW\\ProductionOrders\\List\\pfProdOrderList.start()", "\\CRVWMS\\TransferObjects\\VelkToFW\\MPSDataTransfer\\List\\pfMPSList.start()", "\\CRVWMS\\TransferObjects\\VelkToFW\\PlanningDataForFw\\List\\pfOutboundOrderCAPSList.start()"]},
  {"path": "\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\ppItemListESCONFull", "kind": "monthly"},
  {"path": "\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\ppItemsListFWFull", "kind": "monthly"},
  {"path": "\\CRVWMS\\CommonModel\\ppUploadAllStreams", "kind": "interval", "runs": ["\\CRVWMS\\TransferObjects\\FWToVelk\\Receipts\\Create\\pfReceiptsCreate.start()", "\\CRVWMS\\TransferObjects\\FWToVelk\\OutboundAdvice\\Change\\pfObAdviceChange.start()", "\\CRVWMS\\TransferObjects\\FWToVelk\\ReportOrdersComplete\\Change\\pfRepOrdrCmpl.start()", "\\CRVWMS\\TransferObjects\\FWToVelk\\InventoryAdjustmentOrders\\Create\\pfInventoryAdjustmentOrders.start()", "\\CRVWMS\\TransferObjects\\FWToVelk\\MaterialIssue\\Create\\pfMatIssueCreate.start()", "\\CRVWMS\\TransferObjects\\FWToVelk\\HoursAccounting\\Create\\pfHRACreate.start()", "\\CRVWMS\\TransferObjects\\FWToVelk\\PlanningDataToFw\\Change\\pfPlanningDataFWChange.start()"]}
 ],
 "configScripts": [
  {"statement": "\\CRVFinance\\GlobalScripts\\readConfigFile.run(1)", "action": "read", "document": "finance-parameters.xml"},
  {"statement": "\\CRVFinance\\GlobalScripts\\readConfigFile.run(2)", "action": "read", "document": "finance-config.xml"},
  {"statement": "\\CRVFinance\\GlobalScripts\\writeParamFile.run(\"", "action": "write", "document": "finance-parameters.xml"},
  {"statement": "\\CRVFinance\\GlobalScripts\\writeConfigFile.run(\"", "action": "write", "document": "finance-config.xml"},
  {"statement": "\\CRVFinance\\GlobalObjects\\ParameterFile\\getFinanceParameters.run()", "action": "reload"},
  {"statement": "\\CRVFinance\\GlobalObjects\\ConfigurationParameters\\getFinanceConfigParams.run()", "action": "reload"},
  {"statement": "\\CRVProduktGuiden\\GlobalScripts\\readConfigFile.run()", "action": "read", "document": "produktguiden-config.xml"},
  {"statement": "\\CRVProduktGuiden\\GlobalScripts\\writeConfigFile.run(\"", "action": "write", "document": "produktguiden-config.xml"},
  {"statement": "\\CRVProduktGuiden\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()", "action": "reload"},
  {"statement": "\\CRVWMS\\GlobalScripts\\readConfigFile.run()", "action": "read", "document": "fidaware-config.xml"},
  {"statement": "\\CRVWMS\\GlobalScripts\\writeConfigFile.run(\"", "action": "write", "document": "fidaware-config.xml"},
  {"statement": "\\CRVWMS\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()", "action": "reload"},
  {"statement": "\\CRVESCON\\GlobalScripts\\readConfigFile.run()", "action": "read", "document": "escon-config.xml"},
  {"statement": "\\CRVESCON\\GlobalScripts\\writeConfigFile.run(\"", "action": "write", "document": "escon-config.xml"},
  {"statement": "\\CRVESCON\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()", "action": "reload"},
  {"statement": "\\CRVAlcoa\\GlobalScripts\\readConfigFile.run(1)", "action": "read", "document": "alcoa-parameters.xml"},
  {"statement": "\\CRVAlcoa\\GlobalScripts\\readConfigFile.run(2)", "action": "read", "document": "alcoa-config.xml"},
  {"statement": "\\CRVAlcoa\\GlobalScripts\\writeParamFile.run(\"", "action": "write", "document": "alcoa-parameters.xml"},
  {"statement": "\\CRVAlcoa\\GlobalScripts\\writeConfigFile.run(\"", "action": "write", "document": "alcoa-config.xml"},
  {"statement": "\\CRVEDI\\Common\\readConfigFile.run()", "action": "read", "document": "ediman-config.xml"},
  {"statement": "\\CRVEDI\\Common\\writeConfigFile.run(\"", "action": "write", "document": "ediman-config.xml"}
 ]
}
)seed";

// The stored schedule of every periodic process: some of each kind, a few active.
const char schedulesText[] = R"seed({
 "\\CRVFinance\\TransferObjects\\Denmark\\EPOSToVelk\\CreateForEPOS\\ppEPOS": {"active": false, "start": "2024-01-31T22:00:00", "monthStep": 1, "monthDay": 28},
 "\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\ppLon": {"active": true, "start": "2024-01-25T05:30:00", "monthStep": 1, "monthDay": 25},
 "\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\ppResax": {"active": true, "start": "2024-01-02T06:00:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 3},
 "\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\ppTwin": {"active": false, "start": "2024-12-31T23:00:00", "yearMonth": 12, "yearDay": 31},
 "\\CRVProduktGuiden\\TransferObjects\\VelkToPG\\Produkts\\List\\ppProdukts": {"active": true, "start": "2024-01-01T02:00:00", "weekDays": 127, "intervalCount": 1, "intervalUnit": 3},
 "\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\ppItemListESCON": {"active": false, "start": "2024-01-01T07:00:00", "weekDays": 31, "intervalCount": 30, "intervalUnit": 1},
 "\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\ppItemsListFW": {"active": false, "start": "2024-01-01T07:00:00", "weekDays": 31, "intervalCount": 15, "intervalUnit": 1},
 "\\CRVWMS\\TransferObjects\\VelkToFW\\InboundOrders\\List\\ppInboundOrdersList": {"active": false, "start": "2024-01-01T06:00:00", "weekDays": 31, "intervalCount": 10, "intervalUnit": 1},
 "\\CRVWMS\\TransferObjects\\FWToVelk\\Receipts\\Create\\ppReceiptsCreate": {"active": false, "start": "2024-01-01T06:05:00", "weekDays": 31, "intervalCount": 5, "intervalUnit": 1},
 "\\CRVWMS\\TransferObjects\\VelkToFW\\OutboundAdvice\\List\\ppOutboundAdviceList": {"active": false, "start": "2024-01-01T06:00:00", "weekDays": 63, "intervalCount": 10, "intervalUnit": 1},
 "\\CRVWMS\\TransferObjects\\FWToVelk\\OutboundAdvice\\Change\\ppOutboundAdviceChange": {"active": false, "start": "2024-01-01T06:05:00", "weekDays": 63, "intervalCount": 10, "intervalUnit": 1},
 "\\CRVWMS\\TransferObjects\\VelkToFW\\ProductionOrders\\List\\ppProductionOrdersList": {"active": false, "start": "2024-01-01T05:00:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 2},
 "\\CRVWMS\\TransferObjects\\FWToVelk\\ReportOrdersComplete\\Change\\ppReportOrdersChange": {"active": false, "start": "2024-01-01T05:30:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 2},
 "\\CRVWMS\\TransferObjects\\FWToVelk\\MaterialIssue\\Create\\ppMaterialIssueCreate": {"active": false, "start": "2024-01-01T05:45:00", "weekDays": 31, "intervalCount": 30, "intervalUnit": 1},
 "\\CRVWMS\\TransferObjects\\FWToVelk\\HoursAccounting\\Create\\ppHRACreate": {"active": false, "start": "2024-01-01T18:00:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 3},
 "\\CRVWMS\\TransferObjects\\VelkToFW\\MPSDataTransfer\\List\\ppMPSList": {"active": false, "start": "2024-01-07T20:00:00", "weekDays": 64, "intervalCount": 1, "intervalUnit": 4},
 "\\CRVWMS\\TransferObjects\\VelkToFW\\PlanningDataForFw\\List\\ppOutboundCAPSList": {"active": false, "start": "2024-01-01T04:00:00", "weekDays": 31, "intervalCount": 4, "intervalUnit": 2},
 "\\CRVWMS\\TransferObjects\\FWToVelk\\PlanningDataToFw\\Change\\ppPlanningDataFWChange": {"active": false, "start": "2024-01-01T04:30:00", "weekDays": 31, "intervalCount": 4, "intervalUnit": 2},
 "\\CRVWMS\\TransferObjects\\FWToVelk\\InventoryAdjustmentOrders\\Create\\ppInventoryAdjustmentOrders": {"active": false, "start": "2024-01-01T22:00:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 3},
 "\\CRVESCON\\TransferObjects\\VelkToEscon\\OutBoundOrders\\List\\ppESCONOutboundOrders": {"active": false, "start": "2024-01-01T06:00:00", "weekDays": 31, "intervalCount": 20, "intervalUnit": 1},
 "\\CRVESCON\\TransferObjects\\VelkToEscon\\ProductionOrder\\List\\ppESCONProdOrder": {"active": false, "start": "2024-01-01T05:00:00", "weekDays": 31, "intervalCount": 2, "intervalUnit": 2},
 "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\InterimPurchaseOrders\\ppAlcoaInterimPurchaseOrder": {"active": false, "start": "2024-01-01T08:00:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 2},
 "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\PurchaseOrders\\ppAlcoaPurchaseOrder": {"active": false, "start": "2024-01-01T08:15:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 2},
 "\\CRVAlcoa\\TransferObjects\\AlcoaToVelk\\Receipts\\ppAlcoaReceipts": {"active": false, "start": "2024-01-01T08:30:00", "weekDays": 31, "intervalCount": 1, "intervalUnit": 2},
 "\\CRVAlcoa\\TransferObjects\\AlcoaProcessReport\\ppAlcoaProcessReport": {"active": false, "start": "2024-01-15T07:00:00", "yearMonth": 1, "yearDay": 15},
 "\\CRVEDI\\Scripts\\ppRunProcessing": {"active": false, "start": "2024-01-01T00:00:00", "weekDays": 127, "intervalCount": 30, "intervalUnit": 0},
 "\\CRVESCON\\CommonModel\\ppESCONDownloadAll": {"active": true, "start": "2024-01-01T00:10:00", "weekDays": 127, "intervalCount": 10, "intervalUnit": 1},
 "\\CRVWMS\\CommonModel\\ppDownloadAllStreams": {"active": true, "start": "2024-01-01T00:00:00", "weekDays": 127, "intervalCount": 5, "intervalUnit": 1},
 "\\CRVESCON\\TransferObjects\\VelkToEscon\\Items\\List\\ppItemListESCONFull": {"active": false, "start": "2024-01-01T01:00:00", "monthStep": 3, "monthDay": 1},
 "\\CRVWMS\\TransferObjects\\VelkToFW\\Items\\List\\ppItemsListFWFull": {"active": false, "start": "2024-01-01T01:00:00", "monthStep": 1, "monthDay": 1},
 "\\CRVWMS\\CommonModel\\ppUploadAllStreams": {"active": true, "start": "2024-01-01T00:02:00", "weekDays": 127, "intervalCount": 5, "intervalUnit": 1}
}
)seed";

// The XML declaration follows the opening parenthesis directly, because XML allows nothing before
// it, not even a line break. @EVENT_DB@ is a placeholder that seedDocuments() fills in, so its
// spelling must stay exactly the same in both places. The tree's Alcoa records name no "dsn" and
// thus fall back to the DSN element, which makes that element necessary here. Purchase orders
// appear twice, once for Create and once for Change, so an entry is identified by ObjectName
// together with MethodName, not by ObjectName alone. AlcoaProcessReport is recorded by the tree
// but has no Object entry.
const char alcoaConfig[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<AlcoaConfiguration>
  <DSN>@EVENT_DB@</DSN>
  <ErrorFile>D:\Broker\CRVAlcoa\Errors\AlcoaErrors.xml</ErrorFile>
  <Object>
    <ObjectName>Q41zCRVtdpurPurchaseOrdersForAlcoa</ObjectName>
    <MethodName>Create</MethodName>
    <BusComponentName>CRVAlcoaPurchaseOrderBus</BusComponentName>
    <Email>purchasing@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVtdpurPurchaseOrdersForAlcoa</ObjectName>
    <MethodName>Change</MethodName>
    <BusComponentName>CRVAlcoaPurchaseOrderChangeBus</BusComponentName>
    <Email>purchasing@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVwhinhPurchaseReceiptsForAlcoa</ObjectName>
    <MethodName>Create</MethodName>
    <BusComponentName>CRVAlcoaReceiptsBus</BusComponentName>
    <Email>purchasing@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVtdpurInterimPurchaseOrders</ObjectName>
    <MethodName>Create</MethodName>
    <BusComponentName>CRVAlcoaInterimPOBus</BusComponentName>
    <Email>purchasing@velk.local</Email>
    <TimeOut>60000</TimeOut>
  </Object>
</AlcoaConfiguration>
)seed";

// Holds no placeholder, so filling leaves it byte for byte as written. The tree reads it with
// readConfigFile.run(1), while run(2) of the same script reads the configuration above; swapping
// the two numbers in the tree would hand out the wrong document. It has a writer of its own too,
// writeParamFile. No record in the tree names this document as its config, which is why it can do
// without a DSN element; a record pointed here would find no such element to take the event
// database from.
const char alcoaParameters[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<AlcoaParameters>
  <Alcoa>
    <InterfaceName>alcoa</InterfaceName>
    <Company>100</Company>
    <PurchaseOffice>P10</PurchaseOffice>
    <Buyer>ALC</Buyer>
    <Supplier>400123</Supplier>
    <Warehouse>W01</Warehouse>
    <OrderType>PAL</OrderType>
    <Currency>USD</Currency>
    <InboundFolder>D:\Broker\CRVAlcoa\Inbound</InboundFolder>
    <ArchiveFolder>D:\Broker\CRVAlcoa\Archive</ArchiveFolder>
  </Alcoa>
</AlcoaParameters>
)seed";

// The raw string keeps the backslashes of the Windows paths as single characters; in an ordinary
// literal each would start an escape sequence and need doubling. AsciiFilePath and BackupFilePath
// end with a backslash, unlike the folders in the Alcoa parameters, and the file name stands in an
// element of its own, while LogFile is a complete path. The tree can read and write this document
// but has no reload statement for it, and the pfEDIMAN process carries no record, so no record of
// the built-in tree refers to the DSN given here.
const char edimanConfig[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<EDIConfiguration>
  <DSN>@EVENT_DB@</DSN>
  <EDIMAN>
    <InterfaceName>ediman</InterfaceName>
    <AsciiFilePath>D:\Broker\CRVEDI\Inbound\</AsciiFilePath>
    <BackupFilePath>D:\Broker\CRVEDI\Backup\</BackupFilePath>
    <BusComponentName>CRVEDIManBus</BusComponentName>
    <Email>edi@velk.local</Email>
    <FileName>EDIMAN.TXT</FileName>
    <LogFile>D:\Broker\CRVEDI\Logs\EDIMAN.log</LogFile>
    <Seperator>;</Seperator>
  </EDIMAN>
</EDIConfiguration>
)seed";

// The three list tasks that name this document record Q41zCRVwhwmdItems,
// Q41zCRVwhinhOutboundOrdersforESCON and Q41zCRVtisfcProductionOrdersforESCON, and each of these
// has a List entry here; renaming an object means changing the tree as well. Q41zCRVwhwmdItems is
// also used by the Fidaware document and both tasks record to DOWNLOAD_TABLE, so the object name
// alone does not tell the two streams apart: the interface, ESCON or FIDAWARE, does. Production
// orders have a second entry for Change, with the same TimeOut as List.
const char esconConfig[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<ESCONConfiguration>
  <DSN>@EVENT_DB@</DSN>
  <ErrorFile>D:\Broker\CRVESCON\Errors\ESCONErrors.xml</ErrorFile>
  <Object>
    <ObjectName>Q41zCRVwhwmdItems</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVESCONItemsBus</BusComponentName>
    <Email>escon@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVwhinhOutboundOrdersforESCON</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVESCONOutboundOrdersBus</BusComponentName>
    <Email>escon@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVtisfcProductionOrdersforESCON</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVESCONProductionOrdersBus</BusComponentName>
    <Email>escon@velk.local</Email>
    <TimeOut>45000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVtisfcProductionOrdersforESCON</ObjectName>
    <MethodName>Change</MethodName>
    <BusComponentName>CRVESCONProductionChangeBus</BusComponentName>
    <Email>escon@velk.local</Email>
    <TimeOut>45000</TimeOut>
  </Object>
</ESCONConfiguration>
)seed";

// Serves both directions: the seven upload processes and six of the list tasks in the tree name it
// as their config, so a wrong DSN here touches thirteen entries at once, the two with the
// interface CAPS included. Names line up only in part. Download records use the full object name,
// such as Q41zCRVwhinhInboundOrders, but upload records use a short one: the tree says Receipts
// where this text says Q41zCRVwhinhReceipts, so an exact comparison of the two finds nothing.
// Items are listed twice, and ListAll has a TimeOut of 120000 against 30000 for List.
const char fidawareConfig[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<WMSConfiguration>
  <DSN>@EVENT_DB@</DSN>
  <ErrorFile>D:\Broker\CRVWMS\Errors\WMSErrors.xml</ErrorFile>
  <Object>
    <ObjectName>Q41zCRVwhwmdItems</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVFWItemsBus</BusComponentName>
    <Email>warehouse@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVwhwmdItems</ObjectName>
    <MethodName>ListAll</MethodName>
    <BusComponentName>CRVFWItemsFullBus</BusComponentName>
    <Email>warehouse@velk.local</Email>
    <TimeOut>120000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVwhinhInboundOrders</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVFWInboundOrdersBus</BusComponentName>
    <Email>warehouse@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVwhinhOutboundOrders</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVFWOutboundAdviceBus</BusComponentName>
    <Email>warehouse@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVtisfcProductionOrders</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVFWProductionOrdersBus</BusComponentName>
    <Email>production@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVcprmpItemMasterPlan</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVFWMPSBus</BusComponentName>
    <Email>planning@velk.local</Email>
    <TimeOut>60000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVwhinhReceipts</ObjectName>
    <MethodName>Create</MethodName>
    <BusComponentName>CRVFWReceiptsBus</BusComponentName>
    <Email>warehouse@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVtisfcHoursAccounting</ObjectName>
    <MethodName>Create</MethodName>
    <BusComponentName>CRVFWHoursBus</BusComponentName>
    <Email>production@velk.local</Email>
    <TimeOut>30000</TimeOut>
  </Object>
</WMSConfiguration>
)seed";

// Built differently from the other configurations: the settings sit once per interface, in EPOS,
// Lon, Resax and Twin, and the Object elements inside hold just a name and a method. Code that
// looks for Email or TimeOut inside an Object, as the Alcoa or ESCON layout would allow, finds
// none here. The interface names differ in case from those in the tree's records: Resax here is
// RESAX there, and likewise Lon and Twin, so an exact comparison would match EPOS alone. DSN
// stands once at the top and serves all four finance processes.
const char financeConfig[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<FinanceConfiguration>
  <DSN>@EVENT_DB@</DSN>
  <MailServer>smtp.velk.local</MailServer>
  <EPOS>
    <InterfaceName>EPOS</InterfaceName>
    <BusComponentName>CRVEPOSJournalBus</BusComponentName>
    <Email>finance.dk@velk.local</Email>
    <ErrorFile>D:\Broker\CRVFinance\Denmark\Errors\EPOSErrors.xml</ErrorFile>
    <TimeOut>60000</TimeOut>
    <Object>
      <ObjectName>Q41zCRVtfgldEPOSJournalVouchers</ObjectName>
      <MethodName>Create</MethodName>
    </Object>
    <Object>
      <ObjectName>Q41zCRVtfcmgBankTransactions</ObjectName>
      <MethodName>Create</MethodName>
    </Object>
  </EPOS>
  <Lon>
    <InterfaceName>Lon</InterfaceName>
    <BusComponentName>CRVLonSalaryBus</BusComponentName>
    <Email>payroll@velk.local</Email>
    <ErrorFile>D:\Broker\CRVFinance\Sweden\Errors\LonErrors.xml</ErrorFile>
    <TimeOut>30000</TimeOut>
    <Object>
      <ObjectName>Q41zCRVtfgldSalaryVouchers</ObjectName>
      <MethodName>Create</MethodName>
    </Object>
  </Lon>
  <Resax>
    <InterfaceName>Resax</InterfaceName>
    <BusComponentName>CRVResaxVoucherBus</BusComponentName>
    <Email>finance.se@velk.local</Email>
    <ErrorFile>D:\Broker\CRVFinance\Sweden\Errors\ResaxErrors.xml</ErrorFile>
    <TimeOut>30000</TimeOut>
    <Object>
      <ObjectName>Q41zCRVtfgldResaxVouchers</ObjectName>
      <MethodName>Create</MethodName>
    </Object>
    <Object>
      <ObjectName>Q41zCRVtfgldResaxVouchers</ObjectName>
      <MethodName>Reverse</MethodName>
    </Object>
  </Resax>
  <Twin>
    <InterfaceName>Twin</InterfaceName>
    <BusComponentName>CRVTwinTransactionBus</BusComponentName>
    <Email>finance.se@velk.local</Email>
    <ErrorFile>D:\Broker\CRVFinance\Sweden\Errors\TwinErrors.xml</ErrorFile>
    <TimeOut>45000</TimeOut>
    <Object>
      <ObjectName>Q41zCRVtfgldTwinVouchers</ObjectName>
      <MethodName>Create</MethodName>
    </Object>
  </Twin>
</FinanceConfiguration>
)seed";

// Company data for the finance interfaces, with no placeholder and no DSN, as the tree's finance
// records take their database from finance-config.xml. EPOS has two sections here, one for journal
// vouchers and one for bank transactions, where the configuration has a single EPOS element with
// two objects, so the sections of the two documents do not pair one to one. The sections do not
// share one set of fields either: Lon has four separate accounts and no LedgerAccount. Company and
// FinancialCompany are equal except in Twin, with 100 and 110, so one cannot stand in for the
// other.
const char financeParameters[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<FinanceParameters>
  <EPOSJournalVoucher>
    <InterfaceName>EPOSJournalVoucher</InterfaceName>
    <Company>200</Company>
    <FinancialCompany>200</FinancialCompany>
    <TransactionType>EPJ</TransactionType>
    <JournalCode>EPOS</JournalCode>
    <Currency>DKK</Currency>
    <LedgerAccount>1910</LedgerAccount>
    <Dimension1>DK10</Dimension1>
    <Dimension2>SALES</Dimension2>
    <Dimension3>EPOS</Dimension3>
    <BatchUser>brokerdk</BatchUser>
  </EPOSJournalVoucher>
  <EPOSBankTrans>
    <InterfaceName>eposbanktrans</InterfaceName>
    <Company>200</Company>
    <FinancialCompany>200</FinancialCompany>
    <TransactionType>EPB</TransactionType>
    <BankAccount>DK5000400440116243</BankAccount>
    <Currency>DKK</Currency>
    <LedgerAccount>1940</LedgerAccount>
  </EPOSBankTrans>
  <Resax>
    <InterfaceName>Resax</InterfaceName>
    <Company>100</Company>
    <FinancialCompany>100</FinancialCompany>
    <TransactionType>RSX</TransactionType>
    <Currency>SEK</Currency>
    <LedgerAccount>3010</LedgerAccount>
    <CostCentre>4100</CostCentre>
    <BatchUser>brokerse</BatchUser>
  </Resax>
  <Lon>
    <InterfaceName>Lon</InterfaceName>
    <Company>100</Company>
    <FinancialCompany>100</FinancialCompany>
    <TransactionType>LON</TransactionType>
    <Currency>SEK</Currency>
    <SalaryAccount>7010</SalaryAccount>
    <SocialChargesAccount>7510</SocialChargesAccount>
    <TaxAccount>2710</TaxAccount>
    <PayablesAccount>2890</PayablesAccount>
    <CostCentre>4200</CostCentre>
    <Project>LON01</Project>
    <BatchUser>brokerse</BatchUser>
  </Lon>
  <Twin>
    <InterfaceName>Twin</InterfaceName>
    <Company>100</Company>
    <FinancialCompany>110</FinancialCompany>
    <TransactionType>TWN</TransactionType>
    <Currency>SEK</Currency>
    <LedgerAccount>1930</LedgerAccount>
    <BatchUser>brokerse</BatchUser>
  </Twin>
</FinanceParameters>
)seed";

// Holds the placeholder twice, and both places receive the same connection, so DSN and DSNPG start
// out equal. They remain separate elements because the tree's pfProdukts record sets "dsn" to
// DSNPG and so does not use the default DSN. Editing only DSN in the stored document therefore
// leaves the element named by that record unchanged, and dropping DSNPG would leave the record
// pointing at nothing. Products have two entries, List and ListChanged, told apart by MethodName;
// the tree records the object name without the method.
const char produktGuidenConfig[] = R"seed(<?xml version="1.0" encoding="UTF-8"?>
<ProduktGuidenConfiguration>
  <DSN>@EVENT_DB@</DSN>
  <DSNPG>@EVENT_DB@</DSNPG>
  <ErrorFile>D:\Broker\CRVProduktGuiden\Errors\PGErrors.xml</ErrorFile>
  <Object>
    <ObjectName>Q41zCRVtcibdProdukts</ObjectName>
    <MethodName>List</MethodName>
    <BusComponentName>CRVPGProduktsBus</BusComponentName>
    <Email>produktguiden@velk.local</Email>
    <TimeOut>90000</TimeOut>
  </Object>
  <Object>
    <ObjectName>Q41zCRVtcibdProdukts</ObjectName>
    <MethodName>ListChanged</MethodName>
    <BusComponentName>CRVPGProduktChangesBus</BusComponentName>
    <Email>produktguiden@velk.local</Email>
    <TimeOut>60000</TimeOut>
  </Object>
</ProduktGuidenConfiguration>
)seed";

} // namespace

// Returns JSON that has to pass ScriptTree::parse(), so an edit to the text must keep its rules: a
// list task's folder ends with a backslash, a write statement ends with (" and each text in "runs"
// equals a process statement or a list task start exactly. The doubled backslashes belong to JSON,
// not to C++: the raw string passes both on, and the JSON parser makes one of them.
// "\\CRVEDI\\Scripts\\pfEDIMAN.start()" thus becomes a statement with three single backslashes,
// which is the form the lookups compare with.
QByteArray seedTreeText()
{
    // This constructor copies the bytes up to the first zero byte, so the array's closing zero is
    // not part of the result, and a zero byte placed within the text would cut it short there.
    // Each call makes a new copy, which the caller may change without touching the constant.
    return QByteArray(treeText);
}

// Returns one JSON object whose keys are the paths of the tree's periodic entries, at present 31
// in both texts. Nothing here checks that they agree, so a path added, renamed or removed in one
// text needs the same change in the other. The fields follow the entry's kind in the tree:
// interval entries have weekDays, intervalCount and intervalUnit, monthly ones monthStep and
// monthDay, yearly ones yearMonth and yearDay. ppLon, for example, is monthly and has monthStep 1
// and monthDay 25. Changing a kind in the tree therefore means changing the fields here too.
QByteArray seedSchedulesText()
{
    // The bytes go out as they stand, with JSON's doubled backslashes still in the keys. A search
    // of this raw text for a path taken from a parsed tree fails, since that path has single
    // backslashes; the two forms agree only after this text has been parsed as well. Unlike the
    // documents below, neither JSON text takes a connection, so there is nothing to fill in.
    return QByteArray(schedulesText);
}

// Pairs each document name with its text after putting the event database connection into it. The
// names must cover what the tree refers to: the built-in tree names eight documents in its read
// and write scripts, and the same eight are returned here, in the sorted order that
// ScriptTree::documents() also gives. An empty connection is not refused; it yields empty DSN
// elements. The result depends only on the argument, so calling again with another connection
// gives a fresh set and leaves earlier results alone.
QList<SeedDocument> seedDocuments(const QString& eventDbConnection)
{
    // The connection becomes XML character data, so the characters with a meaning in markup are
    // escaped first: A&B<1> turns into A&amp;B&lt;1&gt; and an XML reader gives back the original.
    // Without this a single ampersand in a connection text would make the documents ill-formed.
    // Only the value is escaped, before it is inserted; escaping a finished document would turn
    // its own tags into text. UTF-8 matches the encoding stated in the XML declarations, so
    // letters outside ASCII survive.
    const QByteArray connection = eventDbConnection.toHtmlEscaped().toUtf8();
    // Captures connection by reference, which holds because the lambda is used only within this
    // function, while connection still exists. The escaping above is thus done once and shared by
    // all documents. The parameter shadows nothing but the constants are arrays, so each one
    // arrives as a pointer to its first character and its length is found again from the closing
    // zero byte.
    const auto fill = [&](const char* text) {
        // The replacement works on a temporary copy, so the constants keep their placeholders for
        // the next call. It changes every occurrence, which the ProduktGuiden text with its two
        // needs, and does not look again at what it has inserted. With the connection Db=events,
        // <DSN>@EVENT_DB@</DSN> becomes <DSN>Db=events</DSN>. The match is exact and
        // case-sensitive: a misspelt placeholder would stay in the document without any error.
        // replace() returns a reference to the temporary, but the lambda's return type is a plain
        // QByteArray, so a value leaves the function.
        return QByteArray(text).replace("@EVENT_DB@", connection);
    };
    // This list is the only place that ties a constant to its document name, so exchanging two
    // constants would still compile and put the wrong content under a name. The two parameter
    // documents go through fill as well, although they hold no placeholder; they come out
    // unchanged, and a placeholder added to them later would work at once. A new document needs an
    // entry here and a script in the tree that names it, spelled alike in both, and the name has
    // to satisfy isPlainFileName() or parse() refuses the tree.
    return {
        {QStringLiteral("alcoa-config.xml"), fill(alcoaConfig)},
        {QStringLiteral("alcoa-parameters.xml"), fill(alcoaParameters)},
        {QStringLiteral("ediman-config.xml"), fill(edimanConfig)},
        {QStringLiteral("escon-config.xml"), fill(esconConfig)},
        {QStringLiteral("fidaware-config.xml"), fill(fidawareConfig)},
        {QStringLiteral("finance-config.xml"), fill(financeConfig)},
        {QStringLiteral("finance-parameters.xml"), fill(financeParameters)},
        {QStringLiteral("produktguiden-config.xml"), fill(produktGuidenConfig)},
    };
}

} // namespace kestro::devbroker
