#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestro::devbroker {

// How a statement of the tree ends when it is run: "1", a failure answer ("failing"), or a
// script error response ("scriptError").
struct Outcome {
    bool failing = false;
    QString failureText;             // failureInfoB of a failing entry
    std::optional<qint32> errorCode; // set for a script error
    QString errorDescription;
};

// The row the broker scripts write to the event database when the entry runs.
struct EventRecord {
    QString table;         // EVENT_LOG_TABLE, UPLOAD_TABLE or DOWNLOAD_TABLE
    QString interfaceName; // the Interface_name column
    QString objectName;    // the Object_name column
    QString config;        // the configuration document that names the event database
    QString dsnElement;    // DSN, or DSNPG for ProduktGuiden
};

struct ProcessEntry {
    QString statement;
    Outcome outcome;
    std::optional<EventRecord> record;
};

struct ListTaskEntry {
    QString folder; // ends with a backslash; holds gvListParams
    QString start;
    Outcome outcome;
    std::optional<EventRecord> record;
};

struct PeriodicEntry {
    QString path;
    int kind = 0;
    QStringList runs; // the start statements a run runs; empty: those in the path's folder
};

struct ConfigScript {
    enum Action { Read, Write, Reload };
    QString statement; // for Write the prefix, up to and including ("
    Action action = Read;
    QString document; // file name under DIR/files, for Read and Write
    Outcome outcome;
};

// The broker's description of its script tree, kept as data in DIR/tree.json.
class ScriptTree {
public:
    // Parses tree.json; nullopt with error filled when the text is not a valid tree.
    static std::optional<ScriptTree> parse(const QByteArray& json, QString* error);

    const ProcessEntry* process(const QString& statement) const;
    const ListTaskEntry* listTaskByStart(const QString& statement) const;
    const QList<ListTaskEntry>& listTasks() const { return m_listTasks; }
    const PeriodicEntry* periodic(const QString& path) const;
    const QList<PeriodicEntry>& periodicEntries() const { return m_periodic; }
    // The process and list-task start statements one run of the entry starts: its "runs", or
    // else every one in the folder of its path (where its script lives on a real broker).
    QStringList startsOf(const PeriodicEntry& entry) const;
    const ConfigScript* configStatement(const QString& statement) const; // Read and Reload
    const QList<ConfigScript>& configWriters() const { return m_writers; }
    // Every document file the tree names, once each.
    QStringList documents() const;

private:
    QHash<QString, ProcessEntry> m_processes;
    QList<ListTaskEntry> m_listTasks;
    QList<PeriodicEntry> m_periodic;
    QHash<QString, ConfigScript> m_configStatements;
    QList<ConfigScript> m_writers;
};

// A document name is a plain file name inside DIR/files: no folders, no leading dot.
bool isPlainFileName(const QString& name);

} // namespace kestro::devbroker
