// One startProcess round trip against a dev broker on loopback (connect, TLS handshake where on,
// logon, getDirectory, the start statement, close), as the operator waits for it: plain TCP (the
// anchor) and TLS with certificate verification, in paired alternating runs. Prints the median
// with min-max of each and of the pairs' difference.
#include "broker/Runner.h"
#include "base/ApplicationState.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Broker {
    QString server, port, user, password;
};

bool readBroker(const QString& address, const QString& stateDir, Broker& broker)
{
    QFile logon(stateDir + QStringLiteral("/logon"));
    if (!logon.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(logon.fileName()));
        return false;
    }
    const QString line = QString::fromUtf8(logon.readAll()).trimmed();
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    broker = {address.left(colon), address.mid(colon + 1), line.section(QLatin1Char(':'), 0, 0),
              line.section(QLatin1Char(':'), 1)};
    return true;
}

// Milliseconds of one startProcess against the broker, or a negative value when it failed.
double roundTrip(const Broker& broker, bool tls)
{
    kestro::settings().brokerTls = tls;
    kestro::ApplicationState& state = kestro::appState();
    state.brokerServer = broker.server;
    state.brokerPort = broker.port;
    state.brokerUserId = broker.user;
    state.brokerPassword = broker.password;
    QElapsedTimer timer;
    timer.start();
    const bool started = kestro::broker::startProcess(QStringLiteral("MaintainReceipts")).done();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return started ? ms : -1;
}

void report(const char* what, std::vector<double> ms, const char* goal)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-22s median %7.3f ms  (min %.3f, max %.3f)%s\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), goal);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr,
                     "usage: bench_broker PLAIN_HOST:PORT PLAIN_STATE TLS_HOST:PORT TLS_STATE CA_FILE [RUNS]\n");
        return 2;
    }
    Broker plain, tls;
    if (!readBroker(args[1], args[2], plain) || !readBroker(args[3], args[4], tls))
        return 2;
    kestro::settings().brokerCaFile = args[5];
    const int runs = args.size() > 6 ? args[6].toInt() : 500;

    std::vector<double> plainMs, tlsMs, differenceMs;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so neither always runs on a warmer cache.
        const bool tlsFirst = i % 2 == 1;
        const double first = roundTrip(tlsFirst ? tls : plain, tlsFirst);
        const double second = roundTrip(tlsFirst ? plain : tls, !tlsFirst);
        const double p = tlsFirst ? second : first;
        const double t = tlsFirst ? first : second;
        if (p < 0 || t < 0) {
            std::fprintf(stderr, "startProcess failed on run %d (%s)\n", i, p < 0 ? "plain" : "TLS");
            return 1;
        }
        plainMs.push_back(p);
        tlsMs.push_back(t);
        differenceMs.push_back(t - p);
    }
    std::sort(tlsMs.begin(), tlsMs.end());
    const bool ok = tlsMs[tlsMs.size() / 2] < 5.0;
    std::printf("startProcess round trip, %d paired runs:\n", runs);
    report("plain TCP (anchor)", plainMs, "");
    report("TLS with handshake", tlsMs, ok ? "  goal < 5 ms: OK" : "  goal < 5 ms: MISSED");
    report("TLS minus plain", differenceMs, "");
    return 0;
}
