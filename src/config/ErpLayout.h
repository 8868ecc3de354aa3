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

} // namespace kestro::config
