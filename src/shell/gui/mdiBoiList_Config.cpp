// The ERP parameters editor and the broker configuration editor. Each handler first closes the
// active child; frmERPParams and frmConfig are wired into these bodies as they land.
#include "config/gui/frmConfig.h"
#include "config/gui/frmERPParams.h"
#include "shell/ApplicationState.h"
#include "shell/gui/mdiBoiList.h"

#include <QLabel>

namespace kestro::gui {

void mdiBoiList::mnuErpParamResax_Click()
{
    closeActiveChild();
    // The window shows itself as a child when loaded, and unloads itself without a parameter file.
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(QStringLiteral("ERP Parameters for Resax"));
    window->strLInterface = QStringLiteral("resax");
    window->getFormControls();
}

void mdiBoiList::mnuErpParamLon_Click()
{
    closeActiveChild();
    // The window shows itself as a child when loaded, and unloads itself without a parameter file.
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(QStringLiteral("ERP Parameters for Lon"));
    window->strLInterface = QStringLiteral("lon");
    window->getFormControls();
}

void mdiBoiList::mnuEParamJV_Click()
{
    closeActiveChild();
    // The window shows itself as a child when loaded, and unloads itself without a parameter file.
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(QStringLiteral("ERP Parameters for EPOS Journal vouchers"));
    window->strLInterface = QStringLiteral("EPOSJournalVoucher");
    window->getFormControls();
}

void mdiBoiList::mnuEParamBT_Click()
{
    closeActiveChild();
    // The window shows itself as a child when loaded, and unloads itself without a parameter file.
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(QStringLiteral("ERP Parameters for EPOS Bank Transactions"));
    window->strLInterface = QStringLiteral("EPOSBankTrans");
    window->getFormControls();
}

void mdiBoiList::mnuTwinERPParams_Click()
{
    closeActiveChild();
    // The window shows itself as a child when loaded, and unloads itself without a parameter file.
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(QStringLiteral("ERP Parameters for Twin"));
    window->strLInterface = QStringLiteral("twin");
    window->getFormControls();
}

void mdiBoiList::mnuAlcoaERPParams_Click()
{
    closeActiveChild();
    // The window shows itself as a child when loaded, and unloads itself without a parameter file.
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(QStringLiteral("ERP Parameters for Alcoa"));
    window->strLInterface = QStringLiteral("alcoa");
    window->getFormControls();
}

void mdiBoiList::mnuWMSBrokerConfig_Click()
{
    closeActiveChild();
    // The window shows itself as a child when loaded.
    const QPointer<frmConfig> window = frmConfig::load();
    window->lblHeader->setText(QStringLiteral("Broker configuation for interface ") +
                               appState().interfaceName);
}

} // namespace kestro::gui
