#pragma once

#include <QPoint>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kestro::monitor {

// What lies under the point of a double click on the event list.
struct ListHit {
    bool onItem = false; // the point is on a row's cell, not on empty space or a header
    int row = -1;
    int subItem = -1;    // 0 = the row's own text (the id), 1..7 the other columns
    QString rowText;     // the id cell
    QString cellText;    // the cell under the point
    QString statusText;  // the row's "Status" cell (sub-item 3)
};

// The column whose details a double click opens, if any: sub-item 4 with a cell other than "-"
// or empty, sub-item 7 likewise when the row's status is not "Success". Nothing for a point off
// the rows or a row without id.
std::optional<qint16> detailsColumnForHit(const ListHit& hit);

// A point in twips (as the mouse position is kept) in pixels, each axis rounded to the nearest.
QPoint twipsToPixels(double xTwips, double yTwips, double twipsPerPixelX = 15.0,
                     double twipsPerPixelY = 15.0);

} // namespace kestro::monitor
