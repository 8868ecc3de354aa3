#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace kestro::devbroker {

// The schedule of one periodic process. The kind is part of the process's description in the
// tree (read only through the protocol); the other fields are what the operator sets.
struct Schedule {
    enum Kind { Interval = 0, Monthly = 1, Yearly = 2 };

    int kind = Interval;
    bool active = false;
    QDateTime start;      // local broker time, whole seconds
    qint32 weekDays = 31; // Monday 1 ... Sunday 64
    qint32 intervalCount = 15;
    qint32 intervalUnit = 1; // 0 seconds, 1 minutes, 2 hours, 3 days, 4 weeks
    qint32 monthStep = 1;
    qint32 monthDay = 1;
    qint32 yearMonth = 1; // 1 January ... 12 December
    qint32 yearDay = 1;

    // The stored form (schedules.json), without the kind. Missing fields keep the defaults;
    // a field of the wrong type or out of range is refused with a description.
    QJsonObject toJson() const;
    static std::optional<Schedule> fromJson(const QJsonObject& object, int kind, QString* error);

    // Runs one method of the periodic-process object other than applyChanges; the set methods
    // change this schedule. Throws RequestError for an unknown method, a wrong argument count or
    // type, and a value out of range.
    QJsonValue invoke(const QString& method, const QJsonArray& args);
};

QString scheduleTimeText(const QDateTime& moment);
QDateTime parseScheduleTime(const QString& text);

} // namespace kestro::devbroker
