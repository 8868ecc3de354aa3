#pragma once

#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"
#include "monitor/Statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

namespace kestro::monitor {

// The records of a load, handed over a page at a time, in the load's order. Each record is its
// eight list columns as an export writes them: the whole stored texts, dates in ISO form
// (yyyy-MM-ddTHH:mm:ss), the status as the list names it, and an empty text for a null.
class RecordPages {
public:
    virtual ~RecordPages() = default;
    // How many records there are in all (for the progress).
    virtual int total() = 0;
    // The next page; an empty list once every record was handed over.
    virtual QList<QStringList> nextPage() = 0;
};

// The records of a statement on the list columns of a kind, read forward a page at a time on a
// connection of its own (so the viewer's result stays where it is).
class StatementPages final : public RecordPages {
public:
    static constexpr int kPageSize = 500;

    // statement: the view's statement without order; order: the order text (may be empty).
    StatementPages(const QString& connectionString, const Statement& statement,
                   const QString& order, RecordKind kind);
    ~StatementPages() override;
    int total() override;
    QList<QStringList> nextPage() override;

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
                        ExportProgress& progress, int* records = nullptr);

} // namespace kestro::monitor
