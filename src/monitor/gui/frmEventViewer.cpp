#include "monitor/gui/frmEventViewer.h"

#include "monitor/EventRendering.h"
#include "monitor/gui/EventListDetails.h"
#include "monitor/gui/frmSearch.h"
#include "shell/ApplicationState.h"
#include "shell/Failure.h"
#include "shell/Prompter.h"
#include "shell/gui/CenterChildForm.h"
#include "shell/gui/Modal.h"

#if __has_include("broker/BrokerFiles.h")
#include "broker/BrokerFiles.h"
#define KESTRO_HAVE_BROKER_FILES 1
#endif

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestro::gui {

namespace {

frmEventViewer::ConnectionLookup& connectionLookup()
{
    static frmEventViewer::ConnectionLookup lookup;
    return lookup;
}

// The event database named by the broker configuration of the logged-in interface.
QString brokerConnectionString()
{
#ifdef KESTRO_HAVE_BROKER_FILES
    return broker::eventDbConnectionString();
#else
    return {};
#endif
}

// The hourglass for as long as a load runs, also when it fails.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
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
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1StringView(name));
    return button;
}

constexpr int kKeyF5 = 116;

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
    // Form_Unload: release the database objects.
    closeDatabase();
    lstEvtViewer->clear();
    strInterface.clear();
}

void frmEventViewer::buildControls()
{
    lblHeader = new QLabel(QStringLiteral("Events of interface "), this);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    cmbInterfaces = new QComboBox(this);
    cmbInterfaces->setObjectName(QStringLiteral("cmbInterfaces"));
    cmbInterfaces->setMinimumContentsLength(18);

    lstEvtViewer = new QTreeWidget(this);
    lstEvtViewer->setObjectName(QStringLiteral("lstEvtViewer"));
    lstEvtViewer->setRootIsDecorated(false);
    lstEvtViewer->setItemsExpandable(false);
    lstEvtViewer->setUniformRowHeights(false);
    lstEvtViewer->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstEvtViewer->setSelectionMode(QAbstractItemView::SingleSelection);
    lstEvtViewer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstEvtViewer->setWordWrap(true);
    lstEvtViewer->setAllColumnsShowFocus(true);
    lstEvtViewer->setSortingEnabled(false);
    lstEvtViewer->header()->setSectionsClickable(true);
    lstEvtViewer->header()->setStretchLastSection(false);
    lstEvtViewer->viewport()->installEventFilter(this);

    cmdFirst = makeButton(this, "cmdFirst", QStringLiteral("<<"));
    cmdPrev = makeButton(this, "cmdPrev", QStringLiteral("<"));
    cmdNext = makeButton(this, "cmdNext", QStringLiteral(">"));
    cmdLast = makeButton(this, "cmdLast", QStringLiteral(">>"));
    cmdSearch = makeButton(this, "cmdSearch", QStringLiteral("Search"));
    cmdDelete = makeButton(this, "cmdDelete", QStringLiteral("Delete Events"));
    cmdDelete->setToolTip(QStringLiteral("Deletes selected events"));
    cmdRefresh = makeButton(this, "cmdRefresh", QStringLiteral("Refresh"));
    cmdRefresh->setToolTip(QStringLiteral("Press F5 to refresh"));
    chkSelectAll = new QCheckBox(QStringLiteral("Select All"), this);
    chkSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    cmdNotifyMail = makeButton(this, "cmdNotifyMail", QStringLiteral("Notification mail"));
    cmdExit = makeButton(this, "cmdExit", QStringLiteral("Exit"));

    auto* top = new QHBoxLayout;
    top->addWidget(lblHeader, 1);
    top->addWidget(cmbInterfaces);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {cmdFirst, cmdPrev, cmdNext, cmdLast}) {
        b->setFixedWidth(40);
        bottom->addWidget(b);
    }
    bottom->addSpacing(12);
    bottom->addWidget(chkSelectAll);
    bottom->addStretch(1);
    for (QPushButton* b : {cmdSearch, cmdDelete, cmdRefresh, cmdNotifyMail, cmdExit})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstEvtViewer, 1);
    layout->addLayout(bottom);
    resize(960, 560);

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
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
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
    if (key == u"finance")
        views = {QStringLiteral("RESAX"), QStringLiteral("LON"), QStringLiteral("EPOS"),
                 QStringLiteral("TWIN")};
    else if (key == u"all")
        views = {QStringLiteral("RESAX"),      QStringLiteral("LON"),
                 QStringLiteral("EPOS"),       QStringLiteral("TWIN"),
                 QStringLiteral("WMS Upload"), QStringLiteral("WMS Download")};
    else if (key == u"fidaware")
        views = {QStringLiteral("Fidaware Upload"), QStringLiteral("Fidaware Download")};
    else if (key == u"escon")
        views = {QStringLiteral("Escon Download")};
    if (!views.isEmpty()) {
        cmbInterfaces->addItems(views);
        cmbInterfaces->setCurrentIndex(-1);
        cmbInterfaces->setVisible(true);
    } else {
        cmbInterfaces->setVisible(false);
        strInterface = appState().interfaceName;
        strQuery = monitor::Statement{buildDefaultQuery(), {}};
    }

    setColumns();

    try {
        const ConnectionLookup& lookup = connectionLookup();
        strConnString = lookup ? lookup() : brokerConnectionString();
    } catch (const std::exception& e) {
        showMessage(QString::fromUtf8(e.what()));
        strConnString.clear();
    }
    if (!strConnString.isEmpty())
        loadEvents(QString());
    else
        showMessage(QStringLiteral(
            "Data source for events not found. Pls contact your systems administrator"));
}

void frmEventViewer::setColumns()
{
    const QString key = appState().interfaceKey();
    const bool keyInformation = key == u"resax" || key == u"lon" || key == u"epos" ||
                                key == u"produktguiden" || key == u"twin";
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
    // Before the window is first laid out the list has no width of its own yet; the window's
    // width less its margins and the scroll bar stands in.
    const int listWidth =
        lstEvtViewer->isVisible() ? lstEvtViewer->viewport()->width() : width() - 2 * 12 - 20;
    const double w = listWidth / 10.0;
    const double widths[monitor::kEventColumnCount] = {0.75, 1.25, 1.0, 0.5, 1.5, 1.5, 2.0, 1.5};
    for (int i = 0; i < monitor::kEventColumnCount; ++i)
        lstEvtViewer->setColumnWidth(i, qRound(widths[i] * w));
}

void frmEventViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_columnsSized) {
        m_columnsSized = true;
        sizeColumns();
    }
}

QString frmEventViewer::buildDefaultQuery() const
{
    return monitor::buildDefaultQuery(strInterface);
}

void frmEventViewer::closeDatabase()
{
    rsEvents.close();
    conEvents.close();
}

void frmEventViewer::loadEvents(const QString& order)
{
    WaitCursor wait;
    lblHeader->setText(QStringLiteral("Events of interface ") + strInterface);
    if (strConnString.isEmpty() || strInterface.isEmpty())
        return;
    if (strQuery.isEmpty()) {
        showMessage(QStringLiteral("No events maintained for this interface"));
        return;
    }
    // Every load shows the records in the order it asks for.
    m_localSortColumn = -1;
    lstEvtViewer->header()->setSortIndicatorShown(false);
    try {
        const QString effective = order.isEmpty() ? monitor::defaultOrder(strInterface) : order;
        m_opened = monitor::orderedStatement(strQuery, order, strInterface);
        closeDatabase();
        lstEvtViewer->clear();
        conEvents.open(strConnString);
        rsEvents.open(conEvents, strQuery, effective, monitor::listKind(strInterface));
        iPageCount = rsEvents.pageCount();
        // A reload with fewer pages than the page shown before shows its last page.
        if (iPageCount >= 1 && iCurPage > iPageCount)
            iCurPage = iPageCount;
        if (iCurPage < 1)
            iCurPage = 1;
    } catch (const std::exception& e) {
        const auto* failure = dynamic_cast<const Failure*>(&e);
        showMessage(QStringLiteral("Error occured ") +
                    (failure ? failure->description() : QString::fromUtf8(e.what())));
        return;
    }
    fillEventPage();
}

void frmEventViewer::setPageButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {cmdFirst, cmdPrev, cmdNext, cmdLast})
        b->setEnabled(enabled);
}

void frmEventViewer::fillEventPage()
{
    try {
        if (rsEvents.recordCount() < 1) {
            showMessage(QStringLiteral("No records found!"));
            setPageButtonsEnabled(false);
            return;
        }
        setPageButtonsEnabled(true);
        lstEvtViewer->clear();
        chkSelectAll->setChecked(false);
        if (iCurPage < 1 || iCurPage > rsEvents.pageCount()) {
            showMessage(QStringLiteral("No records found"));
            return;
        }
        if (monitor::listKind(strInterface) == monitor::RecordKind::None)
            return;
        bool any = false;
        rsEvents.readPage(iCurPage, [this, &any](const QStringList& texts) {
            auto* item = new EventRowItem(lstEvtViewer, texts);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            any = true;
        });
        // The records of the page went away since the result was opened.
        if (!any)
            showMessage(QStringLiteral("No records found"));
        applyLocalSort();
    } catch (const std::exception& e) {
        const auto* failure = dynamic_cast<const Failure*>(&e);
        applyLocalSort();
        showMessage(failure ? failure->description() : QString::fromUtf8(e.what()));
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

void frmEventViewer::cmdFirst_Click()
{
    iCurPage = 1;
    fillEventPage();
}

void frmEventViewer::cmdPrev_Click()
{
    iCurPage = iCurPage < 2 ? 1 : iCurPage - 1;
    fillEventPage();
}

void frmEventViewer::cmdNext_Click()
{
    iCurPage = iCurPage >= iPageCount ? iPageCount : iCurPage + 1;
    if (iCurPage < 1)
        iCurPage = 1;
    fillEventPage();
}

void frmEventViewer::cmdLast_Click()
{
    iCurPage = iPageCount < 1 ? 1 : iPageCount;
    fillEventPage();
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

void frmEventViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (qobject_cast<QMdiSubWindow*>(parentWidget()))
        CenterChildForm(this);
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
    // A view without a record kind deletes nothing, so nothing is reported as deleted.
    const QString text = monitor::deleteStatement(recordKind(), ids);
    if (text.isEmpty())
        return;
    try {
        conEvents.beginTransaction();
        conEvents.execute(monitor::Statement{text, {}});
        conEvents.commit();
    } catch (const Failure& failure) {
        conEvents.rollback();
        showMessage(failure.description());
        return;
    }
    showMessage(QStringLiteral("Events deleted successfully!"));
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
        showMessage(QStringLiteral("Please select an interface."));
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
    if (watched == lstEvtViewer->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        mousePosition = static_cast<QMouseEvent*>(event)->position().toPoint();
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
