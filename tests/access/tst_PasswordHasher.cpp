/*
 * Checks the text form of password entries and the rules for matching a typed password against
 * them. An entry has four fields parted by '$': a tag, an iteration count, a salt and a key. The
 * tests let hashPassword make entries, damage a field in some of them, and pass the result to
 * verifyPassword, hasPassword or parseEntry. They share no state, so their order does not matter.
 */
#include "access/PasswordHasher.h"
#include "base/Settings.h"
#include "base/Failure.h"
#include "support/TestMain.h"

#include <QRegularExpression>

using kestro::Failure;
using kestro::maxPasswordHashIterations;
using kestro::access::PasswordHasher;

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class tst_PasswordHasher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryFormat();
    void knownEntryVerifies();
    void verification_data();
    void verification();
    void samePasswordGivesDifferentEntries();
    void malformedEntriesNeverMatch_data();
    void malformedEntriesNeverMatch();
    void iterationMaximum();
    void emptyEntryMatchesOnlyEmptyPassword();
};

void tst_PasswordHasher::entryFormat()
{
    // The pattern fixes the lengths as well: 16 salt bytes make 22 Base64 characters and "==", 32
    // key bytes make 43 and "=".
    const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$(\\d+)\\$([A-Za-z0-9+/]{22}==)\\$([A-Za-z0-9+/]{43}=)$"));
    const auto match = form.match(PasswordHasher::hashPassword(QStringLiteral("secret")));
    QVERIFY2(match.hasMatch(), qPrintable(match.captured(0)));
    // Without a count argument the iterations come from the settings.
    QCOMPARE(match.captured(1).toInt(), kestro::settings().passwordHashIterations);
    QCOMPARE(QByteArray::fromBase64(match.captured(2).toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(match.captured(3).toLatin1()).size(), 32);

    const QString explicitCount = PasswordHasher::hashPassword(QStringLiteral("secret"), 2500);
    // Section 1 is the text between the first and second '$', the iteration count.
    QCOMPARE(explicitCount.section(QLatin1Char('$'), 1, 1), QStringLiteral("2500"));
    QVERIFY(PasswordHasher::verifyPassword(QStringLiteral("secret"), explicitCount));
}

// Made outside the program (Python's hashlib): fixes field order, Base64 and UTF-8 encoding.
void tst_PasswordHasher::knownEntryVerifies()
{
    const QString entry = QStringLiteral("pbkdf2-sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$"
                                         "xhxDt/UExfEQSyYItZw03jfXDEeiAgNw36xTMyLg3SU=");
    QVERIFY(PasswordHasher::verifyPassword(QStringLiteral("Kestro-åäö"), entry));
    // Without the diacritics the UTF-8 bytes differ, so the password must not match.
    QVERIFY(!PasswordHasher::verifyPassword(QStringLiteral("Kestro-aao"), entry));
}

void tst_PasswordHasher::verification_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "Secret 1" << "Secret 1" << true;
    // Blanks around a password are ignored both when the entry is made and when it is checked,
    // while inner blanks and letter case count.
    QTest::newRow("typed with surrounding blanks") << "Secret 1" << "  Secret 1 \t" << true;
    QTest::newRow("made with surrounding blanks") << "  Secret 1  " << "Secret 1" << true;
    QTest::newRow("letter case counts") << "Secret 1" << "secret 1" << false;
    QTest::newRow("inner blanks count") << "Secret 1" << "Secret  1" << false;
    QTest::newRow("other password") << "Secret 1" << "Secret 2" << false;
    QTest::newRow("empty typed") << "Secret 1" << "" << false;
    QTest::newRow("non-ASCII") << "Blåbär" << "Blåbär" << true;
}

void tst_PasswordHasher::verification()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    const QString entry = PasswordHasher::hashPassword(stored);
    QCOMPARE(PasswordHasher::verifyPassword(typed, entry), matches);
    // An entry read back with blanks around it is the same entry.
    QCOMPARE(PasswordHasher::verifyPassword(typed, QStringLiteral("  ") + entry + QStringLiteral(" ")),
             matches);
}

void tst_PasswordHasher::samePasswordGivesDifferentEntries()
{
    const QString first = PasswordHasher::hashPassword(QStringLiteral("secret"));
    const QString second = PasswordHasher::hashPassword(QStringLiteral("secret"));
    QVERIFY(first != second);
    // Section 2 is the salt. It is compared by itself to show that a fresh one is drawn for each
    // entry, which is what makes equal passwords look different.
    QVERIFY(first.section(QLatin1Char('$'), 2, 2) != second.section(QLatin1Char('$'), 2, 2));
    QVERIFY(PasswordHasher::verifyPassword(QStringLiteral("secret"), first));
    QVERIFY(PasswordHasher::verifyPassword(QStringLiteral("secret"), second));
}

void tst_PasswordHasher::malformedEntriesNeverMatch_data()
{
    // A sound entry for "secret", taken apart to build the broken ones.
    const QString good = PasswordHasher::hashPassword(QStringLiteral("secret"), 1000);
    const QStringList f = good.split(QLatin1Char('$'));
    const auto join = [](const QStringList& fields) { return fields.join(QLatin1Char('$')); };
    // Replaces one field and leaves the others sound, so a refusal can be put down to that field.
    const auto with = [&](int index, const QString& value) {
        QStringList copy = f;
        copy[index] = value;
        return join(copy);
    };
    QTest::addColumn<QString>("entry");
    QTest::newRow("plain text password") << "secret";
    QTest::newRow("three fields") << join(f.mid(0, 3));
    QTest::newRow("five fields") << good + QStringLiteral("$x");
    QTest::newRow("other tag") << with(0, QStringLiteral("pbkdf2-sha1"));
    QTest::newRow("tag in capitals") << with(0, QStringLiteral("PBKDF2-SHA256"));
    QTest::newRow("zero iterations") << with(1, QStringLiteral("0"));
    QTest::newRow("negative iterations") << with(1, QStringLiteral("-1000"));
    QTest::newRow("huge iterations") << with(1, QStringLiteral("99999999999999"));
    // The old maximum froze a login for half a minute; one past the new one is refused at once.
    QTest::newRow("the former maximum, 100,000,000") << with(1, QStringLiteral("100000000"));
    QTest::newRow("one past the maximum") << with(1, QString::number(maxPasswordHashIterations + 1));
    // This is 2^32 + 1000. Cut to 32 bits it would become 1000, the count the key was really made
    // with, and the entry would wrongly match "secret".
    QTest::newRow("iterations beyond int") << with(1, QStringLiteral("4294968296"));
    QTest::newRow("non-numeric iterations") << with(1, QStringLiteral("1k"));
    QTest::newRow("empty iterations") << with(1, QString());
    QTest::newRow("salt not Base64") << with(2, QStringLiteral("!!!!!!!!!!!!!!!!!!!!!!=="));
    // Twenty Base64 characters hold 15 bytes, one short of the 16 a salt needs.
    QTest::newRow("salt too short") << with(2, QStringLiteral("MDEyMzQ1Njc4OWFiY2Rl"));
    // The salt field has 24 characters; keeping 22 removes just the "==", so the padding is
    // required even though no data is lost.
    QTest::newRow("salt without padding") << with(2, f[2].left(22));
    // Forty characters hold 30 bytes instead of 32; the next row goes the other way and exceeds
    // 32.
    QTest::newRow("key too short") << with(3, f[3].left(40));
    QTest::newRow("key too long") << with(3, f[3].left(43) + QStringLiteral("AAAA"));
    QTest::newRow("key not Base64") << with(3, QString(44, QLatin1Char('*')));
    QTest::newRow("empty key") << with(3, QString());
    // Splits into four empty fields, so the number of fields is right and their content must cause
    // the refusal.
    QTest::newRow("only separators") << "$$$";
}

void tst_PasswordHasher::malformedEntriesNeverMatch()
{
    QFETCH(QString, entry);
    QVERIFY(!PasswordHasher::verifyPassword(QStringLiteral("secret"), entry));
    // A damaged entry must not let an empty password in either.
    QVERIFY(!PasswordHasher::verifyPassword(QString(), entry));
    // It still counts as a password, so damage is not mistaken for a user without one.
    QVERIFY(PasswordHasher::hasPassword(entry));
}

void tst_PasswordHasher::iterationMaximum()
{
    const QStringList f =
        PasswordHasher::hashPassword(QStringLiteral("secret"), 1000).split(QLatin1Char('$'));
    QStringList atMaximum = f;
    atMaximum[1] = QString::number(maxPasswordHashIterations);
    // Parsing is enough to show that the maximum is accepted; verifying would have to run all
    // those iterations.
    const auto entry = PasswordHasher::parseEntry(atMaximum.join(QLatin1Char('$')));
    QVERIFY(entry);
    QCOMPARE(entry->iterations, maxPasswordHashIterations);
    // New entries cannot ask for more than an entry may carry.
    QVERIFY_THROWS_EXCEPTION(Failure, PasswordHasher::hashPassword(QStringLiteral("x"),
                                                                   maxPasswordHashIterations + 1));
}

void tst_PasswordHasher::emptyEntryMatchesOnlyEmptyPassword()
{
    // Null, empty and blank entries all mean that no password is set. Only a typed password that
    // is empty after trimming matches them.
    for (const QString& entry : {QString(), QStringLiteral(""), QStringLiteral("   ")}) {
        QVERIFY(!PasswordHasher::hasPassword(entry));
        QVERIFY(PasswordHasher::verifyPassword(QString(), entry));
        QVERIFY(PasswordHasher::verifyPassword(QStringLiteral("  "), entry));
        QVERIFY(!PasswordHasher::verifyPassword(QStringLiteral("x"), entry));
    }
    // The hash of the empty password is a password entry like any other.
    const QString hashedEmpty = PasswordHasher::hashPassword(QString());
    // Made from an empty password, yet the entry itself is not empty, so hasPassword is true.
    QVERIFY(PasswordHasher::hasPassword(hashedEmpty));
    QVERIFY(PasswordHasher::verifyPassword(QString(), hashedEmpty));
    QVERIFY(!PasswordHasher::verifyPassword(QStringLiteral("x"), hashedEmpty));
}

KESTRO_TEST_MAIN(tst_PasswordHasher)
#include "tst_PasswordHasher.moc"
