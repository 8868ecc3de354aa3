/*
 * Asks for a new password in a small modal dialog and hands back the trimmed text. ask() builds a
 * window, waits in showModal and then reads enteredPassword, which cmdSet_Click fills just before
 * it closes the window.
 */
#include "access/gui/frmInputPwd.h"

#include "base/gui/Controls.h"
#include "base/gui/Modal.h"
#include "base/gui/Accessibility.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestro::gui {

using namespace controls;

frmInputPwd::frmInputPwd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputPwd"));
    setWindowTitle(QStringLiteral("Password"));
    // Nine characters at most; the login window's password boxes take 50, so a password set here
    // also fits there.
    txtPwd = textBox(this, "txtPwd", 9, true);
    cmdSet = button(this, "cmdSet", QStringLiteral("Set"));
    cmdSet->setDefault(true);

    auto* row = new QHBoxLayout;
    QLabel* caption = label(this, "Label2", QStringLiteral("Password"));
    caption->setBuddy(txtPwd);
    row->addWidget(caption);
    row->addWidget(txtPwd);
    row->addWidget(cmdSet);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(this, "Label1", QStringLiteral("Please enter the password for new user")));
    layout->addLayout(row);

    connect(cmdSet, &QPushButton::clicked, this, &frmInputPwd::cmdSet_Click);
    bindEnterAndEscape(this, cmdSet, nullptr);
}

QString frmInputPwd::ask()
{
    frmInputPwd window(mainWindow());
    showModal(window);
    return window.enteredPassword;
}

void frmInputPwd::cmdSet_Click()
{
    // A box of blanks trims to an empty text, which frmUsers treats like a window closed without
    // Set.
    enteredPassword = txtPwd->text().trimmed();
    accept();
}

} // namespace kestro::gui
