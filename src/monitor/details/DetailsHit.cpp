/*
 * Decides which column's details a double click opens, and converts the click position from twips
 * to pixels.
 */
#include "monitor/details/DetailsHit.h"

#include "monitor/details/EventDetails.h"

#include <cmath>

namespace kestro::monitor {

std::optional<qint16> detailsColumnForHit(const ListHit& hit)
{
    if (!hit.onItem || hit.rowText.isEmpty())
        return std::nullopt;
    const bool cellHasText = !hit.cellText.isEmpty() && hit.cellText != u"-";
    if (hit.subItem == kDataColumn && cellHasText)
        return kDataColumn;
    if (hit.subItem == kErrorDetailsColumn && cellHasText && hit.statusText != u"Success")
        return kErrorDetailsColumn;
    return std::nullopt;
}

QPoint twipsToPixels(double xTwips, double yTwips, double twipsPerPixelX, double twipsPerPixelY)
{
    // lround rounds halves away from zero: at 15 twips per pixel, 100 twips (6.67) become 7 pixels
    // and -100 become -7.
    return QPoint(static_cast<int>(std::lround(xTwips / twipsPerPixelX)),
                  static_cast<int>(std::lround(yTwips / twipsPerPixelY)));
}

} // namespace kestro::monitor
