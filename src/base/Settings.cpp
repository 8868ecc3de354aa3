#include "base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLatin1StringView>
#include <QSettings>

#include <climits>

namespace kestro {

namespace {

// A whole-number setting of kestro.ini. The file's text is read as 64 bits, so a value too
// large for the field is refused instead of wrapping; the field holds value * scale.
struct WholeNumberSetting {
    QLatin1StringView key;
    int InstallationSettings::*field;
    qint64 defaultValue;
    qint64 min;
    qint64 max;
    QLatin1StringView unit; // in "a whole number of <unit>"
    int scale;              // seconds held as milliseconds: 1000
    bool broker;            // refused values also fail every broker call
};

using S = InstallationSettings;
using namespace Qt::Literals::StringLiterals;

// Every whole-number key: one row each (key, field, default, min, max, unit, scale, broker).
// The bounds keep each value meaningful and its field free of overflow: EventPollSeconds and
// BrokerTimeoutSeconds become milliseconds of a Qt timer.
// clang-format off
constexpr WholeNumberSetting wholeNumberSettings[] = {
    {"PasswordHashIterations"_L1, &S::passwordHashIterations, 1'200'000, 1, maxPasswordHashIterations, "iterations"_L1, 1, false},
    {"BrokerTimeoutSeconds"_L1, &S::brokerTimeoutMs, 30, minBrokerTimeoutSeconds, maxBrokerTimeoutSeconds, "seconds"_L1, 1000, true},
    {"BrokerConnectSeconds"_L1, &S::brokerConnectMs, 10, minBrokerTimeoutSeconds, maxBrokerTimeoutSeconds, "seconds"_L1, 1000, true},
    {"HistoryVersions"_L1, &S::historyVersions, 200, 1, 100'000, "versions"_L1, 1, false},
    {"EventPollSeconds"_L1, &S::eventPollSeconds, 15, 0, 86'400, "seconds"_L1, 1, false},
};
// clang-format on

static_assert([] {
    for (const WholeNumberSetting& s : wholeNumberSettings)
        if (s.min > s.defaultValue || s.defaultValue > s.max || s.max * s.scale > INT_MAX ||
            s.min * s.scale < INT_MIN)
            return false;
    return true;
}());

QString overriddenSettingsPath;
bool settingsPathOverridden = false;
QString lastReadPath; // the file settingsErrors speak of

// The text of a value as the file holds it: QSettings splits a value with commas into a list.
QString rawText(const QVariant& value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Reads the whole-number keys the file has. A refused value leaves the default in place.
void loadWholeNumbers(const QSettings& ini, InstallationSettings& s, QStringList& brokerErrors)
{
    for (const WholeNumberSetting& setting : wholeNumberSettings) {
        const QString key = setting.key;
        if (!ini.contains(key))
            continue;
        const QString text = rawText(ini.value(key)).trimmed();
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok && value >= setting.min && value <= setting.max) {
            s.*setting.field = static_cast<int>(value * setting.scale);
            continue;
        }
        s.*setting.field = static_cast<int>(setting.defaultValue * setting.scale);
        const QString problem = u"%1 must be a whole number of %2 from %3 to %4, not \"%5\""_s.arg(
            key, setting.unit, QString::number(setting.min), QString::number(setting.max), text);
        if (setting.broker) {
            brokerErrors << problem;
            s.settingsErrors << problem + u"; no broker call is made until it is corrected."_s;
        } else {
            s.settingsErrors << problem + u"; %1 is used."_s.arg(QString::number(setting.defaultValue));
        }
    }
}

// BrokerTls and BrokerCaFile.
void loadBrokerSettings(const QSettings& ini, InstallationSettings& s, QStringList& errors)
{
    const QString tlsKey = QStringLiteral("BrokerTls");
    if (ini.contains(tlsKey)) {
        const QString text = rawText(ini.value(tlsKey)).trimmed().toLower();
        if (text == QLatin1String("on")) {
            s.brokerTls = true;
        } else if (text == QLatin1String("off")) {
            s.brokerTls = false;
        } else {
            const QString problem =
                u"BrokerTls must be on or off, not \"%1\""_s.arg(rawText(ini.value(tlsKey)));
            errors << problem;
            s.settingsErrors << problem + u"; no broker call is made until it is corrected."_s;
        }
    }
    s.brokerCaFile = ini.value(QStringLiteral("BrokerCaFile"), s.brokerCaFile).toString().trimmed();
}

// NotifyOn: errors, all or off.
void loadNotifyOn(const QSettings& ini, InstallationSettings& s)
{
    const QString key = QStringLiteral("NotifyOn");
    if (!ini.contains(key))
        return;
    const QString text = rawText(ini.value(key)).trimmed().toLower();
    if (text == u"errors" || text == u"all" || text == u"off") {
        s.notifyOn = text;
        return;
    }
    s.notifyOn = QStringLiteral("errors");
    s.settingsErrors << u"NotifyOn must be errors, all or off, not \"%1\"; errors is used."_s.arg(
        rawText(ini.value(key)));
}

} // namespace

InstallationSettings::InstallationSettings()
{
    for (const WholeNumberSetting& setting : wholeNumberSettings)
        this->*setting.field = static_cast<int>(setting.defaultValue * setting.scale);
}

InstallationSettings& settings()
{
    static InstallationSettings values;
    return values;
}

QString programFolder() { return QCoreApplication::applicationDirPath(); }

QString settingsFilePath()
{
    if (settingsPathOverridden)
        return overriddenSettingsPath;
    const QString local = QDir(programFolder()).filePath(QStringLiteral("kestro.ini"));
    if (QFileInfo::exists(local))
        return local;
    const QString system = QStringLiteral("/etc/kestro/kestro.ini");
    if (QFileInfo::exists(system))
        return system;
    return {};
}

void overrideSettingsPathForTesting(const QString& path)
{
    overriddenSettingsPath = path;
    settingsPathOverridden = !path.isEmpty();
}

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
    s.settingsErrors.clear();
    lastReadPath = path;
    s.brokerSettingsError.clear();
    s.userDbPassword = ini.value(QStringLiteral("UserDbPassword"), s.userDbPassword).toString();
    s.userDatabase = ini.value(QStringLiteral("UserDatabase"), s.userDatabase).toString();
    s.smtpServer = ini.value(QStringLiteral("SmtpServer"), s.smtpServer).toString();
    QStringList brokerErrors;
    loadWholeNumbers(ini, s, brokerErrors);
    loadBrokerSettings(ini, s, brokerErrors);
    loadNotifyOn(ini, s);
    if (!brokerErrors.isEmpty())
        s.brokerSettingsError = QStringLiteral("The broker settings in %1 are not valid: %2.")
                                    .arg(ini.fileName(), brokerErrors.join(QStringLiteral("; ")));
}

QString settingsErrorsMessage()
{
    const QStringList& errors = settings().settingsErrors;
    if (errors.isEmpty())
        return {};
    return u"Some settings in %1 are not valid:\n\n\u2022 %2"_s.arg(
        lastReadPath, errors.join(u"\n\u2022 "_s));
}

} // namespace kestro
