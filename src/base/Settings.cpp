#include "base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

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

void loadSettings()
{
    const QString path = settingsFilePath();
    if (path.isEmpty())
        return;
    QSettings ini(path, QSettings::IniFormat);
    InstallationSettings& s = settings();
    s.userDbPassword = ini.value(QStringLiteral("UserDbPassword"), s.userDbPassword).toString();
    bool ok = false;
    const int iterations = ini.value(QStringLiteral("PasswordHashIterations")).toInt(&ok);
    if (ok && iterations > 0)
        s.passwordHashIterations = iterations;
    s.userDatabase = ini.value(QStringLiteral("UserDatabase"), s.userDatabase).toString();
    s.smtpServer = ini.value(QStringLiteral("SmtpServer"), s.smtpServer).toString();
    const int timeout = ini.value(QStringLiteral("BrokerTimeoutSeconds")).toInt(&ok);
    if (ok && timeout > 0)
        s.brokerTimeoutMs = timeout * 1000;
    const int versions = ini.value(QStringLiteral("HistoryVersions")).toInt(&ok);
    if (ok && versions > 0)
        s.historyVersions = versions;
}

} // namespace kestro
