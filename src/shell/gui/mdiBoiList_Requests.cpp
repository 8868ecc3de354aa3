// Batch downloads and periodic processes. Each handler first closes the active child; the
// frmBatchDownload and frmPeriodic windows are wired into these bodies as they land.
#include "shell/gui/mdiBoiList.h"

namespace kestro::gui {

void mdiBoiList::mnuItemList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frItems, "From Warehouse" / "To Warehouse", gIindex 1, "of Items",
    // caption "Download Items"
}

void mdiBoiList::mnuEsconItemsList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frItems, "From Warehouse" / "To Warehouse", gIindex 1, "of Items",
    // caption "Download Items"
}

void mdiBoiList::mnuInboundList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frInboundOutbound, gIindex 2, "of Inbound Orders",
    // caption "Download Inbound Orders"
}

void mdiBoiList::mnuOutList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frInboundOutbound, gIindex 3, "of Outbound Advice",
    // caption "Download Outbound Advice"
}

void mdiBoiList::mnuEsconOBList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frInboundOutbound, gIindex 3, "of Outbound Orders",
    // caption "Download Outbound Orders"
}

void mdiBoiList::mnuProdOrderList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frGeneral, "From Production Order" / "To Production Order", gIindex 4,
    // "of Production Orders", caption "Download Production Orders"
}

void mdiBoiList::mnuEsconPOList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frGeneral, "From Production Order" / "To Production Order", gIindex 4,
    // "of Production Order", caption "Download Production Orders"
}

void mdiBoiList::mnuMPSList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frMPS, "From Start Date" / "To End Date", gIindex 6, "of MPS Data",
    // caption "Download MPS Data"
}

void mdiBoiList::mnuCapsList_Click()
{
    closeActiveChild();
    // frmBatchDownload: frPlanningData, gIindex 7, "of Planning Data for Fidaware",
    // caption "Download Planning Data for Fidaware"
}

void mdiBoiList::mnuPeriodic_Click()
{
    closeActiveChild();
    // frmPeriodic, which shows itself as a child window when loaded
}

} // namespace kestro::gui
