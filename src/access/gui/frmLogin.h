#pragma once

#include <QDialog>

#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestro::gui {

// The login window: user id, password and one interface of this location; also lets an
// operator change his own password. Shown modally (through showModal) over the main window; a
// new window is made for every login, since loading happens when it is created.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);

    // False until a login succeeds; read by the opener after the window has closed.
    bool OK = false;

    void Form_Load();
    void txtUid_Change();
    void cmdDone_Click();
    void cmdCancel_Click();
    void cmdChangePwd_Click();
    void cmdChange_Click();
    void cmdPwdCancel_Click();

Q_SIGNALS:
    // A login succeeded and the application state holds the new interface: the main window
    // shows that interface's menus (connected to its showInterfaceMenus).
    void interfaceMenusRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool loadInterfaces();
    bool checkLogin();
    bool changePassword();
    void showChangePanel(bool shown);

    QLineEdit* txtUid;
    QLineEdit* txtPwd;
    QComboBox* cmbInterface;
    QPushButton* cmdDone;
    QPushButton* cmdCancel;
    QPushButton* cmdChangePwd;
    QFrame* frChangePwd;
    QLineEdit* txtOldPwd;
    QLineEdit* txtNewPwd;
    QLineEdit* txtConfirmPwd;
    QPushButton* cmdChange;
    QPushButton* cmdPwdCancel;
    // The login controls under the change-password panel, with their own focus policies.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> m_coveredFocus;
};

} // namespace kestro::gui
