// kestro-devbroker: the project's development broker. Serves the console's broker protocol on
// a TCP address, with its script tree, documents and schedules kept in a state folder.
#include "BrokerState.h"
#include "Limits.h"
#include "PeriodicRunner.h"
#include "Server.h"
#include "TlsContext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <sys/resource.h>

using namespace kestro::devbroker;

namespace {

// Both fields are set by parseListen(); port 0 asks for any free port.
struct ListenAddress {
    QHostAddress host;
    quint16 port = 0;
};

// HOST:PORT, split at the last colon; HOST may be an IPv4 or IPv6 address (in brackets or
// not), "localhost", or "*" / empty for every interface.
std::optional<ListenAddress> parseListen(const QString& text)
{
    // Taking the last colon lets IPv6 addresses through with or without brackets: "[::1]:8080"
    // gives "[::1]" and 8080, and "::1:8080" gives "::1" and 8080. Text without a colon is
    // refused, so a bare port needs one in front, as in ":8080".
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    QString host = text.left(colon);
    bool portOk = false;
    const uint port = text.mid(colon + 1).toUInt(&portOk);
    // The range is checked before the cast to quint16, which would turn 70000 into 4464. An empty
    // port, as in "localhost:", already fails in toUInt().
    if (!portOk || port > 65535)
        return std::nullopt;
    // setAddress() below takes the bare address, so "[::1]" is cut to "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    ListenAddress address;
    address.port = quint16(port);
    if (host.isEmpty() || host == QLatin1String("*"))
        address.host = QHostAddress::Any;
    else if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address.host = QHostAddress::LocalHost;
    else if (!address.host.setAddress(host))
        return std::nullopt;
    return address;
}

// Answers the exit status, so that main() can report and leave in one statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "kestro-devbroker: %s\n", qPrintable(message));
    return 1;
}

// Raises the open-file limit as far as the system lets this process, and answers how many
// connections fit under it with room for the state files and the event database.
int connectionsTheSystemAllows()
{
    constexpr rlim_t reserved = 64;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 100'000;
    // A process may raise its soft limit up to the hard one without privileges. The limit is read
    // again because setrlimit() can fail, and the count below has to rest on the value really in
    // force.
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur == RLIM_INFINITY)
        return 100'000;
    // A limit of 1024 leaves 960 connections; 65 or less leaves 1. The comparison comes before the
    // subtraction because rlim_t is unsigned and would wrap below 64, and qMin() keeps the result
    // within int.
    return files.rlim_cur > reserved + 1 ? int(qMin<rlim_t>(files.rlim_cur - reserved, 100'000))
                                         : 1;
}

} // namespace

// Options, limits and TLS files are checked before the state folder is prepared, so a mistyped
// option leaves the folder as it was. The objects are destroyed in reverse order of declaration:
// the server goes first, then the runner, then the state both were given, and the TLS context
// after them.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestro-devbroker"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kestro development broker"));
    parser.addHelpOption();
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Address to serve, HOST:PORT (port 0: any free port)."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption stateOption(QStringLiteral("state"),
                                         QStringLiteral("State folder; an unseeded one is seeded."),
                                         QStringLiteral("DIR"));
    const QCommandLineOption eventDbOption(
        QStringLiteral("event-db"),
        QStringLiteral(
            "SQLite event database the seeded configuration names (default DIR/events.db)."),
        QStringLiteral("PATH"));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"), QStringLiteral("Log connections and requests to stderr."));
    const QCommandLineOption tlsCertOption(
        QStringLiteral("tls-cert"),
        QStringLiteral("Serve TLS with this PEM certificate (chain); needs --tls-key."),
        QStringLiteral("FILE"));
    const QCommandLineOption tlsKeyOption(QStringLiteral("tls-key"),
                                          QStringLiteral("The PEM private key of --tls-cert."),
                                          QStringLiteral("FILE"));
    // The help texts take their defaults from a fresh Limits, so they follow when a default is
    // changed there.
    const Limits defaults;
    const QCommandLineOption maxConnectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections at once (default %1).").arg(defaults.maxConnections),
        QStringLiteral("N"));
    const QCommandLineOption maxOutputOption(
        QStringLiteral("max-output"),
        QStringLiteral("Unread answer bytes per connection before reading stops (default %1).")
            .arg(defaults.maxOutputBytes),
        QStringLiteral("BYTES"));
    const QCommandLineOption logonTimeoutOption(
        QStringLiteral("logon-timeout"),
        QStringLiteral("Seconds a connection may take to log on (default %1).")
            .arg(defaults.logonTimeoutMs / 1000.0),
        QStringLiteral("SECONDS"));
    const QCommandLineOption lineTimeoutOption(
        QStringLiteral("line-timeout"),
        QStringLiteral("Seconds an unfinished request line may wait for more (default %1).")
            .arg(defaults.lineTimeoutMs / 1000.0),
        QStringLiteral("SECONDS"));
    const QCommandLineOption minLineRateOption(
        QStringLiteral("min-line-rate"),
        QStringLiteral("Bytes a second a request line must arrive at, after its first %1 s; 0: "
                       "any rate (default %2).")
            .arg(Limits::lineGraceMs / 1000)
            .arg(defaults.minLineRate),
        QStringLiteral("BYTES"));
    const QCommandLineOption logTextMaxOption(
        QStringLiteral("log-text-max"),
        QStringLiteral("Characters of a statement logged before it is shortened (default %1).")
            .arg(defaults.logTextMax),
        QStringLiteral("N"));
    const QCommandLineOption logFileMaxOption(
        QStringLiteral("log-file-max"),
        QStringLiteral("Bytes at which a log is rotated to LOG.1 (default %1).")
            .arg(defaults.logFileMax),
        QStringLiteral("BYTES"));
    const QCommandLineOption noRunsOption(
        QStringLiteral("no-periodic-runs"),
        QStringLiteral("Active periodic processes do not run (their schedules are kept as usual)."));
    parser.addOption(noRunsOption);
    parser.addOptions({listenOption, stateOption, eventDbOption, verboseOption, tlsCertOption,
                       tlsKeyOption, maxConnectionsOption, maxOutputOption, logonTimeoutOption,
                       lineTimeoutOption, minLineRateOption, logTextMaxOption, logFileMaxOption});
    parser.process(app);

    if (!parser.isSet(listenOption) || !parser.isSet(stateOption))
        return fail(QStringLiteral("--listen HOST:PORT and --state DIR are required (see --help)"));
    const auto listen = parseListen(parser.value(listenOption));
    if (!listen)
        return fail(
            QStringLiteral("--listen wants HOST:PORT, not \"%1\"").arg(parser.value(listenOption)));
    const QString stateDir = QDir(parser.value(stateOption)).absolutePath();
    // Made absolute without asking that it exists: started in /srv, "--state run" gives /srv/run
    // and, without --event-db, /srv/run/events.db.
    const QString eventDb = parser.isSet(eventDbOption)
                                ? QDir(parser.value(eventDbOption)).absolutePath()
                                : stateDir + QStringLiteral("/events.db");

    Limits limits;
    QString limitError;
    // Answers the option's value, or current when it is not given or not accepted. A refusal only
    // fills limitError, which is looked at once after all limits are read; with several bad values
    // the last one is reported. The bounds belong to the range and are in the unit the user types.
    const auto number = [&](const QCommandLineOption& option, double least, double most,
                            double current) {
        if (!parser.isSet(option))
            return current;
        bool ok = false;
        const double value = parser.value(option).toDouble(&ok);
        if (!ok || value < least || value > most) {
            limitError = QStringLiteral("--%1 wants a number from %2 to %3, not \"%4\"")
                             .arg(option.names().constFirst())
                             .arg(least)
                             .arg(most, 0, 'f', 0)
                             .arg(parser.value(option));
            return current;
        }
        return value;
    };
    limits.maxConnections = int(number(maxConnectionsOption, 1, 100'000, limits.maxConnections));
    limits.maxOutputBytes =
        qint64(number(maxOutputOption, 1024, 1e12, double(limits.maxOutputBytes)));
    // Typed in seconds, kept in milliseconds: 2.5 becomes 2500. The top of 86,400 s is 86,400,000
    // ms, which fits an int.
    limits.logonTimeoutMs =
        int(1000 * number(logonTimeoutOption, 0.1, 86'400, limits.logonTimeoutMs / 1000.0));
    limits.lineTimeoutMs =
        int(1000 * number(lineTimeoutOption, 0.1, 86'400, limits.lineTimeoutMs / 1000.0));
    limits.minLineRate = qint64(number(minLineRateOption, 0, 1e9, double(limits.minLineRate)));
    limits.logTextMax = qsizetype(number(logTextMaxOption, 16, 1e9, double(limits.logTextMax)));
    limits.logFileMax = qint64(number(logFileMaxOption, 4096, 1e15, double(limits.logFileMax)));
    if (!limitError.isEmpty())
        return fail(limitError);
    // Lowered without a message when the system allows fewer: asked for 5000 under a file limit
    // that stays at 1024, the broker takes 960.
    limits.maxConnections = qMin(limits.maxConnections, connectionsTheSystemAllows());

    std::unique_ptr<TlsContext> tls;
    // True when just one of the two is given; with neither, tls stays null.
    if (parser.isSet(tlsCertOption) != parser.isSet(tlsKeyOption))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    if (parser.isSet(tlsCertOption)) {
        // Read once, for every connection: no connection pays for loading the files.
        QString tlsError;
        tls = TlsContext::fromFiles(parser.value(tlsCertOption), parser.value(tlsKeyOption),
                                    &tlsError);
        if (!tls)
            return fail(tlsError);
    }

    QTextStream out(stdout);
    BrokerState state(stateDir, limits);
    QString error;
    // Comes before the runner and the server are made, as both are given this state, and a failure
    // here ends the start before any port is opened.
    if (!state.prepare(QStringLiteral("sqlite:") + eventDb, out, &error))
        return fail(error);

    PeriodicRunner runner(state);
    if (!parser.isSet(noRunsOption))
        runner.start();

    // Gets the context as a plain pointer; tls keeps the ownership and is declared earlier, so it
    // outlives the server.
    Server server(state, limits, tls.get(), parser.isSet(verboseOption));
    if (!server.listen(listen->host, listen->port))
        return fail(QStringLiteral("cannot listen on %1: %2")
                        .arg(parser.value(listenOption), server.errorString()));
    // Printed only once listening has succeeded, and Qt::endl flushes it, so a program reading the
    // output through a pipe gets the line while exec() runs.
    out << "listening on " << server.address() << Qt::endl;
    return app.exec();
}
