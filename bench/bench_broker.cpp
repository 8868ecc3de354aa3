// The console's startProcess against a dev broker on loopback (connect, TLS handshake where on,
// logon, getDirectory, the start statement, close), as the operator waits for it, beside the
// same conversation by a minimal C/OpenSSL client (broker_client.c), which this program drives
// through a pipe. Every run takes turns step by step: a first logon by each (full handshake),
// then a second one by each (offering the session of the first), whoever starts alternating
// from run to run, so each timed step follows one of the other program and both start with the
// same warmth. Each side times its steps inside its own process. The console's plain TCP
// logon is timed too, as the anchor of the TLS cost. Prints the median with min-max of each
// step and of the per-run ratios, and the goals.
#include "broker/Runner.h"
#include "broker/TlsCache.h"
#include "base/ApplicationState.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The C library defines this array, and the declaration makes it visible here so that posix_spawn
// can hand the child the same environment as this process.
extern char** environ;

namespace {
// Kept as text throughout, since the console's state and the child's argument list both take
// strings.
struct Broker {
    QString server, port, user, password;
};

// The address comes from the command line and the credentials from the file named logon in the
// state directory. On false the cause is already on stderr, so main only has to exit.
bool readBroker(const QString& address, const QString& stateDir, Broker& broker)
{
    QFile logon(stateDir + QStringLiteral("/logon"));
    if (!logon.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(logon.fileName()));
        return false;
    }
    // Trimming drops the newline that ends the file, which would otherwise become part of the
    // password.
    const QString line = QString::fromUtf8(logon.readAll()).trimmed();
    // The last colon separates the port, so a host that itself holds colons stays whole:
    // "[::1]:7000" gives "[::1]" and "7000".
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    // The logon text splits at its first colon only, so a password may contain colons: "anna:x:y"
    // gives user "anna" and password "x:y".
    broker = {address.left(colon), address.mid(colon + 1), line.section(QLatin1Char(':'), 0, 0),
              line.section(QLatin1Char(':'), 1)};
    return true;
}

// Milliseconds of one startProcess by the console, or a negative value when it failed.
double consoleLogon(const Broker& broker, bool tls)
{
    // Settings and state are shared by the whole process and main switches between the plain and
    // the TLS broker, so each call sets every field again.
    kestro::settings().brokerTls = tls;
    kestro::ApplicationState& state = kestro::appState();
    state.brokerServer = broker.server;
    state.brokerPort = broker.port;
    state.brokerUserId = broker.user;
    state.brokerPassword = broker.password;
    // The clock starts after the fields are filled, so only startProcess and its result are timed.
    QElapsedTimer timer;
    timer.start();
    const bool started = kestro::broker::startProcess(QStringLiteral("MaintainReceipts")).done();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return started ? ms : -1;
}

// The minimal client, a child process that holds one conversation per command line.
class MinimalClient {
public:
    bool start(const char* program, const Broker& broker)
    {
        // In each pair, index 0 is the end to read from and index 1 the end to write to.
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        // The child must not keep the parent's ends. With a copy of the write end of its own input
        // open, it would never see end of file there.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        // These arrays own the bytes that argv points to, so they have to live until posix_spawn
        // has returned.
        const QByteArray server = broker.server.toLatin1(), port = broker.port.toLatin1(),
                         ca = kestro::settings().brokerCaFile.toLocal8Bit(),
                         user = broker.user.toUtf8(), password = broker.password.toUtf8();
        const char* argv[] = {program,          server.constData(), port.constData(),
                              ca.constData(),   user.constData(),   password.constData(),
                              nullptr};
        // posix_spawn returns an error number instead of setting errno, so 0 means success. It
        // takes program as a path and does not search PATH.
        const int spawned = posix_spawn(&m_pid, program, &actions, nullptr,
                                        const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. If it kept the write end of the answers, fgets in
        // converse would block instead of reporting end of file once the child is gone.
        close(toChild[0]);
        close(fromChild[1]);
        if (spawned != 0) {
            close(toChild[1]);
            close(fromChild[0]);
            return false;
        }
        // From here the streams own the descriptors, and the destructor's fclose closes them.
        m_commands = fdopen(toChild[1], "w");
        m_answers = fdopen(fromChild[0], "r");
        return m_commands && m_answers;
    }
    ~MinimalClient()
    {
        // The command stream closes before the wait, because that end of input is what tells a
        // child reading commands to finish. Waiting first could block forever.
        if (m_commands)
            std::fclose(m_commands);
        if (m_answers)
            std::fclose(m_answers);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    struct Step {
        // A negative total marks a failed conversation, and main tests only that field.
        double totalMs = -1, handshakeMs = -1;
        bool resumed = false;
    };
    // One conversation: offering the session of the last one, or with a full handshake.
    Step converse(bool offer)
    {
        Step step;
        std::fputs(offer ? "offer\n" : "full\n", m_commands);
        // A stream on a pipe is fully buffered. Without the flush the command would stay here
        // while both sides waited for each other.
        std::fflush(m_commands);
        char line[128];
        int resumed = 0;
        // An answer is one line of total, handshake and resumed flag, such as "4.210 1.350 1". At
        // end of file the total keeps its -1. A short line may already have stored a total, so it
        // is set back to -1.
        if (std::fgets(line, sizeof line, m_answers) &&
            std::sscanf(line, "%lf %lf %d", &step.totalMs, &step.handshakeMs, &resumed) != 3)
            step.totalMs = -1;
        step.resumed = resumed != 0;
        return step;
    }

private:
    // The destructor waits only for a positive id, since waitpid with -1 would wait for any child.
    pid_t m_pid = -1;
    FILE* m_commands = nullptr;
    FILE* m_answers = nullptr;
};

struct Figure {
    double median, min, max;
};
// Takes a copy to sort, because the caller's values must stay in run order for the per-run ratios.
// The list must not be empty. With an even count the two middle values are averaged: 1, 2, 3, 8
// gives 2.5.
Figure figure(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void report(const char* what, const std::vector<double>& values, const char* unit)
{
    const Figure f = figure(values);
    std::printf("  %-48s median %7.3f%s  (min %.3f, max %.3f)\n", what, f.median, unit, f.min,
                f.max);
}

// Pairs the values by run, so b needs at least as many as a: {6, 8} against {4, 8} gives 1.5 and
// 1.
std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); ++i)
        r.push_back(a[i] / b[i]);
    return r;
}

QByteArray loadAverage()
{
    // The first field is the load average over one minute.
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0) : QByteArray("?");
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as one, so eight means seven arguments.
    if (args.size() < 8) {
        std::fprintf(stderr, "usage: bench_broker PLAIN_HOST:PORT PLAIN_STATE TLS_HOST:PORT "
                             "TLS_STATE CA_FILE RUNS MINIMAL_CLIENT\n");
        return 2;
    }
    Broker plain, tls;
    if (!readBroker(args[1], args[2], plain) || !readBroker(args[3], args[4], tls))
        return 2;
    // Must be set before client.start, which passes this path on to the child.
    kestro::settings().brokerCaFile = args[5];
    // Text that is not a number becomes 0 and is refused below. At least one run also ensures that
    // figure never gets an empty list.
    const int runs = args[6].toInt();
    if (runs < 1)
        return 2;
    MinimalClient client;
    if (!client.start(argv[7], tls)) {
        std::fprintf(stderr, "cannot start %s\n", argv[7]);
        return 2;
    }
    const QByteArray loadBefore = loadAverage();

    // Each list gets one value per run, and a failure ends the program, so at the report index i
    // means the same run in all of them.
    std::vector<double> consoleFirst, consoleSecond, consolePlain, clientFirst, clientSecond,
        clientFullHandshake, clientOfferedHandshake;
    int clientResumed = 0;
    // Gives main its exit status: 1 for a failed conversation, while 2 stands for bad arguments or
    // a failed start.
    const auto failed = [](const char* what, int run) {
        std::fprintf(stderr, "%s failed on run %d\n", what, run);
        return 1;
    };
    for (int i = 0; i < runs; ++i) {
        const bool consoleLeads = i % 2 == 0;
        const double p = consoleLogon(plain, false);
        if (p < 0)
            return failed("the console's plain logon", i);
        consolePlain.push_back(p);
        // Run 0 goes console first, client first, console second, client second. Run 1 swaps the
        // two programs within each pair.
        for (const bool second : {false, true}) {
            for (const bool console : {consoleLeads, !consoleLeads}) {
                if (console) {
                    // The first logon has no session to offer; the second offers the first's.
                    if (!second)
                        kestro::broker::forgetTlsSessions();
                    const double ms = consoleLogon(tls, true);
                    if (ms < 0)
                        return failed(second ? "the console's second logon"
                                             : "the console's first logon",
                                      i);
                    (second ? consoleSecond : consoleFirst).push_back(ms);
                } else {
                    // False sends "full" and true sends "offer", so the second logon offers the
                    // session of the one just before it.
                    const MinimalClient::Step step = client.converse(second);
                    if (step.totalMs < 0)
                        return failed(second ? "the minimal client's second logon"
                                             : "the minimal client's first logon",
                                      i);
                    (second ? clientSecond : clientFirst).push_back(step.totalMs);
                    (second ? clientOfferedHandshake : clientFullHandshake)
                        .push_back(step.handshakeMs);
                    // Adds 1 only when a session was offered and resumed, so the count cannot
                    // exceed the number of runs.
                    clientResumed += second && step.resumed;
                }
            }
        }
    }

    std::printf("machine: %d cores, load average %s at the start, %s at the end\n",
                QThread::idealThreadCount(), loadBefore.constData(), loadAverage().constData());
    std::printf("startProcess against the dev broker on loopback, %d runs, the console and the "
                "minimal OpenSSL client taking turns:\n",
                runs);
    report("console, plain TCP (anchor)", consolePlain, " ms");
    report("console, TLS first logon (full handshake)", consoleFirst, " ms");
    report("minimal client, first logon (full handshake)", clientFirst, " ms");
    report("console, TLS second logon (session offered)", consoleSecond, " ms");
    report("minimal client, second logon (session offered)", clientSecond, " ms");
    report("minimal client, handshake, full", clientFullHandshake, " ms");
    report("minimal client, handshake, session offered", clientOfferedHandshake, " ms");
    std::printf("  sessions the server resumed for the minimal client: %d of %d\n", clientResumed,
                runs);
    std::printf("per run:\n");
    const auto secondRatio = ratios(consoleSecond, clientSecond);
    const auto firstRatio = ratios(consoleFirst, clientFirst);
    const auto handshakeRatio = ratios(clientOfferedHandshake, clientFullHandshake);
    // A difference in milliseconds, not a ratio, taken within each run.
    std::vector<double> overPlain;
    for (int i = 0; i < runs; ++i)
        overPlain.push_back(consoleSecond[i] - consolePlain[i]);
    report("console / minimal client, second logon", secondRatio, "x");
    report("console / minimal client, first logon", firstRatio, "x");
    report("handshake offered / full (minimal client)", handshakeRatio, "x");
    report("console TLS second logon minus plain TCP", overPlain, " ms");
    // The median of the per-run ratios, which can differ from the ratio of the two medians.
    const double second = figure(secondRatio).median;
    const double resumption = figure(handshakeRatio).median;
    const double tlsMs = figure(consoleSecond).median;
    std::printf("goals:\n");
    // The verdict uses the unrounded value, so 1.304 prints as 1.30x and still says MISSED. A
    // missed goal does not change the exit status.
    std::printf("  console second logon within 1.3x of the minimal client's: %.2fx %s\n", second,
                second <= 1.3 ? "OK" : "MISSED");
    std::printf("  a resumed handshake at most half of a full one: %.2fx %s\n", resumption,
                resumption <= 0.5 ? "OK" : "MISSED");
    std::printf("  console TLS logon under 5 ms: %.3f ms %s\n", tlsMs, tlsMs < 5 ? "OK" : "MISSED");
    return 0;
}
