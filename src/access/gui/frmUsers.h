#pragma once

#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kestro::gui {

// User administration, a child window of the main window: operators, their passwords and
// their rights to the interfaces of this location.
class frmUsers : public QWidget {
    Q_OBJECT
public:
    explicit frmUsers(QWidget* parent = nullptr);

    // The relation mark each interface entry carries beside its tick.
    enum class Mark { None, Related, Removed };

    // Runs when the window is first shown: centres it and fills the lists.
    void Form_Load();
    void cmbUsers_Change();
    void cmbUsers_Click();
    void lstInterfaces_Click(int row);
    void cmdSave_Click();
    void cmdSetPwd_Click();
    void cmdDelete_Click();
    void cmdExit_Click();
    // Refills both lists from the user database; throws Failure, leaving the lists as they were.
    void refreshLists();

    Mark mark(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString userId() const;
    bool ticked(int row) const;
    void setTicked(int row, bool on);
    void setMark(int row, Mark value);
    void clearTicksAndMarks();
    void syncSelectAll();
    bool anyTicked() const;

    QComboBox* cmbUsers;
    QListWidget* lstInterfaces;
    QPushButton* cmdSave;
    QPushButton* cmdSetPwd;
    QPushButton* cmdDelete;
    QPushButton* cmdExit;
    bool m_loaded = false;
    bool m_updating = false; // ticks set by the program, not by the operator
};

} // namespace kestro::gui
