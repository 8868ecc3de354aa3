#pragma once

#include "monitor/details/DetailsHit.h"
#include "monitor/details/EventDetails.h"
#include "monitor/mail/NotificationMail.h"

#include <QList>
#include <QPoint>

class QAbstractItemModel;
class QAbstractItemView;

namespace kestro::gui {

// The event list's part in the details view and the notification mail. The list is any item
// view whose model has one row per record, the id in column 0 (carrying the row's check box)
// and the other columns in the viewer's order.

// The row and sub-item under a point of the view's viewport, in pixels.
monitor::ListHit hitTestList(const QAbstractItemView& list, const QPoint& viewportPixels);

// The double click: opens the details of the cell under the point, when it has any.
void openDetailsAt(const QAbstractItemView& list, const QPoint& viewportPixels,
                   const QString& selectedInterface, const QString& connectionString);

// Every row of the model, top to bottom, with its check box and its texts.
QList<monitor::ReportRow> reportRows(const QAbstractItemModel& model);

} // namespace kestro::gui
