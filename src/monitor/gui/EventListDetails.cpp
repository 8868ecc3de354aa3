#include "monitor/gui/EventListDetails.h"

#include "monitor/gui/DesktopDocumentOpener.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>

namespace kestro::gui {

namespace {
QString cellText(const QAbstractItemModel& model, int row, int column)
{
    return model.index(row, column).data(Qt::DisplayRole).toString();
}
} // namespace

monitor::ListHit hitTestList(const QAbstractItemView& list, const QPoint& viewportPixels)
{
    monitor::ListHit hit;
    const QModelIndex index = list.indexAt(viewportPixels);
    const QAbstractItemModel* model = list.model();
    if (!index.isValid() || !model)
        return hit;
    hit.onItem = true;
    hit.row = index.row();
    hit.subItem = index.column();
    hit.cellText = index.data(Qt::DisplayRole).toString();
    hit.rowText = cellText(*model, hit.row, 0);
    hit.statusText = cellText(*model, hit.row, monitor::kStatusColumn);
    return hit;
}

void openDetailsAt(const QAbstractItemView& list, const QPoint& viewportPixels,
                   const QString& selectedInterface, const QString& connectionString)
{
    const monitor::ListHit hit = hitTestList(list, viewportPixels);
    const std::optional<qint16> column = monitor::detailsColumnForHit(hit);
    if (!column)
        return;
    installDesktopDocumentOpener();
    monitor::showEventDetails({selectedInterface, connectionString, hit.statusText},
                              hit.rowText.trimmed(), *column);
}

QList<monitor::ReportRow> reportRows(const QAbstractItemModel& model)
{
    QList<monitor::ReportRow> rows;
    const int columns = model.columnCount();
    for (int row = 0; row < model.rowCount(); ++row) {
        monitor::ReportRow report;
        report.checked = model.index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        for (int column = 0; column < columns; ++column)
            report.cells.append(cellText(model, row, column));
        rows.append(report);
    }
    return rows;
}

} // namespace kestro::gui
