#pragma once

#include "requests/PeriodicSchedule.h"
#include "requests/Schedule.h"

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;

namespace kestro::gui {

class UpDown;

// Reads, writes, starts and ends the schedule of one periodic process of the current interface.
class frmPeriodic : public QWidget {
    Q_OBJECT
public:
    explicit frmPeriodic(QWidget* parent = nullptr);

    // Loads a new window and shows it as a child of the main window.
    static frmPeriodic* open();

    QComboBox* cmbCoveredInterface = nullptr; // "all" only: the interface whose processes
    QComboBox* cmbInterfaceName = nullptr;
    QLineEdit* txtProcess = nullptr;
    QComboBox* cmbScheme = nullptr;
    QComboBox* cmbInterval = nullptr;
    QLineEdit* txtUnit = nullptr;
    UpDown* UpDownUnit = nullptr;
    QLabel* lblUnit = nullptr;
    QDateEdit* dtpstartDate = nullptr;
    QTimeEdit* dtpStartTime = nullptr;
    QGroupBox* frDays = nullptr;
    std::array<QCheckBox*, 7> optDay{}; // objectNames "optDay0" (Monday) to "optDay6" (Sunday)
    QGroupBox* frMonth = nullptr;
    QLineEdit* txtDays = nullptr;
    UpDown* UpDown1 = nullptr;
    QLabel* lblOfEveryMonth = nullptr;
    QComboBox* cmbMonths = nullptr;
    // The next runs of the schedule as the fields stand, odd ones told beside their time.
    QListWidget* lstNextRuns = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdEnd = nullptr;
    QPushButton* cmdExit = nullptr;

    void Form_Load();
    void cmbCoveredInterface_Click();
    void cmbInterfaceName_Click();
    void cmbScheme_Click();
    void cmbInterval_Click();
    void cmdStart_Click();
    void cmdEnd_Click();
    void cmdExit_Click();

    void showWeekDays(qint32 mask);
    qint16 getWeekDayMask() const;
    qint32 getMonths(qint16 iMonth) const { return requests::getMonths(iMonth); }

private:
    void showSchedule(const requests::ScheduleReading& reading);
    // The start and the typed values of the kind, converted; a typo fails before anything is sent.
    requests::ScheduleValues typedSchedule(std::optional<requests::ScheduleKind> kind) const;
    bool processChosen() const;
    // Runs change on the chosen process; nothing without a choice or when the broker has no such
    // process. A failure is told.
    void changeChosenProcess(const std::function<void(requests::PeriodicSchedule&)>& change);
    void pickerChanged();
    void showNextRuns();
    void fitToContents();
    void build();
    QString m_coveredInterface; // the interface chosen in cmbCoveredInterface
};

} // namespace kestro::gui
