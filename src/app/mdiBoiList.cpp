/*
 * Builds the main window's menus from one table, shows or hides them according to the chosen
 * interface, and runs the handler of a chosen entry. The constructor creates the menus;
 * showStartMenus then sets the state before login, and showInterfaceMenus lays one row of a second
 * table over it. Object names tie the two tables together through m_entries. A chosen command
 * passes through runCommand, which guards it against failures. Child windows live in the MDI area,
 * and their list at the end of the mnuOption menu is rebuilt on activation and whenever that menu
 * opens.
 */
#include "app/mdiBoiList.h"

#include "base/ApplicationState.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/InterfaceKeys.h"
#include "base/Prompter.h"
#include "base/gui/CenterChildForm.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/Modal.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>

#include <array>
#include <string>
#include <vector>
#include <exception>

namespace kestro::gui {

namespace {

// One line of the menu tree. Nesting comes from order and level alone: an entry belongs to the
// nearest earlier entry one level up, so a level may rise by only one from one line to the next.
// Names must be unique, because they are the lookup keys. An entry with a null handler is created
// but gets no connection.
struct MenuItem {
    int level;           // 0 for the menu bar
    const char* name;    // objectName
    const char* caption; // with its accelerator
    void (mdiBoiList::*handler)();
    bool unavailable; // never made available by any code
};

// The menu tree in display order; an entry followed by a deeper one is a menu of its own.
constexpr auto menuTree = std::to_array<MenuItem>({
    {0, "mnuFile", "&File", nullptr, false},
    {1, "mnuLogin", "&Login", &mdiBoiList::mnuLogin_Click, false},
    {1, "mnuExit", "E&xit", &mdiBoiList::mnuExit_Click, false},
    {0, "mnuFidaware", "Fidaware", nullptr, false},
    {1, "mnuint2", "Items", nullptr, false},
    {2, "mnuItemList", "List", &mdiBoiList::mnuItemList_Click, false},
    {1, "mnuInbound", "&Inbound", nullptr, false},
    {2, "mnuFWInbound", "Inbound Orders", nullptr, false},
    {3, "mnuInboundList", "List", &mdiBoiList::mnuInboundList_Click, false},
    {3, "mnuReceipts", "Maintain Receipts", &mdiBoiList::mnuReceipts_Click, false},
    {1, "mnuOutbound", "&Outbound", nullptr, false},
    {2, "mnuFWOutbound", "Outbound Advice", nullptr, false},
    {3, "mnuOutList", "List", &mdiBoiList::mnuOutList_Click, false},
    {3, "mnuOutUpdateAdv", "Update", &mdiBoiList::mnuOutUpdateAdv_Click, false},
    {2, "mnuCapsTRP", "Planning Data for Fidaware", nullptr, false},
    {3, "mnuCapsList", "List", &mdiBoiList::mnuCapsList_Click, false},
    {3, "mnuCapsChange", "Change", &mdiBoiList::mnuCapsChange_Click, false},
    {1, "mnuProd", "Production", nullptr, false},
    {2, "mnuProdOrder", "Production Order", nullptr, false},
    {3, "mnuProdOrderList", "List", &mdiBoiList::mnuProdOrderList_Click, false},
    {2, "mnuEstMats", "Estimated Materials", nullptr, true},
    {3, "mnuEstMatList", "List", nullptr, false},
    {2, "mnuRepOrdrCmpl", "Report Orders Complete", nullptr, false},
    {3, "mnuChangerepCompl", "Update", &mdiBoiList::mnuChangerepCompl_Click, false},
    {2, "mnuMatsIssue", "Materials To issue", nullptr, false},
    {3, "mnuChangeMats", "Update", &mdiBoiList::mnuChangeMats_Click, false},
    {2, "mnuHoursAcct", "Hours Accounting", nullptr, false},
    {3, "mnuCreateHours", "Create", &mdiBoiList::mnuCreateHours_Click, false},
    {1, "mnuMPS", "MPS Data", nullptr, false},
    {2, "mnuMPSList", "List", &mdiBoiList::mnuMPSList_Click, false},
    {1, "mnuInvAdjOrd", "Inventory Adjustment Orders", nullptr, false},
    {2, "mnuCrtInvAdjOrd", "Create", &mdiBoiList::mnuCrtInvAdjOrd_Click, false},
    {0, "mnuEscon", "ESCON", nullptr, false},
    {1, "mnuEsconItems", "Items", nullptr, false},
    {2, "mnuEsconItemsList", "List", &mdiBoiList::mnuEsconItemsList_Click, false},
    {1, "mnuEsconOutbound", "Outbound Orders", nullptr, false},
    {2, "mnuEsconOBList", "List", &mdiBoiList::mnuEsconOBList_Click, false},
    {1, "mnuEsconProdOrder", "Production Orders", nullptr, false},
    {2, "mnuEsconPOList", "List", &mdiBoiList::mnuEsconPOList_Click, false},
    {0, "mnuProdGuiden", "Productguiden", nullptr, false},
    {1, "mnuProdGuidenDownload", "Download", &mdiBoiList::mnuProdGuidenDownload_Click, false},
    {0, "mnuFinance", "Finance", nullptr, false},
    {1, "mnuResax", "Resax", nullptr, false},
    {2, "mnuResaxCreate", "Create", &mdiBoiList::mnuResaxCreate_Click, false},
    {2, "mnuErpParamResax", "ERP Parameters", &mdiBoiList::mnuErpParamResax_Click, false},
    {2, "mnuResaxConfig", "Broker Configuration", nullptr, true},
    {1, "mnuLon", "Lon", nullptr, false},
    {2, "mnuLonCreate", "Create", &mdiBoiList::mnuLonCreate_Click, false},
    {2, "mnuErpParamLon", "ERP Parameters", &mdiBoiList::mnuErpParamLon_Click, false},
    {2, "mnuLonConfig", "Broker Configuration", nullptr, true},
    {1, "mnuEpos", "EPOS", nullptr, false},
    {2, "mnuEposCreate", "Create", &mdiBoiList::mnuEposCreate_Click, false},
    {2, "mnuErpParamEPOS", "ERP Parameters", nullptr, false},
    {3, "mnuEParamJV", "Journal Vouchers", &mdiBoiList::mnuEParamJV_Click, false},
    {3, "mnuEParamBT", "Bank Transactions", &mdiBoiList::mnuEParamBT_Click, false},
    {2, "mnuEPOSConfig", "Broker Configuration", nullptr, true},
    {1, "mnuTwin", "Twin", nullptr, false},
    {2, "mnuTwinCreate", "Create", &mdiBoiList::mnuTwinCreate_Click, false},
    {2, "mnuTwinERPParams", "ERP Parameters", &mdiBoiList::mnuTwinERPParams_Click, false},
    {0, "mnuAlcoa", "ALCOA", nullptr, false},
    {1, "mnuAlcoaProcessFile", "Process ASCII file", &mdiBoiList::mnuAlcoaProcessFile_Click, false},
    {1, "mnuAlcoaPO", "Purchase Orders", nullptr, false},
    {2, "mnuAlcoaPOCreate", "Create", &mdiBoiList::mnuAlcoaPOCreate_Click, false},
    {1, "mnuAlcoaPR", "Purchase Receipts", nullptr, false},
    {2, "mnuAlcoaPRCreate", "Create", &mdiBoiList::mnuAlcoaPRCreate_Click, false},
    {1, "mnuAlcoaReport", "Process Report", &mdiBoiList::mnuAlcoaReport_Click, false},
    {1, "mnuAlcoaERPParams", "ERP Parameters", &mdiBoiList::mnuAlcoaERPParams_Click, false},
    {0, "mnuEdiman", "EDIMAN", nullptr, false},
    {1, "mnuEdiprocess", "Process ASCII File", &mdiBoiList::mnuEdiprocess_Click, false},
    {0, "mnuOption", "&Options", nullptr, false},
    {1, "mnuLoginParam", "Broker Connection", &mdiBoiList::mnuLoginParam_Click, false},
    {1, "mnuWMSBrokerConfig", "Broker Configuration", &mdiBoiList::mnuWMSBrokerConfig_Click, false},
    {1, "mnuPeriodic", "Periodic Processes", &mdiBoiList::mnuPeriodic_Click, false},
    {1, "mnuEvenView", "Event Viewer", &mdiBoiList::mnuEvenView_Click, false},
    {0, "mnuAdmin", "&Admin", nullptr, false},
    {1, "mnuUsers", "Users", &mdiBoiList::mnuUsers_Click, false},
    {0, "mnuHelp", "Help", nullptr, false},
    {1, "mnuAbout", "About", &mdiBoiList::mnuAbout_Click, false},
});

// The menus whose visibility an interface decides, in the order of the rows below.
constexpr std::array<const char*, 13> interfaceColumns = {
    "mnuFidaware", "mnuEscon", "mnuProdGuiden", "mnuFinance", "mnuResax", "mnuLon", "mnuEpos",
    "mnuTwin", "mnuAlcoa", "mnuEdiman", "mnuOption", "mnuEvenView", "mnuAdmin"};

// What one interface does to the menus. Because the first match wins, a row with a location must
// stand before the row for the same key without one: finance in Sweden shows mnuResax, mnuLon and
// mnuTwin, while finance elsewhere falls through to the next row and shows mnuEpos instead. A dot
// keeps whatever state the entry had before, so the result can depend on earlier calls.
struct InterfaceRow {
    QLatin1StringView key; // the interface key
    const char* location;  // lower-cased location it needs, nullptr for any
    const char* states;    // per column: S shown, H hidden, . unchanged
};

// The first matching row applies; an interface that matches none changes nothing.
constexpr auto interfaceRows = std::to_array<InterfaceRow>({
    {interfaces::all, nullptr, "S.SS....SHS.S"},
    {interfaces::resax, nullptr, "HHHSSHHHHHSSH"},
    {interfaces::lon, nullptr, "HHHSHSHHHHSSH"},
    {interfaces::epos, nullptr, "HHHSHHSHHHSSH"},
    {interfaces::twin, nullptr, "HHHSHHHSHHSSH"},
    {interfaces::fidaware, nullptr, "SHHH....HHSSH"},
    {interfaces::produktguiden, nullptr, "HHSH....HHSSH"},
    {interfaces::admin, nullptr, "HHHH....HHH.S"},
    {interfaces::finance, "sweden", "HHHSSSHSHHSSH"},
    {interfaces::finance, nullptr, "HHHSHHSHHHSSH"},
    {interfaces::escon, nullptr, "HSHH....HHSSH"},
    {interfaces::alcoa, nullptr, "HHHH....SHSSH"},
    {interfaces::ediman, nullptr, "HHHH....HSSHH"},
});

// Checked at compile time, because showInterfaceMenus indexes each states string by column without
// looking at its length. A new column therefore needs a letter in every row before the program
// builds again.
constexpr bool everyRowHasEveryColumn()
{
    for (const InterfaceRow& row : interfaceRows)
        if (std::char_traits<char>::length(row.states) != interfaceColumns.size())
            return false;
    return true;
}
static_assert(everyRowHasEveryColumn());

// The letter a caption's accelerator mark stands before, lower-cased; a null character for none.
QChar acceleratorOf(const QString& caption)
{
    // Stops one short of the end, so an empty caption or a final '&' gives no accelerator. A
    // doubled '&&' is a literal ampersand in Qt, and both characters are skipped.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toLower();
    }
    return {};
}

// Gives a caption without an accelerator one that no other entry of its menu uses: the first
// letter of a word if one is free, else its first free letter. The keyboard then reaches every
// menu and entry with Alt and letters.
QString withAccelerator(const QString& caption, QSet<QChar>& taken)
{
    // A caption that has its mark already is returned unchanged; the caller has put its letter
    // into the set beforehand.
    if (!acceleratorOf(caption).isNull())
        return caption;
    const auto markAt = [&](qsizetype i) {
        taken.insert(caption.at(i).toLower());
        return caption.left(i) + QLatin1Char('&') + caption.mid(i);
    };
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption.at(i).isLetter() && (i == 0 || caption.at(i - 1) == QLatin1Char(' ')) &&
            !taken.contains(caption.at(i).toLower()))
            return markAt(i);
    // Second choice is any free letter or digit. With i taken, "Items" becomes "I&tems". If
    // nothing is free, the caption stays without a mark.
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption.at(i).isLetterOrNumber() && !taken.contains(caption.at(i).toLower()))
            return markAt(i);
    return caption;
}

// The captions of the menu tree with an accelerator in every one, unique within each menu.
QStringList captionsWithAccelerators()
{
    // Entry i's menu is identified by the index of the entry that opens it (-1 for the menu bar).
    std::vector<int> parentOf(menuTree.size(), -1);
    // Holds the index of the latest entry seen at each level. For the first lines, mnuFile (0)
    // opens the menu of mnuLogin (1) and mnuExit (2), and mnuFidaware (3) that of mnuint2 (4),
    // which in turn opens that of mnuItemList (5). Old indexes at deeper levels do no harm, since
    // a deeper entry comes after its own opener has overwritten the slot.
    std::array<int, 5> openAt{-1, -1, -1, -1, -1};
    for (std::size_t i = 0; i < menuTree.size(); ++i) {
        const int level = menuTree[i].level;
        parentOf[i] = level == 0 ? -1 : openAt[static_cast<std::size_t>(level - 1)];
        openAt[static_cast<std::size_t>(level)] = static_cast<int>(i);
    }
    // Two passes are needed: the marks written in the table are reserved first, and only then are
    // free letters handed out. In a single pass "Items" would take the i that "&Inbound", further
    // down the same menu, already uses. The sets are kept per parent, so different menus may use
    // the same letter.
    QHash<int, QSet<QChar>> taken;
    for (std::size_t i = 0; i < menuTree.size(); ++i)
        if (const QChar mark = acceleratorOf(QString::fromLatin1(menuTree[i].caption)); !mark.isNull())
            taken[parentOf[i]].insert(mark);
    QStringList captions;
    for (std::size_t i = 0; i < menuTree.size(); ++i)
        captions << withAccelerator(QString::fromLatin1(menuTree[i].caption), taken[parentOf[i]]);
    return captions;
}

} // namespace

mdiBoiList::mdiBoiList(QWidget* parent) : QMainWindow(parent), m_area(new QMdiArea(this))
{
    setObjectName(QStringLiteral("mdiBoiList"));
    setWindowTitle(QStringLiteral("Kestro"));
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_area);
    buildMenus();
    // Connected after buildMenus, because updateWindowList uses the mnuOption menu and the
    // separator created there.
    connect(m_area, &QMdiArea::subWindowActivated, this, &mdiBoiList::updateWindowList);
    setMainWindow(this);
}

mdiBoiList::~mdiBoiList()
{
    // The children close with the MDI area after this object is gone: no more window list.
    disconnect(m_area, nullptr, this, nullptr);
}

void mdiBoiList::buildMenus()
{
    // parents[level] is the menu that entries of level + 1 go into.
    std::array<QMenu*, 4> parents{};
    const QStringList captions = captionsWithAccelerators();
    for (std::size_t i = 0; i < menuTree.size(); ++i) {
        const MenuItem& item = menuTree[i];
        const QString name = QString::fromLatin1(item.name);
        const QString& caption = captions.at(static_cast<qsizetype>(i));
        // Looks one line ahead: a deeper next entry makes this one a menu. Entries at level 0
        // become menus in any case, as they go on the menu bar. The slot in parents is overwritten
        // by each new menu of that level, which is how later entries find their parent.
        const bool hasEntries = i + 1 < menuTree.size() && menuTree[i + 1].level > item.level;
        QAction* action = nullptr;
        if (hasEntries || item.level == 0) {
            QMenu* menu = item.level == 0 ? menuBar()->addMenu(caption)
                                          : parents[item.level - 1]->addMenu(caption);
            menu->setObjectName(name);
            action = menu->menuAction();
            parents[item.level] = menu;
            m_menus.insert(name, menu);
        } else {
            action = parents[item.level - 1]->addAction(caption);
            if (item.handler) {
                // Copied to a local so that the lambda holds the member pointer by value. Going
                // through runCommand gives every menu command the same failure handling.
                const Handler handler = item.handler;
                connect(action, &QAction::triggered, this, [this, handler] { runCommand(handler); });
            }
        }
        action->setObjectName(name);
        // For a menu this is its menuAction, so disabling mnuEstMats also closes the way to
        // mnuEstMatList below it.
        if (item.unavailable)
            action->setEnabled(false);
        // Menus are entered here too, through their menuAction, so applyVisibility treats menus
        // and plain entries alike.
        m_entries.insert(name, action);
    }

    // The table must contain mnuOption as a menu, since the pointer is used without a check. The
    // separator comes after the table's entries, and the window list is appended behind it; it
    // stays hidden while no child window exists.
    QMenu* options = m_menus.value(QStringLiteral("mnuOption"));
    m_windowListSeparator = options->addSeparator();
    m_windowListSeparator->setVisible(false);
    connect(options, &QMenu::aboutToShow, this, &mdiBoiList::updateWindowList);
}

QAction* mdiBoiList::entry(const QString& name) const { return m_entries.value(name); }
QMenu* mdiBoiList::menu(const QString& name) const { return m_menus.value(name); }

// Any letter but S or H, such as the dot of the interface table, leaves the entry alone, and so
// does a name that is not in the menu tree. Hiding a menu takes its entries out of reach without
// changing their own visibility.
void mdiBoiList::applyVisibility(const char* name, char state)
{
    if (state != 'S' && state != 'H')
        return;
    if (QAction* action = entry(QString::fromLatin1(name)))
        action->setVisible(state == 'S');
}

// Sets the top-level menus only. Submenus such as mnuResax keep their state, out of reach while
// mnuFinance is hidden, until a row of the interface table names them.
void mdiBoiList::showStartMenus()
{
    applyVisibility("mnuFile", 'S');
    applyVisibility("mnuFidaware", 'H');
    applyVisibility("mnuEscon", 'H');
    applyVisibility("mnuProdGuiden", 'H');
    applyVisibility("mnuFinance", 'H');
    applyVisibility("mnuAlcoa", 'H');
    applyVisibility("mnuEdiman", 'H');
    applyVisibility("mnuOption", 'S');
    applyVisibility("mnuAdmin", 'H');
    applyVisibility("mnuHelp", 'S');
}

void mdiBoiList::showInterfaceMenus()
{
    // Guarded here as well, because the login window's signal calls this method directly and not
    // through runCommand.
    guarded([this] {
        const QString key = appState().interfaceKey();
        // Lower-cased to match the table, so "Sweden" and "SWEDEN" both find the "sweden" row.
        const QString location = appState().location.toLower();
        for (const InterfaceRow& row : interfaceRows) {
            if (key != row.key)
                continue;
            if (row.location && location != QLatin1String(row.location))
                continue;
            for (std::size_t column = 0; column < interfaceColumns.size(); ++column)
                applyVisibility(interfaceColumns[column], row.states[column]);
            // Leaves at the first match; otherwise the general finance row would undo the one for
            // Sweden.
            return;
        }
    });
}

QMdiSubWindow* mdiBoiList::showChild(QWidget* child) { return gui::showChild(child); }

void mdiBoiList::closeActiveChild() { gui::closeActiveChild(); }

// A failure thrown by a handler ends that command only, and the window stays usable.
void mdiBoiList::runCommand(Handler handler)
{
    guarded([this, handler] { (this->*handler)(); });
}

void mdiBoiList::MDIForm_Resize()
{
    // With no active child there is nothing to centre, as when the window is first laid out.
    if (QMdiSubWindow* child = activeChild())
        CenterChildForm(child);
}

void mdiBoiList::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    MDIForm_Resize();
}

void mdiBoiList::updateWindowList()
{
    QMenu* options = menu(QStringLiteral("mnuOption"));
    // Called from the activation of a window this list may have just activated: the old entries
    // leave the menu now and are deleted once their signal has returned.
    for (QAction* action : std::as_const(m_windowListEntries)) {
        options->removeAction(action);
        action->deleteLater();
    }
    // Emptied before the list is filled again, so an entry waiting for deletion is never removed a
    // second time.
    m_windowListEntries.clear();
    // Creation order keeps a window's number steady while the operator switches between windows;
    // closing one moves the later ones up.
    const QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    m_windowListSeparator->setVisible(!windows.isEmpty());
    QMdiSubWindow* current = m_area->currentSubWindow();
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        // The ampersand makes the number the accelerator: the second window, titled Users, appears
        // as "&2 Users". The title is put in last, so a percent sign with a digit in it is not
        // taken for a place to fill.
        QAction* action = options->addAction(QStringLiteral("&%1 %2").arg(number).arg(window->windowTitle()));
        action->setObjectName(QStringLiteral("mnuWindowList%1").arg(number));
        action->setCheckable(true);
        // Ticks the current window's entry; with no current window, no entry is ticked.
        action->setChecked(window == current);
        // The window can be closed while its entry still exists. QPointer then turns null, and
        // choosing the entry does nothing instead of using a deleted window.
        connect(action, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(window)] {
            if (target)
                m_area->setActiveSubWindow(target);
        });
        m_windowListEntries.append(action);
    }
}

} // namespace kestro::gui
