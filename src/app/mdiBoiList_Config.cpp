// The ERP parameters editor and the broker configuration editor. Each handler first closes the
// active child.
#include "config/gui/frmConfig.h"
#include "config/gui/frmERPParams.h"
#include "base/ApplicationState.h"
#include "base/InterfaceKeys.h"
#include "app/mdiBoiList.h"

#include <QLabel>

namespace kestro::gui {

namespace {
// The window shows itself as a child when loaded, and unloads itself without a parameter file.
void openErpParameters(const QString& header, const QString& key)
{
    const QPointer<frmERPParams> window = frmERPParams::load();
    window->lblHeader->setText(header);
    window->strLInterface = key;
    window->getFormControls();
}
} // namespace

void mdiBoiList::mnuErpParamResax_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Resax"), interfaces::resax);
}

void mdiBoiList::mnuErpParamLon_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Lon"), interfaces::lon);
}

void mdiBoiList::mnuEParamJV_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for EPOS Journal vouchers"),
                      QStringLiteral("EPOSJournalVoucher"));
}

void mdiBoiList::mnuEParamBT_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for EPOS Bank Transactions"),
                      QStringLiteral("EPOSBankTrans"));
}

void mdiBoiList::mnuTwinERPParams_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Twin"), interfaces::twin);
}

void mdiBoiList::mnuAlcoaERPParams_Click()
{
    closeActiveChild();
    openErpParameters(QStringLiteral("ERP Parameters for Alcoa"), interfaces::alcoa);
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
