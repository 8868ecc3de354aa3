// Opening a 10 MB record in the record viewer: how long the user-interface thread stands still
// (the longest gap between two turns of its event loop) and how long until the formatted text is
// shown. The anchor formats the same record on the user-interface thread, as a viewer without a
// worker would. Paired alternating runs; median with min-max.
#include "monitor/details/XmlPretty.h"
#include "monitor/gui/QsciHeaders.h"
#include "monitor/gui/RecordViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QString record(int megabytes)
{
    QString text = QStringLiteral("<Orders>");
    const QString order = QStringLiteral(
        "<Order><No>%1</No><Customer>Velk Svenska AB</Customer><Line><Item>bolt-%1</Item>"
        "<Qty>12</Qty></Line></Order>");
    for (int i = 1; text.size() < megabytes * 1024 * 1024; ++i)
        text += order.arg(i);
    return text + QStringLiteral("</Orders>");
}

struct Run {
    double stallMs;
    double readyMs;
};

// Runs the event loop until done() holds, measuring the longest gap between timer turns.
template <typename Start, typename Done> Run measure(Start start, Done done)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    auto state = start();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    last = clock.nsecsElapsed();
    while (!done(state))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ready = clock.nsecsElapsed() / 1e6;
    return {longest / 1e6, ready};
}

void report(const char* name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-28s median %8.1f ms  (min %.1f, max %.1f)\n", name, values[values.size() / 2],
                values.front(), values.back());
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const QString text = record(10);
    std::vector<double> viewerStall, viewerReady, anchorStall, anchorReady;
    for (int i = 0; i < runs; ++i) {
        const Run viewer = measure(
            [&] {
                auto* v = new kestro::gui::RecordViewer(QStringLiteral("bench"), text,
                                                        QStringLiteral("x.xml"));
                v->show();
                return v;
            },
            [](kestro::gui::RecordViewer* v) {
                if (v->isFormatting())
                    return false;
                delete v;
                return true;
            });
        viewerStall.push_back(viewer.stallMs);
        viewerReady.push_back(viewer.readyMs);
        const Run anchor = measure(
            [&] {
                auto* editor = new QsciScintilla;
                editor->setLexer(new QsciLexerXML(editor));
                editor->show();
                editor->setText(kestro::monitor::prettyXml(text).text);
                return editor;
            },
            [](QsciScintilla* editor) {
                delete editor;
                return true;
            });
        anchorStall.push_back(anchor.stallMs);
        anchorReady.push_back(anchor.readyMs);
    }
    std::printf("10 MB record, %d paired runs\n", runs);
    std::printf("record viewer (formats on a worker)\n");
    report("longest UI stall", viewerStall);
    report("until the text is shown", viewerReady);
    std::printf("anchor: formatting on the UI thread\n");
    report("longest UI stall", anchorStall);
    report("until the text is shown", anchorReady);
    return 0;
}
