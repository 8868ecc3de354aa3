/*
 * Drives the user management window and checks two sides of its actions: what the combo box and
 * the interface list show, and which rows are left in the users and UsersByInterfaces tables. init
 * seeds the database, open creates the window on it, and chooseUser, typeUser, tick and press act
 * as the operator would. Answers have to be queued before the button is pressed, because press
 * returns only after the whole action, including its password window and questions, has run.
 * listState turns ticks and marks into one list of strings, so that a single comparison covers
 * both.
 */
#include "support/gui/Controls.h"

#include "access/PasswordHasher.h"
#include "access/gui/frmUsers.h"
#include "app/WidgetPrompter.h"

#include <QStyle>
#include <QStyleOptionViewItem>
#include "base/ApplicationState.h"
#include "support/ScriptedPrompter.h"
#include "support/TempUserDb.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>

using kestro::appState;
using kestro::ApplicationState;
using kestro::MessageAnswer;
using kestro::MessageButtons;
using kestro::MessageIcon;
using kestro::access::PasswordHasher;
using kestro::gui::frmUsers;
using kestro::test::child;
using kestro::test::ScriptedPrompter;
using kestro::test::TempUserDb;
using Mark = frmUsers::Mark;

class tst_frmUsers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithBothListsFilled();
    void choosingAUserTicksItsInterfaces();
    void typingAUserIdClearsTheTicks();
    void tickRules();
    void selectAllAgreesUnderAnyClicks_data();
    void selectAllAgreesUnderAnyClicks();
    void saveNewUserAsksForThePasswordOnce();
    void saveNewUserWithCancelledPasswordAddsNothing();
    void saveWithNothingTicked();
    void untickingEveryInterface_data();
    void untickingEveryInterface();
    void saveUnchangedUserAddsNothing();
    void saveUserWithoutPassword_data();
    void saveUserWithoutPassword();
    void saveUserKnownOnlyInUsersAsksNothing();
    void saveFailureIsReported();
    void setPasswordAddsNoSecondRelation();
    void setPasswordForANewUser();
    void setPasswordNeedsAnInterface();
    void setPasswordWithBlankUserIdDoesNothing();
    void adminIsNotDeletable_data();
    void adminIsNotDeletable();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void failedDeleteChangesNothing();
    void deleteQuestionDefaultsToNo();

private:
    void open();
    void chooseUser(const QString& id);
    void typeUser(const QString& id);
    void tick(const QString& name, bool on);
    // "name=tick/mark" for every entry, Select All first; tick is x or -, mark n, r or d.
    QStringList listState();
    // Answers the password window with `password` (nullopt: closes it without Set).
    void answerPassword(std::optional<QString> password);
    int relationRows(const QString& user);
    QComboBox* users() { return child<QComboBox>(*m_window, "cmbUsers"); }
    QListWidget* interfaces() { return child<QListWidget>(*m_window, "lstInterfaces"); }
    // click() runs the button's slot before it returns, nested windows included, so the checks can
    // follow on the next line.
    void press(const char* name) { child<QPushButton>(*m_window, name)->click(); }

    std::unique_ptr<TempUserDb> m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<frmUsers> m_window;
    int m_passwordWindows = 0;
};

void tst_frmUsers::init()
{
    // Turns the warning about a window nobody answers into a failure. Tests that must not ask for
    // a password queue no hook and rely on this. Qt Test drops the pattern after each test
    // function, so it is set again in init.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("modal window without a test hook")));
    appState() = ApplicationState();
    appState().location = "Sweden";
    appState().interfaceName = "admin";
    m_db = std::make_unique<TempUserDb>();
    for (const char* name : {"fidaware", "escon", "resax"})
        m_db->addInterface(QLatin1String(name), "Sweden");
    // This window does not list the interface admin, although its location "both" includes Sweden;
    // the expected lists below hold three names and Select All.
    m_db->addInterface("admin", "both");
    m_db->addInterface("epos", "Denmark");
    m_db->addUser("admin", "adminpw");
    m_db->grant("admin", "fidaware", "Sweden");
    m_db->grant("admin", "escon", "Sweden");
    m_db->grant("admin", "resax", "Sweden");
    // bob's two rights in Sweden are what the list shows; the third, in Denmark, lets the tests
    // see what happens to rights at another location.
    m_db->addUser("bob", "secret1");
    m_db->grant("bob", "fidaware", "Sweden");
    m_db->grant("bob", "escon", "Sweden");
    m_db->grant("bob", "epos", "Denmark");
    // Three users for the edge cases: nopw has a right but an empty password, loner a password but
    // no right, and dane a right in Denmark only.
    m_db->addUser("nopw", "");
    m_db->grant("nopw", "fidaware", "Sweden");
    m_db->addUser("loner", "lonerpw");
    m_db->addUser("dane", "danepw");
    m_db->grant("dane", "epos", "Denmark");
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_passwordWindows = 0;
}

void tst_frmUsers::cleanup()
{
    QCOMPARE(kestro::gui::pendingModalHooks(), 0);
    kestro::gui::clearModalHooks();
    // The window goes first, so that it never outlives the prompter and the database it was opened
    // with.
    m_window.reset();
    m_prompter.reset();
    m_db.reset();
}

void tst_frmUsers::open()
{
    m_window = std::make_unique<frmUsers>();
    m_window->show();
}

void tst_frmUsers::chooseUser(const QString& id)
{
    const int index = users()->findText(id);
    QVERIFY(index >= 0);
    users()->setCurrentIndex(index);
    // setCurrentIndex sends currentIndexChanged but not activated, which a combo box keeps for
    // choices made by the user, so the test sends it itself.
    Q_EMIT users()->activated(index);
}

void tst_frmUsers::typeUser(const QString& id)
{
    users()->lineEdit()->clear();
    // Real key events make the line edit send textEdited, which setText would not.
    QTest::keyClicks(users()->lineEdit(), id);
}

void tst_frmUsers::tick(const QString& name, bool on)
{
    const auto found = interfaces()->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked); // as the operator's click
}

QStringList tst_frmUsers::listState()
{
    QStringList state;
    for (int row = 0; row < interfaces()->count(); ++row) {
        // The letter n covers whatever is neither Related nor Removed. After unticking fidaware
        // for bob its entry reads "fidaware=-/d".
        const char* mark = "n";
        if (m_window->mark(row) == Mark::Related)
            mark = "r";
        else if (m_window->mark(row) == Mark::Removed)
            mark = "d";
        state.append(interfaces()->item(row)->text() + QLatin1Char('=') +
                     (interfaces()->item(row)->checkState() == Qt::Checked ? "x" : "-") +
                     QLatin1Char('/') + QLatin1String(mark));
    }
    return state;
}

void tst_frmUsers::answerPassword(std::optional<QString> password)
{
    // password is captured by value because the hook runs later, during press, when this function
    // has already returned.
    kestro::gui::queueModalHook([this, password](QDialog& d) {
        ++m_passwordWindows;
        QCOMPARE(d.windowTitle(), QStringLiteral("Password"));
        auto* box = child<QLineEdit>(d, "txtPwd");
        // setText cuts at this length, so test passwords have to stay within nine characters; "
        // pw1234 " with its blanks has eight.
        QCOMPARE(box->maxLength(), 9);
        if (password) {
            box->setText(*password);
            QCOMPARE(box->displayText(), QString(password->size(), QLatin1Char('*')));
            child<QPushButton>(d, "cmdSet")->click();
        } else {
            d.close();
        }
    });
}

// Counts the rows at every location, which is why bob starts with three and not with the two that
// Sweden shows.
int tst_frmUsers::relationRows(const QString& user)
{
    return m_db->count("select count(*) from UsersByInterfaces where UserId = ?", {user});
}

void tst_frmUsers::opensWithBothListsFilled()
{
    open();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("User Management"));
    QCOMPARE(child<QPushButton>(*m_window, "cmdDelete")->text(), QStringLiteral("Delete "));
    QStringList ids;
    for (int i = 0; i < users()->count(); ++i)
        ids.append(users()->itemText(i));
    ids.sort();
    // Only users related at this location; loner and dane are not.
    QCOMPARE(ids, (QStringList{"admin", "bob", "nopw"}));
    QVERIFY(users()->currentText().isEmpty());
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=-/n", "escon=-/n", "resax=-/n"}));
    QCOMPARE(interfaces()->currentRow(), -1);
    QVERIFY(m_prompter->messages.isEmpty());
}

void tst_frmUsers::choosingAUserTicksItsInterfaces()
{
    open();
    chooseUser("bob");
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=x/r", "escon=x/r", "resax=-/n"}));
    QCOMPARE(interfaces()->currentRow(), -1);
    chooseUser("admin");
    // Three ticks out of three make Select All follow, but its own mark stays n: it was not ticked
    // by hand.
    QCOMPARE(listState(), (QStringList{"Select All=x/n", "fidaware=x/r", "escon=x/r", "resax=x/r"}));
}

void tst_frmUsers::typingAUserIdClearsTheTicks()
{
    open();
    chooseUser("bob");
    // Leaves bob with an entry marked for removal, which typing has to wipe along with the ticks,
    // so that it cannot be applied to another user id.
    tick("escon", false);
    typeUser("bo");
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=-/n", "escon=-/n", "resax=-/n"}));
}

void tst_frmUsers::tickRules()
{
    open();
    chooseUser("bob");
    tick("fidaware", false);
    tick("resax", true);
    // Unticking marks a related entry d and ticking marks it r, also for resax, which bob did not
    // have before.
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=-/d", "escon=x/r", "resax=x/r"}));
    tick("fidaware", true); // every entry ticked: Select All follows
    QCOMPARE(listState(), (QStringList{"Select All=x/n", "fidaware=x/r", "escon=x/r", "resax=x/r"}));
    tick("Select All", false);
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=-/d", "escon=-/d", "resax=-/d"}));
    // Ticked by hand, Select All gets the mark r itself, whereas following the other entries
    // earlier left it at n. When escon is unticked below, the tick of Select All goes but its r
    // stays.
    tick("Select All", true);
    QCOMPARE(listState(), (QStringList{"Select All=x/r", "fidaware=x/r", "escon=x/r", "resax=x/r"}));
    tick("escon", false);
    QCOMPARE(listState(), (QStringList{"Select All=-/r", "fidaware=x/r", "escon=-/d", "resax=x/r"}));
}

// Clicks and double clicks with the mouse on the check boxes, on their texts and with the space
// bar: after each, "Select All" is ticked exactly when every interface is, and Save relates the
// user to the interfaces ticked, never to more. Steps: c click, d double click, t click on the
// text, s space on the entry; then the entry (0 is "Select All").
void tst_frmUsers::selectAllAgreesUnderAnyClicks_data()
{
    // A double click ticks and unticks again; a click on the text ticks nothing.
    QTest::addColumn<QStringList>("steps");
    // Interfaces ticked at the end, without Select All. In "texts and space", s0 ticks the three,
    // s2 takes escon away again, and the text clicks and double clicks change nothing, which
    // leaves 2.
    QTest::addColumn<int>("ticked");
    QTest::newRow("double click on Select All") << QStringList{"d0"} << 0;
    QTest::newRow("click then double click on Select All") << QStringList{"c0", "d0"} << 3;
    QTest::newRow("double click on an entry") << QStringList{"c0", "d2"} << 3;
    QTest::newRow("entries one by one, then Select All twice")
        << QStringList{"c1", "c2", "c3", "d0", "c0"} << 0;
    QTest::newRow("texts and space") << QStringList{"t0", "d1", "s0", "s2", "t3", "d3"} << 2;
    QTest::newRow("double clicks everywhere") << QStringList{"d0", "d1", "d2", "d3", "d0"} << 0;
}

void tst_frmUsers::selectAllAgreesUnderAnyClicks()
{
    QFETCH(QStringList, steps);
    QFETCH(int, ticked);
    open();
    typeUser("newbie");
    QListWidget* list = interfaces();
    // Row positions and check box rectangles are right only after the window has been laid out on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // An item view paints its check boxes without child widgets, so the style is asked where the
    // indicator lies in the row. HasCheckIndicator is needed, since the style reserves no room for
    // a box without it.
    const auto checkBox = [list](int row) {
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualItemRect(list->item(row));
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return list->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list)
            .center();
    };
    for (const QString& step : steps) {
        // "d2" is kind d on row 2, which is escon.
        const int row = step.mid(1).toInt();
        const QPoint box = checkBox(row);
        switch (step.at(0).toLatin1()) {
        case 'c': QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box); break;
        case 'd': QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, box); break;
        case 't':
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
            break;
        case 's':
            // The space bar acts on the current row, so the row is made current first; the mouse
            // steps find theirs by position.
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key_Space);
            break;
        }
        // Starts at row 1, since row 0 is Select All itself. It is worked out after each step, so
        // a disagreement in the middle of the sequence is caught too.
        bool every = true;
        for (int r = 1; r < list->count(); ++r)
            every = every && list->item(r)->checkState() == Qt::Checked;
        QVERIFY2((list->item(0)->checkState() == Qt::Checked) == every,
                 qPrintable(step + ": " + listState().join(' ')));
    }
    QStringList names;
    for (int r = 1; r < list->count(); ++r)
        if (list->item(r)->checkState() == Qt::Checked)
            names << list->item(r)->text();
    QCOMPARE(names.size(), ticked);
    if (names.isEmpty())
        return;
    answerPassword(QStringLiteral("pw1234"));
    press("cmdSave");
    QStringList related = m_db->db().listUserInterfaces("newbie", "Sweden");
    for (QString& name : related)
        name = name.trimmed();
    related.sort();
    names.sort();
    QCOMPARE(related, names);
}

void tst_frmUsers::saveNewUserAsksForThePasswordOnce()
{
    open();
    // Blanks around the id and, below, around the password must be gone when they are stored: the
    // lookups use "newbie" and "pw1234".
    typeUser("  newbie ");
    tick("fidaware", true);
    tick("resax", true);
    answerPassword(QStringLiteral(" pw1234 "));
    press("cmdSave");
    QCOMPARE(m_passwordWindows, 1);
    QCOMPARE(m_prompter->texts(), QStringList{"User and Interfaces added successfully!"});
    QCOMPARE(m_prompter->messages.first().title, QStringLiteral("Velk"));
    QCOMPARE(m_prompter->messages.first().icon, MessageIcon::None);
    const auto entry = m_db->db().findPasswordEntry("newbie");
    QVERIFY(entry);
    QVERIFY(PasswordHasher::verifyPassword("pw1234", *entry));
    QCOMPARE(m_db->rows("select Interfacename, location from UsersByInterfaces where UserId = "
                        "'newbie' order by Interfacename"),
             (QStringList{"fidaware|Sweden", "resax|Sweden"}));
    // Refreshed: the new user is listed, nothing is ticked.
    QVERIFY(users()->findText("newbie") >= 0);
    QVERIFY(users()->currentText().isEmpty());
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=-/n", "escon=-/n", "resax=-/n"}));
}

void tst_frmUsers::saveNewUserWithCancelledPasswordAddsNothing()
{
    open();
    typeUser("newbie");
    tick("escon", true);
    tick("resax", true);
    answerPassword(std::nullopt);
    press("cmdSave");
    QCOMPARE(m_passwordWindows, 1);
    QCOMPARE(m_prompter->texts(), QStringList{"Cannot add new user, please enter password."});
    // The password is asked for before anything is written, so giving up leaves neither a user nor
    // a right behind.
    QVERIFY(!m_db->db().findPasswordEntry("newbie"));
    QCOMPARE(relationRows("newbie"), 0);
    // A stopped save does not refresh the lists.
    QCOMPARE(users()->currentText(), QStringLiteral("newbie"));
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=-/n", "escon=x/r", "resax=x/r"}));
}

void tst_frmUsers::saveWithNothingTicked()
{
    open();
    typeUser("newbie");
    press("cmdSave");
    // No hook is queued, so this also shows that the interfaces are checked before a password is
    // asked for. cmdSetPwd does it the other way round.
    QCOMPARE(m_prompter->texts(), QStringList{"Please select an interface"});
    QVERIFY(!m_db->db().findPasswordEntry("newbie"));
    m_prompter->clear();
    typeUser("   ");
    press("cmdSave"); // no user id: nothing at all
    QVERIFY(m_prompter->messages.isEmpty());
}

void tst_frmUsers::untickingEveryInterface_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void tst_frmUsers::untickingEveryInterface()
{
    QFETCH(bool, yes);
    open();
    chooseUser("bob");
    tick("fidaware", false);
    tick("escon", false);
    m_prompter->queueAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    press("cmdSave");
    QCOMPARE(m_prompter->texts(),
             QStringList{"Are you sure that you do not want to relate this user to any interface?"});
    QCOMPARE(m_prompter->messages.first().buttons, MessageButtons::YesNoDefaultNo);
    QCOMPARE(m_prompter->messages.first().title, QStringLiteral("Velk"));
    QCOMPARE(m_prompter->messages.first().icon, MessageIcon::None);
    QCOMPARE(relationRows("bob"), yes ? 0 : 3); // Denmark's relation goes too
    // The user and the password remain. The combo box loses bob all the same, since it lists only
    // users with a right at this location.
    QVERIFY(m_db->db().findPasswordEntry("bob"));
    QCOMPARE(users()->findText("bob") >= 0, !yes);
}

void tst_frmUsers::saveUnchangedUserAddsNothing()
{
    open();
    chooseUser("bob");
    // In rowid order, so rows deleted and inserted again would move behind those of nopw and dane
    // and show up as a difference.
    const QStringList before = m_db->rows("select * from UsersByInterfaces order by rowid");
    const QString entry = *m_db->db().findPasswordEntry("bob");
    press("cmdSave");
    QCOMPARE(m_prompter->texts(), QStringList{"User and Interfaces added successfully!"});
    QCOMPARE(m_db->rows("select * from UsersByInterfaces order by rowid"), before);
    QCOMPARE(*m_db->db().findPasswordEntry("bob"), entry);
}

void tst_frmUsers::saveUserWithoutPassword_data()
{
    QTest::addColumn<std::optional<QString>>("password");
    QTest::newRow("password given") << std::optional<QString>(QStringLiteral("newpw"));
    QTest::newRow("window closed") << std::optional<QString>();
}

void tst_frmUsers::saveUserWithoutPassword()
{
    QFETCH(std::optional<QString>, password);
    open();
    // An empty stored entry counts as having no password, so Save asks for one although the user
    // exists.
    chooseUser("nopw");
    tick("escon", true);
    answerPassword(password);
    press("cmdSave");
    QCOMPARE(m_passwordWindows, 1);
    const QString entry = *m_db->db().findPasswordEntry("nopw");
    if (password) {
        QCOMPARE(m_prompter->texts(), QStringList{"User and Interfaces added successfully!"});
        QVERIFY(PasswordHasher::verifyPassword(*password, entry));
        QCOMPARE(relationRows("nopw"), 2);
    } else {
        QVERIFY(m_prompter->messages.isEmpty()); // stopped without a message
        QVERIFY(entry.isEmpty());
        // escon was ticked but not written: the save stops at the closed window. A new user gets a
        // message at this point, a known one does not.
        QCOMPARE(relationRows("nopw"), 1);
    }
}

void tst_frmUsers::saveUserKnownOnlyInUsersAsksNothing()
{
    open();
    QCOMPARE(users()->findText("loner"), -1);
    // loner is not offered in the combo box, having no right, but typing the id finds the user
    // with its stored password. So no window comes up, and a right is all that Save has to add.
    typeUser("loner");
    tick("resax", true);
    press("cmdSave");
    QCOMPARE(m_passwordWindows, 0);
    QCOMPARE(m_prompter->texts(), QStringList{"User and Interfaces added successfully!"});
    QCOMPARE(m_db->rows("select Interfacename from UsersByInterfaces where UserId = 'loner'"),
             QStringList{"resax"});
    QVERIFY(users()->findText("loner") >= 0);
}

void tst_frmUsers::saveFailureIsReported()
{
    open();
    chooseUser("bob");
    tick("resax", true);
    // The trigger lets the save reach the database and fail on inserting resax, so the error text
    // comes from there.
    m_db->exec("create trigger noRights before insert on UsersByInterfaces "
               "begin select raise(abort, 'rights are frozen'); end");
    press("cmdSave");
    QCOMPARE(m_prompter->messages.size(), 1);
    const QString text = m_prompter->messages.first().text;
    QVERIFY2(text.startsWith("Error in execution ") && text.contains("rights are frozen"),
             qPrintable(text));
    QCOMPARE(relationRows("bob"), 3);
    // No refresh after a failure: the ticks stay, and the save can be tried again.
    QCOMPARE(listState(), (QStringList{"Select All=x/n", "fidaware=x/r", "escon=x/r", "resax=x/r"}));
}

void tst_frmUsers::setPasswordAddsNoSecondRelation()
{
    open();
    chooseUser("bob");
    // cmdSetPwd stores the ticked interfaces too. fidaware and escon are already there and must
    // not get a second row, while resax is added: three rows.
    tick("resax", true);
    answerPassword(QStringLiteral("newpw1"));
    press("cmdSetPwd");
    QVERIFY(m_prompter->messages.isEmpty());
    QVERIFY(PasswordHasher::verifyPassword("newpw1", *m_db->db().findPasswordEntry("bob")));
    QCOMPARE(m_db->rows("select Interfacename from UsersByInterfaces where UserId = 'bob' and "
                        "location = 'Sweden' order by Interfacename"),
             (QStringList{"escon", "fidaware", "resax"}));
    QCOMPARE(listState(), (QStringList{"Select All=-/n", "fidaware=-/n", "escon=-/n", "resax=-/n"}));
}

void tst_frmUsers::setPasswordForANewUser()
{
    open();
    typeUser(" neo ");
    tick("resax", true);
    answerPassword(QStringLiteral("matrix"));
    press("cmdSetPwd");
    QVERIFY(m_prompter->messages.isEmpty());
    QVERIFY(PasswordHasher::verifyPassword("matrix", *m_db->db().findPasswordEntry("neo")));
    QCOMPARE(m_db->rows("select Interfacename from UsersByInterfaces where UserId = 'neo'"),
             QStringList{"resax"});
}

void tst_frmUsers::setPasswordNeedsAnInterface()
{
    open();
    typeUser("neo");
    // Here the password window comes first and the interfaces are checked afterwards, so the
    // password entered is dropped and no user is written.
    answerPassword(QStringLiteral("matrix"));
    press("cmdSetPwd");
    QCOMPARE(m_prompter->texts(), QStringList{"Please select an interface"});
    QVERIFY(!m_db->db().findPasswordEntry("neo"));

    // A closed password window ends it before the interfaces are looked at.
    m_prompter->clear();
    answerPassword(std::nullopt);
    press("cmdSetPwd");
    QVERIFY(m_prompter->messages.isEmpty());
}

void tst_frmUsers::setPasswordWithBlankUserIdDoesNothing()
{
    open();
    typeUser("   ");
    tick("resax", true);
    press("cmdSetPwd"); // no password window (a window without a hook fails the test)
    QCOMPARE(m_passwordWindows, 0);
    // An id of blanks must not end up as a user or a right under an empty name.
    QCOMPARE(m_db->count("select count(*) from users where trim(userid) = ''"), 0);
    QCOMPARE(relationRows(""), 0);
}

void tst_frmUsers::adminIsNotDeletable_data()
{
    QTest::addColumn<QString>("id");
    // The refusal has to hold for other letter cases and for blanks around the name, although the
    // stored row reads "admin".
    for (const char* id : {"admin", "ADMIN", " Admin ", "aDmIn"})
        QTest::newRow(id) << QString::fromLatin1(id);
}

void tst_frmUsers::adminIsNotDeletable()
{
    QFETCH(QString, id);
    open();
    typeUser(id);
    m_prompter->queueAnswer(MessageAnswer::Yes); // would confirm, were it asked
    press("cmdDelete");
    QCOMPARE(m_prompter->texts(), QStringList{"Admin user can not be deleted!"});
    QVERIFY(m_db->db().findPasswordEntry("admin"));
    QCOMPARE(relationRows("admin"), 3);
    // The Yes was not used up, as no question came, so it is taken out before cleanup.
    m_prompter->answers.clear();
}

void tst_frmUsers::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void tst_frmUsers::deleteAsksFirst()
{
    QFETCH(bool, yes);
    open();
    chooseUser("bob");
    m_prompter->queueAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
    press("cmdDelete");
    QCOMPARE(m_prompter->messages.size(), 1);
    const auto& question = m_prompter->messages.first();
    QCOMPARE(question.text,
             QStringLiteral("Are you sure that you want to delete this user from the list of users?"));
    QCOMPARE(question.title, QStringLiteral("Velk - Confirm user deletion"));
    // Deleting cannot be undone: No is the default answer.
    QCOMPARE(question.buttons, MessageButtons::YesNoDefaultNo);
    QCOMPARE(question.icon, MessageIcon::None);
    QCOMPARE(bool(m_db->db().findPasswordEntry("bob")), !yes);
    // Deleting takes the rights at all locations, Denmark's as well, so three become none.
    QCOMPARE(relationRows("bob"), yes ? 0 : 3);
    QCOMPARE(users()->findText("bob") >= 0, !yes);
}

void tst_frmUsers::failedDeleteChangesNothing()
{
    open();
    chooseUser("bob");
    // Blocks the users row but not the rights. bob's three rights still have to be there at the
    // end, so a failed delete must not leave half its work done.
    m_db->exec("create trigger keepUsers before delete on users "
               "begin select raise(abort, 'users are kept'); end");
    m_prompter->queueAnswer(MessageAnswer::Yes);
    press("cmdDelete");
    // The fixed text, then the driver's own description of what went wrong.
    const QString told = m_prompter->texts().value(1);
    // The first message is the question, the second the failure.
    QVERIFY2(told.startsWith(QLatin1String("USer deletion failed. Please retry!\n")) &&
                 told.contains(QLatin1String("users are kept")),
             qPrintable(told));
    QCOMPARE(m_prompter->messages.size(), 2);
    QVERIFY(m_db->db().findPasswordEntry("bob"));
    QCOMPARE(relationRows("bob"), 3);
    QCOMPARE(users()->currentText(), QStringLiteral("bob"));
}

// The real question box: Enter answers No, so a hasty key press keeps the user.
void tst_frmUsers::deleteQuestionDefaultsToNo()
{
    open();
    chooseUser("bob");
    // The scripted prompter only records which buttons were asked for; a real message box is
    // needed to see what the Return key does.
    kestro::gui::WidgetPrompter widgets;
    kestro::setPrompter(&widgets);
    // Puts the scripted prompter back on every way out, also when a QVERIFY returns early.
    // Declared after widgets, the guard runs before widgets is destroyed, so no pointer to it
    // stays behind.
    const auto restore = qScopeGuard([this] { kestro::setPrompter(m_prompter.get()); });
    bool asked = false;
    kestro::gui::queueModalHook([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        QVERIFY(box);
        asked = true;
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        // Return presses the default button, which closes the box and lets press go on.
        QTest::keyClick(box, Qt::Key_Return);
    });
    press("cmdDelete");
    QVERIFY(asked);
    QVERIFY(m_db->db().findPasswordEntry("bob"));
    QCOMPARE(relationRows("bob"), 3);
}

KESTRO_GUI_TEST_MAIN(tst_frmUsers)
#include "tst_frmUsers.moc"
