#include "monitor/gui/frmEventViewer.h"

#include "broker/BrokerFiles.h"
#include "monitor/EventRendering.h"
#include "monitor/gui/EventListDetails.h"
#include "monitor/gui/frmSearch.h"
#include "base/ApplicationState.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/InterfaceKeys.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/gui/CenterChildForm.h"
#include "base/gui/WindowFit.h"
#include "base/gui/WindowMemory.h"
#include "base/gui/Modal.h"
#include "base/gui/Accessibility.h"

#include <QApplication>
#include <QPainter>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <numeric>

namespace kestro::gui {

namespace {

frmEventViewer::ConnectionLookup& connectionLookup()
{
    static frmEventViewer::ConnectionLookup lookup;
    return lookup;
}

// The hourglass for as long as a load runs, also when it fails.
class WaitCursor {
public:
    WaitCursor()
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++depth();
    }
    ~WaitCursor()
    {
        --depth();
        QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // How many waits are running: a message lifts that many to show the normal pointer.
    static int& depth()
    {
        static int value = 0;
        return value;
    }
};

// A message of the viewer. The operator reads and answers it with the normal pointer, also in
// the middle of a load; the hourglass comes back afterwards.
void tell(const QString& text)
{
    const int waits = WaitCursor::depth();
    for (int i = 0; i < waits; ++i)
        QGuiApplication::restoreOverrideCursor();
    showMessage(text);
    for (int i = 0; i < waits; ++i)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

// No cell shows more than a line of this many characters, nor more than its column can hold:
// a cell's text is laid out whole before it is cut to its column, so a whole document would be
// shaped for every cell painted.
constexpr qsizetype kShownCharacters = 240;

// Every cell on one short line, as a report list shows it: the XML documents of the Data column
// and the key information carry line breaks and indentation of their own. The rows keep the
// whole texts for the tool tip, the report and the details.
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
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return QString::localeAwareCompare(text(column), other.text(column)) < 0;
    }
    // The whole text of a cell, whose shown line may be cut.
    QVariant data(int column, int role) const override
    {
        if (role == Qt::ToolTipRole)
            return text(column);
        return QTreeWidgetItem::data(column, role);
    }
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1StringView(name));
    return button;
}

constexpr int kKeyF5 = 116;
constexpr QSize kPreferredSize(960, 560);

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

void frmEventViewer::setConnectionLookup(ConnectionLookup lookup)
{
    connectionLookup() = std::move(lookup);
}

frmEventViewer::frmEventViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEventViewer"));
    setWindowTitle(QStringLiteral("Event Viewer"));
    buildControls();
    // Record details on a double click and the notification mail (monitor/details, monitor/mail).
    connectDetailsAndMail(*this);
    Form_Load();
}

frmEventViewer::~frmEventViewer()
{
    // The database objects and the rows go while the window is still whole, before its members
    // and children do: the list's signals reach this window.
    closeDatabase();
    lstEvtViewer->clear();
}

void frmEventViewer::buildControls()
{
    lblHeader = new QLabel(QStringLiteral("Events of interface "), this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    cmbInterfaces = new QComboBox(this);
    cmbInterfaces->setObjectName(QStringLiteral("cmbInterfaces"));
    cmbInterfaces->setMinimumContentsLength(18);
    lblInterfaces = new QLabel(QStringLiteral("&View:"), this);
    lblInterfaces->setObjectName(QStringLiteral("lblInterfaces"));
    lblInterfaces->setBuddy(cmbInterfaces);

    lstEvtViewer = new QTreeWidget(this);
    lstEvtViewer->setObjectName(QStringLiteral("lstEvtViewer"));
    lstEvtViewer->setRootIsDecorated(false);
    lstEvtViewer->setItemsExpandable(false);
    // One line a row: a wrapped document would fill the list with a single record.
    lstEvtViewer->setUniformRowHeights(true);
    lstEvtViewer->setItemDelegate(new OneLineDelegate(lstEvtViewer));
    lstEvtViewer->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for copying (Ctrl+C); the checks stay what Delete acts on.
    lstEvtViewer->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstEvtViewer->setContextMenuPolicy(Qt::CustomContextMenu);
    lstEvtViewer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstEvtViewer->setWordWrap(false);
    lstEvtViewer->setTextElideMode(Qt::ElideRight);
    lstEvtViewer->setAllColumnsShowFocus(true);
    lstEvtViewer->setSortingEnabled(false);
    lstEvtViewer->header()->setSectionsClickable(true);
    lstEvtViewer->header()->setStretchLastSection(false);
    lstEvtViewer->viewport()->installEventFilter(this);
    lstEvtViewer->installEventFilter(this); // Ctrl+C copies whole rows, not the current cell
    // Columns dragged by the operator keep their widths; until then they follow the list's.
    connect(lstEvtViewer->header(), &QHeaderView::sectionResized, this, [this] {
        if (!m_sizingColumns)
            m_columnsSizedByHand = true;
    });

    cmdFirst = makeButton(this, "cmdFirst", QStringLiteral("<<"));
    cmdPrev = makeButton(this, "cmdPrev", QStringLiteral("<"));
    cmdNext = makeButton(this, "cmdNext", QStringLiteral(">"));
    cmdLast = makeButton(this, "cmdLast", QStringLiteral(">>"));
    // A screen reader says what the arrows do; the list has no label beside it.
    cmdFirst->setAccessibleName(QStringLiteral("First page"));
    cmdPrev->setAccessibleName(QStringLiteral("Previous page"));
    cmdNext->setAccessibleName(QStringLiteral("Next page"));
    cmdLast->setAccessibleName(QStringLiteral("Last page"));
    lstEvtViewer->setAccessibleName(QStringLiteral("Events"));
    cmbInterfaces->setAccessibleName(QStringLiteral("View"));
    cmdSearch = makeButton(this, "cmdSearch", QStringLiteral("Search"));
    cmdDelete = makeButton(this, "cmdDelete", QStringLiteral("Delete Events"));
    cmdDelete->setToolTip(QStringLiteral("Deletes selected events"));
    cmdRefresh = makeButton(this, "cmdRefresh", QStringLiteral("Refresh"));
    cmdRefresh->setToolTip(QStringLiteral("Press F5 to refresh"));
    chkSelectAll = new QCheckBox(QStringLiteral("Select All"), this);
    chkSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    cmdNotifyMail = makeButton(this, "cmdNotifyMail", QStringLiteral("Notification mail"));
    cmdExport = makeButton(this, "cmdExport", QStringLiteral("Export..."));
    cmdExport->setToolTip(
        QStringLiteral("Writes the checked events, or all loaded events, to a CSV file"));
    cmdExit = makeButton(this, "cmdExit", QStringLiteral("Exit"));
    // Where the operator is: the page, and the pages and records of the load once counted.
    lblPageStatus = new QLabel(this);
    lblPageStatus->setObjectName(QStringLiteral("lblPageStatus"));
    lblNewRecords = new QLabel(this);
    lblNewRecords->setObjectName(QStringLiteral("lblNewRecords"));
    tmrPoll = new QTimer(this);
    tmrPoll->setObjectName(QStringLiteral("tmrPoll"));
    connect(tmrPoll, &QTimer::timeout, this, [this] { pollNewRecords(); });
    connect(&m_count, &monitor::BackgroundCount::counted, this, [this](int records) {
        rsEvents.setRecordCount(records);
        iPageCount = rsEvents.pageCount();
        showPageStatus();
    });
    connect(&m_count, &monitor::BackgroundCount::failed, this, [this](const QString& description) {
        // Last counts in the foreground then.
        cmdLast->setEnabled(lstEvtViewer->topLevelItemCount() > 0);
        tell(description);
    });

    auto* top = new QHBoxLayout;
    top->addWidget(lblHeader, 1);
    top->addWidget(lblInterfaces);
    top->addWidget(cmbInterfaces);
    auto* paging = new QHBoxLayout;
    for (QPushButton* b : {cmdFirst, cmdPrev, cmdNext, cmdLast}) {
        // Narrow, but never narrower than the arrows in the window's font.
        b->setFixedWidth(std::max(40, b->fontMetrics().horizontalAdvance(b->text()) + 24));
        paging->addWidget(b);
    }
    paging->addSpacing(12);
    paging->addWidget(lblPageStatus);
    paging->addStretch(1);
    paging->addWidget(lblNewRecords);
    // Select All sits on the paging line, which has room, so the buttons fit a large font.
    paging->addWidget(chkSelectAll);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    for (QPushButton* b : {cmdSearch, cmdDelete, cmdRefresh, cmdNotifyMail, cmdExport, cmdExit})
        bottom->addWidget(b);
    // A window narrower than its buttons scrolls instead of squeezing them.
    auto* layout = new QVBoxLayout(scrollingPage(this, PageGrowth::Fill));
    layout->addLayout(top);
    layout->addWidget(lstEvtViewer, 1);
    layout->addLayout(paging);
    layout->addLayout(bottom);
    resize(kPreferredSize);
    // Tab through the controls in the order they are seen.
    QWidget* previous = cmbInterfaces;
    for (QWidget* next : std::initializer_list<QWidget*>{
             lstEvtViewer, cmdFirst, cmdPrev, cmdNext, cmdLast, chkSelectAll, cmdSearch, cmdDelete,
             cmdRefresh, cmdNotifyMail, cmdExport, cmdExit}) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(cmbInterfaces, &QComboBox::activated, this, [this](int) { cmbInterfaces_Click(); });
    connect(cmdFirst, &QPushButton::clicked, this, [this] { cmdFirst_Click(); });
    connect(cmdPrev, &QPushButton::clicked, this, [this] { cmdPrev_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdLast, &QPushButton::clicked, this, [this] { cmdLast_Click(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    connect(chkSelectAll, &QCheckBox::clicked, this, [this] { chkSelectAll_Click(); });
    connect(cmdNotifyMail, &QPushButton::clicked, this, [this] { cmdNotifyMail_Click(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] {
        if (exportEvents)
            exportEvents();
    });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    bindEnterAndEscape(this, nullptr, cmdExit);
    connect(lstEvtViewer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { lstEvtViewer_ContextMenu(position); });
    connect(lstEvtViewer->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lstEvtViewer_ColumnClick(column); });
    connect(lstEvtViewer, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int) { lstEvtViewer_DblClick(); });
}

void frmEventViewer::Form_Load()
{
    iCurPage = 1;
    if (qobject_cast<QMdiSubWindow*>(parentWidget()))
        CenterChildForm(this);

    const QString key = appState().interfaceKey();
    QStringList views;
    if (key == interfaces::finance)
        views = {QStringLiteral("RESAX"), QStringLiteral("LON"), QStringLiteral("EPOS"),
                 QStringLiteral("TWIN")};
    else if (key == interfaces::all)
        views = {QStringLiteral("RESAX"),      QStringLiteral("LON"),
                 QStringLiteral("EPOS"),       QStringLiteral("TWIN"),
                 QStringLiteral("WMS Upload"), QStringLiteral("WMS Download")};
    else if (key == interfaces::fidaware)
        views = {QStringLiteral("Fidaware Upload"), QStringLiteral("Fidaware Download")};
    else if (key == interfaces::escon)
        views = {QStringLiteral("Escon Download")};
    if (!views.isEmpty()) {
        cmbInterfaces->addItems(views);
        cmbInterfaces->setCurrentIndex(-1);
        cmbInterfaces->setVisible(true);
        lblInterfaces->setVisible(true);
    } else {
        cmbInterfaces->setVisible(false);
        lblInterfaces->setVisible(false);
        strInterface = appState().interfaceName;
        strQuery = monitor::Statement{buildDefaultQuery(), {}};
    }

    setColumns();

    try {
        const ConnectionLookup& lookup = connectionLookup();
        strConnString = lookup ? lookup() : broker::eventDbConnectionString();
    } catch (const std::exception& failure) {
        tell(failureMessage(failure));
        strConnString.clear();
    }
    if (!strConnString.isEmpty())
        loadEvents(QString());
    else
        tell(QStringLiteral(
            "Data source for events not found. Pls contact your systems administrator"));
}

void frmEventViewer::setColumns()
{
    const QString key = appState().interfaceKey();
    const bool keyInformation =
        interfaces::isFinanceSystem(key) || key == interfaces::produktguiden;
    lstEvtViewer->setColumnCount(monitor::kEventColumnCount);
    lstEvtViewer->setHeaderLabels(
        {QStringLiteral("Id"), QStringLiteral("Object Name"), QStringLiteral("Date"),
         QStringLiteral("Status"),
         keyInformation ? QStringLiteral("Key Information") : QStringLiteral("Data"),
         QStringLiteral("Error Type"), QStringLiteral("Error Code"),
         QStringLiteral("Error Description")});
    sizeColumns();
}

void frmEventViewer::sizeColumns()
{
    // w is a tenth of the list's width. No column is cut below a date and time in the Date, "In
    // Process" in the Status, a long id in the Id, nor below its header: what they lack comes out
    // of the others, and a list too narrow for them all scrolls sideways.
    static constexpr double kShares[monitor::kEventColumnCount] = {0.75, 1.25, 1.0, 0.5,
                                                                   1.5,  1.5,  2.0, 1.5};
    const QFontMetrics headerFont(lstEvtViewer->header()->font());
    const QFontMetrics cellFont(lstEvtViewer->font());
    constexpr int kPadding = 12; // the cell's margins
    std::array<int, monitor::kEventColumnCount> least{};
    least[0] = lstEvtViewer->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
               cellFont.horizontalAdvance(QStringLiteral("000000")) + kPadding;
    least[2] = cellFont.horizontalAdvance(
                   monitor::generalDateTime(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)))) +
               kPadding;
    least[3] = cellFont.horizontalAdvance(QStringLiteral("In Process")) + kPadding;
    std::array<int, monitor::kEventColumnCount> withHeaders = least;
    for (int i = 0; i < monitor::kEventColumnCount; ++i)
        withHeaders[i] = qMax(
            least[i], headerFont.horizontalAdvance(lstEvtViewer->headerItem()->text(i)) + kPadding);

    // A list too narrow for every header scrolls sideways rather than cut one.
    const int listWidth = lstEvtViewer->viewport()->width();
    const auto widths = shareOut(listWidth, kShares, withHeaders);
    m_sizingColumns = true;
    for (int i = 0; i < monitor::kEventColumnCount; ++i)
        lstEvtViewer->setColumnWidth(i, widths[i]);
    m_sizingColumns = false;
}

void frmEventViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (settings().eventPollSeconds > 0) {
        tmrPoll->start(settings().eventPollSeconds * 1000);
    }
    if (m_shown)
        return;
    m_shown = true;
    // Hosted in the main window: as large as it likes, as far as the main window has room.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame->mdiArea()) {
        const QSize decoration = frame->size() - size();
        const QSize room = frame->mdiArea()->viewport()->size() - QSize(8, 8);
        frame->resize((kPreferredSize + decoration).boundedTo(room));
        // Centred, its caption must stay in sight.
        CenterChildForm(frame);
        if (frame->y() < 4) {
            frame->resize(frame->width(), frame->height() - 2 * (4 - frame->y()));
            CenterChildForm(frame);
        }
        // Where and how large the operator had it, and the columns he set, come back.
        rememberLayout(this, QStringLiteral("EventViewer"), {lstEvtViewer->header()});
    }
}

QString frmEventViewer::buildDefaultQuery() const
{
    return monitor::buildDefaultQuery(strInterface);
}

void frmEventViewer::closeDatabase()
{
    // A count still running is of no use any more.
    m_count.abandon();
    rsEvents.close();
    conEvents.close();
}

void frmEventViewer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    tmrPoll->stop();
}

void frmEventViewer::loadEvents(const QString& order)
{
    WaitCursor wait;
    lblHeader->setText(QStringLiteral("Events of interface ") + strInterface);
    if (strConnString.isEmpty() || strInterface.isEmpty())
        return;
    if (strQuery.isEmpty()) {
        tell(QStringLiteral("No events maintained for this interface"));
        return;
    }
    // Every load shows the records in the order it asks for.
    m_localSortColumn = -1;
    lstEvtViewer->header()->setSortIndicatorShown(false);
    lblNewRecords->clear();
    monitor::EventResult::Rows rows;
    try {
        const QString effective = order.isEmpty() ? monitor::defaultOrder(strInterface) : order;
        m_opened = monitor::orderedStatement(strQuery, order, strInterface);
        closeDatabase();
        lstEvtViewer->clear();
        lblPageStatus->clear();
        conEvents.open(strConnString);
        // The first page shows as soon as it is read; the count follows.
        rsEvents.open(conEvents, strQuery, effective, monitor::listKind(strInterface),
                      monitor::EventResult::Count::Later);
        m_loaded = {strQuery, effective, monitor::listKind(strInterface),
                    rsEvents.paging() ? rsEvents.paging()->bound() : 0};
        // A reload keeps the page number; with fewer pages it shows the last page there is.
        rows = iCurPage > 1 ? rsEvents.goTo(iCurPage) : rsEvents.first();
        iPageCount = rsEvents.pageCount();
    } catch (const std::exception& failure) {
        tell(failureMessage(failure, QStringLiteral("Error occured ")));
        return;
    }
    showPage([&rows] { return rows; });
    startCount();
}

void frmEventViewer::startCount()
{
    if (rsEvents.isOpen() && !rsEvents.isCounted())
        m_count.start(strConnString, rsEvents.countStatement());
    showPageStatus();
}

void frmEventViewer::showPageStatus()
{
    const QLocale locale;
    const bool counted = rsEvents.isCounted();
    cmdLast->setEnabled(counted && rsEvents.recordCount() > 0);
    if (!rsEvents.isOpen() || (counted && rsEvents.recordCount() < 1)) {
        lblPageStatus->clear();
        return;
    }
    if (!counted) {
        lblPageStatus->setText(QStringLiteral("Page %1 (counting...)").arg(locale.toString(iCurPage)));
        return;
    }
    const int records = rsEvents.recordCount();
    lblPageStatus->setText(QStringLiteral("Page %1 of %2 (%3 %4)")
                               .arg(locale.toString(iCurPage), locale.toString(rsEvents.pageCount()),
                                    locale.toString(records),
                                    records == 1 ? QStringLiteral("record")
                                                 : QStringLiteral("records")));
}

void frmEventViewer::pollNewRecords()
{
    if (!rsEvents.isOpen() || !conEvents.isOpen() || strConnString.isEmpty())
        return;
    const monitor::Statement newer = rsEvents.newerStatement();
    if (newer.isEmpty())
        return;
    try {
        QSqlQuery query = conEvents.run(newer);
        const qint64 arrived = query.next() ? query.value(0).toLongLong() : 0;
        if (arrived > 0)
            lblNewRecords->setText(QStringLiteral("%1 new records: press Refresh (F5)")
                                       .arg(QLocale().toString(arrived)));
    } catch (const Failure&) {
        // The next load shows what is wrong; a message every few seconds would not help.
        tmrPoll->stop();
    }
}

void frmEventViewer::setPageButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {cmdFirst, cmdPrev, cmdNext, cmdLast})
        b->setEnabled(enabled);
}

void frmEventViewer::fillEventPage()
{
    showPage([this] { return rsEvents.goTo(iCurPage); });
}

void frmEventViewer::addRows(const monitor::EventResult::Rows& rows)
{
    // Sorting and repainting wait until the page is in.
    lstEvtViewer->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& texts : rows) {
        auto* item = new EventRowItem(texts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        items << item;
    }
    lstEvtViewer->addTopLevelItems(items);
    lstEvtViewer->setUpdatesEnabled(true);
}

void frmEventViewer::showPage(const std::function<monitor::EventResult::Rows()>& move)
{
    if (!rsEvents.isOpen())
        return;
    try {
        const monitor::EventResult::Rows rows = move();
        iCurPage = qMax(1, rsEvents.currentPage());
        iPageCount = rsEvents.pageCount();
        if (rsEvents.isCounted() && rsEvents.recordCount() < 1) {
            lstEvtViewer->clear();
            showPageStatus();
            tell(QStringLiteral("No records found!"));
            setPageButtonsEnabled(false);
            return;
        }
        setPageButtonsEnabled(true);
        lstEvtViewer->clear();
        chkSelectAll->setChecked(false);
        addRows(rows);
        showPageStatus();
        applyLocalSort();
        // The records of the page went away since the result was opened.
        if (rows.isEmpty())
            tell(QStringLiteral("No records found"));
    } catch (const std::exception& failure) {
        applyLocalSort();
        showPageStatus();
        tell(failureMessage(failure));
    }
}

void frmEventViewer::applyLocalSort()
{
    if (m_localSortColumn < 0)
        return;
    const Qt::SortOrder order = m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    lstEvtViewer->sortItems(m_localSortColumn, order);
    lstEvtViewer->header()->setSortIndicator(m_localSortColumn, order);
    lstEvtViewer->header()->setSortIndicatorShown(true);
}

// Each move seeks from the page shown, so a page turn costs the same at any depth.
void frmEventViewer::cmdFirst_Click()
{
    showPage([this] { return rsEvents.first(); });
}

void frmEventViewer::cmdPrev_Click()
{
    showPage([this] { return rsEvents.previous(); });
}

void frmEventViewer::cmdNext_Click()
{
    showPage([this] { return rsEvents.next(); });
}

void frmEventViewer::cmdLast_Click()
{
    // The last page is known once the load is counted.
    if (!rsEvents.isCounted() && m_count.isCounting())
        return;
    showPage([this] { return rsEvents.last(); });
}

void frmEventViewer::cmdRefresh_Click()
{
    loadEvents(QString());
}

void frmEventViewer::Form_KeyDown(int keyCode)
{
    if (keyCode == kKeyF5)
        cmdRefresh_Click();
}

void frmEventViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        Form_KeyDown(kKeyF5);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmEventViewer::chkSelectAll_Click()
{
    const int rows = lstEvtViewer->topLevelItemCount();
    if (rows < 1)
        return;
    const Qt::CheckState state = chkSelectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < rows; ++i)
        lstEvtViewer->topLevelItem(i)->setCheckState(0, state);
}

QList<QTreeWidgetItem*> frmEventViewer::checkedRows() const
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lstEvtViewer->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = lstEvtViewer->topLevelItem(i);
            item->checkState(0) == Qt::Checked)
            rows << item;
    return rows;
}

void frmEventViewer::cmdDelete_Click()
{
    if (lstEvtViewer->topLevelItemCount() < 1)
        return;
    QStringList ids;
    for (QTreeWidgetItem* item : checkedRows())
        ids << item->text(0);
    if (ids.isEmpty())
        return;
    // Deleted records cannot be brought back: the operator confirms, and No (the default) keeps
    // them.
    if (showMessage(QStringLiteral("Delete the %1 checked events? This cannot be undone.")
                        .arg(ids.size()),
                    QStringLiteral("Velk"), MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
        return;
    // A view without a record kind deletes nothing, so nothing is reported as deleted.
    const QString text = monitor::deleteStatement(recordKind(), ids);
    if (text.isEmpty())
        return;
    try {
        conEvents.beginTransaction();
        conEvents.execute(monitor::Statement{text, {}});
        conEvents.commit();
    } catch (const std::exception& failure) {
        conEvents.rollback();
        tell(failureMessage(failure));
        return;
    }
    tell(QStringLiteral("Events deleted successfully!"));
    chkSelectAll->setChecked(false);
    loadEvents(QString());
}

void frmEventViewer::lstEvtViewer_ColumnClick(int column)
{
    m_sortDescending = !m_sortDescending;
    const monitor::RecordKind kind = recordKind();
    if (column == 0 || column == 2) {
        if (kind == monitor::RecordKind::None)
            return;
        loadEvents(column == 0 ? monitor::idOrder(kind, m_sortDescending)
                               : monitor::dateOrder(kind, m_sortDescending));
        return;
    }
    m_localSortColumn = column;
    applyLocalSort();
}

void frmEventViewer::cmbInterfaces_Click()
{
    if (cmbInterfaces->currentIndex() < 0)
        return;
    strInterface = cmbInterfaces->currentText();
    if (strInterface != strPrevInterface) {
        strQuery = {};
        strPrevInterface = strInterface;
    }
    cmdSearch_Click();
}

void frmEventViewer::cmdSearch_Click()
{
    if (strInterface.isEmpty()) {
        tell(QStringLiteral("Please select an interface."));
        return;
    }
    {
        frmSearch search(mainWindow());
        search.strSearchInterface = strInterface.toLower();
        search.populateInterfaceList();
        showModal(search);
        if (!search.strSearchQuery.isEmpty())
            strQuery = search.strSearchQuery;
    }
    if (!strQuery.isEmpty())
        loadEvents(QString());
}

frmEventViewer::HitTest frmEventViewer::hitTestList(const QPoint& viewportPosition) const
{
    HitTest hit;
    QTreeWidgetItem* item = lstEvtViewer->itemAt(viewportPosition);
    const int column = lstEvtViewer->columnAt(viewportPosition.x());
    if (!item || column < 0)
        return hit;
    hit.onItem = true;
    hit.row = lstEvtViewer->indexOfTopLevelItem(item);
    hit.subItem = column;
    return hit;
}

bool frmEventViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstEvtViewer && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelectedRows();
        return true;
    }
    if (watched == lstEvtViewer->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        mousePosition = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (watched == lstEvtViewer->viewport() && event->type() == QEvent::Resize &&
        !m_columnsSizedByHand)
        sizeColumns();
    return QWidget::eventFilter(watched, event);
}

void frmEventViewer::lstEvtViewer_DblClick()
{
    const HitTest hit = hitTestList(mousePosition);
    if (!hit.onItem)
        return;
    QTreeWidgetItem* selected = lstEvtViewer->currentItem();
    if (!selected || selected->text(0).isEmpty())
        return;
    const auto hasText = [](const QString& text) { return !text.isEmpty() && text != u"-"; };
    const QString id = selected->text(0).trimmed();
    if (hit.subItem == 4 && hasText(selected->text(4))) {
        if (showEventDetails)
            showEventDetails(id, 4);
    } else if (hit.subItem == 7 && hasText(selected->text(7)) && selected->text(3) != u"Success") {
        if (showEventDetails)
            showEventDetails(id, 7);
    }
}

void frmEventViewer::lstEvtViewer_ContextMenu(const QPoint& viewportPosition)
{
    const HitTest hit = hitTestList(viewportPosition);
    if (!hit.onItem)
        return;
    QTreeWidgetItem* item = lstEvtViewer->topLevelItem(hit.row);
    lstEvtViewer->setCurrentItem(item, hit.subItem);
    // The error description's cell shows the response; every other cell the record's data.
    const int column = hit.subItem == 7 ? 7 : 4;
    QMenu menu(this);
    QAction* viewHere = menu.addAction(QStringLiteral("View here"));
    viewHere->setObjectName(QStringLiteral("mnuViewHere"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* chosen = menu.exec(lstEvtViewer->viewport()->mapToGlobal(viewportPosition));
    if (chosen == viewHere && viewRecordHere)
        viewRecordHere(item->text(0).trimmed(), column);
    else if (chosen == copy)
        copySelectedRows();
}

QString frmEventViewer::selectedRowsText() const
{
    QStringList lines;
    for (int i = 0; i < lstEvtViewer->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstEvtViewer->topLevelItem(i);
        if (!item->isSelected())
            continue;
        QStringList cells;
        // A cell's tabs and line breaks would split it; it goes on one line, as the list shows it.
        for (int column = 0; column < lstEvtViewer->columnCount(); ++column)
            cells << item->text(column).simplified();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void frmEventViewer::copySelectedRows() const
{
    const QString text = selectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void frmEventViewer::cmdNotifyMail_Click()
{
    if (notificationMail)
        notificationMail();
}

void frmEventViewer::cmdExit_Click()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

} // namespace kestro::gui
