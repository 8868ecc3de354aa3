#pragma once

#include <QString>

namespace kestro {

// Installation settings from kestro.ini: the program's folder first, else /etc/kestro.
// Secrets held here are never printed or logged.
struct InstallationSettings {
    QString userDbPassword;                 // UserDbPassword
    int passwordHashIterations = 1'200'000; // PasswordHashIterations
    // UserDatabase: a SQLite file path, or an ODBC connection string (anything holding '=').
    // Empty means CRVDB.db in the program's folder.
    QString userDatabase;
    QString smtpServer = QStringLiteral("smtp://localhost:25"); // SmtpServer
    int brokerTimeoutMs = 30'000;                               // BrokerTimeoutSeconds * 1000
    int historyVersions = 200; // HistoryVersions: versions of each broker file kept
};

InstallationSettings& settings();

// Reads kestro.ini if one exists; values missing from it keep their defaults.
void loadSettings();
// The file loadSettings() reads, or an empty text when there is none.
QString settingsFilePath();
// The folder the program was started from.
QString programFolder();

} // namespace kestro
