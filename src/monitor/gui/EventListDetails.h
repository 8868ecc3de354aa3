#pragma once

#include "monitor/mail/NotificationMail.h"

#include <QList>

class QTreeWidget;

namespace kestro::gui {

class frmEventViewer;

// Hooks the record details and the notification mail into the viewer's double click and its
// "Notification mail" button.
void connectDetailsAndMail(frmEventViewer& viewer);

// Every row of the list, top to bottom, with its check box and its texts.
QList<monitor::ReportRow> reportRows(const QTreeWidget& list);

} // namespace kestro::gui
