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

QString recordTitle(const QString& id, const QString& field)
{
    return QStringLiteral("Record %1: %2").arg(id, field);
}

// The double click opens the field the details rules name for the cell, which is not always the
// cell's own (Error Description of a document opens its Response): the title says which.
QString detailsTitle(const frmEventViewer& viewer, const QString& id, int column)
{
    const monitor::DetailsContext context = contextOf(viewer);
    const std::optional<monitor::DetailField> field = monitor::detailsField(
        monitor::actionKind(context.selectedInterface), qint16(column), context.rowStatus);
    return recordTitle(id, field ? monitor::detailFieldCaption(*field)
                                 : viewer.eventList()->headerItem()->text(column));
}
} // namespace

void connectDetailsAndMail(frmEventViewer& viewer)
{
    installDesktopDocumentOpener();
    // The desktop has the first say; without a program for XML the console shows the record.
    viewer.showEventDetails = [&viewer](const QString& id, int column) {
        const QString title = detailsTitle(viewer, id, column);
        monitor::showEventDetails(
            contextOf(viewer), id, static_cast<qint16>(column), monitor::documentOpener(),
            [title](const QString& text, const QString& file) {
                RecordViewer::open(title, text, file,
                                   QStringLiteral("The desktop has no program for XML files; the "
                                                  "record is shown here."));
            });
    };
    // "View here" shows the cell's own field, whole, whatever the column.
    viewer.viewRecordHere = [&viewer](const QString& id, int column) {
        const QString caption = viewer.eventList()->headerItem()->text(column);
        const std::optional<QString> text =
            monitor::readCellText(contextOf(viewer), id, column, caption);
        if (text)
            RecordViewer::open(recordTitle(id, caption), *text,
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
