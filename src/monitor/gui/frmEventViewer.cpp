#include "monitor/gui/frmEventViewer.h"

#include "broker/BrokerFiles.h"
#include "monitor/EventRendering.h"
#include "monitor/gui/EventList.h"
#include "monitor/gui/EventListDetails.h"
#include "monitor/gui/frmSearch.h"
#include "base/ApplicationState.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/InterfaceKeys.h"
#include "monitor/notify/SessionWatch.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/gui/CenterChildForm.h"
#include "base/gui/WindowFit.h"
#include "base/gui/WindowMemory.h"
#include "base/gui/Modal.h"
#include "base/gui/Accessibility.h"

#include <QApplication>
#include <QCheckBox>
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
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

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

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1StringView(name));
    return button;
}

// Whether the rows hold the record with that id.
bool holdsRecord(const monitor::EventResult::Rows& rows, const QString& id)
{
    return std::any_of(rows.begin(), rows.end(), [&id](const QStringList& row) {
        return !row.isEmpty() && row.first().trimmed() == id;
    });
}

// Page 1 where it holds the record, else the page that begins at it, read by seeking to its
// key; page 1 again where the result does not hold it (gone, or not part of the search).
monitor::EventResult::Rows seekRecord(monitor::EventResult& result, qint64 id, bool& found)
{
    const QString text = QString::number(id);
    monitor::EventResult::Rows rows = result.first();
    found = holdsRecord(rows, text);
    if (found)
        return rows;
    if (const std::optional<monitor::RecordKey> key = result.keyOf(id)) {
        monitor::EventResult::Rows at = result.reopenAt(*key);
        found = !at.isEmpty() && !at.first().isEmpty() && at.first().first().trimmed() == text;
        if (found)
            return at;
        rows = result.first();
    }
    return rows;
}

constexpr int kKeyF5 = 116;
constexpr QSize kPreferredSize(960, 560);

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

    lstEvtViewer = new EventList(this);
    lstEvtViewer->setCellSource([this](const QTreeWidgetItem& row, int column, int characters) {
        return wholeCellText(row, column, characters);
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
    // A failed check's description may be long: it wraps instead of widening the window.
    lblNewRecords->setWordWrap(true);
    m_strip = new monitor::DayStrip(this);
    connect(m_strip, &monitor::DayStrip::bucketChosen, this,
            [this](const monitor::Bucket& bucket, monitor::BucketSize size) { narrowTo(bucket, size); });
    connect(m_strip, &monitor::DayStrip::wholeViewChosen, this, [this] { showWholeView(); });
    connect(&m_histogram, &monitor::BackgroundHistogram::counted, m_strip,
            &monitor::DayStrip::setBuckets);
    connect(&m_histogram, &monitor::BackgroundHistogram::failed, m_strip,
            &monitor::DayStrip::showUnavailable);
    tmrPoll = new QTimer(this);
    tmrPoll->setObjectName(QStringLiteral("tmrPoll"));
    connect(tmrPoll, &QTimer::timeout, this, [this] { pollNewRecords(); });
    connect(&m_count, &monitor::BackgroundCount::counted, this, [this](int records) {
        rsEvents.setRecordCount(records);
        iPageCount = rsEvents.pageCount();
        showPageStatus();
    });
    connect(&m_countBefore, &monitor::BackgroundCount::counted, this, [this](int records) {
        rsEvents.setRecordsBefore(records);
        iCurPage = rsEvents.currentPage();
        iPageCount = rsEvents.pageCount();
        showPageStatus();
    });
    connect(&m_countBefore, &monitor::BackgroundCount::failed, this,
            [this](const QString& description) { tell(description); });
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
    layout->addWidget(m_strip);
    layout->addWidget(lstEvtViewer, 1);
    layout->addLayout(paging);
    layout->addLayout(bottom);
    resize(kPreferredSize);
    // Tab through the controls in the order they are seen.
    QWidget* previous = cmbInterfaces;
    QList<QWidget*> chain = m_strip->focusStops();
    chain << QList<QWidget*>{lstEvtViewer, cmdFirst, cmdPrev, cmdNext, cmdLast, chkSelectAll,
                             cmdSearch, cmdDelete, cmdRefresh, cmdNotifyMail, cmdExport, cmdExit};
    for (QWidget* next : std::as_const(chain)) {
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
    lstEvtViewer->setHeaders(interfaces::isFinanceSystem(key) || key == interfaces::produktguiden);
}

void frmEventViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startPolling();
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
    m_countBefore.abandon();
    m_histogram.abandon();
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
    // A new search or view ends a narrowing to one bar.
    if (m_narrowing && !(strQuery == m_narrowing->narrowed))
        m_narrowing.reset();
    m_strip->setNarrowed(m_narrowing.has_value());
    // Every load shows the records in the order it asks for.
    m_localSortColumn = -1;
    lstEvtViewer->header()->setSortIndicatorShown(false);
    lblNewRecords->clear();
    // The operator's place: where the page shown begins. A reload of the same records (Refresh,
    // F5, a sort, a delete, a search) seeks back to it; on page 1 it shows page 1 again, with
    // whatever arrived.
    std::optional<monitor::RecordKey> place;
    const QString placeOrder = m_loaded.order;
    if (rsEvents.isOpen() && rsEvents.currentPage() != 1 &&
        m_loaded.kind == monitor::listKind(strInterface))
        place = rsEvents.pageStart();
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
        // In another order the place is where its first record stands in that order.
        if (place && effective.compare(placeOrder, Qt::CaseInsensitive) != 0)
            place = rsEvents.keyOf(place->id);
        if (const std::optional<qint64> seek = std::exchange(m_seekRecord, std::nullopt)) {
            rows = seekRecord(rsEvents, *seek, m_seekFound);
            place.reset();
        } else {
            rows = place ? rsEvents.reopenAt(*place) : rsEvents.first();
        }
        iPageCount = rsEvents.pageCount();
    } catch (const std::exception& failure) {
        tell(failureMessage(failure, QStringLiteral("Error occured ")));
        return;
    }
    showPage([&rows] { return rows; });
    startCount();
    // Narrowed, the strip keeps the whole view's bars to choose another from.
    if (!m_narrowing)
        startHistogram();
    startPolling();
    monitor::sessionWatch().watch(strConnString, strInterface);
}

namespace {
bool g_dayStripCounted = true;
}

void frmEventViewer::setDayStripCounted(bool counted)
{
    g_dayStripCounted = counted;
}

void frmEventViewer::startHistogram()
{
    if (!g_dayStripCounted)
        return;
    if (!rsEvents.isOpen() || !rsEvents.paging()) {
        m_histogram.abandon();
        m_strip->setBuckets({}, monitor::BucketSize::Day);
        return;
    }
    m_strip->showCounting();
    const bool oneDay = strQuery.day.isValid();
    m_histogram.start(strConnString, conEvents.dialect(), rsEvents.countStatement(),
                      monitor::listKind(strInterface),
                      oneDay ? monitor::BucketSize::Hour : monitor::BucketSize::Day,
                      rsEvents.paging()->bound(), strQuery.day);
}

void frmEventViewer::narrowTo(const monitor::Bucket& bucket, monitor::BucketSize size)
{
    const monitor::Statement whole = m_narrowing ? m_narrowing->whole : strQuery;
    const monitor::Statement narrowed =
        monitor::narrowedStatement(whole, monitor::listKind(strInterface), bucket, size);
    m_narrowing = Narrowing{whole, narrowed, monitor::bucketSpan(bucket, size)};
    strQuery = narrowed;
    loadEvents(QString());
}

void frmEventViewer::showWholeView()
{
    if (!m_narrowing)
        return;
    strQuery = m_narrowing->whole;
    m_narrowing.reset();
    loadEvents(QString());
}

bool frmEventViewer::selectRecord(qint64 id)
{
    const QString text = QString::number(id);
    for (int i = 0; i < lstEvtViewer->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstEvtViewer->topLevelItem(i);
        if (row->text(0).trimmed() != text)
            continue;
        lstEvtViewer->clearSelection();
        lstEvtViewer->setCurrentItem(row, 0,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lstEvtViewer->scrollToItem(row, QAbstractItemView::PositionAtCenter);
        lstEvtViewer->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool frmEventViewer::showRecord(const QString& view, qint64 id)
{
    if (strConnString.isEmpty() || monitor::listKind(view) == monitor::RecordKind::None)
        return false;
    const bool otherView = view != strInterface;
    // A login with views to choose from offers only its own.
    if (otherView && (cmbInterfaces->isHidden() || cmbInterfaces->findText(view) < 0))
        return false;
    // Already there: nothing is loaded, so nothing is lost.
    if (!otherView && rsEvents.isOpen() && selectRecord(id))
        return true;

    const monitor::Statement whole{monitor::buildDefaultQuery(view), {}};
    // What the load holds beyond the view's own records, as the operator knows it. Another view
    // drops it; every load unchecks the rows.
    const auto narrowing = [this] {
        return m_narrowing ? QStringLiteral("the choice of %1 in the strip").arg(m_narrowing->span)
                           : QStringLiteral("the search");
    };
    QStringList dropped;
    if (otherView && !strQuery.isEmpty() &&
        !(strQuery == monitor::Statement{buildDefaultQuery(), {}}))
        dropped << narrowing();
    if (const qsizetype checked = checkedRows().size(); checked > 0)
        dropped << QStringLiteral("the %1 checked event%2")
                       .arg(checked)
                       .arg(checked == 1 ? QString() : QStringLiteral("s"));
    const auto confirmed = [this, &view, id](const QStringList& lost) {
        if (lost.isEmpty())
            return true;
        QString what = lost.join(QStringLiteral(" and "));
        what[0] = what[0].toUpper();
        return showMessage(QStringLiteral("Show record %1 of %2? %3 of %4 would be dropped.")
                               .arg(id)
                               .arg(view.trimmed(), what, strInterface.trimmed()),
                           QStringLiteral("Velk"), MessageButtons::YesNoDefaultNo) ==
               MessageAnswer::Yes;
    };
    if (!confirmed(dropped))
        return false;
    if (otherView) {
        cmbInterfaces->setCurrentIndex(cmbInterfaces->findText(view));
        strInterface = view;
        strPrevInterface = view;
        strQuery = whole;
        m_narrowing.reset();
    }
    m_seekRecord = id;
    m_seekFound = false;
    loadEvents(QString());
    m_seekRecord.reset(); // a load that ended early leaves it for no later one
    // A search or one bar of the strip that leaves the record out gives way to the whole view,
    // if the operator agrees.
    if (!m_seekFound && rsEvents.isOpen() && !(strQuery == whole)) {
        if (!confirmed({narrowing()}))
            return false;
        strQuery = whole;
        m_narrowing.reset();
        m_seekRecord = id;
        loadEvents(QString());
        m_seekRecord.reset();
    }
    if (!rsEvents.isOpen())
        return false;
    if (!m_seekFound || !selectRecord(id)) {
        // Told once where arrivals are told, not in a message to be closed.
        lblNewRecords->setText(
            QStringLiteral("Record %1 is no longer in the event database.").arg(id));
        return false;
    }
    return true;
}

void frmEventViewer::startPolling()
{
    if (isVisible() && settings().eventPollSeconds > 0 && !tmrPoll->isActive())
        tmrPoll->start(settings().eventPollSeconds * 1000);
}

void frmEventViewer::startCount()
{
    if (rsEvents.isOpen() && !rsEvents.isCounted())
        m_count.start(strConnString, rsEvents.countStatement());
    // A kept place is numbered by the records before it, counted beside the load.
    if (const monitor::Statement before = rsEvents.recordsBeforeStatement(); !before.isEmpty())
        m_countBefore.start(strConnString, before);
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
    // A kept place has its number once the records before it are counted.
    const QString page = rsEvents.isPageNumbered() ? locale.toString(iCurPage) : QStringLiteral("...");
    if (!counted) {
        lblPageStatus->setText(QStringLiteral("Page %1 (counting...)").arg(page));
        return;
    }
    const int records = rsEvents.recordCount();
    lblPageStatus->setText(QStringLiteral("Page %1 of %2 (%3 %4%5)")
                               .arg(page, locale.toString(rsEvents.pageCount()),
                                    locale.toString(records),
                                    records == 1 ? QStringLiteral("record")
                                                 : QStringLiteral("records"),
                                    m_narrowing ? QStringLiteral(" of ") + m_narrowing->span
                                                : QString()));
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
    } catch (const Failure& failure) {
        // Told once, on the line the arrivals show on: the check stops until the next load
        // instead of failing again every few seconds.
        tmrPoll->stop();
        lblNewRecords->setText(
            QStringLiteral("New records are no longer checked (%1). Refresh (F5) tries again.")
                .arg(failure.description().simplified()));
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

void frmEventViewer::showPage(const std::function<monitor::EventResult::Rows()>& move)
{
    if (!rsEvents.isOpen())
        return;
    try {
        const monitor::EventResult::Rows rows = move();
        iCurPage = rsEvents.currentPage();
        iPageCount = rsEvents.pageCount();
        if (rsEvents.isCounted() && rsEvents.recordCount() < 1) {
            lstEvtViewer->clear();
            showPageStatus();
            tell(QStringLiteral("No records found!"));
            setPageButtonsEnabled(false);
            return;
        }
        setPageButtonsEnabled(true);
        chkSelectAll->setChecked(false);
        lstEvtViewer->setRows(rows);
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
    lstEvtViewer->setAllChecked(chkSelectAll->isChecked());
}

QList<QTreeWidgetItem*> frmEventViewer::checkedRows() const
{
    return lstEvtViewer->checkedRows();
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
    return lstEvtViewer->hitTest(viewportPosition);
}

void frmEventViewer::lstEvtViewer_DblClick()
{
    const HitTest hit = hitTestList(lstEvtViewer->lastPressPosition());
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

std::optional<QString> frmEventViewer::viewHereBlocked(const QTreeWidgetItem& row, int column)
{
    // A status is always rendered from a stored code, even as "-".
    const QString text = row.text(column);
    if (text.isEmpty() || (text == u"-" && column != 3))
        return QStringLiteral("View here (nothing is recorded in this cell)");
    return std::nullopt;
}

void frmEventViewer::lstEvtViewer_ContextMenu(const QPoint& viewportPosition)
{
    const HitTest hit = hitTestList(viewportPosition);
    if (!hit.onItem)
        return;
    QTreeWidgetItem* item = lstEvtViewer->topLevelItem(hit.row);
    lstEvtViewer->setCurrentItem(item, hit.subItem);
    // "View here" shows the whole stored text of the cell under the pointer.
    const int column = hit.subItem;
    QMenu menu(this);
    QAction* viewHere = menu.addAction(viewHereBlocked(*item, column).value_or(
        QStringLiteral("View here")));
    viewHere->setObjectName(QStringLiteral("mnuViewHere"));
    viewHere->setEnabled(!viewHereBlocked(*item, column));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* chosen = menu.exec(lstEvtViewer->viewport()->mapToGlobal(viewportPosition));
    if (chosen == viewHere && viewRecordHere)
        viewRecordHere(item->text(0).trimmed(), column);
    else if (chosen == copy)
        copySelectedRows();
}

QString frmEventViewer::cellText(const QTreeWidgetItem& item, int column, int characters) const
{
    return lstEvtViewer->cellText(item, column, characters);
}

QString frmEventViewer::wholeCellText(const QTreeWidgetItem& item, int column,
                                      int characters) const
{
    try {
        const QString whole = rsEvents.wholeCell(item.text(0).trimmed(), column, characters);
        // A record deleted meanwhile keeps the text the list read.
        return whole.isNull() ? item.text(column) : whole;
    } catch (const std::exception&) {
        return item.text(column);
    }
}

QString frmEventViewer::selectedRowsText() const
{
    return lstEvtViewer->selectedRowsText();
}

void frmEventViewer::copySelectedRows() const
{
    lstEvtViewer->copySelectedRows();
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
