#pragma once

#include <QString>
#include <QStringList>

namespace kestro {

// Installation settings from kestro.ini: the program's folder first, else /etc/kestro.
// Secrets held here are never printed or logged. The whole-number settings get their defaults
// and ranges from one table in Settings.cpp.
struct InstallationSettings {
    InstallationSettings(); // the defaults

    QString userDbPassword;     // UserDbPassword
    int passwordHashIterations; // PasswordHashIterations
    // UserDatabase: a SQLite file path, or an ODBC connection string (anything holding '=').
    // Empty means CRVDB.db in the program's folder.
    QString userDatabase;
    QString smtpServer = QStringLiteral("smtp://localhost:25"); // SmtpServer
    int brokerTimeoutMs;   // BrokerTimeoutSeconds * 1000
    int brokerConnectMs;   // BrokerConnectSeconds * 1000: the connection and its handshake
    bool brokerTls = true; // BrokerTls: on unless the file says off
    QString brokerCaFile;  // BrokerCaFile: trusted broker CAs (PEM); empty: the system's store
    // What is wrong with a broker setting of the file (empty when nothing): every broker call
    // fails with it, so a mistake is told the first time the console needs the broker.
    QString brokerSettingsError;
    int historyVersions; // HistoryVersions: versions of each broker file kept
    // EventPollSeconds: how often the event viewer looks for new records; 0: never.
    int eventPollSeconds;
    // NotifyOn: which new records of the watched view the desktop is told of: "errors", "all"
    // or "off" (always lower-case here).
    QString notifyOn = QStringLiteral("errors");
    // Every setting of the file that is not valid, one sentence each naming the key, the
    // accepted values and what is used instead; start-up tells them.
    QStringList settingsErrors;
};

// The most PBKDF2 iterations a password entry may carry, 1.67 times the default: one
// verification then takes about 3 s on the reference machine (measured 1.5 s a million
// iterations; the default's 1,200,000 take about 1.8 s). An entry that asks for more is
// malformed, so a bad entry cannot freeze a login for long.
inline constexpr int maxPasswordHashIterations = 2'000'000;

// The accepted range of BrokerTimeoutSeconds and BrokerConnectSeconds.
inline constexpr int minBrokerTimeoutSeconds = 1;
inline constexpr int maxBrokerTimeoutSeconds = 3600;

InstallationSettings& settings();

// Reads kestro.ini if one exists; values missing from it keep their defaults.
void loadSettings();
// Reads the given settings file over the values held now. A value that is not valid is
// replaced by its default and named in settingsErrors (and, for a broker setting, in
// brokerSettingsError); both describe this file only.
void loadSettingsFrom(const QString& path);
// The file loadSettings() reads, or an empty text when there is none.
QString settingsFilePath();
// Tests point loadSettings() at a file of their own (empty: back to the usual places).
void overrideSettingsPathForTesting(const QString& path);
// The start-up warning about settingsErrors; empty when every setting is valid.
QString settingsErrorsMessage();
// The folder the program was started from.
QString programFolder();

} // namespace kestro
