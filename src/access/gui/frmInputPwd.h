#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kestro::gui {

// The small modal window that asks the administrator for a user's new password.
class frmInputPwd : public QDialog {
    Q_OBJECT
public:
    explicit frmInputPwd(QWidget* parent = nullptr);

    // Opens a new window modally over the main window; answers enteredPassword, empty when the
    // window was closed without Set.
    static QString ask();

    // The password typed, without surrounding blanks, once Set was pressed; empty otherwise.
    QString enteredPassword;

    void cmdSet_Click();

private:
    QLineEdit* txtPwd;
    QPushButton* cmdSet;
};

} // namespace kestro::gui
