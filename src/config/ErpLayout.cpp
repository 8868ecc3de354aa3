/*
 * Computes where each parameter row goes from label widths and font measures alone, without
 * touching a widget. It first settles on one column or two, then the box width, then the columns'
 * left edges and the top, and last fills the cells, since each stage uses the numbers of the one
 * before. The arithmetic is in whole units, so the remainders of divisions are dropped.
 */
#include "config/ErpLayout.h"

#include <algorithm>

namespace kestro::config {

ErpGrid layoutErpGrid(int frameWidth, int frameHeight, const std::vector<int>& labelWidths,
                      const ErpMetrics& m)
{
    ErpGrid grid;
    const int count = static_cast<int>(labelWidths.size());
    const int pitch = m.rowHeight + m.rowGap;
    // With a frame height of 200, rows of 20 and a gap of 5, (200 - 5) / 25 gives 7 rows. 8 rows
    // then split into 7 and 1, while 20 split into 10 and 10 and outgrow the frame. The two
    // minimums of 1 prevent a division by zero and a fit of no rows.
    const int fit = std::max(1, (frameHeight - m.rowGap) / std::max(1, pitch));
    const bool oneColumn = count <= fit;
    const int firstCount = oneColumn ? count : std::max(fit, (count + 1) / 2);

    int firstLabels = 0;
    int secondLabels = 0;
    for (int i = 0; i < count; ++i) {
        int& widest = i < firstCount ? firstLabels : secondLabels;
        widest = std::max(widest, labelWidths[size_t(i)]);
    }
    // Two columns that do not fit the frame's width narrow their boxes before the rows' area
    // grows sideways.
    int boxWidth = m.boxWidth;
    if (!oneColumn) {
        const int fixed = firstLabels + secondLabels + 2 * m.labelGap + m.columnGap;
        const int room = (frameWidth - 2 * m.margin - fixed) / 2;
        // The low bound is capped at boxWidth because std::clamp needs it not to exceed the high
        // one. A room of 105 between 60 and 120 gives 105.
        boxWidth = std::clamp(room, std::min(m.minBoxWidth, m.boxWidth), m.boxWidth);
    }
    grid.boxWidth = boxWidth;
    const int firstWidth = firstLabels + m.labelGap + boxWidth;
    const int secondWidth = oneColumn ? 0 : secondLabels + m.labelGap + boxWidth;
    const int used = firstWidth + (oneColumn ? 0 : m.columnGap + secondWidth);
    // What the frame has beyond the rows' least width goes equally before, between and after
    // the columns.
    const int spare = std::max(0, frameWidth - 2 * m.margin - used);
    const int share = spare / (oneColumn ? 2 : 3);
    const int firstLeft = m.margin + share;
    const int secondLeft = firstLeft + firstWidth + m.columnGap + share;

    const int rowsInTallest = oneColumn ? count : std::max(firstCount, count - firstCount);
    const int rowsHeight = m.rowGap + rowsInTallest * pitch;
    const int firstTop =
        oneColumn ? std::max(m.rowGap, (frameHeight - rowsHeight) / 2 + m.rowGap) : m.rowGap;

    grid.rows.reserve(labelWidths.size());
    for (int i = 0; i < count; ++i) {
        ErpCell cell;
        cell.secondColumn = i >= firstCount;
        const int index = cell.secondColumn ? i - firstCount : i;
        const int left = cell.secondColumn ? secondLeft : firstLeft;
        const int labels = cell.secondColumn ? secondLabels : firstLabels;
        cell.labelWidth = labelWidths[size_t(i)];
        cell.labelLeft = left + labels - cell.labelWidth;
        cell.boxLeft = left + labels + m.labelGap;
        cell.top = firstTop + index * pitch;
        grid.rows.push_back(cell);
    }
    grid.width = std::max(frameWidth, 2 * m.margin + used);
    grid.height = std::max(frameHeight, rowsHeight);
    return grid;
}

} // namespace kestro::config
