#include "monitor/gui/EventListDetails.h"

#include "monitor/details/EventDetails.h"
#include "monitor/details/OutputFolder.h"
#include "monitor/gui/DesktopDocumentOpener.h"
#include "monitor/gui/EventExportCommand.h"
#include "monitor/gui/RecordViewer.h"
#include "monitor/gui/frmEventViewer.h"

#include <QDir>
#include <QTreeWidget>

namespace kestro::gui {

namespace {
constexpr int kStatusColumn = 3;

monitor::DetailsContext contextOf(const frmEventViewer& viewer)
{
    const QTreeWidgetItem* row = viewer.eventList()->currentItem();
    return {viewer.strInterface, viewer.strConnString,
            row ? row->text(kStatusColumn) : QString()};
}

// "Record 42: Data" and the like, naming the column whose text it is.
QString viewerTitle(const frmEventViewer& viewer, const QString& id, int column)
{
    return QStringLiteral("Record %1: %2")
        .arg(id, viewer.eventList()->headerItem()->text(column));
}
} // namespace

void connectDetailsAndMail(frmEventViewer& viewer)
{
    installDesktopDocumentOpener();
    // The desktop has the first say; without a program for XML the console shows the record.
    viewer.showEventDetails = [&viewer](const QString& id, int column) {
        const QString title = viewerTitle(viewer, id, column);
        monitor::showEventDetails(
            contextOf(viewer), id, static_cast<qint16>(column), monitor::documentOpener(),
            [title](const QString& text, const QString& file) {
                RecordViewer::open(title, text, file,
                                   QStringLiteral("The desktop has no program for XML files; the "
                                                  "record is shown here."));
            });
    };
    viewer.viewRecordHere = [&viewer](const QString& id, int column) {
        const std::optional<QString> text =
            monitor::readDetailsText(contextOf(viewer), id, static_cast<qint16>(column));
        if (text)
            RecordViewer::open(viewerTitle(viewer, id, column), *text,
                               QDir(monitor::outputFolder())
                                   .filePath(monitor::detailsFileName(qint16(column))));
    };
    viewer.exportEvents = [&viewer] { exportViewerEvents(viewer); };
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
        // The list may hold only the beginning of a long text; the report has it whole.
        for (int column = 0; column < list.columnCount(); ++column) {
            const QVariant whole = item->data(column, frmEventViewer::kWholeTextRole);
            row.cells.append(whole.isValid() ? whole.toString() : item->text(column));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace kestro::gui
