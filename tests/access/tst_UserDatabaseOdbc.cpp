// The user database reached through ODBC, as installations that keep it on a database server
// do: a real PostgreSQL server on a private Unix socket, through the psqlODBC driver.

#include "access/UserDatabase.h"
#include "base/Settings.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

using kestro::access::DatabaseError;
using kestro::access::UserDatabase;

namespace {

// The PATH is searched first and wins; the fallback covers packages that keep the server programs
// in a folder per version, outside the PATH. QDir lists the versions by name and a later match
// replaces an earlier one, so with 14 and 16 installed the path under 16 is returned. An empty
// string means the program was not found.
QString findPostgresTool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& v : versions) {
            const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
            if (QFileInfo(path).isExecutable())
                found = path;
        }
    }
    return found;
}

// The database password of the test server: it holds the characters that end or quote an
// attribute of an ODBC connection string.
const QString serverPassword = QStringLiteral("se;cr}e{t=1");

// A throw-away PostgreSQL cluster in a temporary folder, with password logins only. The server
// refuses to run as root, so under root it runs as the postgres account.
class PostgresServer {
public:
    QString folder() const { return m_dir.path(); }
    quint16 port() const { return socketPort; }

    // Creates the cluster and starts it; on failure it returns false with the reason in problem.
    // The order matters: the password file must exist before the folder changes owner, and the
    // data folder must be initialised before pg_ctl can start a server on it. The words "not
    // installed" in the first message are what initTestCase() looks for to tell a skip from a
    // failure.
    bool start(QString& problem)
    {
        const QString initdb = findPostgresTool(QStringLiteral("initdb"));
        m_pgCtl = findPostgresTool(QStringLiteral("pg_ctl"));
        if (initdb.isEmpty() || m_pgCtl.isEmpty()) {
            problem = QStringLiteral("PostgreSQL server programs not installed");
            return false;
        }
        if (!m_dir.isValid()) {
            problem = QStringLiteral("no temporary folder");
            return false;
        }
        m_data = m_dir.filePath(QStringLiteral("data"));
        const QString pwfile = m_dir.filePath(QStringLiteral("pwfile"));
        {
            // The inner block closes the file before the next step. Writes to a QFile are
            // buffered, so without the close initdb, a separate process, could read an empty file.
            QFile file(pwfile);
            if (!file.open(QIODevice::WriteOnly) || file.write(serverPassword.toUtf8() + '\n') < 0) {
                problem = QStringLiteral("cannot write the password file");
                return false;
            }
        }
        // QTemporaryDir makes a folder that its owner alone may enter. Under root it must
        // therefore be handed to the postgres account, together with the password file already in
        // it, or initdb could neither read the password nor create the data folder there.
        if (geteuid() == 0) {
            if (!run({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres"),
                      m_dir.path()},
                     problem))
                return false;
            // This prefix goes before each server command. For an ordinary user the list stays
            // empty, so the command then begins with the program itself.
            m_asUser = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                        QStringLiteral("--")};
        }
        // With -A scram-sha-256 local socket logins need the password too. PostgreSQL's usual
        // trust setting would accept wrong passwords and leave wrongPasswordIsAFailure() with
        // nothing to test.
        if (!run(m_asUser + QStringList{initdb, QStringLiteral("-D"), m_data, QStringLiteral("-A"),
                                        QStringLiteral("scram-sha-256"),
                                        QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-U"),
                                        QStringLiteral("kestro"), QStringLiteral("-E"),
                                        QStringLiteral("UTF8")},
                 problem))
            return false;
        // Only a Unix socket in the server's own folder: no TCP port to race for.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses='' -c fsync=off")
                                    .arg(socketPort)
                                    .arg(m_dir.path());
        // The -w makes pg_ctl wait until the server is up, so a connection can be opened as soon
        // as start() returns. The server outlives pg_ctl, and -l gives its output a file of its
        // own.
        if (!run(m_asUser + QStringList{m_pgCtl, QStringLiteral("-D"), m_data, QStringLiteral("-o"),
                                        options, QStringLiteral("-l"),
                                        m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"),
                                        QStringLiteral("start")},
                 problem))
            return false;
        // Set last, so the destructor does not try to stop a server that never came up.
        m_started = true;
        return true;
    }
    // The destructor body runs before the members are destroyed, so the server has stopped before
    // m_dir deletes the folder with its data and socket. Fast mode ends open sessions instead of
    // waiting for clients to leave. A failure is dropped, since a destructor has nowhere to report
    // it.
    ~PostgresServer()
    {
        if (m_started) {
            QString ignored;
            run(m_asUser + QStringList{m_pgCtl, QStringLiteral("-D"), m_data, QStringLiteral("-m"),
                                       QStringLiteral("fast"), QStringLiteral("-w"),
                                       QStringLiteral("stop")},
                ignored);
        }
    }
    // Holds no password on purpose: the tests put that in the settings, apart from the target. The
    // server is given as a folder path, which the PostgreSQL client side takes as the place of a
    // Unix socket, with the port choosing the socket file inside it.
    QString connectionString() const
    {
        return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;"
                              "Database=postgres;Uid=kestro;")
            .arg(m_dir.path())
            .arg(socketPort);
    }
    // For the test's own connections, which bypass UserDatabase. ODBC lets a value in braces hold
    // semicolons and equals signs, but a closing brace inside it must be doubled: a;b}c becomes
    // PWD={a;b}}c}. An opening brace needs no change.
    QString rawConnectionString() const
    {
        QString quoted = serverPassword;
        quoted.replace(QLatin1Char('}'), QLatin1String("}}"));
        return connectionString() + QStringLiteral("PWD={") + quoted + QLatin1Char('}');
    }

private:
    // Runs one command to its end and counts a program that cannot start, runs over two minutes,
    // crashes or returns a code other than 0 as a failure. The first element must be the program,
    // so the list may not be empty.
    static bool run(const QStringList& command, QString& problem)
    {
        QProcess process;
        // Error output is merged into standard output, so the readAll() below puts both in the
        // problem text.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The postgres account may have no access to the folder the test was started from, so the
        // command starts in one that accounts share.
        process.setWorkingDirectory(QDir::tempPath());
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            problem = command.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                      QString::fromLocal8Bit(process.readAll());
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_pgCtl;
    QStringList m_asUser;
    // Names the socket file (.s.PGSQL.<port>) only.
    static constexpr quint16 socketPort = 5432;
    bool m_started = false;
};

} // namespace

// One server serves the whole class, while init() gives each test fresh tables. The tests work
// through UserDatabase, and exec() and rows() prepare and check the data over a separate
// connection, so an error in UserDatabase cannot hide itself.
class tst_UserDatabaseOdbc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void operations();
    void brokerDefaultsWriteOnlyTheFirstRow();
    void failedDeleteIsRolledBack();
    void wrongServerIsAFailure();
    void dataSourceName_data();
    void dataSourceName();
    void wrongPasswordIsAFailure();

private:
    void exec(const QString& sql);
    QStringList rows(const QString& sql);
    std::unique_ptr<PostgresServer> m_server;
    // Connection string without a password; UserDatabase is opened on it while the password waits
    // in kestro::settings().
    QString m_target;
};

// A machine without the ODBC driver or the server programs skips the whole class, because a skip
// here stops the tests that follow. Other start problems are real failures.
void tst_UserDatabaseOdbc::initTestCase()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        QSKIP("Qt's ODBC driver is not installed");
    m_server = std::make_unique<PostgresServer>();
    QString problem;
    if (!m_server->start(problem)) {
        if (problem.contains(QLatin1String("not installed")))
            QSKIP(qPrintable(problem));
        QFAIL(qPrintable(problem));
    }
    m_target = m_server->connectionString();
    // The settings are shared by the whole process. A test that changes this password must put it
    // back, or later tests cannot log in.
    kestro::settings().userDbPassword = serverPassword;

    // A data source name as an installation would configure it.
    const QString odbcIni = QDir(m_server->folder()).filePath(QStringLiteral("odbc.ini"));
    QFile ini(odbcIni);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[kestro-users]\nDriver=PostgreSQL Unicode\nServername=%1\n"
                             "Port=%2\nDatabase=postgres\nUsername=kestro\n")
                  .arg(m_server->folder())
                  .arg(m_server->port())
                  .toUtf8());
    ini.close();
    // The ODBC driver manager takes the path of the user's data source file from this variable, so
    // the test needs no change to the account's own file. It must be set before dataSourceName()
    // connects.
    qputenv("ODBCINI", odbcIni.toLocal8Bit());
}

// Runs before each test and each data row. Dropping the users table also drops the trigger that
// failedDeleteIsRolledBack() puts on it, so that trigger cannot disturb a later test.
void tst_UserDatabaseOdbc::init()
{
    exec("drop table if exists users");
    exec("drop table if exists interfaces");
    exec("drop table if exists UsersByInterfaces");
    exec("create table users (userid varchar(50), password varchar(255))");
    exec("create table interfaces (Interfacename varchar(50), location varchar(50))");
    exec("create table UsersByInterfaces (UserId varchar(50), Interfacename varchar(50), "
         "location varchar(50), Default_server varchar(255), Default_port varchar(10))");
}

void tst_UserDatabaseOdbc::exec(const QString& sql)
{
    rows(sql);
}

// Runs one statement on a connection of its own and returns a text per row, made of exactly two
// columns joined by a bar. Count queries therefore select a constant 0 as second column, and "1|0"
// means a count of 1. Null shows as <null>, which keeps it apart from empty text. An SQL error
// ends the program through qFatal, since a helper cannot fail the calling test by returning.
QStringList tst_UserDatabaseOdbc::rows(const QString& sql)
{
    QStringList result;
    {
        // The inner block destroys the query and the database handle before removeDatabase(). Qt
        // requires this: removing a connection still in use gives a warning and leaves the handles
        // invalid.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("raw"));
        db.setDatabaseName(m_server->rawConnectionString());
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        // Statements such as create or insert have no result set, so isSelect() skips the loop for
        // them.
        while (query.isSelect() && query.next()) {
            QStringList columns;
            for (int i = 0; i < 2; ++i)
                columns.append(query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString());
            result.append(columns.join(QLatin1Char('|')));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return result;
}

void tst_UserDatabaseOdbc::operations()
{
    const UserDatabase db(m_target);
    exec("insert into interfaces values ('fidaware', 'Sweden'), ('admin', 'both'), ('epos', 'Denmark')");
    // The apostrophe would end an SQL text literal, so these calls pass just when the id reaches
    // the server as a value and not as part of the statement.
    const QString id = QStringLiteral("o'brien");
    db.insertUser(id, QStringLiteral("entry"));
    QCOMPARE(db.findPasswordEntry(id), QStringLiteral("entry"));
    db.setPasswordEntry(id, QStringLiteral("entry-2"));
    QCOMPARE(db.findPasswordEntry(id), QStringLiteral("entry-2"));
    QVERIFY(!db.findPasswordEntry(QStringLiteral("nobody")));
    // An interface at location "both" can be used to log in at Sweden too, so admin is listed
    // here; the location query below wants an exact match and leaves it out. The list is sorted
    // first so that the check does not depend on row order.
    QStringList login = db.listLoginInterfaces(QStringLiteral("Sweden"));
    login.sort();
    QCOMPARE(login, (QStringList{"admin", "fidaware"}));
    QCOMPARE(db.listInterfacesAtLocation(QStringLiteral("Sweden")), QStringList{"fidaware"});

    db.insertRelation(id, QStringLiteral("fidaware"), QStringLiteral("Sweden"));
    db.insertRelation(id, QStringLiteral("epos"), QStringLiteral("Denmark"));
    QVERIFY(db.findRelation(id, QStringLiteral("fidaware"), QStringLiteral("Sweden")));
    QCOMPARE(db.listUsersAtLocation(QStringLiteral("Sweden")), QStringList{id});
    QCOMPARE(db.listUserInterfaces(id, QStringLiteral("Sweden")), QStringList{"fidaware"});
    db.saveBrokerDefaults(QStringLiteral("fidaware"), QStringLiteral("Sweden"), id,
                          QStringLiteral("broker1"), QStringLiteral("7251"));
    const auto rights = db.listUserRights(id, QStringLiteral("Sweden"));
    QCOMPARE(rights.size(), 1);
    QCOMPARE(rights[0].defaultServer, QStringLiteral("broker1"));
    QCOMPARE(rights[0].defaultPort, QStringLiteral("7251"));
    db.saveBrokerDefaults(QStringLiteral("escon"), QStringLiteral("Sweden"), id,
                          QStringLiteral("x"), QStringLiteral("1")); // no row: nothing written
    QCOMPARE(rows("select count(*), 0 from UsersByInterfaces where Default_server = 'x'"),
             QStringList{"0|0"});

    db.deleteRelation(id, QStringLiteral("fidaware"), QStringLiteral("Sweden"));
    QVERIFY(!db.findRelation(id, QStringLiteral("fidaware"), QStringLiteral("Sweden")));
    db.insertRelation(id, QStringLiteral("fidaware"), QStringLiteral("Sweden"));
    db.deleteAllRelations(id);
    QCOMPARE(rows("select count(*), 0 from UsersByInterfaces"), QStringList{"0|0"});
    // The relation is added again so that deleteUser() has one to remove; the count of 0
    // afterwards shows that no relation outlives its user.
    db.insertRelation(id, QStringLiteral("epos"), QStringLiteral("Denmark"));
    db.deleteUser(id);
    QVERIFY(!db.findPasswordEntry(id));
    QCOMPARE(rows("select count(*), 0 from UsersByInterfaces"), QStringList{"0|0"});
}

// The table has no unique key, so duplicates can occur. Two rows match bob, fidaware and Sweden:
// the first turns from nulls into new|9, the second keeps b|2, and the Danish row keeps dk|3.
void tst_UserDatabaseOdbc::brokerDefaultsWriteOnlyTheFirstRow()
{
    exec("insert into UsersByInterfaces values ('bob', 'fidaware', 'Sweden', null, null)");
    exec("insert into UsersByInterfaces values ('bob', 'fidaware', 'Sweden', 'b', '2')");
    exec("insert into UsersByInterfaces values ('bob', 'fidaware', 'Denmark', 'dk', '3')");
    UserDatabase(m_target).saveBrokerDefaults(QStringLiteral("fidaware"), QStringLiteral("Sweden"),
                                              QStringLiteral("bob"), QStringLiteral("new"),
                                              QStringLiteral("9"));
    QStringList after = rows("select Default_server, Default_port from UsersByInterfaces");
    after.sort();
    QCOMPARE(after, (QStringList{"b|2", "dk|3", "new|9"}));
}

void tst_UserDatabaseOdbc::failedDeleteIsRolledBack()
{
    exec("insert into users values ('bob', 'x')");
    exec("insert into UsersByInterfaces values ('bob', 'fidaware', 'Sweden', null, null)");
    // The function is not tied to the table and survives init(), hence "or replace". Raising an
    // exception in a before-delete trigger makes PostgreSQL refuse the delete of the user row.
    exec("create or replace function keep_users() returns trigger language plpgsql as "
         "$$ begin raise exception 'users are kept'; end $$");
    exec("create trigger keepUsers before delete on users for each row execute function keep_users()");
    try {
        UserDatabase(m_target).deleteUser(QStringLiteral("bob"));
        QFAIL("the delete did not fail");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.description().contains("users are kept"), qPrintable(error.description()));
    }
    // The relation must still be there: deleting a user is all or nothing, so a refused user row
    // may not cost bob his rights.
    QCOMPARE(rows("select count(*), 0 from UsersByInterfaces"), QStringList{"1|0"});
}

void tst_UserDatabaseOdbc::wrongServerIsAFailure()
{
    QString unreachable = m_target;
    // The port picks the socket file name, and no server listens on .s.PGSQL.1 in the private
    // folder, so the connection fails at once. It must surface as an exception, not as the empty
    // result that an unknown user gives.
    unreachable.replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"));
    try {
        UserDatabase(unreachable).findPasswordEntry(QStringLiteral("bob"));
        QFAIL("no failure");
    } catch (const DatabaseError& error) {
        QVERIFY(!error.description().isEmpty());
        QVERIFY(!error.description().contains(serverPassword));
    }
}

// One target ends without a semicolon and the other with one. Neither holds a password, so the
// login has to work with the one from the settings in both forms.
void tst_UserDatabaseOdbc::dataSourceName_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("DSN") << "DSN=kestro-users";
    QTest::newRow("DSN with more attributes") << "DSN=kestro-users;Uid=kestro;";
}

void tst_UserDatabaseOdbc::dataSourceName()
{
    QFETCH(QString, target);
    exec("insert into users values ('bob', 'entry')");
    QCOMPARE(UserDatabase(target).findPasswordEntry(QStringLiteral("bob")), QStringLiteral("entry"));
}

void tst_UserDatabaseOdbc::wrongPasswordIsAFailure()
{
    // The semicolon also checks quoting: unquoted, it would cut the value short.
    kestro::settings().userDbPassword = QStringLiteral("wrong;password");
    try {
        UserDatabase(m_target).findPasswordEntry(QStringLiteral("bob"));
        // QFAIL and QVERIFY leave the function at once, so the right password is restored before
        // them on both paths.
        kestro::settings().userDbPassword = serverPassword;
        QFAIL("no failure");
    } catch (const DatabaseError& error) {
        kestro::settings().userDbPassword = serverPassword;
        QVERIFY2(error.description().contains(QLatin1String("password"), Qt::CaseInsensitive),
                 qPrintable(error.description()));
        QVERIFY(!error.description().contains(QLatin1String("wrong;password")));
    }
}

KESTRO_TEST_MAIN(tst_UserDatabaseOdbc)
#include "tst_UserDatabaseOdbc.moc"
