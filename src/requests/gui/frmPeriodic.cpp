/*
 * Lets the operator look up a periodic process on the broker, see and edit its schedule, preview
 * the next runs and start or end it. Choosing a process reads its schedule into the fields, and
 * those fields are then the only copy: both the preview and Start convert them through
 * typedSchedule. Start and End share changeChosenProcess, which opens the process on the broker
 * anew each time, and they switch the buttons only after the broker call has returned. Signals are
 * connected in build(), before Form_Load fills the lists, so filling a list already runs the
 * handlers.
 */
#include "requests/gui/frmPeriodic.h"

#include "requests/PeriodicCatalogue.h"
#include "requests/NextRuns.h"
#include "broker/CoveredInterfaces.h"
#include "base/InterfaceKeys.h"
#include "requests/PeriodicSchedule.h"
#include "requests/gui/UpDown.h"
#include "base/ApplicationState.h"
#include "base/BuildSettings.h"
#include "base/Clock.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/gui/Accessibility.h"
#include "base/gui/CenterChildForm.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimeEdit>

namespace kestro::gui {

namespace {
// These texts are both the entries of the scheme list and the keys the handlers compare with its
// current text, so list and comparisons must share them.
const QString schemeInterval = QStringLiteral("Interval");
const QString schemeMonths = QStringLiteral("Months");
const QString schemeYears = QStringLiteral("Years");

// The workstation's short date form, with the year written out in full so that a date read back
// from the broker keeps its century.
QString dateFormatOf(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Turns dd/MM/yy into dd/MM/yyyy. The test is needed because a format with yyyy contains yy
    // twice and would come out with eight letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}
} // namespace

frmPeriodic::frmPeriodic(QWidget* parent) : QWidget(parent)
{
    // The order matters: Form_Load fills and hides widgets that build() creates.
    build();
    Form_Load();
}

// Returns nullptr when there is no main window to host the form, which is deleted in that case.
frmPeriodic* frmPeriodic::open()
{
    auto* form = new frmPeriodic;
    if (!showChild(form)) {
        delete form;
        return nullptr;
    }
    return form;
}

void frmPeriodic::build()
{
    setObjectName(QStringLiteral("frmPeriodic"));
    setWindowTitle(QStringLiteral("Set Periodic Processes"));
    auto* grid = new QGridLayout(scrollingPage(this));
    int row = 0;
    // Sets the object name and returns the widget with its own type, so creating, naming and
    // assigning fit in one expression.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    // Puts a label in column 0 and the field across columns 1 to 3, then moves on to the next row.
    // The label's object name matters: some labels are found by it later.
    const auto addRow = [&](const QString& label, const char* labelName, QWidget* field) {
        auto* caption = new QLabel(label, this);
        caption->setObjectName(QLatin1String(labelName));
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
        ++row;
    };

    // The "all" login first chooses one of the interfaces it covers; the row shows only then.
    cmbCoveredInterface = named(new QComboBox(this), "cmbCoveredInterface");
    addRow(QStringLiteral("Interface"), "lblCoveredInterface", cmbCoveredInterface);
    cmbInterfaceName = named(new QComboBox(this), "cmbInterfaceName");
    addRow(QStringLiteral("Select an Interface"), "lblInterfaceName", cmbInterfaceName);
    txtProcess = named(new QLineEdit(this), "txtProcess");
    addRow(QStringLiteral("Periodic process"), "lblProcess", txtProcess);
    cmbScheme = named(new QComboBox(this), "cmbScheme");
    addRow(QStringLiteral("Scheme"), "lblScheme", cmbScheme);
    cmbInterval = named(new QComboBox(this), "cmbInterval");
    addRow(QStringLiteral("Interval"), "lblInterval", cmbInterval);

    txtUnit = named(new QLineEdit(this), "txtUnit");
    // Three characters are enough for 999, the top of the arrows' range.
    txtUnit->setMaxLength(3);
    UpDownUnit = named(new UpDown(txtUnit, 1, 999, this), "UpDownUnit");
    lblUnit = named(new QLabel(this), "lblUnit");
    // The unit's word changes with every schedule read: its column is as wide as the longest
    // word it can show, so none is cut whatever the window's font.
    {
        int widest = 0;
        for (const QString& unit : {QStringLiteral("Seconds"), QStringLiteral("Minutes"),
                                    QStringLiteral("Hours"), QStringLiteral("Days"),
                                    QStringLiteral("Weeks"), QStringLiteral("months")})
            widest = std::max(widest, lblUnit->fontMetrics().horizontalAdvance(unit));
        lblUnit->setMinimumWidth(widest + 2 * lblUnit->margin() + 2 * lblUnit->frameWidth());
    }
    auto* every = named(new QLabel(QStringLiteral("Every"), this), "lblEvery");
    every->setBuddy(txtUnit);
    grid->addWidget(every, row, 0);
    grid->addWidget(txtUnit, row, 1);
    grid->addWidget(UpDownUnit, row, 2);
    grid->addWidget(lblUnit, row, 3);
    ++row;

    dtpstartDate = named(new QDateEdit(this), "dtpstartDate");
    dtpstartDate->setCalendarPopup(true);
    dtpstartDate->setDisplayFormat(dateFormatOf(dtpstartDate->locale()));
    addRow(QStringLiteral("Start Date"), "lblStartDate", dtpstartDate);
    dtpStartTime = named(new QTimeEdit(this), "dtpStartTime");
    dtpStartTime->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    addRow(QStringLiteral("Start Time"), "lblStartTime", dtpStartTime);

    frDays = named(new QGroupBox(this), "frDays");
    auto* days = new QGridLayout(frDays);
    const QStringList dayNames{QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                               QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                               QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                               QStringLiteral("Sunday")};
    // The index is the day's position in WeekDays, so the order of the names must stay Monday to
    // Sunday. With four boxes to a row, Friday (4) starts the second row and Sunday (6) stands in
    // its third column.
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(dayNames.at(i), frDays);
        box->setObjectName(QStringLiteral("optDay%1").arg(i));
        optDay[static_cast<size_t>(i)] = box;
        days->addWidget(box, i / 4, i % 4);
    }

    frMonth = named(new QGroupBox(this), "frMonth");
    auto* month = new QGridLayout(frMonth);
    txtDays = named(new QLineEdit(frMonth), "txtDays");
    UpDown1 = named(new UpDown(txtDays, 1, 31, frMonth), "UpDown1");
    auto* dayLabel = named(new QLabel(QStringLiteral("Day"), frMonth), "lblDay");
    dayLabel->setBuddy(txtDays);
    lblOfEveryMonth =
        named(new QLabel(QStringLiteral("of every month"), frMonth), "lblOfEveryMonth");
    cmbMonths = named(new QComboBox(frMonth), "cmbMonths");
    cmbMonths->setAccessibleName(QStringLiteral("Month")); // it covers "of every month"
    month->addWidget(dayLabel, 0, 0);
    month->addWidget(txtDays, 0, 1);
    month->addWidget(UpDown1, 0, 2);
    month->addWidget(lblOfEveryMonth, 0, 3);
    // Label and list share one cell, and cmbScheme_Click shows one of them: the list for Years,
    // the label for Months.
    month->addWidget(cmbMonths, 0, 3); // placed over the label

    // Both frames take the same grid row; the scheme decides which is visible.
    grid->addWidget(frDays, row, 0, 1, 4);
    grid->addWidget(frMonth, row, 0, 1, 4);
    ++row;

    lstNextRuns = named(new QListWidget(this), "lstNextRuns");
    lstNextRuns->setWordWrap(true);
    // Room for the ten runs and a note or two in the window's font.
    lstNextRuns->setMinimumHeight(lstNextRuns->fontMetrics().lineSpacing() * 12 +
                                  2 * lstNextRuns->frameWidth());
    addRow(QStringLiteral("Next runs"), "lblNextRuns", lstNextRuns);
    // Keeps the caption level with the first run instead of centred beside the tall list.
    grid->setAlignment(findChild<QLabel*>(QStringLiteral("lblNextRuns")),
                       Qt::AlignLeft | Qt::AlignTop);

    cmdStart = named(new QPushButton(QStringLiteral("Start"), this), "cmdStart");
    cmdEnd = named(new QPushButton(QStringLiteral("End"), this), "cmdEnd");
    cmdExit = named(new QPushButton(QStringLiteral("Exit"), this), "cmdExit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdEnd);
    buttons->addWidget(cmdExit);
    grid->addLayout(buttons, row, 0, 1, 4);

    // QComboBox emits activated only when the operator picks an entry. Setting these lists from
    // code therefore does not ask the broker, and showSchedule has to call cmbScheme_Click itself.
    connect(cmbCoveredInterface, &QComboBox::activated, this,
            &frmPeriodic::cmbCoveredInterface_Click);
    connect(cmbInterfaceName, &QComboBox::activated, this, &frmPeriodic::cmbInterfaceName_Click);
    connect(cmbScheme, &QComboBox::activated, this, &frmPeriodic::cmbScheme_Click);
    // Unlike the lists above, this one also reacts when code changes the index, so the unit's word
    // follows a schedule read from the broker.
    connect(cmbInterval, &QComboBox::currentIndexChanged, this, &frmPeriodic::cmbInterval_Click);
    connect(dtpstartDate, &QDateEdit::dateChanged, this, &frmPeriodic::pickerChanged);
    // editingFinished also comes when the field is left with its value unchanged, so confirming
    // the same date is enough to enable both buttons.
    connect(dtpstartDate, &QDateEdit::editingFinished, this, &frmPeriodic::pickerChanged);
    connect(dtpStartTime, &QTimeEdit::timeChanged, this, &frmPeriodic::pickerChanged);
    connect(dtpStartTime, &QTimeEdit::editingFinished, this, &frmPeriodic::pickerChanged);
    connect(cmdStart, &QPushButton::clicked, this, &frmPeriodic::cmdStart_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &frmPeriodic::cmdEnd_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmPeriodic::cmdExit_Click);
    bindEnterAndEscape(this, nullptr, cmdExit);

    // The next runs follow every field they depend on.
    for (QComboBox* box : {cmbScheme, cmbInterval, cmbMonths})
        connect(box, &QComboBox::currentIndexChanged, this, &frmPeriodic::showNextRuns);
    for (QLineEdit* edit : {txtUnit, txtDays})
        connect(edit, &QLineEdit::textChanged, this, &frmPeriodic::showNextRuns);
    for (QCheckBox* box : optDay)
        connect(box, &QCheckBox::toggled, this, &frmPeriodic::showNextRuns);
    connect(dtpstartDate, &QDateEdit::dateChanged, this, &frmPeriodic::showNextRuns);
    connect(dtpStartTime, &QTimeEdit::timeChanged, this, &frmPeriodic::showNextRuns);
}

void frmPeriodic::Form_Load()
{
    CenterChildForm(this);
    frDays->setVisible(false);
    frMonth->setVisible(false);
    cmbScheme->addItems({schemeInterval, schemeMonths, schemeYears});
    // Filling an empty combo box selects its first entry; this puts it back to no choice. The same
    // holds for the other lists below.
    cmbScheme->setCurrentIndex(-1);
    cmbInterval->addItems({QStringLiteral("Seconds"), QStringLiteral("Minutes"),
                           QStringLiteral("Hours"), QStringLiteral("Days"),
                           QStringLiteral("Weeks")});
    cmbInterval->setCurrentIndex(-1);
    // "Sepetmber" is the list's own spelling; only the position of a month is used.
    cmbMonths->addItems({QStringLiteral("January"), QStringLiteral("February"),
                         QStringLiteral("March"), QStringLiteral("April"), QStringLiteral("May"),
                         QStringLiteral("June"), QStringLiteral("July"), QStringLiteral("August"),
                         QStringLiteral("Sepetmber"), QStringLiteral("October"),
                         QStringLiteral("November"), QStringLiteral("December")});
    cmbMonths->setCurrentIndex(-1);
    const ApplicationState& state = appState();
    // "all" covers several interfaces, each with processes of its own ("finance" lists its
    // systems' processes in one list, as it always did).
    const bool choosing = state.interfaceKey() == interfaces::all;
    const QStringList covered = broker::coveredInterfaces(state.interfaceKey(), state.location);
    cmbCoveredInterface->setVisible(choosing);
    findChild<QLabel*>(QStringLiteral("lblCoveredInterface"))->setVisible(choosing);
    // With a choice to make, the process list stays empty until cmbCoveredInterface_Click fills
    // it. Otherwise it is filled now and m_coveredInterface is not set, an empty name meaning the
    // logged-in interface to openPeriodicSchedule.
    if (choosing) {
        cmbCoveredInterface->addItems(covered);
        cmbCoveredInterface->setCurrentIndex(-1);
    } else {
        cmbInterfaceName->addItems(
            requests::periodicProcessChoices(state.interfaceName, state.location));
    }
    cmbInterfaceName->setCurrentIndex(-1);
    lblUnit->clear();
    // No scheme is selected at this point, so this replaces whatever the signals listed during
    // filling with the line saying so.
    showNextRuns();
}

void frmPeriodic::cmbCoveredInterface_Click()
{
    if (cmbCoveredInterface->currentIndex() < 0)
        return;
    // Kept for later: each opening of a schedule passes this name, so the process is looked up in
    // the interface chosen here.
    m_coveredInterface = cmbCoveredInterface->currentText();
    cmbInterfaceName->clear();
    cmbInterfaceName->addItems(
        requests::periodicProcessChoices(m_coveredInterface, appState().location));
    cmbInterfaceName->setCurrentIndex(-1);
    // An empty process name makes processChosen() false, so Start and End do nothing until a
    // process of the new interface has been read.
    txtProcess->clear();
}

// Opens the process of the chosen entry and shows its schedule. A cancelled lookup passes both
// tests and leaves the fields alone; a missing process is told to the operator.
void frmPeriodic::cmbInterfaceName_Click()
{
    guarded(
        [this] {
            requests::OpenedSchedule opened =
                requests::openPeriodicSchedule(cmbInterfaceName->currentText(), {},
                                               m_coveredInterface);
            if (opened.lookup == requests::ScheduleLookup::NotFound)
                showMessage(QStringLiteral(
                    "No periodic process found on Broker server for this interface."));
            if (opened.schedule)
                showSchedule(opened.schedule->read());
        },
        QStringLiteral("Error occured - "));
}

// Puts a schedule read from the broker into the fields. A kind other than the three handled here
// leaves the scheme fields as they were, while start, process name and buttons are still set.
void frmPeriodic::showSchedule(const requests::ScheduleReading& reading)
{
    const requests::ScheduleValues& values = reading.values;
    // Cleared first because showWeekDays only checks boxes; days of the process shown before would
    // otherwise remain.
    for (QCheckBox* box : optDay)
        box->setChecked(false);
    dtpstartDate->setDate(values.start.date());
    dtpStartTime->setTime(values.start.time());

    if (values.kind == requests::ScheduleKind::Months) {
        cmbScheme->setCurrentText(schemeMonths);
        // Must come before the lines below: it clears the unit's word and disables the Every box,
        // and a Months schedule needs both for its step. A step of 3 on day 15 then reads as every
        // 3 months, day 15.
        cmbScheme_Click();
        lblUnit->setText(QStringLiteral("months"));
        txtUnit->setEnabled(true);
        UpDownUnit->setEnabled(true);
        txtUnit->setText(QString::number(values.monthStep));
        txtDays->setText(QString::number(values.day));
    } else if (values.kind == requests::ScheduleKind::Years) {
        cmbScheme->setCurrentText(schemeYears);
        cmbScheme_Click();
        lblUnit->clear();
        txtUnit->setEnabled(false);
        // The list counts from 0 and the broker's months from 1: month 3 selects index 2, March.
        // Any number outside 1 to 12 selects nothing.
        cmbMonths->setCurrentIndex(values.month >= 1 && values.month <= 12 ? values.month - 1 : -1);
        txtDays->setText(QString::number(values.day));
    } else if (values.kind == requests::ScheduleKind::Interval) {
        frDays->setVisible(true);
        cmbScheme->setCurrentText(schemeInterval);
        cmbScheme_Click();
        // Unit numbers match the list's order, so 2 selects Hours; a number outside the list
        // selects nothing.
        cmbInterval->setCurrentIndex(
            values.unit >= 0 && values.unit < cmbInterval->count() ? values.unit : -1);
        // cmbScheme_Click has just cleared the unit's word. If the index is the same as before, no
        // change signal comes, so the word is restored by this call.
        cmbInterval_Click();
        txtUnit->setText(QString::number(values.count));
        showWeekDays(values.weekDays);
    }

    // A filled name is also what processChosen() looks for. The box is disabled because the name
    // comes from the broker and is not for typing.
    txtProcess->setText(reading.processName);
    txtProcess->setEnabled(false);
    // Must stay last: setting the date and time above can run pickerChanged, which enables both
    // buttons whatever the state of the process.
    cmdStart->setEnabled(!reading.active);
    cmdEnd->setEnabled(reading.active);
}

// Arranges the window for the selected scheme: Interval shows the week days, Months and Years
// share the other frame. With no scheme selected it changes nothing.
void frmPeriodic::cmbScheme_Click()
{
    const QString scheme = cmbScheme->currentText();
    bool interval = false;
    if (scheme == schemeInterval)
        interval = true;
    else if (scheme != schemeMonths && scheme != schemeYears)
        return;
    const bool years = scheme == schemeYears;
    frDays->setVisible(interval);
    frMonth->setVisible(!interval);
    cmbMonths->setVisible(years);
    lblOfEveryMonth->setVisible(!years);
    cmbInterval->setEnabled(interval);
    // Only Interval leaves the count enabled here; showSchedule enables it again for a Months
    // schedule, where it holds the step.
    txtUnit->setEnabled(interval);
    UpDownUnit->setEnabled(interval);
    lblUnit->clear();
    // Called after the frames have been switched, so the window is measured with the frame that is
    // now visible.
    fitToContents();
}

void frmPeriodic::fitToContents()
{
    // A frame that appears needs room; the child window grows with it, within the main window's
    // area (beyond that its page scrolls), but never shrinks below what the operator made it.
    growChildToContent(this);
}

void frmPeriodic::cmbInterval_Click()
{
    // With nothing selected the earlier word stays; callers that need it gone clear it themselves.
    if (cmbInterval->currentIndex() >= 0)
        lblUnit->setText(cmbInterval->currentText());
}

// A new date or time may be meant for a running or a stopped process, so both buttons become
// available. It also runs when code sets these fields.
void frmPeriodic::pickerChanged()
{
    cmdStart->setEnabled(true);
    cmdEnd->setEnabled(true);
}

// Needs both an entry in the list and a process name, which showSchedule fills in after a
// successful read.
bool frmPeriodic::processChosen() const
{
    return cmbInterfaceName->currentIndex() >= 0 && !txtProcess->text().trimmed().isEmpty();
}

// The common path of Start and End: opens the chosen process and hands it to change, which talks
// to the broker and then sets the buttons. An exception inside change leaves it before the button
// lines, so the buttons keep the state they had.
void frmPeriodic::changeChosenProcess(
    const std::function<void(requests::PeriodicSchedule&)>& change)
{
    if (!processChosen())
        return;
    guarded([&] {
        // Let the window repaint before the broker is asked; the operator's input waits until
        // this handler is done, so a second click cannot run into the middle of this one.
        const auto repaint = [] {
            for (int pass = 0; pass < 6; ++pass)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        // Takes the schedule out of the temporary result into a local that lives through the
        // change. It is empty after a cancelled or unsuccessful lookup, and then nothing is
        // changed.
        std::optional<requests::PeriodicSchedule> schedule =
            requests::openPeriodicSchedule(cmbInterfaceName->currentText(), repaint,
                                           m_coveredInterface)
                .schedule;
        if (schedule)
            change(*schedule);
    });
}

// Reads the fields that count for the given kind and leaves the others at their defaults; without
// a kind only the start is filled. Text that is no number, or one too large for its type, makes
// the conversion throw, so callers must be ready for that.
requests::ScheduleValues
frmPeriodic::typedSchedule(std::optional<requests::ScheduleKind> kind) const
{
    requests::ScheduleValues values;
    values.kind = kind;
    if (kind == requests::ScheduleKind::Months) {
        values.monthStep = requests::toInteger(txtUnit->text());
        values.day = requests::toInteger(txtDays->text());
    } else if (kind == requests::ScheduleKind::Years) {
        // No selection is index -1, which becomes 0 and stays 0, the value that names no month.
        // Index 11 becomes 12, December.
        values.month = getMonths(static_cast<qint16>(cmbMonths->currentIndex() + 1));
        values.day = requests::toInteger(txtDays->text());
    } else if (kind == requests::ScheduleKind::Interval) {
        values.count = requests::toLong(txtUnit->text());
        values.unit = cmbInterval->currentIndex();
        values.weekDays = getWeekDayMask();
    }
    // Rebuilt from hours, minutes and seconds so that the start carries no milliseconds.
    const QTime time = dtpStartTime->time();
    values.start =
        QDateTime(dtpstartDate->date(), QTime(time.hour(), time.minute(), time.second()));
    return values;
}

// Rebuilds the preview from the fields as they stand, without asking the broker. It takes the kind
// from the scheme on view, whereas Start uses the kind the broker reports.
void frmPeriodic::showNextRuns()
{
    constexpr int shownRuns = 10;
    lstNextRuns->clear();
    std::optional<requests::ScheduleKind> kind;
    const QString scheme = cmbScheme->currentText();
    if (scheme == schemeInterval)
        kind = requests::ScheduleKind::Interval;
    else if (scheme == schemeMonths)
        kind = requests::ScheduleKind::Months;
    else if (scheme == schemeYears)
        kind = requests::ScheduleKind::Years;
    if (!kind) {
        lstNextRuns->addItem(QStringLiteral("No scheme chosen."));
        return;
    }
    requests::RunForecast forecast;
    // Runs while the operator is still typing, so bad input is normal: emptying the Every box
    // under Interval makes toLong throw. The failure becomes a line in the list, as a message box
    // would interrupt the typing.
    try {
        forecast = requests::nextRuns(typedSchedule(kind), Clock::now(), shownRuns,
                                      requests::locationTimeZone(buildLocation()));
    } catch (const std::exception& failure) {
        lstNextRuns->addItem(failureMessage(failure, QStringLiteral("The fields give no schedule: ")));
        return;
    }
    const QLocale here = dtpstartDate->locale();
    const QString format = dateFormatOf(here) + QStringLiteral(" hh:mm:ss");
    for (const requests::NextRun& run : forecast.runs) {
        QString text = here.dayName(run.at.date().dayOfWeek(), QLocale::ShortFormat) +
                       QLatin1Char(' ') + run.at.toString(format);
        // The words are optional and follow the weekday, date and time after a dash.
        if (!run.words.isEmpty())
            text += QStringLiteral(" - ") + run.words;
        lstNextRuns->addItem(text);
    }
    // Added below the runs and not in their place, as a forecast can carry both.
    if (!forecast.problem.isEmpty())
        lstNextRuns->addItem(forecast.problem);
}

void frmPeriodic::cmdStart_Click()
{
    changeChosenProcess([this](requests::PeriodicSchedule& schedule) {
        // The broker's kind decides what is written, whatever scheme the window shows.
        schedule.start(typedSchedule(schedule.kind()));
        // Reached only when start() did not throw; the process now runs, so End is the action
        // left.
        cmdEnd->setEnabled(true);
        cmdStart->setEnabled(false);
    });
}

void frmPeriodic::cmdEnd_Click()
{
    changeChosenProcess([this](requests::PeriodicSchedule& schedule) {
        // Uses nothing from the schedule fields, so unreadable text in them does not keep a
        // process from being ended.
        schedule.end();
        cmdEnd->setEnabled(false);
        cmdStart->setEnabled(true);
    });
}

void frmPeriodic::cmdExit_Click()
{
    // Closes the surrounding child window, or the form itself when there is none to close.
    if (!closeHostingFrame(this))
        close();
}

// Checks the boxes of the days in the mask and unchecks none, so the caller clears them first.
// Mask 5 checks Monday (1) and Wednesday (4).
void frmPeriodic::showWeekDays(qint32 mask)
{
    const requests::WeekDays days = requests::weekDaysOfMask(mask);
    for (size_t i = 0; i < days.size(); ++i)
        if (days[i])
            optDay[i]->setChecked(true);
}

// Does the reverse of showWeekDays: Saturday and Sunday give 32 + 64 = 96, no day gives 0 and all
// seven give 127.
qint16 frmPeriodic::getWeekDayMask() const
{
    requests::WeekDays days{};
    for (size_t i = 0; i < days.size(); ++i)
        days[i] = optDay[i]->isChecked();
    return requests::weekDayMask(days);
}

} // namespace kestro::gui
