/*
 * Runs UserDatabase against a temporary database file that is made afresh for each test. Test data
 * goes in through the fixture's helpers or through UserDatabase itself, and results are read back
 * through either, with raw SQL where the stored rows matter. Beside the plain reads and writes,
 * the tests cover the limits of a change: which user, interface and location it touches, what a
 * failed delete leaves behind, and how a missing file or table is reported.
 */
#include "access/PasswordHasher.h"
#include "access/UserDatabase.h"
#include "base/Settings.h"
#include "support/TempUserDb.h"
#include "support/TestMain.h"

#include <QFileInfo>

#include <memory>

using kestro::access::DatabaseError;
using kestro::access::UserDatabase;
using kestro::access::UserRight;
using kestro::test::TempUserDb;

namespace {
// Works on its own copy of the list. Comparing sorted lists keeps the tests from depending on the
// order in which the database returns its rows.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

class tst_UserDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, and for a data-driven test
    // around each row, so no test sees another's rows.
    void init();
    void cleanup() { m_temp.reset(); }

    void fixturePointsTheSettingAtItsFile();
    void passwordEntries();
    void userIdWithApostrophe();
    void userRights();
    void interfaceLists();
    void usersAtLocation();
    void relations();
    void deletesReachEveryLocation();
    void failedDeleteIsRolledBack();
    void brokerDefaults();
    void brokerDefaultsWithoutRowWriteNothing();
    void brokerDefaultsWriteOnlyTheFirstRow_data();
    void brokerDefaultsWriteOnlyTheFirstRow();
    void missingFileIsAFailureAndStaysMissing();
    void missingTableIsAFailure();

private:
    // This and db() dereference m_temp, so they may be used only between init and cleanup.
    TempUserDb& t() { return *m_temp; }
    UserDatabase db() { return m_temp->db(); }
    // Held by pointer so that the fixture's life can follow a single test: init makes it and
    // cleanup destroys it, which also removes its file.
    std::unique_ptr<TempUserDb> m_temp;
};

void tst_UserDatabase::init()
{
    m_temp = std::make_unique<TempUserDb>();
    // The name fidaware is stored for Sweden and again for "both", so a list that takes in the
    // "both" rows has a duplicate to merge. The name epos exists only for Denmark and shows
    // whether locations are kept apart.
    t().addInterface(QStringLiteral("fidaware"), QStringLiteral("Sweden"));
    t().addInterface(QStringLiteral("escon"), QStringLiteral("Sweden"));
    t().addInterface(QStringLiteral("admin"), QStringLiteral("both"));
    t().addInterface(QStringLiteral("fidaware"), QStringLiteral("both"));
    t().addInterface(QStringLiteral("epos"), QStringLiteral("Denmark"));
}

void tst_UserDatabase::fixturePointsTheSettingAtItsFile()
{
    QString path;
    {
        // A second fixture inside the one from init: while it lives, the setting points at its
        // file.
        TempUserDb other;
        path = other.path();
        QCOMPARE(kestro::settings().userDatabase, path);
        // A UserDatabase made without a path takes the file named in the settings.
        QCOMPARE(UserDatabase().target(), path);
        // The file may be read and written by its owner alone. The User flags stand for the
        // current user, who is the owner here, so they are set as well.
        QVERIFY(QFileInfo(path).permissions() ==
                (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser));
    }
    // With the inner fixture gone, the setting is back at the outer file and the inner file has
    // been deleted.
    QCOMPARE(kestro::settings().userDatabase, t().path());
    QVERIFY(!QFileInfo::exists(path));
}

void tst_UserDatabase::passwordEntries()
{
    // An unknown id gives an empty optional, not an empty text; the null entry further down shows
    // the difference.
    QVERIFY(!db().findPasswordEntry(QStringLiteral("bob")));
    db().insertUser(QStringLiteral("bob"), QStringLiteral("entry-1"));
    QCOMPARE(db().findPasswordEntry(QStringLiteral("bob")), QStringLiteral("entry-1"));
    db().setPasswordEntry(QStringLiteral("bob"), QStringLiteral("entry-2"));
    QCOMPARE(db().findPasswordEntry(QStringLiteral("bob")), QStringLiteral("entry-2"));
    // The id must match as a whole: "bo" is only the beginning of "bob".
    QVERIFY(!db().findPasswordEntry(QStringLiteral("bo")));

    t().addUserEntry(QStringLiteral("nullpw"), QString());
    const auto nullEntry = db().findPasswordEntry(QStringLiteral("nullpw"));
    // The user exists, so the optional is set, though the entry in it is empty. A caller can thus
    // tell a user without a password from an unknown one.
    QVERIFY(nullEntry);
    QVERIFY(nullEntry->isEmpty());

    // A second row for an existing id is refused by the prepared file, and reported.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             db().insertUser(QStringLiteral("bob"), QStringLiteral("entry-3")));
    // The refused insert must not have changed the entry that was there.
    QCOMPARE(db().findPasswordEntry(QStringLiteral("bob")), QStringLiteral("entry-2"));
}

void tst_UserDatabase::userIdWithApostrophe()
{
    // In a statement put together as text, the apostrophe would end the SQL literal early. The
    // test takes this id through inserts, lookups, updates and deletes to show that it is handled
    // as plain data.
    const QString id = QStringLiteral("o'brien");
    const QString sweden = QStringLiteral("Sweden");
    db().insertUser(id, QStringLiteral("entry"));
    QCOMPARE(db().findPasswordEntry(id), QStringLiteral("entry"));
    db().setPasswordEntry(id, QStringLiteral("entry-2"));
    QCOMPARE(db().findPasswordEntry(id), QStringLiteral("entry-2"));
    db().insertRelation(id, QStringLiteral("fidaware"), sweden);
    QVERIFY(db().findRelation(id, QStringLiteral("fidaware"), sweden));
    QCOMPARE(db().listUserInterfaces(id, sweden), QStringList{QStringLiteral("fidaware")});
    QCOMPARE(db().listUsersAtLocation(sweden), QStringList{id});
    db().saveBrokerDefaults(QStringLiteral("fidaware"), sweden, id, QStringLiteral("srv"),
                            QStringLiteral("7251"));
    QCOMPARE(db().listUserRights(id, sweden).value(0).defaultServer, QStringLiteral("srv"));
    db().deleteRelation(id, QStringLiteral("fidaware"), sweden);
    QVERIFY(!db().findRelation(id, QStringLiteral("fidaware"), sweden));
    db().deleteUser(id);
    QVERIFY(!db().findPasswordEntry(id));
    // Counts the rows directly, so the delete is confirmed without relying on the lookup just
    // used.
    QCOMPARE(t().count(QStringLiteral("select count(*) from users")), 0);
}

void tst_UserDatabase::userRights()
{
    // Server and port are stored with blanks around them, which listUserRights must remove.
    t().grant(QStringLiteral("bob"), QStringLiteral("fidaware"), QStringLiteral("Sweden"),
              QStringLiteral("  broker1 "), QStringLiteral(" 7251 "));
    t().grant(QStringLiteral("bob"), QStringLiteral("escon"), QStringLiteral("Sweden"));
    // A right at another location: of the three grants, the list for Sweden must hold two.
    t().grant(QStringLiteral("bob"), QStringLiteral("epos"), QStringLiteral("Denmark"),
              QStringLiteral("dk"), QStringLiteral("1"));
    const QList<UserRight> rights = db().listUserRights(QStringLiteral("bob"), QStringLiteral("Sweden"));
    QCOMPARE(rights.size(), 2);
    const auto fida = std::find_if(rights.begin(), rights.end(),
                                   [](const UserRight& r) { return r.interfaceName == "fidaware"; });
    const auto escon = std::find_if(rights.begin(), rights.end(),
                                    [](const UserRight& r) { return r.interfaceName == "escon"; });
    // QVERIFY leaves the function when it fails, so the iterators are not dereferenced below
    // unless both rows were found.
    QVERIFY(fida != rights.end() && escon != rights.end());
    QCOMPARE(fida->defaultServer, QStringLiteral("broker1"));
    QCOMPARE(fida->defaultPort, QStringLiteral("7251"));
    // This right was granted without a server or port. QCOMPARE takes a null and an empty QString
    // as equal, so the check is for no text, whichever of the two it is.
    QCOMPARE(escon->defaultServer, QString());
    QCOMPARE(escon->defaultPort, QString());
    QVERIFY(db().listUserRights(QStringLiteral("bob"), QStringLiteral("Norway")).isEmpty());
    QVERIFY(db().listUserRights(QStringLiteral("nobody"), QStringLiteral("Sweden")).isEmpty());
}

void tst_UserDatabase::interfaceLists()
{
    // The login list takes "both" rows too, each name once.
    QCOMPARE(sorted(db().listLoginInterfaces(QStringLiteral("Sweden"))),
             (QStringList{"admin", "escon", "fidaware"}));
    // Denmark has only epos as its own; admin and fidaware come in through their "both" rows.
    QCOMPARE(sorted(db().listLoginInterfaces(QStringLiteral("Denmark"))),
             (QStringList{"admin", "epos", "fidaware"}));
    // Administration offers only the location's own interfaces.
    QCOMPARE(sorted(db().listInterfacesAtLocation(QStringLiteral(" Sweden "))),
             (QStringList{"escon", "fidaware"}));
    // Here the "both" rows are left out, so admin and fidaware are missing and epos stands alone.
    QCOMPARE(db().listInterfacesAtLocation(QStringLiteral("Denmark")), QStringList{"epos"});

    // A separate file with a single Danish interface: asking for Sweden must give empty lists and
    // no failure.
    TempUserDb empty;
    empty.addInterface(QStringLiteral("epos"), QStringLiteral("Denmark"));
    QVERIFY(empty.db().listLoginInterfaces(QStringLiteral("Sweden")).isEmpty());
    QVERIFY(empty.db().listInterfacesAtLocation(QStringLiteral("Sweden")).isEmpty());
}

void tst_UserDatabase::usersAtLocation()
{
    t().addUser(QStringLiteral("loner"), QStringLiteral("pw")); // in users, related nowhere
    t().grant(QStringLiteral("bob"), QStringLiteral("fidaware"), QStringLiteral("Sweden"));
    t().grant(QStringLiteral("bob"), QStringLiteral("escon"), QStringLiteral("Sweden"));
    t().grant(QStringLiteral("ann"), QStringLiteral("escon"), QStringLiteral("Sweden"));
    t().grant(QStringLiteral("dan"), QStringLiteral("epos"), QStringLiteral("Denmark"));
    // Bob has two Swedish rights but is listed once. The user related nowhere is absent, since the
    // list goes by relations, and the blank after the location is ignored.
    QCOMPARE(sorted(db().listUsersAtLocation(QStringLiteral("Sweden "))), (QStringList{"ann", "bob"}));
    QCOMPARE(sorted(db().listUserInterfaces(QStringLiteral("bob"), QStringLiteral(" Sweden"))),
             (QStringList{"escon", "fidaware"}));
    // Dan exists only in a Danish relation, so the location must limit this list too.
    QVERIFY(db().listUserInterfaces(QStringLiteral("dan"), QStringLiteral("Sweden")).isEmpty());
}

void tst_UserDatabase::relations()
{
    const QString sweden = QStringLiteral("Sweden");
    QVERIFY(!db().findRelation("bob", "fidaware", sweden));
    db().insertRelation("bob", "fidaware", sweden);
    db().insertRelation("bob", "fidaware", "Denmark");
    QVERIFY(db().findRelation("bob", "fidaware", sweden));
    QVERIFY(!db().findRelation("bob", "escon", sweden));
    // A new relation starts with no server or port. The helper writes NULL as <null> and joins
    // columns with '|', which keeps NULL distinct from an empty text.
    QCOMPARE(t().rows("select Default_server, Default_port from UsersByInterfaces where location = 'Sweden'"),
             QStringList{"<null>|<null>"});
    // User, interface and location together pick the relation, so the Danish one of the same user
    // and interface must survive.
    db().deleteRelation("bob", "fidaware", sweden);
    QVERIFY(!db().findRelation("bob", "fidaware", sweden));
    QVERIFY(db().findRelation("bob", "fidaware", "Denmark"));
}

void tst_UserDatabase::deletesReachEveryLocation()
{
    // Both users get one relation in each of two locations. The deletes below are aimed at bob,
    // and ann's two rows show that nothing else is hit.
    for (const char* user : {"bob", "ann"}) {
        t().addUser(QLatin1String(user), QStringLiteral("pw"));
        t().grant(QLatin1String(user), "fidaware", "Sweden");
        t().grant(QLatin1String(user), "epos", "Denmark");
    }
    db().deleteAllRelations("bob");
    QCOMPARE(t().count("select count(*) from UsersByInterfaces where UserId = 'bob'"), 0);
    QVERIFY(db().findPasswordEntry("bob")); // the users row stays
    QCOMPARE(t().count("select count(*) from UsersByInterfaces where UserId = 'ann'"), 2);

    // The relations are granted again because the step before removed them; deleteUser needs some
    // to take along.
    t().grant("bob", "fidaware", "Sweden");
    t().grant("bob", "epos", "Denmark");
    db().deleteUser("bob");
    QCOMPARE(t().count("select count(*) from UsersByInterfaces where UserId = 'bob'"), 0);
    QVERIFY(!db().findPasswordEntry("bob"));
    QCOMPARE(t().count("select count(*) from UsersByInterfaces where UserId = 'ann'"), 2);
    QVERIFY(db().findPasswordEntry("ann"));
}

void tst_UserDatabase::failedDeleteIsRolledBack()
{
    t().addUser("bob", "pw");
    t().grant("bob", "fidaware", "Sweden");
    t().grant("bob", "epos", "Denmark");
    // The relations go first; the second statement then fails.
    t().exec("create trigger keepUsers before delete on users "
             "begin select raise(abort, 'users are kept'); end");
    // Written out as try and catch, because the text of the error is checked and not just its
    // type.
    try {
        db().deleteUser("bob");
        QFAIL("the delete did not fail");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.description().contains("users are kept"), qPrintable(error.description()));
    }
    // Both relations are still there although their delete had already run, so the two statements
    // must share one transaction.
    QCOMPARE(t().count("select count(*) from UsersByInterfaces where UserId = 'bob'"), 2);
    QVERIFY(db().findPasswordEntry("bob"));

    // This trigger refuses only the Danish row. The Swedish one could have been deleted before the
    // refusal, so finding two rows again shows that the delete works wholly or not at all.
    t().exec("create trigger keepRelations before delete on UsersByInterfaces when old.location = "
             "'Denmark' begin select raise(abort, 'relations are kept'); end");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db().deleteAllRelations("bob"));
    QCOMPARE(t().count("select count(*) from UsersByInterfaces where UserId = 'bob'"), 2);
}

void tst_UserDatabase::brokerDefaults()
{
    // Three rows that differ in user or location. Saving for bob in Sweden must leave ann's row
    // and bob's Danish row as they are.
    t().grant("bob", "fidaware", "Sweden");
    t().grant("bob", "fidaware", "Denmark", "dk", "1");
    t().grant("ann", "fidaware", "Sweden", "a", "2");
    db().saveBrokerDefaults("fidaware", "Sweden", "bob", "broker1", "7251");
    QCOMPARE(t().rows("select UserId, location, Default_server, Default_port from UsersByInterfaces "
                      "order by UserId, location"),
             (QStringList{"ann|Sweden|a|2", "bob|Denmark|dk|1", "bob|Sweden|broker1|7251"}));
    // The second save goes over values already present, where the first one filled in a row
    // granted without them.
    db().saveBrokerDefaults("fidaware", "Sweden", "bob", "broker2", "7252");
    QCOMPARE(db().listUserRights("bob", "Sweden").value(0).defaultServer, QStringLiteral("broker2"));
    QCOMPARE(db().listUserRights("bob", "Sweden").value(0).defaultPort, QStringLiteral("7252"));
}

void tst_UserDatabase::brokerDefaultsWithoutRowWriteNothing()
{
    t().grant("bob", "fidaware", "Sweden", "a", "1");
    const QStringList before = t().rows("select * from UsersByInterfaces");
    // Each of the three calls misses the only row by one part of its key: first the interface,
    // then the location, then the user. No row may be changed or added.
    db().saveBrokerDefaults("escon", "Sweden", "bob", "x", "9");
    db().saveBrokerDefaults("fidaware", "Denmark", "bob", "x", "9");
    db().saveBrokerDefaults("fidaware", "Sweden", "ann", "x", "9");
    QCOMPARE(t().rows("select * from UsersByInterfaces"), before);
}

void tst_UserDatabase::brokerDefaultsWriteOnlyTheFirstRow_data()
{
    // The columns are QVariant and not QString so that a table row can carry a real NULL.
    QTest::addColumn<QVariant>("firstServer");
    QTest::addColumn<QVariant>("firstPort");
    QTest::addColumn<QVariant>("secondServer");
    QTest::addColumn<QVariant>("secondPort");
    QTest::addColumn<QString>("secondAfter");
    const QVariant null;
    QTest::newRow("values, then NULL") << QVariant("a") << QVariant("1") << null << null
                                       << "<null>|<null>";
    QTest::newRow("NULL, then values") << null << null << QVariant("b") << QVariant("2") << "b|2";
    // The two rows have the same server and differ only in the port, NULL against 2, so the port
    // must count in telling them apart. The second row has to remain a|2.
    QTest::newRow("server only, then other port") << QVariant("a") << null << QVariant("a")
                                                  << QVariant("2") << "a|2";
}

// Prepared files of other installations may hold a relation twice.
void tst_UserDatabase::brokerDefaultsWriteOnlyTheFirstRow()
{
    QFETCH(QVariant, firstServer);
    QFETCH(QVariant, firstPort);
    QFETCH(QVariant, secondServer);
    QFETCH(QVariant, secondPort);
    QFETCH(QString, secondAfter);
    // With this index in place the same relation could not be stored a second time.
    t().exec("drop index UsersByInterfacesKey");
    t().grant("bob", "fidaware", "Sweden", firstServer, firstPort);
    t().grant("bob", "fidaware", "Sweden", secondServer, secondPort);
    db().saveBrokerDefaults("fidaware", "Sweden", "bob", "new", "9");
    // Ordering by rowid puts the row granted first at the front: it takes the new values, and the
    // second keeps its old ones.
    QCOMPARE(t().rows("select Default_server, Default_port from UsersByInterfaces order by rowid"),
             (QStringList{"new|9", secondAfter}));
}

void tst_UserDatabase::missingFileIsAFailureAndStaysMissing()
{
    const QString missing = t().path() + QStringLiteral(".missing");
    const UserDatabase gone(missing);
    // Runs an operation that has to fail with an error naming the missing file. The parameter is
    // auto because each lambda has its own type. QFAIL and QVERIFY2 return from this lambda only,
    // so the remaining operations are still tried after a failed check.
    const auto expectFailure = [&](auto operation) {
        try {
            operation();
            QFAIL("no failure");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.description().contains(missing), qPrintable(error.description()));
        }
    };
    expectFailure([&] { gone.findPasswordEntry("bob"); });
    expectFailure([&] { gone.listLoginInterfaces("Sweden"); });
    expectFailure([&] { gone.insertUser("bob", "x"); });
    expectFailure([&] { gone.deleteUser("bob"); });
    // SQLite by default creates a missing file on opening it. Neither the reads nor the writes
    // above may leave such an empty database behind.
    QVERIFY(!QFileInfo::exists(missing));
}

void tst_UserDatabase::missingTableIsAFailure()
{
    // The file and its users table remain, so the failure comes from the statement and not from
    // opening the database.
    t().exec("drop table UsersByInterfaces");
    try {
        db().listUserRights("bob", "Sweden");
        QFAIL("no failure");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.description().contains("UsersByInterfaces"), qPrintable(error.description()));
    }
    // Deleting a user also reaches into the relations, so it must fail as well and not pass over
    // the missing table.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db().deleteUser("bob"));
}

KESTRO_TEST_MAIN(tst_UserDatabase)
#include "tst_UserDatabase.moc"
