/*
 * Drives the periodic-schedule form against a development broker that is started afresh for every
 * test row. A typical test sets the application state and shows the form through open(), picks a
 * process with choose() so that the form reads its schedule back, edits fields and clicks Start or
 * End. The outcome is then judged from three sides: the form's own widgets, the broker's stored
 * schedule read over a separate connection, and the log of methods the broker received. Prompts go
 * to a ScriptedPrompter, which a test creates before the form and then checks for messages. The
 * log must be cleared after choosing a process when a test wants to see just what a click sent.
 */
#include "broker/BrokerClient.h"
#include "broker/Runner.h"
#include "requests/PeriodicCatalogue.h"
#include "requests/gui/UpDown.h"
#include "requests/gui/frmPeriodic.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/GuiTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimeEdit>
#include <QTimeZone>

using namespace kestro;
using namespace kestro::gui;

namespace {
// Compared word for word with the prompt in unknownPathIsReported, so a change to the form's
// wording has to be made here too.
const QString notFound =
    QStringLiteral("No periodic process found on Broker server for this interface.");
// These paths serve twice: as the key for findObject and as the filter on the "path" field of the
// invocation log. Both need the exact text, with single backslashes at run time; the doubling here
// is just C++ escaping.
const QString lonPath =
    QStringLiteral("\\CRVFinance\\TransferObjects\\Sweden\\LonToVelk\\CreateForLon\\ppLon");
const QString resaxPath =
    QStringLiteral("\\CRVFinance\\TransferObjects\\Sweden\\ResaxToVelk\\CreateForResax\\ppResax");
const QString twinPath =
    QStringLiteral("\\CRVFinance\\TransferObjects\\Sweden\\TwinToVelk\\CreateForTwin\\ppTwin");

// One logged broker invocation. The arguments stay as JSON so that a test can compare them
// directly with a literal such as QJsonArray{0, 31}.
struct Call {
    QString method;
    QJsonArray args;
};

// Joins the captions of the checked day boxes in the order of optDay, Monday first, so expected
// strings must list days in that order. With no box checked the result is empty.
QString dayList(const frmPeriodic& form)
{
    QStringList checked;
    for (QCheckBox* box : form.optDay)
        if (box->isChecked())
            checked.append(box->text());
    return checked.join(QLatin1Char(','));
}
} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, which supplies its rows. The helpers above the slots section are ordinary members, so
// they are not run as tests.
class PeriodicTest : public QObject {
    Q_OBJECT
private:
    // Holds the state directory that calls(), clearCalls() and several tests read and write, so
    // those helpers work just between init() and cleanup().
    std::unique_ptr<test::DevBroker> m_broker;
    // Owned here and not by the test body, so the form also goes away in cleanup() when a failed
    // check returns early from a test.
    std::unique_ptr<frmPeriodic> m_form;

    // Shows a new form for an interface and location. The returned reference stays valid until the
    // next open() or cleanup(), which destroy the form it points to.
    frmPeriodic& open(const QString& interfaceName,
                      const QString& location = QStringLiteral("Sweden"))
    {
        // The state has to be set before the form is constructed: tests read the process list
        // straight after open(), with no further call that would fill it.
        appState().interfaceName = interfaceName;
        appState().location = location;
        m_form = std::make_unique<frmPeriodic>();
        m_form->show();
        return *m_form;
    }

    // Picks an entry the way the operator does.
    void choose(frmPeriodic& form, const QString& choice)
    {
        // A failed check in this helper returns from the helper alone, so the test that called it
        // carries on with nothing chosen.
        const int index = form.cmbInterfaceName->findText(choice);
        QVERIFY2(index >= 0, qPrintable(choice));
        // Changing the index from code does not emit activated, which QComboBox reserves for a
        // choice by the user. The signal is therefore emitted by hand; without it the form would
        // show the entry but read no schedule, which is the situation startAndEndNeedAShownProcess
        // sets up on purpose.
        form.cmbInterfaceName->setCurrentIndex(index);
        emit form.cmbInterfaceName->activated(index);
    }

    // The broker's periodic-process object over a connection of the test's own.
    broker::PeriodicProcess process(const QString& path)
    {
        // Opens a new connection on each call, so what a test reads is what the broker has stored
        // and not values cached by the form. Callers keep using the returned object after this
        // local connection has gone out of scope.
        const ApplicationState& state = appState();
        broker::BrokerConnection connection = broker::openBrokerConnection(
            state.brokerAddress(), state.brokerUserId, state.brokerPassword);
        std::optional<broker::PeriodicProcess> found = connection.getDirectory().findObject(path);
        // Throws because QVERIFY expands to a plain return, which cannot be used in a function
        // that returns a value.
        if (!found)
            throw Failure(QStringLiteral("no process at ") + path);
        return *found;
    }

    // Every periodic-process method the broker received for the path, in order.
    QList<Call> calls(const QString& path) const
    {
        // The log holds one JSON object per line. Lines for other paths are skipped, and the order
        // of the rest is kept because tests compare whole sequences.
        QList<Call> list;
        QFile log(m_broker->stateDir() + QStringLiteral("/invocations.log"));
        // A log that cannot be opened counts as no calls. That is the normal case just after
        // clearCalls() has removed the file.
        if (!log.open(QIODevice::ReadOnly))
            return list;
        while (!log.atEnd()) {
            const QJsonObject line = QJsonDocument::fromJson(log.readLine()).object();
            if (line.value(QStringLiteral("path")).toString() == path)
                list.append({line.value(QStringLiteral("method")).toString(),
                             line.value(QStringLiteral("args")).toArray()});
        }
        return list;
    }
    // Drops the arguments and keeps order and repeats, for tests that care just about which
    // methods were called.
    QStringList methods(const QString& path) const
    {
        QStringList names;
        for (const Call& call : calls(path))
            names.append(call.method);
        return names;
    }
    // Keeps the setters and applyChanges and drops reads. This matters because the getters a test
    // calls through process() reach the same broker and would otherwise be mixed with what the
    // form sent.
    QStringList writes(const QString& path) const
    {
        QStringList names = methods(path);
        names.removeIf([](const QString& m) {
            return !m.startsWith(QLatin1String("set")) && m != QLatin1String("applyChanges");
        });
        return names;
    }
    // Call it after choose() and after any preparation through process(), so that the log then
    // holds just what the next click causes.
    void clearCalls() { QFile::remove(m_broker->stateDir() + QStringLiteral("/invocations.log")); }

private Q_SLOTS:
    // Runs before each test row, so changes a row makes to schedules, the broker's tree or the
    // application state do not reach the next one.
    void init()
    {
        // Expected texts such as "Mon 3/29/2027 06:00:00" are in United States form, so the
        // default locale is fixed instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_broker = std::make_unique<test::DevBroker>();
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        // The reset must come before applyToState(), which fills in the connection data of this
        // broker; the other way round the data would be wiped and the form would have no broker to
        // connect to.
        appState() = ApplicationState{};
        m_broker->applyToState();
    }
    void cleanup()
    {
        // The form goes first so that it is destroyed while its broker still exists.
        m_form.reset();
        m_broker.reset();
        QLocale::setDefault(QLocale::c());
    }

    // The expected lists are in display order. The rows cover matching that ignores case in both
    // interface and location, a list that depends on the location (Finance gives three processes
    // in Sweden and one in Denmark), and an unlisted interface, which offers its own name.
    void processListByInterfaceAndLocation_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("finance in Sweden") << "Finance"
                                           << "Sweden" << QStringList{"Resax", "Lon", "Twin"};
        QTest::newRow("finance, location in any case")
            << "FINANCE"
            << "sweden" << QStringList{"Resax", "Lon", "Twin"};
        QTest::newRow("finance in Denmark") << "finance"
                                            << "Denmark" << QStringList{"EPOS"};
        QTest::newRow("produktguiden lists its own name")
            << "ProduktGuiden"
            << "Sweden" << QStringList{"ProduktGuiden"};
        QTest::newRow("outside the table") << "Nowhere"
                                           << "Sweden" << QStringList{"Nowhere"};
        QTest::newRow("ediman") << "EDIMAN"
                                << "Sweden" << QStringList{"Process EDIMan ASCII File"};
    }
    // Reads the list exactly as open() leaves it, before the operator has touched anything.
    void processListByInterfaceAndLocation()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, location);
        QFETCH(QStringList, expected);
        frmPeriodic& form = open(interfaceName, location);
        QStringList items;
        for (int i = 0; i < form.cmbInterfaceName->count(); ++i)
            items.append(form.cmbInterfaceName->itemText(i));
        QCOMPARE(items, expected);
        // Nothing is preselected, so no schedule is read until the operator picks an entry. Until
        // then both frames stay hidden and both buttons stay enabled.
        QCOMPARE(form.cmbInterfaceName->currentIndex(), -1);
        // isVisibleTo asks whether the frame would show if the form were shown, so the answer does
        // not depend on the window really being on screen.
        QVERIFY(!form.frDays->isVisibleTo(&form));
        QVERIFY(!form.frMonth->isVisibleTo(&form));
        QVERIFY(form.cmdStart->isEnabled() && form.cmdEnd->isEnabled());
    }

    // The path depends on the pair of choice and interface. "List Items" leads to different
    // processes for ESCON and Fidaware and to an empty path for alcoa, while "Upload All" resolves
    // for alcoa too. Case is varied in both columns because the lookup ignores it.
    void scriptPaths_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("list items, escon")
            << "List Items"
            << "ESCON"
            << R"(\CRVESCON\TransferObjects\VelkToEscon\Items\List\ppItemListESCON)";
        QTest::newRow("list items, fidaware")
            << "list items"
            << "Fidaware"
            << R"(\CRVWMS\TransferObjects\VelkToFW\Items\List\ppItemsListFW)";
        QTest::newRow("list items, other interface") << "List Items"
                                                     << "alcoa"
                                                     << "";
        QTest::newRow("download all, escon") << "Download All"
                                             << "escon"
                                             << R"(\CRVESCON\CommonModel\ppESCONDownloadAll)";
        QTest::newRow("upload all, any interface") << "Upload All"
                                                   << "alcoa"
                                                   << R"(\CRVWMS\CommonModel\ppUploadAllStreams)";
        QTest::newRow("produktguiden")
            << "ProduktGuiden"
            << "ProduktGuiden"
            << R"(\CRVProduktGuiden\TransferObjects\VelkToPG\Produkts\List\ppProdukts)";
        QTest::newRow("interface outside the table") << "Nowhere"
                                                     << "Nowhere"
                                                     << "";
    }
    void scriptPaths()
    {
        QFETCH(QString, choice);
        QFETCH(QString, interfaceName);
        QFETCH(QString, expected);
        // An empty QString and a null one compare equal, so the rows that expect "" accept either.
        QCOMPARE(requests::periodicScriptPath(choice, interfaceName), expected);
    }

    // Every process an interface offers is one the broker knows.
    void everyOfferedProcessExistsOnTheBroker_data()
    {
        // Finance appears once per location because its process list differs between Sweden and
        // Denmark.
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("location");
        for (const char* name : {"fidaware", "escon", "alcoa", "ediman", "produktguiden"})
            QTest::newRow(name) << name << "Sweden";
        QTest::newRow("finance Sweden") << "finance"
                                        << "Sweden";
        QTest::newRow("finance Denmark") << "finance"
                                         << "Denmark";
    }
    // Links the two catalogue functions to the broker without a form: every choice offered is
    // turned into a path, and that path must be found in the directory. A new entry in the
    // catalogue therefore also needs its object in the development broker.
    void everyOfferedProcessExistsOnTheBroker()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, location);
        const ApplicationState& state = appState();
        broker::BrokerConnection connection = broker::openBrokerConnection(
            state.brokerAddress(), state.brokerUserId, state.brokerPassword);
        broker::BrokerDirectory directory = connection.getDirectory();
        // The choice and its path are put in the failure text because one row covers several
        // processes.
        for (const QString& choice : requests::periodicProcessChoices(interfaceName, location)) {
            const QString path = requests::periodicScriptPath(choice, interfaceName);
            QVERIFY2(directory.findObject(path).has_value(),
                     qPrintable(choice + QStringLiteral(" -> ") + path));
        }
    }

    // "all" covers several interfaces: the operator first chooses one in "Interface", whose
    // processes the next list offers and whose paths are read (ESCON's "List Items" is not
    // Fidaware's).
    void allChoosesTheInterfaceFirst_data()
    {
        // Fidaware and ESCON share the choice "List Items" but expect different processes, which
        // shows that the covered interface, and not "all", is used to look up the path.
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("process");
        QTest::newRow("Fidaware") << "Fidaware" << "List Items" << "ppItemsListFW";
        QTest::newRow("ESCON") << "ESCON" << "List Items" << "ppItemListESCON";
        QTest::newRow("Twin") << "Twin" << "Twin" << "ppTwin";
        QTest::newRow("ProduktGuiden") << "ProduktGuiden" << "ProduktGuiden" << "ppProdukts";
    }
    void allChoosesTheInterfaceFirst()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, choice);
        QFETCH(QString, process);
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("all"));
        QVERIFY(form.cmbCoveredInterface->isVisibleTo(&form));
        // The process list stays empty until a covered interface is activated, so the order of the
        // two picks below matters.
        QCOMPARE(form.cmbInterfaceName->count(), 0);
        const int index = form.cmbCoveredInterface->findText(interfaceName);
        QVERIFY(index >= 0);
        form.cmbCoveredInterface->setCurrentIndex(index);
        // As in choose(), the signal has to be emitted by hand, and here it is what fills the
        // process list.
        emit form.cmbCoveredInterface->activated(index);
        choose(form, choice);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join('|')));
        // The box shows the last part of the path:
        // \CRVWMS\TransferObjects\VelkToFW\Items\List\ppItemsListFW appears as ppItemsListFW.
        QCOMPARE(form.txtProcess->text(), process);
    }

    // Counterpart of the "all" case: with a single interface the extra list is hidden and the
    // processes are offered at once.
    void oneInterfaceHasNoInterfaceChoice()
    {
        frmPeriodic& form = open(QStringLiteral("fidaware"));
        QVERIFY(!form.cmbCoveredInterface->isVisibleTo(&form));
        QVERIFY(form.cmbInterfaceName->count() > 1);
    }

    // The expected values are those the development broker starts with for Resax: every 1 day on
    // working days, from 2 January 2024 at 06:00, active.
    void readsBackAnIntervalSchedule()
    {
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Resax"));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(form.cmbScheme->currentText(), QStringLiteral("Interval"));
        QCOMPARE(form.cmbInterval->currentText(), QStringLiteral("Days"));
        QCOMPARE(form.lblUnit->text(), QStringLiteral("Days"));
        QCOMPARE(form.txtUnit->text(), QStringLiteral("1"));
        QVERIFY(form.txtUnit->isEnabled() && form.cmbInterval->isEnabled());
        // Monday to Friday corresponds to a stored mask of 1 + 2 + 4 + 8 + 16 = 31, the value
        // startWritesEachKind later builds on.
        QCOMPARE(dayList(form), QStringLiteral("Monday,Tuesday,Wednesday,Thursday,Friday"));
        QVERIFY(form.frDays->isVisibleTo(&form));
        QVERIFY(!form.frMonth->isVisibleTo(&form));
        QCOMPARE(form.dtpstartDate->date(), QDate(2024, 1, 2));
        QCOMPARE(form.dtpStartTime->time(), QTime(6, 0));
        QCOMPARE(form.txtProcess->text(), QStringLiteral("ppResax"));
        // The process name is locked once a schedule has been read. After a failed lookup it stays
        // enabled, as unknownPathIsReported checks.
        QVERIFY(!form.txtProcess->isEnabled());
        // Active on the broker: only End is offered.
        QVERIFY(!form.cmdStart->isEnabled());
        QVERIFY(form.cmdEnd->isEnabled());
    }

    // A monthly schedule uses the count as a step in months plus a day of the month. The interval
    // unit is therefore disabled, and the month list inside the visible month frame is hidden.
    void readsBackAMonthlySchedule()
    {
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Lon"));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(form.cmbScheme->currentText(), QStringLiteral("Months"));
        QCOMPARE(form.lblUnit->text(), QStringLiteral("months"));
        QCOMPARE(form.txtUnit->text(), QStringLiteral("1"));
        QVERIFY(form.txtUnit->isEnabled() && form.UpDownUnit->isEnabled());
        QVERIFY(!form.cmbInterval->isEnabled());
        QCOMPARE(form.txtDays->text(), QStringLiteral("25"));
        QVERIFY(form.frMonth->isVisibleTo(&form));
        QVERIFY(!form.frDays->isVisibleTo(&form));
        QVERIFY(!form.cmbMonths->isVisibleTo(&form));
        QCOMPARE(form.txtProcess->text(), QStringLiteral("ppLon"));
    }

    // A yearly schedule is a month and a day with no step, so the count box is disabled and its
    // unit label is empty.
    void readsBackAYearlySchedule()
    {
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Twin"));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(form.cmbScheme->currentText(), QStringLiteral("Years"));
        QCOMPARE(form.lblUnit->text(), QString());
        QVERIFY(!form.txtUnit->isEnabled());
        // The list index counts from 0, so 11 is December, which the broker stores as month 12.
        QCOMPARE(form.cmbMonths->currentIndex(), 11);
        QCOMPARE(form.txtDays->text(), QStringLiteral("31"));
        QVERIFY(form.cmbMonths->isVisibleTo(&form));
        QCOMPARE(form.dtpstartDate->date(), QDate(2024, 12, 31));
        QCOMPARE(form.dtpStartTime->time(), QTime(23, 0));
        // Not active: only Start is offered.
        QVERIFY(form.cmdStart->isEnabled());
        QVERIFY(!form.cmdEnd->isEnabled());
    }

    // The pickers show the stored start in the workstation's form and take a typed one back.
    void pickersFollowTheWorkstationLocale_data()
    {
        // The typed date is 4 March 2025 in each locale's own form. Its day and month are both
        // below 13, so a picker that swapped them would still accept the text but give 3 April,
        // and the date check would fail.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shownDate");
        QTest::addColumn<QString>("typedDate");
        QTest::newRow("United States")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "9/27/2002"
            << "3/4/2025";
        QTest::newRow("Sweden") << QLocale(QLocale::Swedish, QLocale::Sweden) << "2002-09-27"
                                << "2025-03-04";
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << "27.09.2002"
                                 << "04.03.2025";
    }
    void pickersFollowTheWorkstationLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shownDate);
        QFETCH(QString, typedDate);
        // Set before the form is built, so that the pickers are created under the locale being
        // tested.
        QLocale::setDefault(locale);
        {
            // Stores a known start before the form reads it. Twin suits this test because it is
            // inactive, so Start is offered without further preparation.
            broker::PeriodicProcess twin = process(twinPath);
            twin.setStartTime(QDateTime(QDate(2002, 9, 27), QTime(14, 5)));
            twin.applyChanges();
        }
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Twin"));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(form.dtpstartDate->date(), QDate(2002, 9, 27));
        QCOMPARE(form.dtpStartTime->time(), QTime(14, 5));
        QCOMPARE(form.dtpstartDate->text(), shownDate);
        // The time is shown on a 12-hour clock with the locale's own afternoon marker in capitals:
        // 14:05 becomes 02:05:00 followed by that marker.
        QCOMPARE(form.dtpStartTime->text(),
                 QStringLiteral("02:05:00 ") + locale.pmText().toUpper());

        // The text as the operator leaves it in the picker's box, read by the picker itself.
        form.dtpstartDate->findChild<QLineEdit*>()->setText(typedDate);
        form.dtpstartDate->interpretText();
        QCOMPARE(form.dtpstartDate->date(), QDate(2025, 3, 4));
        form.cmdStart->click();
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('|'))));
        // The typed date is stored together with the 14:05 read earlier, so editing one picker
        // leaves the other's value alone.
        QCOMPARE(process(twinPath).getStartTime(), QDateTime(QDate(2025, 3, 4), QTime(14, 5)));
    }

    void weekDayMasks_data()
    {
        // Each day is one bit, from Monday = 1 to Sunday = 64. So 5 = 1 + 4 is Monday and
        // Wednesday, and 127 is the whole week.
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("days");
        QTest::newRow("127") << 127 << "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday";
        QTest::newRow("64") << 64 << "Sunday";
        QTest::newRow("5") << 5 << "Monday,Wednesday";
    }
    // The mask the broker holds checks its boxes, and Start writes the same mask back.
    void weekDayMasks()
    {
        QFETCH(int, mask);
        QFETCH(QString, days);
        {
            broker::PeriodicProcess resax = process(resaxPath);
            resax.setWeekDays(mask);
            // Resax is active in the broker's initial data, and an active process has Start
            // disabled. A click on a disabled button does nothing, so the process is deactivated
            // first.
            resax.setActive(false);
            resax.applyChanges();
        }
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Resax"));
        QCOMPARE(dayList(form), days);
        // Checks the way back from boxes to mask before Start is involved, which separates a fault
        // in reading the boxes from one in writing to the broker.
        QCOMPARE(form.getWeekDayMask(), static_cast<qint16>(mask));
        form.cmdStart->click();
        QVERIFY(prompts.messages.isEmpty());
        broker::PeriodicProcess stored = process(resaxPath);
        QCOMPARE(stored.getWeekDays(), mask);
        QVERIFY(stored.isActive());
    }

    // showWeekDays only adds checks; larger values count Sunday for every further 64.
    void showWeekDaysOnlyChecks()
    {
        frmPeriodic& form = open(QStringLiteral("finance"));
        // Tuesday is checked beforehand. The mask 5 then adds Monday and Wednesday without
        // clearing it, and a mask of 0 changes nothing.
        form.optDay[1]->setChecked(true);
        form.showWeekDays(5);
        QCOMPARE(dayList(form), QStringLiteral("Monday,Tuesday,Wednesday"));
        form.showWeekDays(0);
        QCOMPARE(dayList(form), QStringLiteral("Monday,Tuesday,Wednesday"));
        // The boxes are cleared by hand because showWeekDays never unchecks one.
        for (QCheckBox* box : form.optDay)
            box->setChecked(false);
        // The remaining 8 is the fourth bit, Thursday; the three 64s all end up on the one Sunday
        // box.
        form.showWeekDays(200); // 64 + 64 + 64 + 8
        QCOMPARE(dayList(form), QStringLiteral("Thursday,Sunday"));
    }

    // Values from 1 to 12 come back unchanged and the tested values outside that range give 0, the
    // "no month" value.
    void getMonths()
    {
        frmPeriodic& form = open(QStringLiteral("finance"));
        QCOMPARE(form.getMonths(1), 1);
        QCOMPARE(form.getMonths(12), 12);
        QCOMPARE(form.getMonths(0), 0);
        QCOMPARE(form.getMonths(13), 0);
        QCOMPARE(form.getMonths(-1), 0);
    }

    // One process for each kind of schedule the broker knows.
    void startWritesEachKind_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("path");
        QTest::newRow("interval") << "Resax" << resaxPath;
        QTest::newRow("monthly") << "Lon" << lonPath;
        QTest::newRow("yearly") << "Twin" << twinPath;
    }
    // Fills in every field whatever the kind, then checks that just the ones belonging to that
    // kind are sent. The expected values are derived from the fields set here.
    void startWritesEachKind()
    {
        QFETCH(QString, choice);
        QFETCH(QString, path);
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, choice);
        // Changing a picker also turns Start back on, which the interval and monthly rows need
        // because their processes are active.
        form.dtpstartDate->setDate(QDate(2026, 2, 3));
        form.dtpStartTime->setTime(QTime(4, 5, 6));
        // The blanks around the number are deliberate: they must be ignored and the count stored
        // as 4.
        form.txtUnit->setText(QStringLiteral(" 4 "));
        form.txtDays->setText(QStringLiteral("15"));
        // The two lists are stored differently. Month index 2 is sent as 3 (March), while interval
        // index 2 is sent as 2.
        form.cmbMonths->setCurrentIndex(2);
        form.cmbInterval->setCurrentIndex(2);
        // Index 6 is Sunday. Added to the stored working days it gives 31 + 64 = 95.
        form.optDay[6]->setChecked(true);
        QVERIFY(form.cmdStart->isEnabled()); // a picker change offers both buttons
        clearCalls();
        form.cmdStart->click();
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('|'))));
        QVERIFY(!form.cmdStart->isEnabled());
        QVERIFY(form.cmdEnd->isEnabled());

        broker::PeriodicProcess stored = process(path);
        QVERIFY(stored.isActive());
        QCOMPARE(stored.getStartTime(), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
        // Branches on the broker's own kind: 0 is an interval, 1 is monthly and any other value is
        // handled as yearly.
        switch (stored.getScheduleKind()) {
        case 0: {
            qint32 count = 0, unit = 0;
            stored.getInterval(count, unit);
            QCOMPARE(count, 4);
            QCOMPARE(unit, 2);
            QCOMPARE(stored.getWeekDays(), 31 + 64);
            // The order is part of the check: setActive comes before the fields and again after
            // them, and applyChanges comes last. The getters called above are in the log as well
            // but are filtered out by writes().
            QCOMPARE(writes(path), (QStringList{"setActive", "setStartTime", "setWeekDays",
                                                "setInterval", "setActive", "applyChanges"}));
            break;
        }
        case 1:
            // QCOMPARE needs both sides to have the same type, hence the qint16 around the
            // literal.
            QCOMPARE(stored.getMonthStep(), qint16(4));
            QCOMPARE(stored.getMonthDay(), qint16(15));
            QCOMPARE(writes(path), (QStringList{"setActive", "setStartTime", "setMonthStep",
                                                "setMonthDay", "setActive", "applyChanges"}));
            break;
        default: {
            qint32 month = 0;
            qint16 day = 0;
            stored.getYearDate(month, day);
            QCOMPARE(month, 3);
            QCOMPARE(day, qint16(15));
            QCOMPARE(writes(path), (QStringList{"setActive", "setStartTime", "setYearDate",
                                                "setActive", "applyChanges"}));
        }
        }
    }

    // The scheme shown does not decide what is written: the broker's kind does.
    void startWritesTheBrokersKindWhateverSchemeIsShown()
    {
        // Lon is monthly. The screen is switched to the interval scheme at index 0, yet Start must
        // still write a month step, taking the 2 from the count box.
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Lon"));
        form.cmbScheme->setCurrentIndex(0);
        emit form.cmbScheme->activated(0);
        QVERIFY(form.frDays->isVisibleTo(&form));
        form.txtUnit->setText(QStringLiteral("2"));
        form.txtDays->setText(QStringLiteral("10"));
        // Lon is active, so Start is off after choosing it. The buttons are enabled directly,
        // without touching a picker as the other tests do.
        form.cmdEnd->setEnabled(true);
        form.cmdStart->setEnabled(true);
        clearCalls();
        form.cmdStart->click();
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(writes(lonPath).contains(QStringLiteral("setMonthStep")));
        QVERIFY(!writes(lonPath).contains(QStringLiteral("setInterval")));
        QCOMPARE(process(lonPath).getMonthStep(), qint16(2));
    }

    // A typo in a number is reported before anything is written; the broker keeps its schedule
    // and its active flag.
    void typedNumberIsCheckedBeforeAnythingIsSent_data()
    {
        // The "box" column holds the object name of the line edit, which the test looks up with
        // findChild, so it must match the name set in the form.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("description");
        QTest::newRow("monthly, empty count") << "Lon" << lonPath << "txtUnit"
                                              << ""
                                              << "Type mismatch";
        QTest::newRow("monthly, letters in day") << "Lon" << lonPath << "txtDays"
                                                 << "1x"
                                                 << "Type mismatch";
        // Month days are 16-bit values with a maximum of 32767, so 40000 is a valid number that
        // does not fit. That is why it is reported differently from text that is no number at all.
        QTest::newRow("monthly, day too large") << "Lon" << lonPath << "txtDays"
                                                << "40000"
                                                << "Overflow";
        QTest::newRow("interval, empty count") << "Resax" << resaxPath << "txtUnit"
                                               << ""
                                               << "Type mismatch";
        // A single blank counts as empty, in line with the trimming of " 4 " in
        // startWritesEachKind.
        QTest::newRow("yearly, empty day") << "Twin" << twinPath << "txtDays"
                                           << " "
                                           << "Type mismatch";
    }
    void typedNumberIsCheckedBeforeAnythingIsSent()
    {
        QFETCH(QString, choice);
        QFETCH(QString, path);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, description);
        // Copies the broker's schedule file before the form exists. Comparing it byte for byte at
        // the end catches any stored change, including one in a field this test does not look at.
        const QByteArray before = [&] {
            QFile file(m_broker->stateDir() + QStringLiteral("/schedules.json"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, choice);
        form.findChild<QLineEdit*>(box)->setText(text);
        // Two of the three processes are active and have Start disabled, so it is enabled for all
        // rows; otherwise the click would do nothing and no message would appear.
        form.cmdStart->setEnabled(true);
        // Remembered instead of assumed because it differs by row: End is on for the active
        // processes and off for Twin.
        const bool endWas = form.cmdEnd->isEnabled();
        clearCalls();
        form.cmdStart->click();

        QCOMPARE(prompts.texts(), QStringList{description});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        // Not even setActive may be in the log, although it is the first write of a successful
        // Start. The numbers must therefore be parsed before the first call is made.
        QCOMPARE(writes(path), QStringList());
        QCOMPARE(form.cmdEnd->isEnabled(), endWas);
        QFile file(m_broker->stateDir() + QStringLiteral("/schedules.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void startOnAYearlyProcessWithoutAMonthSendsMonthZero()
    {
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Twin"));
        // No month selected gives index -1, which is sent as month 0. Unlike a mistyped number,
        // this is not caught by the form but left to the broker.
        form.cmbMonths->setCurrentIndex(-1);
        clearCalls();
        form.cmdStart->click();

        const QList<Call> sent = calls(twinPath);
        // Searches calls() and not writes() because the arguments are needed: month 0 with the day
        // 31 read back from the broker.
        const auto yearDate = std::find_if(sent.cbegin(), sent.cend(), [](const Call& c) {
            return c.method == QLatin1String("setYearDate");
        });
        // Must come before the next line, which dereferences the iterator.
        QVERIFY(yearDate != sent.cend());
        QCOMPARE(yearDate->args, (QJsonArray{0, 31}));
        // The broker refuses month 0; its description is all the operator sees, nothing is applied.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QLatin1String("month")));
        QVERIFY(!methods(twinPath).contains(QStringLiteral("applyChanges")));
        // After the refusal Start stays available, so the operator can pick a month and try again.
        QVERIFY(form.cmdStart->isEnabled());
        qint32 month = 0;
        qint16 day = 0;
        // Read over a new connection: the stored month is still December.
        process(twinPath).getYearDate(month, day);
        QCOMPARE(month, 12);
    }

    // End changes the active flag and nothing else. The log shows just setActive and applyChanges,
    // and the stored month day is still 25.
    void endDeactivates()
    {
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Lon"));
        QVERIFY(form.cmdEnd->isEnabled());
        clearCalls();
        form.cmdEnd->click();
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(writes(lonPath), (QStringList{"setActive", "applyChanges"}));
        QVERIFY(!process(lonPath).isActive());
        QVERIFY(!form.cmdEnd->isEnabled());
        QVERIFY(form.cmdStart->isEnabled());
        QCOMPARE(process(lonPath).getMonthDay(), qint16(25));
    }

    void startAndEndNeedAShownProcess()
    {
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        // Selects Lon, the second entry, without emitting activated, so the list shows it but no
        // schedule has been read. Both buttons are still enabled at this point, so the clicks do
        // reach the form, which has to ignore them.
        form.cmbInterfaceName->setCurrentIndex(1);
        form.cmdStart->click();
        form.cmdEnd->click();
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(calls(lonPath).isEmpty());
    }

    void unknownPathIsReported_data()
    {
        // Two ways to end up without a process: an interface that has no path for its choice, and
        // a valid path whose object has been taken out of the broker's tree.
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("removeLon");
        QTest::newRow("interface outside the table") << "Nowhere"
                                                     << "Nowhere" << false;
        QTest::newRow("process gone from the broker's tree") << "finance"
                                                             << "Lon" << true;
    }
    void unknownPathIsReported()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, choice);
        QFETCH(bool, removeLon);
        if (removeLon) {
            QFile tree(m_broker->stateDir() + QStringLiteral("/tree.json"));
            QVERIFY(tree.open(QIODevice::ReadOnly));
            QJsonObject root = QJsonDocument::fromJson(tree.readAll()).object();
            // Closed first because the same QFile is opened again for writing below, and a QFile
            // that is still open cannot be reopened.
            tree.close();
            QJsonArray periodic = root.value(QStringLiteral("periodic")).toArray();
            // Walks backwards so that removing an entry does not shift ones still to be visited.
            // The index is signed, so an empty array starts at -1 and the loop is skipped.
            for (qsizetype i = periodic.size() - 1; i >= 0; --i)
                if (periodic.at(i).toObject().value(QStringLiteral("path")).toString() == lonPath)
                    periodic.removeAt(i);
            root.insert(QStringLiteral("periodic"), periodic);
            // The new text is shorter than the old, so the file must be emptied or the old tail
            // would remain and break the JSON. The file is flushed and closed when it goes out of
            // scope at the end of this block, before the form looks up the process.
            QVERIFY(tree.open(QIODevice::WriteOnly | QIODevice::Truncate));
            tree.write(QJsonDocument(root).toJson());
        }
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(interfaceName);
        // A marker value: finding 7 still there after the failed lookup shows that the fields were
        // not overwritten or cleared.
        form.txtUnit->setText(QStringLiteral("7"));
        choose(form, choice);
        QCOMPARE(prompts.texts(), QStringList{notFound});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QCOMPARE(form.txtUnit->text(), QStringLiteral("7"));
        QCOMPARE(form.txtProcess->text(), QString());
        QVERIFY(form.txtProcess->isEnabled());
        QVERIFY(form.cmdStart->isEnabled() && form.cmdEnd->isEnabled());
    }

    void readingBackFromAnUnreachableBroker()
    {
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        // Stopped after the form is open, so the failure occurs while choosing a process. The
        // object itself is kept, and the application state still holds the address that the
        // message must contain.
        m_broker->stop();
        choose(form, QStringLiteral("Lon"));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(QLatin1String("Error occured - ")));
        QVERIFY(prompts.messages[0].text.contains(appState().brokerAddress()));
    }

    void cancelledConnectionWindowChangesNothing()
    {
        test::ScriptedPrompter prompts;
        // Without a user id the form asks for the connection parameters. The scripted answer false
        // stands for cancelling that window, and the test expects one window, no error message and
        // no call to the broker.
        appState().brokerUserId.clear();
        prompts.onConnectionParameters = [] { return false; };
        frmPeriodic& form = open(QStringLiteral("finance"));
        choose(form, QStringLiteral("Lon"));
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(form.txtProcess->text(), QString());
        QVERIFY(calls(lonPath).isEmpty());
    }

    // The day stops at its upper limit: from 30, two steps up give 31 and not 32. Text that is no
    // number does not block the arrows either: a step down from "abc" ends at 1.
    void upDownStepsWithinItsRange()
    {
        frmPeriodic& form = open(QStringLiteral("finance"));
        form.txtDays->setText(QStringLiteral("30"));
        form.UpDown1->stepUp();
        form.UpDown1->stepUp();
        QCOMPARE(form.txtDays->text(), QStringLiteral("31"));
        form.txtUnit->setText(QStringLiteral("abc"));
        form.UpDownUnit->stepDown();
        QCOMPARE(form.txtUnit->text(), QStringLiteral("1"));
    }

    // "Next runs" follows the fields as they are typed, before Start, in the location's zone
    // (Sweden here), with odd runs told beside their time.
    void nextRunsFollowTheFields()
    {
        // Rereads the list on each call, so a comparison sees the effect of the latest field
        // change.
        const auto listed = [](const frmPeriodic& form) {
            QStringList texts;
            for (int i = 0; i < form.lstNextRuns->count(); ++i)
                texts << form.lstNextRuns->item(i)->text();
            return texts;
        };
        // Set up before the clock is fixed, so the real clock also returns when a failed check
        // leaves the test early; otherwise later tests would run in March 2027.
        const auto restore = qScopeGuard([] { Clock::reset(); });
        // Friday 26 March 2027, noon: the clocks go forward on Sunday.
        Clock::setFixed(QDateTime(QDate(2027, 3, 26), QTime(12, 0),
                                  QTimeZone(QByteArrayLiteral("Europe/Stockholm"))));
        test::ScriptedPrompter prompts;
        frmPeriodic& form = open(QStringLiteral("finance"));
        QCOMPARE(listed(form), QStringList{"No scheme chosen."});
        choose(form, QStringLiteral("Resax")); // daily at 06:00 on working days
        QStringList runs = listed(form);
        // Today's 06:00 has already passed at noon on Friday, so the first run is Monday 29 March.
        // Ten working days from there, 29 March to 2 April and 5 to 9 April, end on Friday 9
        // April.
        QCOMPARE(runs.size(), 10);
        QCOMPARE(runs.mid(0, 3), (QStringList{"Mon 3/29/2027 06:00:00", "Tue 3/30/2027 06:00:00",
                                              "Wed 3/31/2027 06:00:00"}));
        QCOMPARE(runs.last(), QStringLiteral("Fri 4/9/2027 06:00:00"));

        // In Stockholm the clocks jump from 02:00 to 03:00 on 28 March 2027, so 02:30 is missing
        // that Sunday. With Sunday checked it becomes the first run, moved to 03:30 with a note,
        // while Monday is back at 02:30.
        form.dtpStartTime->setTime(QTime(2, 30));
        form.optDay[6]->setChecked(true); // Sunday
        QCOMPARE(listed(form).mid(0, 2),
                 (QStringList{"Sun 3/28/2027 03:30:00 - 02:30:00 does not exist (the clocks go "
                              "forward): runs at 03:30:00",
                              "Mon 3/29/2027 02:30:00"}));

        for (QCheckBox* box : form.optDay)
            box->setChecked(false);
        QCOMPARE(listed(form), QStringList{"No week day is checked: the schedule never runs."});

        // The scheme list needs its activated signal emitted by hand too, since setCurrentText
        // does not send it.
        form.cmbScheme->setCurrentText(QStringLiteral("Months"));
        emit form.cmbScheme->activated(form.cmbScheme->currentIndex());
        form.txtUnit->setText(QStringLiteral("1"));
        form.txtDays->setText(QStringLiteral("31"));
        // The first run is 31 March at the 02:30 set earlier. April has 30 days, so its run falls
        // on the 30th instead of being skipped, with the reason beside it.
        QCOMPARE(listed(form).mid(0, 2),
                 (QStringList{"Wed 3/31/2027 02:30:00",
                              "Fri 4/30/2027 02:30:00 - April 2027 has no day 31: runs on the "
                              "30th"}));
        // An unreadable number replaces the runs with a single explaining line. While typing, such
        // problems appear in the list and not as a prompt, which the last check confirms.
        form.txtDays->setText(QStringLiteral("x"));
        QCOMPARE(listed(form).size(), 1);
        QVERIFY2(listed(form).first().startsWith(QLatin1String("The fields give no schedule: ")),
                 qPrintable(listed(form).first()));
        QVERIFY(prompts.messages.isEmpty());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// Q_OBJECT code to be compiled.
KESTRO_GUI_TEST_MAIN(PeriodicTest)
#include "tst_periodic.moc"
