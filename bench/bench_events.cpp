// Times the event viewer on a large SQLite event database: open the Fidaware upload view and
// show page 1, then the last page, then a search for one day (and, for information, the middle
// page, the one farthest from both ends). Prints, per step, the best time of
// a few runs and the statements the step ran (with their values written in), so that
// bench/events.sh can time the sqlite3 shell on the same statements. Ends with the peak memory.
//
//   bench_events DATABASE DAY [RUNS]

#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"
#include "monitor/EventSearch.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/ApplicationState.h"
#include "base/Prompter.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace kestro;

namespace {

// Messages are counted, not shown.
class CountingPrompter final : public Prompter {
public:
    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++count;
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool showConnectionParameters() override { return false; }
    int count = 0;
};

// A statement as the sqlite3 shell takes it: the values written in as literals.
QString literal(const monitor::Statement& statement)
{
    QString text;
    int next = 0;
    for (const QChar c : statement.text) {
        if (c != u'?' || next >= statement.values.size()) {
            text += c;
            continue;
        }
        const QVariant value = statement.values.at(next++);
        if (value.metaType().id() == QMetaType::QDateTime)
            text += QLatin1Char('\'') +
                    monitor::EventConnection::dateTimeText(value.toDateTime(),
                                                           monitor::Dialect::SQLite) +
                    QLatin1Char('\'');
        else if (value.metaType().id() == QMetaType::Int)
            text += QString::number(value.toInt());
        else
            text +=
                QLatin1Char('\'') + value.toString().replace(u"'"_qs, u"''"_qs) + QLatin1Char('\'');
    }
    return text;
}

double best(int runs, const std::function<void()>& step)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        fastest = qMin(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

void report(const char* name, double ms, const QList<monitor::Statement>& statements, int rows)
{
    std::printf("STEP %s %.1f rows=%d\n", name, ms, rows);
    for (const monitor::Statement& statement : statements)
        std::printf("SQL %s %s;\n", name, qPrintable(literal(statement)));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_events DATABASE DAY [RUNS]\n");
        return 2;
    }
    const QString connection = QStringLiteral("sqlite:") + QString::fromLocal8Bit(argv[1]);
    const QDate day = QDate::fromString(QString::fromLatin1(argv[2]), Qt::ISODate);
    const int runs = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 3;
    if (!day.isValid() || runs < 1) {
        std::fprintf(stderr, "bench_events: bad day or run count\n");
        return 2;
    }
    CountingPrompter prompts;
    setPrompter(&prompts);
    appState().interfaceName = QStringLiteral("fidaware");
    gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
    gui::frmEventViewer viewer;
    const QString view = QStringLiteral("Fidaware Upload");

    // 1. The view opens on its default statement and shows page 1.
    const double open = best(runs, [&] {
        viewer.iCurPage = 1;
        viewer.strInterface = view;
        viewer.strQuery = {monitor::buildDefaultQuery(view), {}};
        viewer.loadEvents(QString());
    });
    std::printf("records %d pages %d\n", viewer.result().recordCount(),
                viewer.result().pageCount());
    report("open", open, {viewer.result().countStatement(), viewer.result().pageStatement(1)},
           viewer.eventList()->topLevelItemCount());

    // 2. The last page.
    const double last = best(runs, [&] { viewer.cmdLast_Click(); });
    report("last", last, {viewer.result().pageStatement(viewer.iCurPage)},
           viewer.eventList()->topLevelItemCount());

    // The middle page, the farthest from either end (for information).
    const int middle = (viewer.result().pageCount() + 1) / 2;
    const double mid = best(runs, [&] {
        viewer.iCurPage = middle;
        viewer.fillEventPage();
    });
    report("middle", mid, {viewer.result().pageStatement(middle)},
           viewer.eventList()->topLevelItemCount());

    // 3. A search for one day, as the search dialog builds it, shown from page 1.
    const monitor::Statement search =
        monitor::buildSearchStatement({QStringLiteral("fidaware upload"), QStringLiteral("All"),
                                       QString(), QString(), std::nullopt, day});
    const double searched = best(runs, [&] {
        viewer.iCurPage = 1;
        viewer.strQuery = search;
        viewer.loadEvents(QString());
    });
    report("search", searched, {viewer.result().countStatement(), viewer.result().pageStatement(1)},
           viewer.eventList()->topLevelItemCount());
    std::printf("search records %d\n", viewer.result().recordCount());

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("PEAK_RSS_KB %ld\n", usage.ru_maxrss);
    setPrompter(nullptr);
    return prompts.count == 0 ? 0 : 1;
}
