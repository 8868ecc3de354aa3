#pragma once

#include "monitor/EventCatalogue.h"
#include "monitor/Statement.h"

#include <QString>
#include <optional>

namespace kestro::monitor {

class EventConnection;

// Which new records the operator is told about.
enum class NotifyOn { Errors, All, Off };
// "errors", "all", "off" (any case, trimmed); none for any other text.
std::optional<NotifyOn> parseNotifyOn(const QString& text);

// What one check found: how many new records are worth telling, and the newest of them.
struct NewRecords {
    int count = 0;
    qint64 newestId = 0;
    QString object;
    QString errorCode;
    bool errors = true; // counted as errors (NotifyOn::Errors) or as any records (NotifyOn::All)
    // Every new record of the check, told or not: those that succeeded, those that failed (the
    // list shows "Error") and those neither yet (Open, In Process, "-").
    int succeeded = 0;
    int failed = 0;
    int pending = 0;
    int records() const { return succeeded + failed + pending; }
};

// What the tray shows: the worst of the records that arrived since the operator last looked at
// the viewer. Records not done when they arrived (Open, In Process, "-") are no failure and no
// success: with no failure among them they leave the level at Unfinished.
enum class TrayLevel { NoRecords, AllSucceeded, Unfinished, Errors };

class TrayState {
public:
    void add(const NewRecords& found);
    // The operator looked at the viewer: what came before is seen.
    void looked() { m_records = m_failed = m_pending = 0; }
    TrayLevel level() const;
    // "Fidaware Upload: 12 new records, 3 failed" (", 2 not finished" where some were not) or
    // "Fidaware Upload: no new records".
    QString toolTip(const QString& view) const;

private:
    int m_records = 0;
    int m_failed = 0;
    int m_pending = 0;
};

// Watches one view of the event viewer for records that arrive after the watch began. Each
// check runs one statement on the primary key (records of the view with an id above the last
// seen) and moves the last seen on, so no record is told twice.
class FailureWatch {
public:
    FailureWatch(const QString& view, NotifyOn notifyOn);

    const QString& view() const { return m_view; }
    RecordKind kind() const { return m_kind; }
    qint64 lastSeen() const { return m_lastSeen; }
    bool isWatching() const { return m_started && m_kind != RecordKind::None &&
                                     m_notifyOn != NotifyOn::Off; }

    // Takes the highest id there is now as the last seen: what is there already is not new.
    void start(EventConnection& connection);
    // The view's records with an id above the last seen, newest first.
    Statement checkStatement() const;
    // Runs the check; answers what is worth telling, or none.
    std::optional<NewRecords> check(EventConnection& connection);
    // The whole of the last check, told or not (for the tray).
    const NewRecords& lastCheck() const { return m_last; }

private:
    QString m_view;
    RecordKind m_kind;
    NotifyOn m_notifyOn;
    qint64 m_lastSeen = 0;
    bool m_started = false;
    NewRecords m_last;
};

// "3 new errors in Fidaware Upload", "1 new record in RESAX".
QString notificationSummary(const NewRecords& found, const QString& view);
// The newest record's object and error code.
QString notificationBody(const NewRecords& found);

} // namespace kestro::monitor
