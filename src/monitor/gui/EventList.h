#pragma once

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

namespace kestro::gui {

// The event viewer's list of records: one short line a row, whatever the record's texts hold,
// a check box on the Id, the columns sharing the list's width until the operator drags one, and
// Ctrl+C copying whole rows. It holds the beginning of a long text (monitor::kListCharacters);
// the whole text is read from the record through the cell source when it is asked for.
class EventList : public QTreeWidget {
public:
    explicit EventList(QWidget* parent = nullptr);

    // A row answers its cell's whole text for this role.
    static constexpr int kWholeTextRole = Qt::UserRole + 1;
    // Reads a cell's text from its record, whole or up to that many characters (0: no limit).
    using CellSource = std::function<QString(const QTreeWidgetItem& row, int column, int characters)>;
    void setCellSource(CellSource source) { m_cellSource = std::move(source); }
    // A cell's text as the cell source reads it; what the list holds without a source.
    QString cellText(const QTreeWidgetItem& row, int column, int characters = 0) const;

    // The eight headers; the fifth names the key information or the data.
    void setHeaders(bool keyInformation);
    // Replaces the rows, every one unchecked.
    void setRows(const QList<QStringList>& rows);
    // The checked rows, top to bottom.
    QList<QTreeWidgetItem*> checkedRows() const;
    void setAllChecked(bool checked);

    struct HitTest {
        bool onItem = false; // the point lies on a row
        int row = -1;        // the row's position in the list
        int subItem = -1;    // 0 = the Id column, 1..7 = the other columns
    };
    // Which row and column lie at a point of the viewport.
    HitTest hitTest(const QPoint& viewportPosition) const;
    // Where the mouse was last pressed over the list (viewport pixels).
    QPoint lastPressPosition() const { return m_pressPosition; }

    // The selected rows as tab-separated text, one line each, top to bottom (what Ctrl+C copies).
    QString selectedRowsText() const;
    void copySelectedRows() const;

    // Shares the width out among the columns (until the operator sizes one by hand).
    void sizeColumns();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CellSource m_cellSource;
    QPoint m_pressPosition;
    bool m_sizingColumns = false;
    bool m_columnsSizedByHand = false;
};

} // namespace kestro::gui
