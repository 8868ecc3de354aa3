/*
 * Checks layoutErpGrid, which places rows of label and box from font measures, without opening a
 * window. The data function gives a row count, one label width shared by the rows and the expected
 * outcome. The test fixes the frame and the measures, so the outcome turns on those two inputs,
 * and then checks the geometry cell by cell.
 */
#include "config/ErpLayout.h"
#include "support/TestMain.h"

#include <QObject>

using namespace kestro::config;

class ErpLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The layout from font measures: every label right-aligned against its box inside the
    // frame, one centred column while the rows fit, two otherwise, narrower boxes before the
    // rows' area grows sideways, and its height grows only for rows that do not fit.
    void gridFromFontMeasures_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<bool>("twoColumns");
        QTest::addColumn<bool>("taller");
        QTest::addColumn<bool>("wider");
        QTest::newRow("5 rows") << 5 << 100 << false << false << false;
        // One column would need 12 * (21 + 5) = 312 of the 258 in height; six rows in each of two
        // columns need 156.
        QTest::newRow("12 rows") << 12 << 100 << true << false << false;
        // Two columns with full boxes need 2 * (150 + 12 + 120) + 18 + 2 * 6 = 594, over the
        // frame's 585, so the boxes shrink and the width stays.
        QTest::newRow("12 rows, long names") << 12 << 150 << true << false << false;
        QTest::newRow("30 rows") << 30 << 100 << true << true << false;
        // The labels alone take 2 * 400 = 800 of 585, so no box width can help.
        QTest::newRow("names wider than the frame") << 12 << 400 << true << false << true;
    }
    void gridFromFontMeasures()
    {
        QFETCH(int, rows);
        QFETCH(int, labelWidth);
        QFETCH(bool, twoColumns);
        QFETCH(bool, taller);
        QFETCH(bool, wider);
        ErpMetrics m;
        m.rowHeight = 21;
        m.rowGap = 5;
        m.boxWidth = 120;
        m.minBoxWidth = 60;
        m.labelGap = 12;
        m.columnGap = 18;
        m.margin = 6;
        const int width = 585;
        const int height = 258;
        const ErpGrid grid =
            layoutErpGrid(width, height, std::vector<int>(size_t(rows), labelWidth), m);
        QCOMPARE(int(grid.rows.size()), rows);
        QCOMPARE(grid.height > height, taller);
        QCOMPARE(grid.width > width, wider);
        bool second = false;
        for (size_t i = 0; i < grid.rows.size(); ++i) {
            const ErpCell& cell = grid.rows[i];
            second = second || cell.secondColumn;
            QVERIFY(cell.labelLeft >= m.margin);
            QCOMPARE(cell.labelLeft + cell.labelWidth + m.labelGap, cell.boxLeft);
            QVERIFY(cell.boxLeft + grid.boxWidth <= grid.width - m.margin);
            QVERIFY(cell.top >= m.rowGap && cell.top + m.rowHeight <= grid.height);
            // Rows that share a column must run downwards in index order, at least rowGap apart.
            for (size_t j = 0; j < i; ++j)
                QVERIFY(grid.rows[j].secondColumn != cell.secondColumn ||
                        grid.rows[j].top + m.rowHeight + m.rowGap <= cell.top);
        }
        QCOMPARE(second, twoColumns);
        QVERIFY(grid.boxWidth >= m.minBoxWidth && grid.boxWidth <= m.boxWidth);
    }
};

KESTRO_TEST_MAIN(ErpLayoutTest)
#include "tst_erplayout.moc"
