#include "config/ErpLayout.h"
#include "support/TestMain.h"

#include <QObject>

using namespace kestro::config;

namespace {
constexpr int frameHeight = 3870;
constexpr double frameWidth = 8775;
constexpr double labelWidth = 900;

std::vector<ErpRowPlace> layout(int rows)
{
    return layoutErpRows(frameHeight, frameWidth,
                         std::vector<double>(static_cast<size_t>(rows), labelWidth));
}

QList<int> tops(const std::vector<ErpRowPlace>& rows)
{
    QList<int> list;
    for (const ErpRowPlace& row : rows)
        list.append(row.boxTop);
    return list;
}
} // namespace

class ErpLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fiveRowsAreCentredWithHalvesToEven()
    {
        const auto rows = layout(5);
        // (3870 - 2075) / 2 = 897.5 gives 898; every top is 100 below the running y.
        QCOMPARE(tops(rows), (QList<int>{998, 1413, 1828, 2243, 2658}));
        for (const ErpRowPlace& row : rows) {
            QCOMPARE(row.labelTop, row.boxTop);
            QCOMPARE(row.boxLeft, frameWidth / 2);
            QCOMPARE(row.labelLeft, frameWidth / 2 - labelWidth - 200);
            QVERIFY(!row.secondColumn);
        }
    }

    void columnsByRowCount_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("firstColumnRows");
        QTest::addColumn<int>("firstTop");
        QTest::newRow("9 rows still fit one column (3735 < 3870)")
            << 9 << 9 << 168; // 135 / 2 = 67.5 gives 68
        QTest::newRow("10 rows take two columns") << 10 << 9 << 200;
        QTest::newRow("12 rows take two columns") << 12 << 9 << 200;
    }
    void columnsByRowCount()
    {
        QFETCH(int, rows);
        QFETCH(int, firstColumnRows);
        QFETCH(int, firstTop);
        const auto places = layout(rows);
        QCOMPARE(int(places.size()), rows);
        QCOMPARE(places[0].boxTop, firstTop);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(places[size_t(i)].secondColumn, i >= firstColumnRows);
    }

    void twelveRowsFillTheFirstColumnThenStartAtTheTop()
    {
        const auto rows = layout(12);
        QCOMPARE(tops(rows),
                 (QList<int>{200, 615, 1030, 1445, 1860, 2275, 2690, 3105, 3520, 200, 615, 1030}));
        QCOMPARE(rows[0].boxLeft, frameWidth / 4);
        QCOMPARE(rows[0].labelLeft, frameWidth / 4 - labelWidth - 200);
        QCOMPARE(rows[9].labelLeft, frameWidth / 2);
        QCOMPARE(rows[9].boxLeft, frameWidth - 2100);
        QCOMPARE(erpRowsHeight(frameHeight, rows), frameHeight);
    }

    // A 16-bit row arithmetic overflowed at 79 rows; rows past the frame go on below it.
    void largeSectionsKeepEveryRowApart()
    {
        const auto rows = layout(200);
        QCOMPARE(int(rows.size()), 200);
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].secondColumn == rows[i - 1].secondColumn)
                QCOMPARE(rows[i].boxTop, rows[i - 1].boxTop + erpRowPitch);
        }
        QCOMPARE(rows[9].boxTop, 200);
        QCOMPARE(rows.back().boxTop, 200 + erpRowPitch * (200 - 10));
        QCOMPARE(erpRowsHeight(frameHeight, rows), rows.back().boxTop + erpBoxHeight + erpRowGap);
    }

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
        QTest::newRow("12 rows") << 12 << 100 << true << false << false;
        QTest::newRow("12 rows, long names") << 12 << 150 << true << false << false;
        QTest::newRow("30 rows") << 30 << 100 << true << true << false;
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
