// One startProcess round trip against a dev broker on loopback: connect, logon, getDirectory,
// the start statement, close. Prints the median and 95th percentile over many runs.
#include "broker/Runner.h"
#include "base/ApplicationState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_broker HOST:PORT STATE_DIR [RUNS]\n");
        return 2;
    }
    QFile logon(args[2] + QStringLiteral("/logon"));
    if (!logon.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(logon.fileName()));
        return 2;
    }
    const QString line = QString::fromUtf8(logon.readAll()).trimmed();
    kestro::ApplicationState& state = kestro::appState();
    const qsizetype colon = args[1].lastIndexOf(QLatin1Char(':'));
    state.brokerServer = args[1].left(colon);
    state.brokerPort = args[1].mid(colon + 1);
    state.brokerUserId = line.section(QLatin1Char(':'), 0, 0);
    state.brokerPassword = line.section(QLatin1Char(':'), 1);
    const int runs = args.size() > 3 ? args[3].toInt() : 500;

    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        bool failed = false;
        const bool started = kestro::broker::startProcess(QStringLiteral("MaintainReceipts"), failed);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!started || failed) {
            std::fprintf(stderr, "startProcess failed on run %d\n", i);
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p95 = ms[ms.size() * 95 / 100];
    std::printf("startProcess round trip over %d runs: median %.3f ms, p95 %.3f ms (goal: under 5 ms) %s\n",
                runs, median, p95, median < 5.0 ? "OK" : "MISSED");
    return 0;
}
