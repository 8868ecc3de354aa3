#pragma once

#include "broker/gui/BrokerKeyring.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestro::gui {

// The modal window for the four broker connection values.
class frmLoginParams : public QDialog {
    Q_OBJECT
public:
    explicit frmLoginParams(QWidget* parent = nullptr);

    // Opens a new window modally over the main window; answers blnSetParms.
    static bool run();

    bool blnSetParms = false;

    void Form_Load();
    void cmdDone_Click();
    void cmdCancel_Click();

private:
    // The first of the four boxes that holds nothing but blanks, nullptr when all are filled.
    QLineEdit* firstEmptyBox() const;

    QLineEdit* txtUid;
    QLineEdit* txtPwd;
    QLineEdit* txtServer;
    QLineEdit* txtPort;
    QLabel* lblConnection;
    QCheckBox* chkRemember;
    std::unique_ptr<RememberInKeyring> keyringChoice;
    QPushButton* cmdDone;
    QPushButton* cmdCancel;
};

} // namespace kestro::gui
