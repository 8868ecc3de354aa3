#pragma once

#include "Limits.h"
#include "Schedule.h"
#include "ScriptTree.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QTextStream;

namespace kestro::devbroker {

// The broker's state folder. Everything the broker knows lives in files there:
//   tree.json        the script tree (processes, list tasks, periodic processes, config scripts)
//   logon            SUPERUSER:password, the only logon accepted
//   schedules.json   the applied schedule of every periodic process
//   listparams.json  the gvListParams text of every list task folder
//   files/*.xml      configuration and parameter documents
//   statements.log   every statement run, one JSON object a line (long ones shortened)
//   invocations.log  every periodic-process method call, one JSON object a line
//   runs.log         every run of an active periodic process, one JSON object a line
// Every file but the two logs is replaced atomically (temporary file, then rename); the logs
// are appended a whole line at a time and rotated to LOG.1 at the size limit.
class BrokerState {
public:
    BrokerState(const QString& dir, const Limits& limits);

    // Creates the folder and seeds an unseeded one (no tree.json): tree, schedules and the
    // documents, their DSN naming eventDbConnection. Creates a missing logon file and prints it
    // once to out. Loads the tree. False with error filled when the folder cannot be used.
    bool prepare(const QString& eventDbConnection, QTextStream& out, QString* error);

    const QString& dir() const { return m_dir; }

    // The logon file's user and password match exactly.
    bool acceptsLogon(const QString& user, const QString& password) const;

    // Reads tree.json again when it changed since the last read; a tree that no longer parses
    // leaves the last good one in use and gives its error.
    std::optional<QString> refreshTree();
    const ScriptTree& tree() const { return m_tree; }

    // A document under files/: nullopt when it does not exist or cannot be read.
    std::optional<QByteArray> readDocument(const QString& fileName) const;
    bool writeDocument(const QString& fileName, const QByteArray& content, QString* error);

    QString listParams(const QString& folder) const;
    bool setListParams(const QString& folder, const QString& text, QString* error);

    // The applied schedule of a periodic process (defaults when none is stored); nullopt with
    // error filled when schedules.json or the stored entry is damaged.
    std::optional<Schedule> schedule(const PeriodicEntry& entry, QString* error) const;
    bool storeSchedule(const QString& path, const Schedule& schedule, QString* error);
    // Told of every schedule storeSchedule has stored, with its path.
    using ScheduleObserver = std::function<void(const QString& path, const Schedule& schedule)>;
    void setScheduleObserver(ScheduleObserver observer) { m_scheduleObserver = std::move(observer); }

    void logStatement(const QString& statement) const;
    void logInvocation(const QString& path, const QString& method, const QJsonArray& args) const;
    void logRun(const QJsonObject& record) const;

private:
    QString path(const QString& name) const;
    // An absent file reads as an empty object; a damaged one as nullopt.
    std::optional<QJsonObject> readJsonObject(const QString& name, QString* error) const;

    QString m_dir;
    const Limits& m_limits;
    ScriptTree m_tree;
    QDateTime m_treeModified;
    qint64 m_treeSize = -1;
    ScheduleObserver m_scheduleObserver;
};

} // namespace kestro::devbroker
