/*
 * Manages the users of one location and the interfaces each may use. Each row of the list carries
 * a tick, which the operator sees, and a hidden mark that remembers whether the row was ticked
 * earlier; row 0 is "Select All" and the interfaces start at row 1. Choosing a user loads his
 * relations into ticks and marks, clicks update both, and cmdSave_Click turns them into inserts
 * and deletes. After a successful write refreshLists reads everything anew. Changes made by the
 * code itself run under m_updating, so that they are not taken for clicks.
 */
#include "access/gui/frmUsers.h"

#include "access/PasswordHasher.h"
#include "access/UserDatabase.h"
#include "access/gui/frmInputPwd.h"
#include "base/ApplicationState.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/CenterChildForm.h"
#include "base/gui/Controls.h"
#include "base/gui/Accessibility.h"
#include "base/gui/WindowFit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace kestro::gui {

using namespace controls;
using access::PasswordHasher;
using access::UserDatabase;

namespace {
// A role above Qt::UserRole is free for the program's own data. The mark lives in the list item
// itself, so it disappears with the row when the list is cleared.
constexpr int markRole = Qt::UserRole + 1;
const QString selectAllText = QStringLiteral("Select All");

// Read from the state at each call, so the window follows the location that the login stored.
QString location() { return appState().location; }
} // namespace

frmUsers::frmUsers(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("User Management"));

    cmbUsers = new QComboBox(this);
    cmbUsers->setObjectName(QStringLiteral("cmbUsers"));
    cmbUsers->setEditable(true);
    // A typed id does not join the list by itself; it appears there when refreshLists reads it
    // back from the database.
    cmbUsers->setInsertPolicy(QComboBox::NoInsert);
    cmbUsers->setCompleter(nullptr); // a new id is typed in full, never completed to another
    lstInterfaces = new QListWidget(this);
    lstInterfaces->setObjectName(QStringLiteral("lstInterfaces"));
    cmdSave = button(this, "cmdSave", QStringLiteral("Save"));
    cmdSetPwd = button(this, "cmdSetPwd", QStringLiteral("Set Password"));
    cmdDelete = button(this, "cmdDelete", QStringLiteral("Delete "));
    cmdExit = button(this, "cmdExit", QStringLiteral("Exit"));

    auto* header = label(this, "lblHeader", QStringLiteral("User Management"));
    QFont bigger = header->font();
    bigger.setBold(true);
    header->setFont(bigger);
    auto* grid = new QGridLayout;
    QLabel* usersLabel = label(this, "Label1", QStringLiteral("Users"));
    usersLabel->setBuddy(cmbUsers);
    QLabel* interfacesLabel = label(this, "Label2", QStringLiteral("Interfaces"));
    interfacesLabel->setBuddy(lstInterfaces);
    grid->addWidget(usersLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(cmbUsers, 0, 1);
    grid->addWidget(interfacesLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(lstInterfaces, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdSetPwd);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    // The list of interfaces grows with the window; a small one scrolls.
    auto* layout = new QVBoxLayout(scrollingPage(this, PageGrowth::Fill));
    layout->addWidget(header);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // textEdited reports only the operator's typing, so the setEditText in refreshLists does not
    // come back through cmbUsers_Change.
    connect(cmbUsers->lineEdit(), &QLineEdit::textEdited, this, &frmUsers::cmbUsers_Change);
    connect(cmbUsers, &QComboBox::activated, this, &frmUsers::cmbUsers_Click);
    // itemChanged fires for each change of an item, its tick as well as its mark, whoever made it.
    // m_updating lets only the operator's own changes through.
    connect(lstInterfaces, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_updating)
            lstInterfaces_Click(lstInterfaces->row(item));
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmUsers::cmdSave_Click);
    connect(cmdSetPwd, &QPushButton::clicked, this, &frmUsers::cmdSetPwd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmUsers::cmdDelete_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmUsers::cmdExit_Click);
    bindEnterAndEscape(this, nullptr, cmdExit);
}

// Loads on the first showing only. A window can receive further show events, and loading again
// would throw away the ticks and the id the operator has entered.
void frmUsers::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void frmUsers::Form_Load()
{
    CenterChildForm(this);
    guarded([this] { refreshLists(); });
}

QString frmUsers::userId() const { return cmbUsers->currentText().trimmed(); }

// The row must exist, since item() answers null outside the list.
bool frmUsers::ticked(int row) const
{
    return lstInterfaces->item(row)->checkState() == Qt::Checked;
}

// The guard puts back the previous value of m_updating rather than plain false, so the call may
// also be nested in a step that has already set it. Without it, setCheckState would lead back into
// lstInterfaces_Click.
void frmUsers::setTicked(int row, bool on)
{
    const QScopedValueRollback guard(m_updating, true);
    lstInterfaces->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

frmUsers::Mark frmUsers::mark(int row) const
{
    return static_cast<Mark>(lstInterfaces->item(row)->data(markRole).toInt());
}

// Guarded like setTicked, because setData emits itemChanged for this role too.
void frmUsers::setMark(int row, Mark value)
{
    const QScopedValueRollback guard(m_updating, true);
    lstInterfaces->item(row)->setData(markRole, static_cast<int>(value));
}

void frmUsers::clearTicksAndMarks()
{
    for (int row = 0; row < lstInterfaces->count(); ++row) {
        setTicked(row, false);
        setMark(row, Mark::None);
    }
}

bool frmUsers::anyTicked() const
{
    for (int row = 0; row < lstInterfaces->count(); ++row) {
        if (ticked(row))
            return true;
    }
    return false;
}

// Ticks row 0 when every interface row is ticked. With three rows, "Select All" and two
// interfaces, both must be ticked; one unticked row ends the loop with false. A list holding only
// row 0 starts with false, so "Select All" is not ticked for an empty set of interfaces. Row 0
// must exist.
void frmUsers::syncSelectAll()
{
    bool all = lstInterfaces->count() > 1;
    for (int row = 1; row < lstInterfaces->count() && all; ++row)
        all = ticked(row);
    setTicked(0, all);
}

void frmUsers::refreshLists()
{
    // Both lists are read before either is touched, so a failure leaves them as they were.
    const UserDatabase db;
    const QStringList users = db.listUsersAtLocation(location());
    const QStringList interfaces = db.listInterfacesAtLocation(location());

    const QScopedValueRollback guard(m_updating, true);
    cmbUsers->clear();
    cmbUsers->addItems(users);
    // Adding items to an empty combo box selects the first one. Without this and the cleared text,
    // Save or Delete would act on a user nobody chose.
    cmbUsers->setCurrentIndex(-1);
    cmbUsers->setEditText(QString());
    lstInterfaces->clear();
    for (const QString& name : QStringList{selectAllText} + interfaces) {
        // Giving the list as parent appends the item and makes the list its owner. The calls below
        // then already emit itemChanged, which is why the guard above spans the loop.
        auto* item = new QListWidgetItem(name.trimmed(), lstInterfaces);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(markRole, static_cast<int>(Mark::None));
    }
    lstInterfaces->setCurrentRow(-1);
}

// Ticks and marks belong to the user they were loaded for; once the id is edited they would be
// saved for somebody else.
void frmUsers::cmbUsers_Change() { clearTicksAndMarks(); }

// Shows the stored relations of the chosen user. The old ticks are cleared before the database is
// asked, so a failure leaves an empty selection and not the previous user's.
void frmUsers::cmbUsers_Click()
{
    clearTicksAndMarks();
    guarded([this] {
        const QStringList names = UserDatabase().listUserInterfaces(userId(), location());
        for (const QString& name : names) {
            // Starts at row 1, so an interface that happened to be called "Select All" could not
            // tick row 0 by its name.
            for (int row = 1; row < lstInterfaces->count(); ++row) {
                if (lstInterfaces->item(row)->text() == name) {
                    setTicked(row, true);
                    setMark(row, Mark::Related);
                    break;
                }
            }
        }
        // "Select All" follows as it does after a tick, so that a user related to every
        // interface shows it ticked and one click on it unticks them all.
        syncSelectAll();
    });
    lstInterfaces->setCurrentRow(-1);
}

// Brings the marks in line with the ticks after a click. A ticked row becomes Related; an unticked
// one becomes Removed only if it was Related, and otherwise keeps its mark. With rows 1 and 2
// Related and row 3 None, unticking row 1 gives Removed, Related, None, and ticking it again gives
// Related. Related also covers rows ticked just now, so Removed does not prove that the database
// holds a relation.
void frmUsers::lstInterfaces_Click(int row)
{
    const int count = lstInterfaces->count();
    if (row < 0 || row >= count)
        return;
    if (row == 0) {
        // Read once before the loop; each row, row 0 included, then takes this value.
        const bool on = ticked(0);
        for (int r = 0; r < count; ++r) {
            setTicked(r, on);
            if (on)
                setMark(r, Mark::Related);
            else if (mark(r) == Mark::Related)
                setMark(r, Mark::Removed);
        }
        return;
    }
    for (int r = 1; r < count; ++r) {
        if (ticked(r))
            setMark(r, Mark::Related);
        else if (mark(r) == Mark::Related)
            setMark(r, Mark::Removed);
    }
    syncSelectAll();
}

// Stores the ticks for the user in the box. With nothing ticked it either asks for an interface
// or, if a row was unticked, removes all the user's relations after a confirmation. Otherwise it
// goes through the rows, deleting those marked Removed and adding those ticked, and creates the
// user or his password on the way if needed. The success message is reached only by this second
// path.
void frmUsers::cmdSave_Click()
{
    const QString user = userId();
    if (user.isEmpty())
        return;
    bool removedAny = false;
    for (int row = 0; row < lstInterfaces->count(); ++row) {
        if (!ticked(row) && mark(row) == Mark::Removed)
            removedAny = true;
    }
    const UserDatabase db;
    try {
        if (!anyTicked()) {
            if (!removedAny) {
                showMessage(QStringLiteral("Please select an interface"));
                return;
            }
            if (showMessage(QStringLiteral("Are you sure that you do not want to relate this user "
                                           "to any interface?"),
                            QStringLiteral("Velk"),
                            MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
                return;
            db.deleteAllRelations(user);
            refreshLists();
            return;
        }
        for (int row = 1; row < lstInterfaces->count(); ++row) {
            const QString name = lstInterfaces->item(row)->text();
            if (!ticked(row)) {
                // An unticked row without this mark was not ticked since the user was chosen, so
                // there is nothing to delete.
                if (mark(row) == Mark::Removed)
                    db.deleteRelation(user, name, location());
                continue;
            }
            // The users row is made usable at the first ticked entry, so the password is asked
            // for at most once.
            const auto entry = db.findPasswordEntry(user);
            // No entry means a new user, who needs a users row; an entry without a password means
            // the row exists and only needs one. Either way the next ticked row finds a usable
            // entry and does not ask again.
            if (!entry) {
                const QString password = frmInputPwd::ask();
                if (password.isEmpty()) {
                    showMessage(QStringLiteral("Cannot add new user, please enter password."));
                    return;
                }
                db.insertUser(user, PasswordHasher::hashPassword(password));
            } else if (!PasswordHasher::hasPassword(*entry)) {
                const QString password = frmInputPwd::ask();
                if (password.isEmpty())
                    return;
                db.setPasswordEntry(user, PasswordHasher::hashPassword(password));
            }
            // A tick loaded from the database is already stored, and the unique index over user,
            // interface and location in the SQLite schema would reject a second copy.
            if (!db.findRelation(user, name, location()))
                db.insertRelation(user, name, location());
        }
        refreshLists();
    } catch (const std::exception& failure) {
        showFailure(failure, QStringLiteral("Error in execution "));
        return;
    }
    showMessage(QStringLiteral("User and Interfaces added successfully!"));
}

// Sets the password of an existing user or creates a new one, then adds the ticked relations that
// are not stored yet. It only adds: rows marked Removed are deleted by cmdSave_Click alone.
void frmUsers::cmdSetPwd_Click()
{
    // A box of blanks names no user: it would otherwise create one with an empty id.
    const QString user = userId();
    if (user.isEmpty())
        return;
    const QString password = frmInputPwd::ask();
    if (password.isEmpty())
        return;
    if (!anyTicked()) {
        showMessage(QStringLiteral("Please select an interface"));
        return;
    }
    guarded([&] {
        const UserDatabase db;
        // Hashed before the first database call, so a failure here leaves the user as he was.
        const QString entry = PasswordHasher::hashPassword(password);
        if (db.findPasswordEntry(user))
            db.setPasswordEntry(user, entry);
        else
            db.insertUser(user, entry);
        for (int row = 1; row < lstInterfaces->count(); ++row) {
            const QString name = lstInterfaces->item(row)->text();
            if (ticked(row) && !db.findRelation(user, name, location()))
                db.insertRelation(user, name, location());
        }
        refreshLists();
    });
}

void frmUsers::cmdDelete_Click()
{
    const QString user = userId();
    if (user.isEmpty())
        return;
    // Lowered first, so "Admin" and "ADMIN" are refused as well; the database also compares ids
    // without regard to case.
    if (user.toLower() == access::administratorId) {
        showMessage(QStringLiteral("Admin user can not be deleted!"));
        return;
    }
    if (showMessage(QStringLiteral("Are you sure that you want to delete this user from the list "
                                   "of users?"),
                    QStringLiteral("Velk - Confirm user deletion"),
                    MessageButtons::YesNoDefaultNo) != MessageAnswer::Yes)
        return;
    // Deleting and reloading are guarded separately, so that a failure to reload the lists is not
    // reported as a failed deletion.
    const bool deleted = guarded(
        [&] {
            UserDatabase().deleteUser(user);
            return true;
        },
        QStringLiteral("USer deletion failed. Please retry!\n"));
    if (deleted)
        guarded([this] { refreshLists(); });
}

// Inside the main window's MDI area the page sits in a QMdiSubWindow, and that frame has to be
// closed; standing alone, the page closes itself.
void frmUsers::cmdExit_Click()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

} // namespace kestro::gui
