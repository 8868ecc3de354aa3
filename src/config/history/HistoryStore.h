#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace kestro::config {

// One write of a broker file as the history keeps it.
struct FileVersion {
    qint64 id = 0;
    QString fileKey;       // which file on which broker (see brokerFileKey)
    QDateTime savedAt;     // when it was written (the program's clock)
    QString userId;        // the operator who wrote it
    QString interfaceName; // the interface he was logged in with
    QString fileKind;      // "Configuration file" or "ERP parameter file"
    QString brokerAddress; // server:port
    QString before;        // the text the broker held before the write
    QString written;       // the text written
    bool confirmed = true; // the broker stored it; false for a write that never finished
};

// The console's own history of broker file writes: a SQLite file in the per-user data folder,
// created on first use, readable by its owner only (it holds documents with connection strings).
// Keeps the newest versions of each file up to a limit. Failures throw
// kestro::Failure.
class HistoryStore {
public:
    explicit HistoryStore(const QString& path = defaultPath());
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // history.db in QStandardPaths::AppDataLocation (the folder made when missing).
    static QString defaultPath();
    // Tests keep their history in a folder of their own; an empty text restores the default.
    static void overridePathForTesting(const QString& path);

    // Adds a version (its id is set and answered) and drops the oldest of its file beyond keep.
    qint64 add(FileVersion version, int keep);
    // Marks the version as stored by the broker.
    void confirm(qint64 id);
    void remove(qint64 id);
    // The versions of a file, newest first.
    QList<FileVersion> versions(const QString& fileKey) const;
    std::optional<FileVersion> version(qint64 id) const;

private:
    QString m_name;
};

} // namespace kestro::config
