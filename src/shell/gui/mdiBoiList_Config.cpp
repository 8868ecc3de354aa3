// The ERP parameters editor and the broker configuration editor. Each handler first closes the
// active child; frmERPParams and frmConfig are wired into these bodies as they land.
#include "shell/gui/mdiBoiList.h"

namespace kestro::gui {

void mdiBoiList::mnuErpParamResax_Click()
{
    closeActiveChild();
    // frmERPParams: lblHeader "ERP Parameters for Resax", strLInterface "resax", getFormControls
}

void mdiBoiList::mnuErpParamLon_Click()
{
    closeActiveChild();
    // frmERPParams: lblHeader "ERP Parameters for Lon", strLInterface "lon", getFormControls
}

void mdiBoiList::mnuEParamJV_Click()
{
    closeActiveChild();
    // frmERPParams: lblHeader "ERP Parameters for EPOS Journal vouchers",
    // strLInterface "EPOSJournalVoucher", getFormControls
}

void mdiBoiList::mnuEParamBT_Click()
{
    closeActiveChild();
    // frmERPParams: lblHeader "ERP Parameters for EPOS Bank Transactions",
    // strLInterface "EPOSBankTrans", getFormControls
}

void mdiBoiList::mnuTwinERPParams_Click()
{
    closeActiveChild();
    // frmERPParams: lblHeader "ERP Parameters for Twin", strLInterface "twin", getFormControls
}

void mdiBoiList::mnuAlcoaERPParams_Click()
{
    closeActiveChild();
    // frmERPParams: lblHeader "ERP Parameters for Alcoa", strLInterface "alcoa", getFormControls
}

void mdiBoiList::mnuWMSBrokerConfig_Click()
{
    closeActiveChild();
    // frmConfig, which shows itself as a child window when loaded; lblHeader
    // "Broker configuation for interface " + interfaceName as stored
}

} // namespace kestro::gui
