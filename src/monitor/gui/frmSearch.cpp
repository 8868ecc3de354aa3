/*
 * Collects search parameters in a modal dialog and turns them into a statement for the caller. The
 * constructor only creates and wires the controls; populateInterfaceList fills them afterwards,
 * using strSearchInterface. Picking an object reloads the criteria that go with it, and the Search
 * button packs the current choices into a SearchRequest, stores the built statement in
 * strSearchQuery and accepts the dialog.
 */
#include "monitor/gui/frmSearch.h"

#include "monitor/EventSearch.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestro::gui {

frmSearch::frmSearch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("Please enter the Search Parameters"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));

    cmbInterfaceName = new QComboBox(this);
    cmbInterfaceName->setObjectName(QStringLiteral("cmbInterfaceName"));
    cmbSearch = new QComboBox(this);
    cmbSearch->setObjectName(QStringLiteral("cmbSearch"));
    txtSearchString = new QLineEdit(this);
    txtSearchString->setObjectName(QStringLiteral("txtSearchString"));
    cmbStatus = new QComboBox(this);
    cmbStatus->setObjectName(QStringLiteral("cmbStatus"));
    dtpstartDate = new QDateEdit(this);
    dtpstartDate->setObjectName(QStringLiteral("dtpstartDate"));
    dtpstartDate->setCalendarPopup(true);
    cmdSearch = new QPushButton(QStringLiteral("Search"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Object"), cmbInterfaceName);
    form->addRow(QStringLiteral("Search Criteria"), cmbSearch);
    form->addRow(QStringLiteral("Search Key"), txtSearchString);
    form->addRow(QStringLiteral("Status"), cmbStatus);
    form->addRow(QStringLiteral("Date"), dtpstartDate);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(cmdSearch, 0, Qt::AlignRight);

    connect(cmbInterfaceName, &QComboBox::currentIndexChanged, this,
            [this](int) { cmbInterfaceName_Click(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
}

void frmSearch::populateInterfaceList()
{
    cmbInterfaceName->clear();
    cmbInterfaceName->addItems(
        monitor::searchObjects(strSearchInterface, appState().interfaceName));
    cmbInterfaceName->setCurrentIndex(0);
    // Setting index 0 raises no signal when addItems has already made the first entry current, so
    // the criteria are loaded by a direct call.
    cmbInterfaceName_Click();
    cmbStatus->clear();
    cmbStatus->addItems({QStringLiteral("Success"), QStringLiteral("Error")});
    // addItems selects the first entry of an empty box; -1 undoes that, so the request carries no
    // status unless the operator picks one.
    cmbStatus->setCurrentIndex(-1);
    dtpstartDate->setDate(Clock::today());
}

void frmSearch::cmbInterfaceName_Click()
{
    // Clearing a filled object list reports index -1, and then there is no object to look up
    // criteria for.
    if (cmbInterfaceName->currentIndex() < 0)
        return;
    cmbSearch->clear();
    cmbSearch->addItems(monitor::searchCriteria(cmbInterfaceName->currentText()));
    cmbSearch->setCurrentIndex(-1);
}

void frmSearch::cmdSearch_Click()
{
    monitor::SearchRequest request;
    request.view = strSearchInterface;
    request.object = cmbInterfaceName->currentText();
    request.criterion = cmbSearch->currentIndex() >= 0 ? cmbSearch->currentText() : QString();
    request.key = txtSearchString->text().trimmed();
    // The index itself is the status value, 0 for Success and 1 for Error, so the order of the
    // entries in populateInterfaceList matters.
    if (cmbStatus->currentIndex() >= 0)
        request.status = cmbStatus->currentIndex();
    request.day = dtpstartDate->date();
    strSearchQuery = monitor::buildSearchStatement(request);
    accept();
}

} // namespace kestro::gui
