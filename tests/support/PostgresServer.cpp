/*
 * Builds a throwaway PostgreSQL cluster in a temporary folder, starts it and creates the test
 * database. The constructor does all of it through start(), which passes each PostgreSQL program
 * to run(); the outcome is in m_running, and m_error holds the message of a failed program.
 * m_running also decides whether stop() has anything to shut down. Clients connect with one of the
 * two connection strings, which share the folder, port and generated password.
 */
#include "support/PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <unistd.h>

namespace kestro::test {

namespace {

// Debian's layout for version 15. With the programs elsewhere, start() gives up at its check for
// initdb.
const QString kBinDir = QStringLiteral("/usr/lib/postgresql/15/bin");

} // namespace

// The Id128 form is 32 hex digits, so the password needs no escaping in either connection string.
PostgresServer::PostgresServer() : m_password(QUuid::createUuid().toString(QUuid::Id128))
{
    m_running = start();
}

PostgresServer::~PostgresServer()
{
    // Has to happen here: m_dir deletes the folder when the members are destroyed, after this
    // body, and the server must be gone by then.
    stop();
}

bool PostgresServer::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets psql log in without asking for a password; LC_ALL=C below keeps the programs' messages
    // in English.
    env.insert(QStringLiteral("PGPASSWORD"), m_password);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir.path());
    const QString path = kBinDir + QLatin1Char('/') + program;
    // PostgreSQL refuses to run initdb or the server as root, so root switches to the postgres
    // account first.
    if (::geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), path} +
                          arguments);
    else
        process.start(path, arguments);
    if (!process.waitForStarted(10'000) || !process.waitForFinished(timeoutMs)) {
        m_error = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    // Both are checked because the exit code means nothing after a crash. The channels are merged,
    // so readAll() brings the program's error output into the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error =
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool PostgresServer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!QFile::exists(kBinDir + QStringLiteral("/initdb"))) {
        m_error = QStringLiteral("PostgreSQL 15 is not installed (%1)").arg(kBinDir);
        return false;
    }
    // A Unix socket's path holds at most 107 bytes.
    if (m_dir.path().toLocal8Bit().size() + int(sizeof "/.s.PGSQL.5432") > 108) {
        // The sizeof is 15: 14 characters and the closing NUL. A folder path of 93 bytes gives 108
        // and passes, with a socket path of 107 bytes; one of 94 gives 109 and is turned down
        // here, rather than later by a server that cannot create its socket.
        m_error = QStringLiteral("the temporary folder's path is too long for a socket: %1")
                      .arg(m_dir.path());
        return false;
    }
    const QString passwordFile = m_dir.filePath(QStringLiteral("pw"));
    {
        // The inner block closes the file, and so flushes it, before initdb reads the password
        // from it.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(m_password.toUtf8());
    }
    // Qt creates the folder for its owner alone. This comes after the password file is written, so
    // that -R covers that file too, and before initdb, which creates the data folder as postgres.
    if (::geteuid() == 0) {
        QProcess chown;
        chown.start(QStringLiteral("chown"),
                    {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), m_dir.path()});
        if (!chown.waitForFinished(10'000) || chown.exitCode() != 0) {
            m_error = QStringLiteral("cannot hand %1 to postgres").arg(m_dir.path());
            return false;
        }
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), user(),
              QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("-A"),
              QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             120'000))
        return false;
    // The new cluster knows the password now, so the plain text copy can go.
    QFile::remove(passwordFile);

    // No TCP port at all: the server listens on a Unix socket in its own folder, which no
    // other program can take, so parallel runs never race for a port.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses='' -c fsync=off "
                                           "-c synchronous_commit=off -c full_page_writes=off")
                                .arg(socketPort)
                                .arg(m_dir.path());
    // -w makes pg_ctl wait until the server is ready, for 60 s at most. The 90 s given to run() is
    // longer, so pg_ctl can report its own timeout before it is killed.
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"),
              m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
              QStringLiteral("start")},
             90'000)) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        // The reason for a failed start is usually in the server's log, so its last 2000 bytes
        // join the message.
        if (log.open(QIODevice::ReadOnly))
            m_error += QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    // Set before the database exists because stop() does nothing while this is false; if psql
    // fails, the running server must still be shut down. The constructor then stores the false
    // returned here.
    m_running = true;
    // Connects to the built-in "postgres" database, as the one for the tests is only being
    // created. The folder given as host selects the Unix socket.
    if (!run(QStringLiteral("psql"),
             {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"),
              QString::number(socketPort), QStringLiteral("-U"), user(), QStringLiteral("-d"),
              QStringLiteral("postgres"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
              QStringLiteral("-c"), QStringLiteral("CREATE DATABASE ") + database()},
             30'000)) {
        stop();
        return false;
    }
    return true;
}

QString PostgresServer::odbcConnectionString() const
{
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;"
                          "Uid=%4;Pwd=%5")
        .arg(m_dir.path())
        .arg(socketPort)
        .arg(database(), user(), m_password);
}

QString PostgresServer::libpqConnectionString() const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password='%5'")
        .arg(m_dir.path())
        .arg(socketPort)
        .arg(database(), user(), m_password);
}

void PostgresServer::stop()
{
    if (!m_running)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit stop(), returns
    // at once.
    m_running = false;
    // "fast" disconnects clients instead of waiting for them to leave, and -w returns only when
    // the shutdown is over.
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
         QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
        60'000);
}

} // namespace kestro::test
