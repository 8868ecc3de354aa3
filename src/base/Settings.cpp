#include "base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace kestro {

InstallationSettings& settings()
{
    static InstallationSettings values;
    return values;
}

QString programFolder() { return QCoreApplication::applicationDirPath(); }

QString settingsFilePath()
{
    const QString local = QDir(programFolder()).filePath(QStringLiteral("kestro.ini"));
    if (QFileInfo::exists(local))
        return local;
    const QString system = QStringLiteral("/etc/kestro/kestro.ini");
    if (QFileInfo::exists(system))
        return system;
    return {};
}

namespace {
// BrokerTimeoutSeconds, BrokerConnectSeconds, BrokerTls and BrokerCaFile. A value that is not valid leaves the
// default in place and is named in brokerSettingsError.
void loadBrokerSettings(const QSettings& ini, InstallationSettings& s)
{
    QStringList errors;
    const QString timeoutKey = QStringLiteral("BrokerTimeoutSeconds");
    if (ini.contains(timeoutKey)) {
        const QString text = ini.value(timeoutKey).toString().trimmed();
        bool ok = false;
        const qlonglong seconds = text.toLongLong(&ok);
        if (ok && seconds >= minBrokerTimeoutSeconds && seconds <= maxBrokerTimeoutSeconds)
            s.brokerTimeoutMs = static_cast<int>(seconds) * 1000;
        else
            errors << QStringLiteral("BrokerTimeoutSeconds must be a whole number of seconds from "
                                     "%1 to %2, not \"%3\"")
                          .arg(minBrokerTimeoutSeconds)
                          .arg(maxBrokerTimeoutSeconds)
                          .arg(text);
    }
    const QString connectKey = QStringLiteral("BrokerConnectSeconds");
    if (ini.contains(connectKey)) {
        const QString text = ini.value(connectKey).toString().trimmed();
        bool ok = false;
        const qlonglong seconds = text.toLongLong(&ok);
        if (ok && seconds >= minBrokerTimeoutSeconds && seconds <= maxBrokerTimeoutSeconds)
            s.brokerConnectMs = static_cast<int>(seconds) * 1000;
        else
            errors << QStringLiteral("BrokerConnectSeconds must be a whole number of seconds from "
                                     "%1 to %2, not \"%3\"")
                          .arg(minBrokerTimeoutSeconds)
                          .arg(maxBrokerTimeoutSeconds)
                          .arg(text);
    }
    const QString tlsKey = QStringLiteral("BrokerTls");
    if (ini.contains(tlsKey)) {
        const QString text = ini.value(tlsKey).toString().trimmed().toLower();
        if (text == QLatin1String("on"))
            s.brokerTls = true;
        else if (text == QLatin1String("off"))
            s.brokerTls = false;
        else
            errors << QStringLiteral("BrokerTls must be on or off, not \"%1\"")
                          .arg(ini.value(tlsKey).toString());
    }
    s.brokerCaFile = ini.value(QStringLiteral("BrokerCaFile"), s.brokerCaFile).toString().trimmed();
    if (!errors.isEmpty())
        s.brokerSettingsError = QStringLiteral("The broker settings in %1 are not valid: %2.")
                                    .arg(ini.fileName(), errors.join(QStringLiteral("; ")));
}
} // namespace

void loadSettings()
{
    const QString path = settingsFilePath();
    if (!path.isEmpty())
        loadSettingsFrom(path);
}

void loadSettingsFrom(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    InstallationSettings& s = settings();
    s.userDbPassword = ini.value(QStringLiteral("UserDbPassword"), s.userDbPassword).toString();
    bool ok = false;
    const int iterations = ini.value(QStringLiteral("PasswordHashIterations")).toInt(&ok);
    if (ok && iterations > 0 && iterations <= maxPasswordHashIterations)
        s.passwordHashIterations = iterations;
    s.userDatabase = ini.value(QStringLiteral("UserDatabase"), s.userDatabase).toString();
    s.smtpServer = ini.value(QStringLiteral("SmtpServer"), s.smtpServer).toString();
    loadBrokerSettings(ini, s);
    const int versions = ini.value(QStringLiteral("HistoryVersions")).toInt(&ok);
    if (ok && versions > 0)
        s.historyVersions = versions;
    const int poll = ini.value(QStringLiteral("EventPollSeconds")).toInt(&ok);
    if (ok && poll >= 0)
        s.eventPollSeconds = poll;
}

} // namespace kestro
