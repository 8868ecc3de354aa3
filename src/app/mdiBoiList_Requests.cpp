// Batch downloads and periodic processes. Each handler first closes the active child, then opens
// its window as a child of the main window.
#include "app/mdiBoiList.h"

#include "requests/gui/frmBatchDownload.h"
#include "requests/gui/frmPeriodic.h"

namespace kestro::gui {

// The ESCON items entry calls this handler too, so a change to any value here reaches both menu
// entries.
void mdiBoiList::mnuItemList_Click()
{
    // This has to come before open(): the new window is a child as well, and once active it would
    // be the one closed.
    closeActiveChild();
    // The values go by position. From and To are both optional texts and the last two are both
    // plain texts, so a swapped pair would still compile.
    frmBatchDownload::open({QStringLiteral("frItems"), QStringLiteral("From Warehouse"),
                            QStringLiteral("To Warehouse"), 1, QStringLiteral("of Items"),
                            QStringLiteral("Download Items")});
}

// The ESCON items download is the same window as the Fidaware one: list task 1 picks the
// interface's scripts itself.
void mdiBoiList::mnuEsconItemsList_Click() { mnuItemList_Click(); }

void mdiBoiList::mnuInboundList_Click()
{
    closeActiveChild();
    // nullopt says there are no From and To texts at all, which is distinct from passing empty
    // ones.
    frmBatchDownload::open({QStringLiteral("frInboundOutbound"), std::nullopt, std::nullopt, 2,
                            QStringLiteral("of Inbound Orders"),
                            QStringLiteral("Download Inbound Orders")});
}

void mdiBoiList::mnuOutList_Click()
{
    closeActiveChild();
    frmBatchDownload::open({QStringLiteral("frInboundOutbound"), std::nullopt, std::nullopt, 3,
                            QStringLiteral("of Outbound Advice"),
                            QStringLiteral("Download Outbound Advice")});
}

// Uses the same first value and task number, 3, as mnuOutList_Click(); only the last two texts
// differ, saying Orders in place of Advice.
void mdiBoiList::mnuEsconOBList_Click()
{
    closeActiveChild();
    frmBatchDownload::open({QStringLiteral("frInboundOutbound"), std::nullopt, std::nullopt, 3,
                            QStringLiteral("of Outbound Orders"),
                            QStringLiteral("Download Outbound Orders")});
}

void mdiBoiList::mnuProdOrderList_Click()
{
    closeActiveChild();
    frmBatchDownload::open({QStringLiteral("frGeneral"), QStringLiteral("From Production Order"),
                            QStringLiteral("To Production Order"), 4,
                            QStringLiteral("of Production Orders"),
                            QStringLiteral("Download Production Orders")});
}

// Differs from mnuProdOrderList_Click() in one text alone, the singular "of Production Order";
// task 4 and the range texts are the same.
void mdiBoiList::mnuEsconPOList_Click()
{
    closeActiveChild();
    frmBatchDownload::open({QStringLiteral("frGeneral"), QStringLiteral("From Production Order"),
                            QStringLiteral("To Production Order"), 4,
                            QStringLiteral("of Production Order"),
                            QStringLiteral("Download Production Orders")});
}

void mdiBoiList::mnuMPSList_Click()
{
    closeActiveChild();
    // The two slots that carry warehouse or order texts in other handlers carry date texts here.
    frmBatchDownload::open({QStringLiteral("frMPS"), QStringLiteral("From Start Date"),
                            QStringLiteral("To End Date"), 6, QStringLiteral("of MPS Data"),
                            QStringLiteral("Download MPS Data")});
}

void mdiBoiList::mnuCapsList_Click()
{
    closeActiveChild();
    frmBatchDownload::open({QStringLiteral("frPlanningData"), std::nullopt, std::nullopt, 7,
                            QStringLiteral("of Planning Data for Fidaware"),
                            QStringLiteral("Download Planning Data for Fidaware")});
}

void mdiBoiList::mnuPeriodic_Click()
{
    closeActiveChild();
    // Unlike the batch downloads, no task number or texts are passed from here.
    frmPeriodic::open();
}

} // namespace kestro::gui
