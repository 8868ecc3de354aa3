// The CSV export against the sqlite3 shell writing the same rows with -csv to a file. Paired
// alternating runs, each side started with the same cache warmth (one untimed run of each
// first); median with min-max, the ratio of the medians beside the goal.
//
//   bench_export --db FILE [--runs N] [--out DIR]     export of the Fidaware upload view
//   bench_export --peak --db FILE [--out DIR]         one export; the process's peak memory
#include "monitor/EventCatalogue.h"
#include "monitor/EventRendering.h"
#include "monitor/export/EventExport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <limits>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace kestro::monitor;

namespace {
// Names the view for both sides: the export and the shell's statement each take their query,
// record kind and order from the catalogue under this name, so the two write the same rows.
const QString kView = QStringLiteral("Fidaware Upload");

// Takes the export's progress calls and does nothing with them, so that no display work is counted
// in the timed export.
class Quiet final : public ExportProgress {
public:
    bool advance(int, int) override { return true; }
};

// Returns the wall-clock milliseconds of one export and leaves the record count in records. The
// clock starts before the statement is built, so preparing the pages is part of the figure.
double exportOnce(const QString& db, const QString& path, int* records)
{
    QElapsedTimer clock;
    clock.start();
    // As the viewer exports a load: the records up to the highest id it held.
    const Statement loaded = StatementPages::upTo({buildDefaultQuery(kView), {}}, listKind(kView),
                                                  std::numeric_limits<qint32>::max());
    // The export takes a connection string, hence the prefix; shellOnce hands the bare path to
    // sqlite3.
    StatementPages pages(QStringLiteral("sqlite:") + db, loaded, defaultOrder(kView),
                         listKind(kView));
    Quiet progress;
    const QStringList captions{"Id",   "Object Name", "Date",       "Status",
                               "Data", "Error Type",  "Error Code", "Error Description"};
    exportCsv(path, captions, pages, progress, FormulaCells::Guarded, records);
    return clock.nsecsElapsed() / 1e6;
}

// Builds the select from the same catalogue entries as exportOnce, then times the sqlite3 process
// from its start to its exit.
double shellOnce(const QString& db, const QString& path)
{
    QStringList columns;
    for (const QString& c : listColumns(listKind(kView)))
        columns << c;
    // section(" where ", 1) keeps everything after the first " where ": "select a from t where x =
    // 1" gives "x = 1". The default query must therefore contain that word in lower case with a
    // space on either side.
    const QString statement = QStringLiteral("select ") + columns.join(u',') +
                              QStringLiteral(" from UPLOAD_TABLE where ") +
                              buildDefaultQuery(kView).section(QStringLiteral(" where "), 1) +
                              QStringLiteral(" order by ") + defaultOrder(kView);
    // Starts only once the statement text is ready, but takes in launching the process.
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    // Must be set before start(). The child then writes straight into the file, and no CSV passes
    // through this process.
    shell.setStandardOutputFile(path);
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), db, statement});
    // -1 waits without limit; the default would give up after 30 seconds.
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e6;
}

struct Figure {
    double median, min, max;
};
// Sorts its own copy. Five values give the one at index 2, the middle; four also give index 2, the
// upper of the middle two. There must be at least one value.
Figure figure(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("SQLite file"),
                                      QStringLiteral("FILE"));
    // Counts timed pairs only: with 5, each side runs six times, the first of them untimed.
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("pairs"),
                                        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("folder"),
                                       QStringLiteral("DIR"), QDir::tempPath());
    const QCommandLineOption peakOption(QStringLiteral("peak"), QStringLiteral("peak memory"));
    parser.addOptions({dbOption, runsOption, outOption, peakOption});
    parser.process(app);
    const QString db = parser.value(dbOption);
    const QString kestroFile = QDir(parser.value(outOption)).filePath(QStringLiteral("bench-kestro.csv"));
    const QString shellFile = QDir(parser.value(outOption)).filePath(QStringLiteral("bench-shell.csv"));

    int records = 0;
    // The system keeps the peak as a high-water mark that never falls, so this mode does a single
    // export and leaves before anything else can raise it.
    if (parser.isSet(peakOption)) {
        const double ms = exportOnce(db, kestroFile, &records);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in kilobytes, hence the division by 1024; the file size is in
        // bytes and shown in millions.
        std::printf("  export of %d records (%.0f MB of CSV) in %.0f ms: peak memory %.0f MB "
                    "(goal: under 300 MB)\n",
                    records, QFile(kestroFile).size() / 1e6, ms, usage.ru_maxrss / 1024.0);
        QFile::remove(kestroFile);
        return 0;
    }

    const int runs = parser.value(runsOption).toInt();
    exportOnce(db, kestroFile, &records); // the same warm cache for both sides
    shellOnce(db, shellFile);
    std::vector<double> kestro, shell;
    for (int i = 0; i < runs; ++i) {
        // Swapping who goes first spreads any drift of the machine over both sides: with 5 runs
        // the export leads in 0, 2 and 4, the shell in 1 and 3.
        if (i % 2 == 0) {
            kestro.push_back(exportOnce(db, kestroFile, &records));
            shell.push_back(shellOnce(db, shellFile));
        } else {
            shell.push_back(shellOnce(db, shellFile));
            kestro.push_back(exportOnce(db, kestroFile, &records));
        }
    }
    const Figure k = figure(kestro);
    const Figure s = figure(shell);
    std::printf("  %d records, %d cores, %d paired runs\n", records, QThread::idealThreadCount(),
                runs);
    // The size is that of the file the last run left, so both files are removed only after these
    // lines.
    std::printf("  Kestro export      median %8.0f ms  (min %.0f, max %.0f)  %.0f MB\n", k.median,
                k.min, k.max, QFile(kestroFile).size() / 1e6);
    std::printf("  sqlite3 -csv       median %8.0f ms  (min %.0f, max %.0f)  %.0f MB\n", s.median,
                s.min, s.max, QFile(shellFile).size() / 1e6);
    // Above 1 means the export is slower: medians of 1200 and 1000 ms print 1.20x.
    std::printf("  ratio %.2fx (goal: at most 1.5x)\n", k.median / s.median);
    QFile::remove(kestroFile);
    QFile::remove(shellFile);
    return 0;
}
