#pragma once

#include <vector>

namespace kestro::config {

// The width of a parameter box, in twips (15 to a pixel): the least the window gives a box.
inline constexpr int erpBoxWidth = 1800;

// The rows as the window places them, from the measures of its font (any one unit, pixels in the
// window). Every label is as wide as its text; each column's labels are right-aligned against
// its boxes, labelGap before them, so no label starts left of the margin. The rows form one
// column, centred in the frame, while they fit its height; otherwise two columns, the first
// holding at least as many rows as fit and at least half, and the rows' area grows below (and,
// with a very wide font, right of) the frame, which then scrolls.
struct ErpMetrics {
    int rowHeight = 0; // a box's height; a label is as high
    int rowGap = 0;    // between rows, and above the first
    int boxWidth = 0;
    int minBoxWidth = 0; // two columns wider than the frame narrow their boxes down to this
    int labelGap = 0;  // between a label and its box
    int columnGap = 0; // between the first column's boxes and the second column's labels
    int margin = 0;    // least room left and right of the rows
};

struct ErpCell {
    int labelLeft = 0;
    int labelWidth = 0;
    int top = 0;
    int boxLeft = 0;
    bool secondColumn = false;
};

struct ErpGrid {
    std::vector<ErpCell> rows;
    int boxWidth = 0; // every box's width
    int width = 0;  // the rows' area: at least the frame's
    int height = 0;
};

ErpGrid layoutErpGrid(int frameWidth, int frameHeight, const std::vector<int>& labelWidths,
                      const ErpMetrics& metrics);

} // namespace kestro::config
