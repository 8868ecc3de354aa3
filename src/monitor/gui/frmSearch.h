#pragma once

#include "monitor/Statement.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kestro::gui {

// The modal dialog "Search": a business object, optionally a criterion with a key, optionally a
// status, and a day. Search builds the statement (run by the event viewer, never here).
class frmSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);

    // The viewer's selected interface, lower-cased; set before populateInterfaceList.
    QString strSearchInterface;
    // The statement built by Search; empty when the dialog closed without one.
    monitor::Statement strSearchQuery;

    void populateInterfaceList();
    void cmbInterfaceName_Click();
    void cmdSearch_Click();

private:
    QComboBox* cmbInterfaceName = nullptr;
    QComboBox* cmbSearch = nullptr;
    QLineEdit* txtSearchString = nullptr;
    QComboBox* cmbStatus = nullptr;
    QDateEdit* dtpstartDate = nullptr;
    QPushButton* cmdSearch = nullptr;
};

} // namespace kestro::gui
