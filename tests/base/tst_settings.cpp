// kestro.ini as the console reads it: every whole number at its full width and within its range,
// and every value that is not valid named with its key and range, its default in force.

#include "base/Settings.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kestro;

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_saved = settings();
        // Held values other than the defaults, so that "the default is used" can be seen.
        settings().passwordHashIterations = 7;
        settings().brokerTimeoutMs = 7000;
        settings().historyVersions = 7;
        settings().eventPollSeconds = 7;
    }
    void cleanup() { settings() = m_saved; }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected"); // what the field holds afterwards
        QTest::addColumn<QString>("error"); // the sentence told, empty when accepted
        const auto refused = [](const char* key, const char* value, int expected,
                                const char* range) {
            const bool broker = QByteArray(key).startsWith("Broker");
            const QString error =
                QStringLiteral("%1 must be a whole number of %2, not \"%3\"; ")
                    .arg(QLatin1String(key), QLatin1String(range), QLatin1String(value)) +
                (broker ? QStringLiteral("no broker call is made until it is corrected.")
                        : QStringLiteral("%1 is used.").arg(expected));
            QTest::addRow("%s=%s", key, value) << key << value << expected << error;
        };
        const auto accepted = [](const char* key, const char* value, int expected) {
            QTest::addRow("%s=%s", key, value) << key << value << expected << QString();
        };
        const char* poll = "seconds from 0 to 86400";
        accepted("EventPollSeconds", "0", 0);
        accepted("EventPollSeconds", "86400", 86400);
        accepted("EventPollSeconds", " 30 ", 30);
        accepted("EventPollSeconds", "+20", 20);
        // 4294968 s is 704 ms past 2^32 ms; 2147484 s overflows a Qt timer's int.
        refused("EventPollSeconds", "4294968", 15, poll);
        refused("EventPollSeconds", "2147484", 15, poll);
        refused("EventPollSeconds", "86401", 15, poll);
        refused("EventPollSeconds", "-1", 15, poll);
        refused("EventPollSeconds", "", 15, poll);
        refused("EventPollSeconds", "1.5", 15, poll);
        refused("EventPollSeconds", "0x10", 15, poll);
        const char* versions = "versions from 1 to 100000";
        accepted("HistoryVersions", "1", 1);
        accepted("HistoryVersions", "100000", 100000);
        refused("HistoryVersions", "0", 200, versions);
        refused("HistoryVersions", "100001", 200, versions);
        refused("HistoryVersions", "4294967297", 200, versions); // 1 when cut to 32 bits
        refused("HistoryVersions", "ten", 200, versions);
        const char* iterations = "iterations from 1 to 2000000";
        accepted("PasswordHashIterations", "1", 1);
        accepted("PasswordHashIterations", "2000000", 2'000'000);
        refused("PasswordHashIterations", "2000001", 1'200'000, iterations);
        refused("PasswordHashIterations", "0", 1'200'000, iterations);
        refused("PasswordHashIterations", "1,200,000", 1'200'000, iterations);
        refused("PasswordHashIterations", "99999999999999999999", 1'200'000, iterations);
        const char* timeout = "seconds from 1 to 3600";
        accepted("BrokerTimeoutSeconds", "10", 10'000);
        accepted("BrokerTimeoutSeconds", "3600", 3'600'000);
        refused("BrokerTimeoutSeconds", "3601", 30'000, timeout);
        refused("BrokerTimeoutSeconds", "2147484", 30'000, timeout);
    }
    void wholeNumbers()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, expected);
        QFETCH(QString, error);
        load({key + QLatin1Char('=') + value});
        const InstallationSettings& s = settings();
        const QHash<QString, int> held{{QStringLiteral("EventPollSeconds"), s.eventPollSeconds},
                                       {QStringLiteral("HistoryVersions"), s.historyVersions},
                                       {QStringLiteral("PasswordHashIterations"),
                                        s.passwordHashIterations},
                                       {QStringLiteral("BrokerTimeoutSeconds"), s.brokerTimeoutMs}};
        QCOMPARE(held.value(key, -1), expected);
        // The other keys keep what they held.
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it.key() != key)
                QCOMPARE(it.value(), it.key() == u"BrokerTimeoutSeconds" ? 7000 : 7);
        if (error.isEmpty()) {
            QCOMPARE(s.settingsErrors, QStringList());
            QVERIFY(settingsErrorsMessage().isEmpty());
            QVERIFY(s.brokerSettingsError.isEmpty());
            return;
        }
        QCOMPARE(s.settingsErrors, QStringList{error});
        const QString message = settingsErrorsMessage();
        QVERIFY2(message.contains(m_ini) && message.contains(error), qPrintable(message));
        // A broker setting that is not valid also stops every broker call, with its reason.
        QCOMPARE(s.brokerSettingsError.contains(key), key.startsWith(u"Broker"));
    }

    // Several faults are all told; a later good file
    // clears them; keys the file lacks keep what they held.
    void faultsAreCollectedAndCleared()
    {
        load({"EventPollSeconds=-5", "BrokerTls=maybe", "HistoryVersions=0"});
        const QStringList errors = settings().settingsErrors;
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors.filter(QStringLiteral("EventPollSeconds")).size() == 1);
        QVERIFY(errors.filter(QStringLiteral("HistoryVersions")).size() == 1);
        QVERIFY(errors.contains(QStringLiteral("BrokerTls must be on or off, not \"maybe\"; no "
                                               "broker call is made until it is corrected.")));
        QVERIFY(settings().brokerSettingsError.contains(QLatin1String("BrokerTls")));
        QVERIFY(!settings().brokerSettingsError.contains(QLatin1String("EventPollSeconds")));

        load({"SmtpServer=smtp://mail:25"});
        QCOMPARE(settings().settingsErrors, QStringList());
        QVERIFY(settings().brokerSettingsError.isEmpty());
        QVERIFY(settingsErrorsMessage().isEmpty());
        QCOMPARE(settings().eventPollSeconds, 15); // set by the first file's refusal
        QCOMPARE(settings().passwordHashIterations, 7);
    }

    // NotifyOn takes errors, all or off in any case; anything else is told and errors is used.
    void notifyOn()
    {
        load({"NotifyOn= ALL "});
        QCOMPARE(settings().notifyOn, QStringLiteral("all"));
        QVERIFY(settings().settingsErrors.isEmpty());
        load({"NotifyOn=Off"});
        QCOMPARE(settings().notifyOn, QStringLiteral("off"));
        load({"NotifyOn=failures"});
        QCOMPARE(settings().notifyOn, QStringLiteral("errors"));
        QCOMPARE(settings().settingsErrors,
                 QStringList{"NotifyOn must be errors, all or off, not \"failures\"; errors is used."});
        QVERIFY(settings().brokerSettingsError.isEmpty());
    }

    void defaults()
    {
        const InstallationSettings fresh;
        QCOMPARE(fresh.passwordHashIterations, 1'200'000);
        QCOMPARE(fresh.brokerTimeoutMs, 30'000);
        QCOMPARE(fresh.historyVersions, 200);
        QCOMPARE(fresh.eventPollSeconds, 15);
        QCOMPARE(fresh.notifyOn, QStringLiteral("errors"));
        QVERIFY(fresh.settingsErrors.isEmpty());
    }

private:
    void load(const QStringList& lines)
    {
        // A new file each time: QSettings keeps what it read of a file whose size and time
        // have not changed.
        m_ini = m_dir.filePath(QStringLiteral("kestro-%1.ini").arg(++m_files));
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& line : lines)
            file.write(line.toUtf8() + '\n');
        file.close();
        loadSettingsFrom(m_ini);
    }

    QTemporaryDir m_dir;
    QString m_ini;
    int m_files = 0;
    InstallationSettings m_saved;
};

KESTRO_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
