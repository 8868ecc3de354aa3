/*
 * Runs the kestro-userdb program as a separate process and checks its exit code, its messages and
 * the database file it leaves behind. Each test starts in a fresh temporary folder, builds its
 * data with the tool's own commands through runTool(), and then reads the file back through
 * UserDatabase, the class the tool's results must suit. The exit codes form a contract: 0 for
 * success, 1 for a request that is refused, 2 for a wrong command line. Passwords reach the tool
 * on standard input, and the tests also check that refused commands leave the data as it was.
 */
#include "access/PasswordHasher.h"
#include "access/UserDatabase.h"
#include "support/TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using kestro::access::PasswordHasher;
using kestro::access::UserDatabase;

namespace {
// An exitCode of -1 means that the tool did not start, ran out of time or crashed. The tests
// expect 0, 1 or 2, so such a run cannot pass as a result.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool to its end with input as its whole standard input. It does not fail the test
// itself; the caller compares the exit code.
Run runTool(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(KESTRO_USERDB_TOOL_PATH), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closes the pipe once the pending input is written. The tool then sees the end of input,
    // where it would otherwise wait for more until the time limit; with the default empty input it
    // sees that end straight away.
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) {
        process.kill();
        // Waits for the killed process to be gone, since a QProcess should not be destroyed while
        // its program still runs.
        process.waitForFinished();
        return {};
    }
    // After a crash exitCode() has no useful value, so -1 takes its place, while the output is
    // kept for the failure message.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
} // namespace

class tst_UserDbTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void createsAPrivateFileWithTheTables();
    void inAGroupsSharedFolderTheGroupMayUseIt();
    void neverOverwritesAFile();
    void preparesAWorkingLogin();
    void passwordProblemsAddNoUser_data();
    void passwordProblemsAddNoUser();
    void refusesWhatTheConsoleCouldNotUse_data();
    void refusesWhatTheConsoleCouldNotUse();
    void wrongUsage_data();
    void wrongUsage();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

// Replacing the pointer deletes the previous test's folder with its files. m_file is just a path
// at this point: the tests run "create" themselves.
void tst_UserDbTool::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QStringLiteral("CRVDB.db"));
}

void tst_UserDbTool::createsAPrivateFileWithTheTables()
{
    const Run run = runTool({"create", m_file});
    QCOMPARE(run.exitCode, 0);
    // Qt keeps permissions as one hex digit each for owner, user, group and others. The mask
    // 0x0777 drops the owner digit, leaving 0x0600 for read and write by the user and nothing for
    // the rest.
    QCOMPARE(QFileInfo(m_file).permissions() & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser);
    QVERIFY(!(QFileInfo(m_file).permissions() &
              (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    // The queries return empty results instead of throwing, which shows that the tables exist.
    const UserDatabase db(m_file);
    QVERIFY(db.listLoginInterfaces("Sweden").isEmpty());
    QVERIFY(db.listUserRights("bob", "Sweden").isEmpty());
    QVERIFY(!db.findPasswordEntry("bob"));
}

// A set-group-ID folder (the package's /var/lib/kestro) hands its group on; the file is then
// 0660, also under a umask that takes the group's write bit away.
void tst_UserDbTool::inAGroupsSharedFolderTheGroupMayUseIt()
{
    const QByteArray folder = QFile::encodeName(m_dir->path());
    QCOMPARE(::chmod(folder.constData(), 02770), 0);
    // The child process inherits this umask. It is put back straight after the run, before a
    // failing check can leave the function and pass it on to later tests.
    const mode_t previous = ::umask(022);
    const Run run = runTool({"create", m_file});
    ::umask(previous);
    QCOMPARE(run.exitCode, 0);
    struct stat file {};
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &file), 0);
    // Under umask 022 a file created as 0660 ends up as 0640, so the tool has to set the mode
    // itself after creating it. The mask 07777 also covers the set-ID and sticky bits, which must
    // be off.
    QCOMPARE(file.st_mode & 07777, mode_t(0660));
    QVERIFY(UserDatabase(m_file).listLoginInterfaces("Sweden").isEmpty());
}

void tst_UserDbTool::neverOverwritesAFile()
{
    QCOMPARE(runTool({"create", m_file}).exitCode, 0);
    // This row is the marker: if the second "create" replaced or emptied the file, it would be
    // missing from the last check.
    QCOMPARE(runTool({"add-interface", m_file, "fidaware", "Sweden"}).exitCode, 0);
    const Run again = runTool({"create", m_file});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(m_file), qPrintable(again.err));
    QCOMPARE(UserDatabase(m_file).listLoginInterfaces("Sweden"), QStringList{"fidaware"});
}

// Walks through the whole set-up of a new installation, from the empty file to users who can log
// in, and then changes a right and a password.
void tst_UserDbTool::preparesAWorkingLogin()
{
    QCOMPARE(runTool({"create", m_file}).exitCode, 0);
    QCOMPARE(runTool({"add-interface", m_file, "fidaware", "Sweden"}).exitCode, 0);
    QCOMPARE(runTool({"add-interface", m_file, "admin", "both"}).exitCode, 0);
    // The blanks around the password are dropped and the one inside is kept, as the check with
    // verifyPassword() shows. The tool may not echo the password on either output.
    const Run added = runTool({"add-user", m_file, "bob"}, "  Secret 1  \n");
    QCOMPARE(added.exitCode, 0);
    QVERIFY(!added.out.contains("Secret") && !added.err.contains("Secret"));
    QCOMPARE(runTool({"add-user", m_file, "admin", "--no-password"}).exitCode, 0);
    // The interface is written as the interfaces table spells it.
    QCOMPARE(runTool({"grant", m_file, "bob", "FIDAWARE", "Sweden", "--server", "broker1", "--port",
                      "7251"})
                 .exitCode,
             0);
    QCOMPARE(runTool({"grant", m_file, "admin", "admin", "Sweden"}).exitCode, 0);

    const UserDatabase db(m_file);
    const auto entry = db.findPasswordEntry("bob");
    QVERIFY(entry);
    // The prefix shows that a hash in the current format is stored, not the password as typed.
    QVERIFY(entry->startsWith("pbkdf2-sha256$"));
    QVERIFY(PasswordHasher::verifyPassword("Secret 1", *entry));
    QCOMPARE(db.findPasswordEntry("admin"), QString(""));
    const auto rights = db.listUserRights("bob", "Sweden");
    QCOMPARE(rights.size(), 1);
    QCOMPARE(rights[0].interfaceName, QStringLiteral("fidaware"));
    QCOMPARE(rights[0].defaultServer, QStringLiteral("broker1"));
    QCOMPARE(rights[0].defaultPort, QStringLiteral("7251"));

    // Granting again adds no row and may change the port alone.
    QCOMPARE(runTool({"grant", m_file, "bob", "fidaware", "Sweden", "--port", "7300"}).exitCode, 0);
    // db stays open while the tool writes from another process, so these reads also show that its
    // changes become visible. The size of 1 proves an update in place, and broker1 survives
    // because --server was not given.
    QCOMPARE(db.listUserRights("bob", "Sweden").size(), 1);
    QCOMPARE(db.listUserRights("bob", "Sweden")[0].defaultServer, QStringLiteral("broker1"));
    QCOMPARE(db.listUserRights("bob", "Sweden")[0].defaultPort, QStringLiteral("7300"));

    // The line ends as on Windows; the carriage return may not become part of the password.
    QCOMPARE(runTool({"set-password", m_file, "bob"}, "Other 2\r\n").exitCode, 0);
    QVERIFY(PasswordHasher::verifyPassword("Other 2", *db.findPasswordEntry("bob")));
}

// No input at all and a blank line are told apart: the first has no line to read, the second has
// one that is empty once trimmed. The third input is 51 characters, which must already be too
// long.
void tst_UserDbTool::passwordProblemsAddNoUser_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing on standard input") << QByteArray() << "no password";
    QTest::newRow("blank line") << QByteArray("   \n") << "empty";
    QTest::newRow("longer than the login box") << QByteArray(51, 'x') + '\n' << "longer";
}

void tst_UserDbTool::passwordProblemsAddNoUser()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);
    QCOMPARE(runTool({"create", m_file}).exitCode, 0);
    const Run run = runTool({"add-user", m_file, "bob"}, input);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QVERIFY(!UserDatabase(m_file).findPasswordEntry("bob"));
}

// Rows are built before init() has made the folder, so the arguments hold the placeholders FILE
// and MISSING, which the test replaces with real paths.
void tst_UserDbTool::refusesWhatTheConsoleCouldNotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("right for an unknown user") << QStringList{"grant", "FILE", "ann", "fidaware", "Sweden"}
                                               << "no user ann";
    QTest::newRow("right to an unknown interface")
        << QStringList{"grant", "FILE", "bob", "escon", "Sweden"} << "no interface escon";
    QTest::newRow("interface of another location")
        << QStringList{"grant", "FILE", "bob", "fidaware", "Denmark"} << "no interface fidaware";
    // An interface may be registered at "both", but a right has to name a single location.
    QTest::newRow("right at both") << QStringList{"grant", "FILE", "bob", "fidaware", "both"} << "both";
    QTest::newRow("port not a number")
        << QStringList{"grant", "FILE", "bob", "fidaware", "Sweden", "--port", "72x"} << "72x";
    QTest::newRow("user twice") << QStringList{"add-user", "FILE", "bob", "--no-password"} << "exists";
    // The capital letter is deliberate: names that differ just in case count as the same
    // interface.
    QTest::newRow("interface twice") << QStringList{"add-interface", "FILE", "Fidaware", "Sweden"}
                                     << "exists";
    QTest::newRow("blank user id") << QStringList{"add-user", "FILE", "  ", "--no-password"} << "empty";
    QTest::newRow("password of an unknown user") << QStringList{"set-password", "FILE", "ann"}
                                                 << "no user ann";
    QTest::newRow("missing file") << QStringList{"add-user", "MISSING", "ann", "--no-password"}
                                  << "does not exist";
    QTest::newRow("create on a connection string")
        << QStringList{"create", "Driver={PostgreSQL Unicode};Server=localhost"} << "SQLite files only";
}

// Each row starts from one interface and one user, bob, so that a single argument is wrong and the
// reason in the message belongs to it.
void tst_UserDbTool::refusesWhatTheConsoleCouldNotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QCOMPARE(runTool({"create", m_file}).exitCode, 0);
    QCOMPARE(runTool({"add-interface", m_file, "fidaware", "Sweden"}).exitCode, 0);
    QCOMPARE(runTool({"add-user", m_file, "bob", "--no-password"}).exitCode, 0);
    arguments.replaceInStrings("FILE", m_file);
    arguments.replaceInStrings("MISSING", m_file + ".missing");
    // A password is offered to every command, so a refusal cannot come from missing input.
    const Run run = runTool(arguments, "Secret 1\n");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // SQLite creates a missing file when it opens one for writing, so this checks that a mistyped
    // path leaves no new database behind.
    QVERIFY(!QFileInfo::exists(m_file + ".missing"));
    const UserDatabase db(m_file);
    QVERIFY(db.listUserRights("bob", "Sweden").isEmpty());
    QVERIFY(!db.findPasswordEntry("ann"));
    QCOMPARE(db.listLoginInterfaces("Sweden"), QStringList{"fidaware"});
}

// The argument "x" names no database. Code 2 instead of 1 shows that the command line is checked
// before the file is looked at. A password given as an option is refused as well, since other
// users of the machine could read it in the process list.
void tst_UserDbTool::wrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no arguments") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{"drop", "x"} << 2;
    QTest::newRow("missing argument") << QStringList{"add-interface", "x", "fidaware"} << 2;
    QTest::newRow("unknown option") << QStringList{"add-user", "x", "bob", "--password", "pw"} << 2;
    QTest::newRow("help") << QStringList{"--help"} << 0;
}

void tst_UserDbTool::wrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Either the full usage text, on either output, or a pointer to --help on the error output is
    // enough.
    QVERIFY((run.out + run.err).contains("Usage: kestro-userdb") ||
            run.err.contains("kestro-userdb --help"));
}

KESTRO_TEST_MAIN(tst_UserDbTool)
#include "tst_UserDbTool.moc"
