#include "monitor/gui/EventList.h"

#include "monitor/EventRendering.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <array>

namespace kestro::gui {

namespace {

// No cell shows more than a line of this many characters, nor more than its column can hold:
// a cell's text is laid out whole before it is cut to its column, so a whole document would be
// shaped for every cell painted.
constexpr qsizetype kShownCharacters = 240;

// A tool tip shows no more of a cell's text than this: a tip the size of a document would be
// laid out whole each time it shows.
constexpr int kToolTipCharacters = 4000;

// Every cell on one short line, as a report list shows it: the XML documents of the Data column
// and the key information carry line breaks and indentation of their own. The rows keep the
// texts for the tool tip, the report and the details.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return shortLine(value.toString(), kShownCharacters);
    }

    // The style draws the cell without its text (background, focus, check box); the text is
    // laid out once, cut to what the column can show, and clipped at the column's edge. The
    // style's own text drawing lays each text out three times over (size, elision, drawing).
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const int narrowest = qMax(1, cell.fontMetrics.horizontalAdvance(QLatin1Char('i')));
        const QString text = shortLine(cell.text, cell.rect.width() / narrowest + 2);
        cell.text.clear();
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        if (text.isEmpty())
            return;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(margin, 0,
                                                                                      -margin, 0);
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        painter->save();
        painter->setClipRect(area);
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(group, (cell.state & QStyle::State_Selected)
                                                      ? QPalette::HighlightedText
                                                      : QPalette::Text));
        painter->drawText(area, int(cell.displayAlignment | Qt::TextSingleLine), text);
        painter->restore();
    }

private:
    static QString shortLine(const QString& text, qsizetype most)
    {
        if (text.size() <= most)
            return text.simplified();
        return QStringView(text).left(most).toString().simplified() + QChar(0x2026);
    }
};

// A list row; local sorting compares the column texts the way the operator reads them.
class EventRowItem : public QTreeWidgetItem {
public:
    EventRowItem(const QStringList& texts, const EventList& list)
        : QTreeWidgetItem(texts), m_list(list)
    {
    }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::localeAwareCompare(text(column), other.text(column)) < 0;
    }
    // The text of a cell whose shown line may be cut, and its whole text, read when asked for
    // when the list holds only its beginning.
    QVariant data(int column, int role) const override
    {
        if (role == Qt::ToolTipRole)
            return m_list.cellText(*this, column, kToolTipCharacters);
        if (role == EventList::kWholeTextRole)
            return m_list.cellText(*this, column);
        return QTreeWidgetItem::data(column, role);
    }

private:
    const EventList& m_list;
};

// The widths of columns that share a width by their shares, none below its least width; what a
// column lacks comes out of the others. The columns fill the width exactly when it suffices.
template <std::size_t N>
std::array<int, N> shareOut(int width, const double (&shares)[N], const std::array<int, N>& least)
{
    std::array<bool, N> atLeast{};
    int room = width;
    double open = 0;
    for (bool changed = true; changed;) {
        changed = false;
        room = width;
        open = 0;
        for (std::size_t i = 0; i < N; ++i) {
            if (atLeast[i])
                room -= least[i];
            else
                open += shares[i];
        }
        for (std::size_t i = 0; i < N; ++i) {
            if (!atLeast[i] && room * shares[i] / open < least[i]) {
                atLeast[i] = true;
                changed = true;
            }
        }
    }
    std::array<int, N> widths{};
    int used = 0;
    std::size_t last = N;
    for (std::size_t i = 0; i < N; ++i) {
        widths[i] = atLeast[i] ? least[i] : int(room * shares[i] / open);
        used += widths[i];
        if (!atLeast[i])
            last = i;
    }
    if (last < N)
        widths[last] += width - used;
    return widths;
}

} // namespace

EventList::EventList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lstEvtViewer"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // One line a row: a wrapped document would fill the list with a single record.
    setUniformRowHeights(true);
    setItemDelegate(new OneLineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for copying (Ctrl+C); the checks stay what Delete acts on.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    viewport()->installEventFilter(this);
    // Columns dragged by the operator keep their widths; until then they follow the list's.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (!m_sizingColumns)
            m_columnsSizedByHand = true;
    });
    setAccessibleName(QStringLiteral("Events"));
}

QString EventList::cellText(const QTreeWidgetItem& row, int column, int characters) const
{
    const QString shown = row.text(column);
    if (!m_cellSource || !monitor::mayBeCut(shown) || !monitor::isLongTextColumn(column))
        return shown;
    return m_cellSource(row, column, characters);
}

void EventList::setHeaders(bool keyInformation)
{
    setColumnCount(monitor::kEventColumnCount);
    setHeaderLabels(
        {QStringLiteral("Id"), QStringLiteral("Object Name"), QStringLiteral("Date"),
         QStringLiteral("Status"),
         keyInformation ? QStringLiteral("Key Information") : QStringLiteral("Data"),
         QStringLiteral("Error Type"), QStringLiteral("Error Code"),
         QStringLiteral("Error Description")});
    sizeColumns();
}

void EventList::setRows(const QList<QStringList>& rows)
{
    clear();
    // Sorting and repainting wait until the page is in.
    setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& texts : rows) {
        auto* item = new EventRowItem(texts, *this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        items << item;
    }
    addTopLevelItems(items);
    setUpdatesEnabled(true);
}

QList<QTreeWidgetItem*> EventList::checkedRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = topLevelItem(i); item->checkState(0) == Qt::Checked)
            rows << item;
    return rows;
}

void EventList::setAllChecked(bool checked)
{
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setCheckState(0, state);
}

EventList::HitTest EventList::hitTest(const QPoint& viewportPosition) const
{
    HitTest hit;
    QTreeWidgetItem* item = itemAt(viewportPosition);
    const int column = columnAt(viewportPosition.x());
    if (!item || column < 0)
        return hit;
    hit.onItem = true;
    hit.row = indexOfTopLevelItem(item);
    hit.subItem = column;
    return hit;
}

QString EventList::selectedRowsText() const
{
    QStringList lines;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        if (!item->isSelected())
            continue;
        QStringList cells;
        // A cell's tabs and line breaks would split it; it goes on one line, as the list shows it.
        for (int column = 0; column < columnCount(); ++column)
            cells << item->text(column).simplified();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void EventList::copySelectedRows() const
{
    const QString text = selectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void EventList::sizeColumns()
{
    // w is a tenth of the list's width. No column is cut below a date and time in the Date, "In
    // Process" in the Status, a long id in the Id, nor below its header: what they lack comes out
    // of the others, and a list too narrow for them all scrolls sideways.
    static constexpr double kShares[monitor::kEventColumnCount] = {0.75, 1.25, 1.0, 0.5,
                                                                   1.5,  1.5,  2.0, 1.5};
    const QFontMetrics headerFont(header()->font());
    const QFontMetrics cellFont(font());
    constexpr int kPadding = 12; // the cell's margins
    std::array<int, monitor::kEventColumnCount> least{};
    least[0] = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
               cellFont.horizontalAdvance(QStringLiteral("000000")) + kPadding;
    least[2] = cellFont.horizontalAdvance(
                   monitor::generalDateTime(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)))) +
               kPadding;
    least[3] = cellFont.horizontalAdvance(QStringLiteral("In Process")) + kPadding;
    std::array<int, monitor::kEventColumnCount> withHeaders = least;
    for (int i = 0; i < monitor::kEventColumnCount; ++i)
        withHeaders[i] =
            qMax(least[i], headerFont.horizontalAdvance(headerItem()->text(i)) + kPadding);

    // A list too narrow for every header scrolls sideways rather than cut one.
    const int listWidth = viewport()->width();
    const auto widths = shareOut(listWidth, kShares, withHeaders);
    m_sizingColumns = true;
    for (int i = 0; i < monitor::kEventColumnCount; ++i)
        setColumnWidth(i, widths[i]);
    m_sizingColumns = false;
}

bool EventList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        m_pressPosition = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (watched == viewport() && event->type() == QEvent::Resize && !m_columnsSizedByHand)
        sizeColumns();
    return QTreeWidget::eventFilter(watched, event);
}

void EventList::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+C copies whole rows, not the current cell.
    if (event->matches(QKeySequence::Copy)) {
        copySelectedRows();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace kestro::gui
