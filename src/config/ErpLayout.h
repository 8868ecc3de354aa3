#pragma once

#include <vector>

namespace kestro::config {

// Where the rows of the ERP parameters window go, in twips (15 to a pixel). Rows are 415 twips
// apart: a gap of 100 and a text box 315 high and 1800 wide. When all rows fit the frame's height
// they form one column centred in it; otherwise two: the first fills the frame, the second starts
// at the top again and goes on downwards as far as it needs (the frame scrolls).
inline constexpr int erpRowGap = 100;
inline constexpr int erpBoxHeight = 315;
inline constexpr int erpRowPitch = erpRowGap + erpBoxHeight;
inline constexpr int erpBoxWidth = 1800;

struct ErpRowPlace {
    double labelLeft = 0;
    int labelTop = 0;
    double boxLeft = 0;
    int boxTop = 0;
    bool secondColumn = false;
};

// One place per row, from the frame's height and width and each row's label width (as the label
// measures once its caption is set).
std::vector<ErpRowPlace> layoutErpRows(int frameHeight, double frameWidth,
                                       const std::vector<double>& labelWidths);

// The height the rows need: the frame's height when they fit in it, else down to the last row
// and a gap below it.
int erpRowsHeight(int frameHeight, const std::vector<ErpRowPlace>& rows);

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
