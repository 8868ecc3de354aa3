// Page 1 of a view with and without the day strip's grouped count beside it: Refresh is clicked
// and timed until the list is painted and the window system has it, in paired alternating runs
// (the strip's count runs on its own connection while page 1 is drawn). Also times the strip's
// count itself, from the click until its bars arrive.
#include "CountingPrompter.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventConnection.h"
#include "monitor/EventResult.h"
#include "monitor/EventHistogram.h"
#include "monitor/EventSearch.h"
#include "monitor/gui/DayStrip.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/ApplicationState.h"
#include "base/Settings.h"
#include "base/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QSqlQuery>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>

using namespace kestro;

namespace {

// Takes the list by value, so the caller's order is kept. Seven values give the one at index 3.
// The list must not be empty; runs is at least 1 and each timed round adds one value to every
// list, which ensures that.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_strip CONNECTION [RUNS] [VIEW-INTERFACE] [SHOT.png or \"\" [DAY]]\n");
        return 2;
    }
    const QString connectionString = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is no number, and max turns that, or a negative count, into one
    // run.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    bench::CountingPrompter prompts;
    setPrompter(&prompts);
    settings().eventPollSeconds = 0;
    appState().interfaceName =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("fidaware");
    // Set on the class before the viewer is created. The lambda holds its own copy of the
    // connection string.
    gui::frmEventViewer::setConnectionLookup([connectionString] { return connectionString; });
    gui::frmEventViewer viewer;
    viewer.resize(1200, 800);
    viewer.show();
    // windowHandle() is null until the native window exists, and a window that is not exposed does
    // not get painted, so timing any earlier would miss the drawing.
    while (!viewer.windowHandle() || !viewer.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The Fidaware upload view, or a search of one day of it (argument 5: yyyy-MM-dd).
    const QString view = QStringLiteral("Fidaware Upload");
    // A missing or unreadable day leaves an invalid date. That is the switch for the rest of main:
    // valid means a search of one day with hourly buckets, invalid the whole view with daily ones.
    const QDate day = argc > 5 ? QDate::fromString(QString::fromLocal8Bit(argv[5]), Qt::ISODate) : QDate();
    viewer.strInterface = view;
    viewer.strQuery = day.isValid() ? monitor::buildSearchStatement({QStringLiteral("fidaware upload"),
                                                                     QStringLiteral("All"), QString(),
                                                                     QString(), std::nullopt, day})
                                    : monitor::Statement{monitor::buildDefaultQuery(view), {}};
    viewer.loadEvents(QString());
    // Found by object name, so renaming the button in the form breaks the benchmark at the first
    // click.
    auto* refresh = viewer.findChild<QAbstractButton*>(QStringLiteral("cmdRefresh"));
    // The strip has answered: its bars, or why it has none.
    auto stripAnswered = [&viewer] {
        // The literal must match what the strip shows while it counts. With other wording the
        // lambda would hold at once and the waits below would end before the bars arrive.
        const auto* note = viewer.dayStrip()->findChild<QLabel*>(QStringLiteral("lblStripNote"));
        return !viewer.dayStrip()->buckets().isEmpty() || note->text() != QStringLiteral("Counting...");
    };
    QList<double> with, without, bars;
    // Returns the milliseconds from the click until the list is painted and handed over. User
    // input is left out of both event rounds so that a stray key or mouse move cannot add work to
    // the figure.
    auto drawnAfterRefresh = [&] {
        QElapsedTimer clock;
        clock.start();
        refresh->click();
        // repaint() paints at once, where update() would only queue it.
        viewer.eventList()->viewport()->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Asks for one more window update, which the following event round can deliver.
        viewer.windowHandle()->requestUpdate();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return clock.nsecsElapsed() / 1e6;
    };
    // One round more than asked for, as round 0 is thrown away: 7 runs make 8 rounds of two
    // refreshes.
    for (int i = 0; i < runs + 1; ++i) {
        // Gives true, false in even rounds and false, true in odd ones, so neither side always
        // goes first.
        for (const bool counted : {i % 2 == 0, i % 2 != 0}) {
            gui::frmEventViewer::setDayStripCounted(counted);
            // A second clock, started just before the one in drawnAfterRefresh, so the time for
            // the bars includes drawing page 1.
            QElapsedTimer clock;
            clock.start();
            const double drawn = drawnAfterRefresh();
            if (counted) {
                // Gives up after ten minutes, so a count that never answers cannot hang the run.
                while (!stripAnswered() && clock.elapsed() < 600000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                // Until the bars are painted.
                viewer.dayStrip()->repaint();
                if (i > 0)
                    bars << clock.nsecsElapsed() / 1e6;
            } else {
                // Let nothing of the other side's run overlap this one.
                monitor::BackgroundHistogram::waitForWorkers(600000);
            }
            if (i == 0)
                continue; // untimed first move on both sides
            (counted ? with : without) << drawn;
        }
    }
    auto spread = [](const QList<double>& v) {
        return QStringLiteral("median %1 ms (min %2, max %3)")
            .arg(median(v), 0, 'f', 1)
            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 1)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1);
    };
    std::printf("%s; %d records on page 1; %d paired runs, %d cores\n",
                day.isValid() ? qPrintable(QStringLiteral("search of ") + day.toString(Qt::ISODate))
                              : "the whole view",
                viewer.eventList()->topLevelItemCount(), runs, QThread::idealThreadCount());
    std::printf("page 1 drawn, with the strip:    %s\n", qPrintable(spread(with)));
    std::printf("page 1 drawn, without the strip: %s\n", qPrintable(spread(without)));
    std::printf("strip's bars drawn after:        %s (in the background)\n", qPrintable(spread(bars)));
    // The medians again in a fixed form on one line, easy for a script to pick out.
    std::printf("RESULT with=%.2f without=%.2f bars=%.2f\n", median(with), median(without),
                median(bars));
    {
        // The strip's statement as the background count runs it (one slice), and its plan.
        monitor::EventConnection own;
        // A connection of its own, closed at the end of this block, before the picture is taken.
        own.open(connectionString);
        const monitor::RecordKind kind = monitor::RecordKind::Upload;
        const auto& paging = *viewer.result().paging();
        QDate last = day;
        if (!last.isValid()) {
            QSqlQuery newest = own.run(monitor::newestDateStatement(kind, paging.bound()));
            newest.next();
            // The first ten characters are the date when the text is in ISO form: "2024-03-05
            // 10:11:12" gives 2024-03-05. If they do not parse, the value is read as a date and
            // time instead.
            last = QDate::fromString(newest.value(0).toString().left(10), Qt::ISODate);
            if (!last.isValid())
                last = newest.value(0).toDateTime().date();
        }
        // The last day counts as one of the kHistogramDays, hence the 1: were that 30 and the last
        // day 30 March, the range would start on 1 March.
        const QDateTime since(day.isValid() ? day : last.addDays(1 - monitor::kHistogramDays),
                              QTime(0, 0));
        const QDateTime until(last.addDays(1), QTime(0, 0));
        const monitor::Statement grouped = monitor::histogramStatement(
            own.dialect(), viewer.result().countStatement(), kind,
            day.isValid() ? monitor::BucketSize::Hour : monitor::BucketSize::Day, since, until);
        // PostgreSQL's explain analyze really runs the statement and reports measured times;
        // SQLite's explain query plan only describes it. The plan text is in column 0 for the
        // first and column 3 for the second.
        const bool postgres = own.dialect() == monitor::Dialect::PostgreSQL;
        QSqlQuery plan = own.run({(postgres ? QStringLiteral("explain (analyze, buffers) ")
                                            : QStringLiteral("explain query plan ")) +
                                      grouped.text,
                                  grouped.values});
        std::printf("plan of %s\n", qPrintable(grouped.text));
        while (plan.next())
            std::printf("  %s\n", qPrintable(plan.value(postgres ? 0 : 3).toString()));
    }
    // An empty fourth argument skips the picture, which lets a day be given as the fifth without
    // one.
    if (argc > 4 && argv[4][0] != 0) {
        // A picture of the window as the operator sees it, the bars drawn.
        gui::frmEventViewer::setDayStripCounted(true);
        // The timed rounds may have left the count switched off: with 6 runs the last round is 6,
        // even, and ends on the side without it. So it is switched on before this click.
        refresh->click();
        QElapsedTimer wait;
        wait.start();
        while (!stripAnswered() && wait.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        // The note tells why the picture has no bars, if it has none.
        std::printf("strip: %s\n", qPrintable(viewer.dayStrip()->findChild<QLabel*>(QStringLiteral("lblStripNote"))->text()));
        viewer.grab().save(QString::fromLocal8Bit(argv[4]));
    }
    // Fails the run when the prompter counted anything.
    return prompts.count == 0 ? 0 : 1;
}
