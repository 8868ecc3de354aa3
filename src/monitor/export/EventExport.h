#pragma once

#include "monitor/EventCatalogue.h"
#include "monitor/Statement.h"
#include "monitor/export/CsvWriter.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

namespace kestro::monitor {

// Asks a running export to stop, from any thread: the export looks at it between records, and a
// statement it waits on (SQLite) is interrupted.
class ExportStop {
public:
    void request();
    bool requested() const { return m_requested.load(std::memory_order_relaxed); }

    // The SQLite connection (sqlite3*) the export's statements run on, or nullptr.
    void attachSqlite(void* database);

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_mutex;
    void* m_sqlite = nullptr;
};

// The records of a load, handed over a page at a time, in the load's order, as CSV. Each record
// is its eight list columns as an export writes them: the whole stored texts, dates in ISO form
// (yyyy-MM-ddTHH:mm:ss) or as stored when they have none, the status as the list names it, and
// an empty field for a null.
class RecordPages {
public:
    // A page ends after this many records, or after the record that takes it past the bytes.
    static constexpr int kPageRecords = 500;
    static constexpr qsizetype kPageBytes = 4 * 1024 * 1024;

    virtual ~RecordPages() = default;
    // How many records there are in all (for the progress).
    virtual int total() = 0;
    // Appends the next records to the page; false once every record was handed over.
    virtual bool nextPage(CsvPage& page) = 0;
};

// The records of a statement on the list columns of a kind, read forward a page at a time on a
// connection of its own (so the viewer's result stays where it is). Only the exported columns
// are read. Made, used and destroyed on one thread.
class StatementPages final : public RecordPages {
public:
    // statement: the view's statement without order; order: the order text (may be empty).
    // stop (may be nullptr) is looked at between records.
    StatementPages(const QString& connectionString, const Statement& statement,
                   const QString& order, RecordKind kind, ExportStop* stop = nullptr);
    ~StatementPages() override;
    int total() override;
    bool nextPage(CsvPage& page) override;

    // Only the records with these ids (the checked rows), in the same order; the ids must be
    // whole numbers (see checkedIds).
    static Statement onlyIds(const Statement& statement, RecordKind kind, const QStringList& ids);
    // Only the records whose id is at most the bound: those a load held, not those after it.
    static Statement upTo(const Statement& statement, RecordKind kind, qint64 bound);

private:
    struct Reader;
    std::unique_ptr<Reader> m_reader;
};

// Told how far an export is; answers false when the operator cancelled it.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual bool advance(int done, int total) = 0;
};

enum class ExportOutcome { Written, Cancelled };

// Writes the header row and every record of the pages to the CSV file at path (RFC 4180,
// UTF-8, CR LF). The file is written beside the chosen name and takes its place only when all
// was written: a cancelled or failed export leaves no file under that name (and an earlier file
// of that name as it was). Throws Failure when the file cannot be written or the records read.
// records: how many records were written.
ExportOutcome exportCsv(const QString& path, const QStringList& captions, RecordPages& pages,
                        ExportProgress& progress, FormulaCells cells = FormulaCells::Guarded,
                        int* records = nullptr);

} // namespace kestro::monitor
