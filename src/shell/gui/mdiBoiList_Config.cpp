// The ERP parameters editor and the broker configuration editor. Each handler first closes the
// active child; frmERPParams and frmConfig are wired into these bodies as they land.
#include "config/gui/frmConfig.h"
#include "config/gui/frmERPParams.h"
#include "shell/ApplicationState.h"
#include "shell/gui/mdiBoiList.h"

#include <QLabel>

namespace kestro::gui {

namespace {
// Loads the editor, which shows itself as a child window when loaded and unloads itself
// without a parameter file, then gives it its header and key and has it read its parameters.
void openErpParameters(const QString& header, const QString& interfaceKey)
{
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(header);
    window->strLInterface = interfaceKey;
    window->getFormControls();
}
} // namespace

void mdiBoiList::mnuErpParamResax_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Resax"), QStringLiteral("resax"));
}

void mdiBoiList::mnuErpParamLon_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Lon"), QStringLiteral("lon"));
}

void mdiBoiList::mnuEParamJV_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for EPOS Journal vouchers"), QStringLiteral("EPOSJournalVoucher"));
}

void mdiBoiList::mnuEParamBT_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for EPOS Bank Transactions"), QStringLiteral("EPOSBankTrans"));
}

void mdiBoiList::mnuTwinERPParams_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Twin"), QStringLiteral("twin"));
}

void mdiBoiList::mnuAlcoaERPParams_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Alcoa"), QStringLiteral("alcoa"));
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
