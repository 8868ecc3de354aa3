#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace kestro::gui {

// The main window: hosts the child windows in its MDI area and carries the whole menu tree.
// Every menu entry's objectName is its menu name (mnuFile, mnuReceipts, ...); a menu with entries
// below it is a QMenu of that name whose menuAction() carries the same name, so entry(name) gives
// the action whose visibility counts for any menu.
class mdiBoiList : public QMainWindow {
    Q_OBJECT
public:
    explicit mdiBoiList(QWidget* parent = nullptr);
    ~mdiBoiList() override;

    // The action of a menu entry (for a menu with entries below it, its menuAction()).
    QAction* entry(const QString& name) const;
    // The menu of that name, nullptr for a leaf entry.
    QMenu* menu(const QString& name) const;
    QMdiArea* mdiArea() const { return m_area; }

    // Only File, Options and Help visible at the top level.
    void showStartMenus();
    // Shows the menus of the application state's interface, on top of the current state.
    void showInterfaceMenus();

    // Opens a widget as a child window, not modally; answers its subwindow.
    QMdiSubWindow* showChild(QWidget* child);
    // Closes (unloads) the active child window, if there is one.
    void closeActiveChild();

    void MDIForm_Resize();

    // File
    void mnuLogin_Click();
    void mnuExit_Click();

    // Start a broker process
    void mnuReceipts_Click();
    void mnuOutUpdateAdv_Click();
    void mnuCapsChange_Click();
    void mnuChangerepCompl_Click();
    void mnuChangeMats_Click();
    void mnuCreateHours_Click();
    void mnuCrtInvAdjOrd_Click();
    void mnuProdGuidenDownload_Click();
    void mnuResaxCreate_Click();
    void mnuLonCreate_Click();
    void mnuEposCreate_Click();
    void mnuTwinCreate_Click();
    void mnuAlcoaProcessFile_Click();
    void mnuAlcoaPOCreate_Click();
    void mnuAlcoaPRCreate_Click();
    void mnuAlcoaReport_Click();
    void mnuEdiprocess_Click();

    // Batch downloads (mdiBoiList_Requests.cpp)
    void mnuItemList_Click();
    void mnuEsconItemsList_Click();
    void mnuInboundList_Click();
    void mnuOutList_Click();
    void mnuEsconOBList_Click();
    void mnuProdOrderList_Click();
    void mnuEsconPOList_Click();
    void mnuMPSList_Click();
    void mnuCapsList_Click();

    // ERP parameters (mdiBoiList_Config.cpp)
    void mnuErpParamResax_Click();
    void mnuErpParamLon_Click();
    void mnuEParamJV_Click();
    void mnuEParamBT_Click();
    void mnuTwinERPParams_Click();
    void mnuAlcoaERPParams_Click();

    // Options
    void mnuLoginParam_Click();
    void mnuWMSBrokerConfig_Click(); // mdiBoiList_Config.cpp
    void mnuPeriodic_Click();        // mdiBoiList_Requests.cpp
    void mnuEvenView_Click();        // mdiBoiList_Monitor.cpp

    // Admin, Help
    void mnuUsers_Click();
    void mnuAbout_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closing the main window ends the program as Exit does: not past an editor whose unsaved
    // edits the operator keeps.
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (mdiBoiList::*)();

    // Closes every child window; false when one stays open (its edits kept).
    bool closeChildren();

    void buildMenus();
    // Runs a command handler; a failure it does not expect is shown by its description.
    void runCommand(Handler handler);
    // The start commands: close the active child, start the process, tell the outcome.
    void startCommand(const QString& processKey);
    // Applies one state letter: 'S' shown, 'H' hidden, anything else unchanged.
    void applyVisibility(const char* name, char state);
    // The Options menu's list of open child windows, after its entries.
    void updateWindowList();

    QMdiArea* m_area = nullptr;
    QHash<QString, QAction*> m_entries;
    QHash<QString, QMenu*> m_menus;
    QAction* m_windowListSeparator = nullptr;
    QList<QAction*> m_windowListEntries;
};

} // namespace kestro::gui
