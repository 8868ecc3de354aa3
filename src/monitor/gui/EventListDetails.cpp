#include "monitor/gui/EventListDetails.h"

#include "monitor/details/EventDetails.h"
#include "monitor/gui/DesktopDocumentOpener.h"
#include "monitor/gui/frmEventViewer.h"

#include <QTreeWidget>

namespace kestro::gui {

namespace {
constexpr int kStatusColumn = 3;
} // namespace

void connectDetailsAndMail(frmEventViewer& viewer)
{
    installDesktopDocumentOpener();
    viewer.showEventDetails = [&viewer](const QString& id, int column) {
        const QTreeWidgetItem* row = viewer.eventList()->currentItem();
        monitor::showEventDetails(
            {viewer.strInterface, viewer.strConnString, row ? row->text(kStatusColumn) : QString()},
            id, static_cast<qint16>(column));
    };
    viewer.notificationMail = [&viewer] {
        monitor::sendNotificationMail(reportRows(*viewer.eventList()));
    };
}

QList<monitor::ReportRow> reportRows(const QTreeWidget& list)
{
    QList<monitor::ReportRow> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        monitor::ReportRow row;
        row.checked = item->checkState(0) == Qt::Checked;
        for (int column = 0; column < list.columnCount(); ++column)
            row.cells.append(item->text(column));
        rows.append(row);
    }
    return rows;
}

} // namespace kestro::gui
