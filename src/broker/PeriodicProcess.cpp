#include "broker/BrokerChannel.h"
#include "broker/BrokerClient.h"

namespace kestro::broker {

namespace {
[[noreturn]] void malformed(const QString& method)
{
    throw BrokerError(QStringLiteral("Broker server: malformed result of %1").arg(method),
                      transportFailureCode);
}

// The whole-number answer of a method that takes no arguments.
qint32 intResult(PeriodicProcess& process, const QString& method)
{
    const QJsonValue value = process.invoke(method);
    if (!value.isDouble())
        malformed(method);
    return static_cast<qint32>(value.toInteger());
}

// The answer of a method that takes no arguments and answers two whole numbers.
QJsonArray pairResult(PeriodicProcess& process, const QString& method)
{
    const QJsonValue value = process.invoke(method);
    const QJsonArray pair = value.toArray();
    if (!value.isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
        malformed(method);
    return pair;
}
} // namespace

QJsonValue PeriodicProcess::invoke(const QString& method, const QJsonArray& args)
{
    const QJsonObject response = m_channel->call({{QStringLiteral("op"), QStringLiteral("invoke")},
                                                  {QStringLiteral("path"), m_path},
                                                  {QStringLiteral("method"), method},
                                                  {QStringLiteral("args"), args}});
    return response.value(QStringLiteral("result"));
}

bool PeriodicProcess::isActive()
{
    const QJsonValue v = invoke(QStringLiteral("isActive"));
    if (!v.isBool())
        malformed(QStringLiteral("isActive"));
    return v.toBool();
}

void PeriodicProcess::setActive(bool active) { invoke(QStringLiteral("setActive"), {active}); }

QDateTime PeriodicProcess::getStartTime()
{
    const QDateTime start = parseBrokerDateTime(invoke(QStringLiteral("getStartTime")).toString());
    if (!start.isValid())
        malformed(QStringLiteral("getStartTime"));
    return start;
}

void PeriodicProcess::setStartTime(const QDateTime& start)
{
    invoke(QStringLiteral("setStartTime"), {brokerDateTimeText(start)});
}

qint32 PeriodicProcess::getScheduleKind()
{
    return intResult(*this, QStringLiteral("getScheduleKind"));
}

qint32 PeriodicProcess::getWeekDays()
{
    return intResult(*this, QStringLiteral("getWeekDays"));
}

void PeriodicProcess::setWeekDays(qint32 mask) { invoke(QStringLiteral("setWeekDays"), {mask}); }

void PeriodicProcess::getInterval(qint32& count, qint32& unit)
{
    const QJsonArray pair = pairResult(*this, QStringLiteral("getInterval"));
    count = static_cast<qint32>(pair.at(0).toInteger());
    unit = static_cast<qint32>(pair.at(1).toInteger());
}

void PeriodicProcess::setInterval(qint32 count, qint32 unit)
{
    invoke(QStringLiteral("setInterval"), {count, unit});
}

qint16 PeriodicProcess::getMonthStep()
{
    return static_cast<qint16>(intResult(*this, QStringLiteral("getMonthStep")));
}

void PeriodicProcess::setMonthStep(qint16 step) { invoke(QStringLiteral("setMonthStep"), {step}); }

qint16 PeriodicProcess::getMonthDay()
{
    return static_cast<qint16>(intResult(*this, QStringLiteral("getMonthDay")));
}

void PeriodicProcess::setMonthDay(qint16 day) { invoke(QStringLiteral("setMonthDay"), {day}); }

void PeriodicProcess::getYearDate(qint32& month, qint16& day)
{
    const QJsonArray pair = pairResult(*this, QStringLiteral("getYearDate"));
    month = static_cast<qint32>(pair.at(0).toInteger());
    day = static_cast<qint16>(pair.at(1).toInteger());
}

void PeriodicProcess::setYearDate(qint32 month, qint16 day)
{
    invoke(QStringLiteral("setYearDate"), {month, day});
}

QJsonValue PeriodicProcess::applyChanges() { return invoke(QStringLiteral("applyChanges")); }

} // namespace kestro::broker
