#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kestro::test {

// A private PostgreSQL 15 server for one test program: initdb and pg_ctl in a temporary folder,
// listening only on a Unix socket in that folder, with one database "events" and a password
// login. Run as
// the "postgres" account when the tests run as root. Stopped and removed on destruction.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool isRunning() const { return m_running; }
    QString errorText() const { return m_error; }
    // The folder that holds the server's socket: the host name of its connections.
    QString socketFolder() const { return m_dir.path(); }
    QString user() const { return QStringLiteral("kestro"); }
    QString database() const { return QStringLiteral("events"); }
    // The ODBC connection string of the events database through psqlODBC.
    QString odbcConnectionString() const;
    // The libpq connection string of the events database (Qt's QPSQL driver).
    QString libpqConnectionString() const;

    void stop();

private:
    bool start();
    // Runs a server program (as postgres when root); answers whether it exited with 0.
    bool run(const QString& program, const QStringList& arguments, int timeoutMs);

    QTemporaryDir m_dir;
    QString m_password;
    // Only names the socket file (.s.PGSQL.<port>) in the server's own folder.
    static constexpr int socketPort = 5432;
    bool m_running = false;
    QString m_error;
};

} // namespace kestro::test
