/*
 * Turns the methods of a broker process into remote calls and checks what comes back. Each method
 * goes through invoke, which sends the process path, the method name and the arguments over the
 * channel and returns the "result" member. The typed getters then validate that value and report a
 * malformed one through protocolFailure. Setters ignore the result, and applyChanges passes it on
 * unchecked.
 */
#include "broker/BrokerAnswer.h"
#include "broker/BrokerChannel.h"
#include "broker/BrokerClient.h"

#include <tuple>
#include <utility>

namespace kestro::broker {

namespace {
// A whole number of a method's result, refused unless it fits the method's type.
template <typename T>
T numberResult(const BrokerChannel& channel, const QString& method, const QJsonValue& value)
{
    const auto number = wholeNumber<T>(value);
    // For a qint16 method, a result of 40000 is reported as "40000 is not a 16-bit whole number";
    // a result that is no number at all appears as "the result". The dereference below relies on
    // protocolFailure not returning, because number is empty in that case.
    if (!number)
        protocolFailure(channel.address(),
                        QStringLiteral("malformed result of %1 (%2 is not a %3-bit whole number)")
                            .arg(method,
                                 value.isDouble() ? QString::number(value.toDouble(), 'g', 17)
                                                  : QStringLiteral("the result"))
                            .arg(sizeof(T) * 8));
    return *number;
}

// The answer of a method that takes no arguments and answers two whole numbers.
template <typename First, typename Second>
std::pair<First, Second> pairResult(const BrokerChannel& channel, PeriodicProcess& process,
                                    const QString& method)
{
    const QJsonValue value = process.invoke(method);
    const QJsonArray pair = value.toArray();
    // toArray turns anything but an array into an empty one. The size has to be checked before
    // at(0) and at(1), which require an existing index.
    if (!value.isArray() || pair.size() != 2)
        protocolFailure(channel.address(),
                        QStringLiteral("malformed result of %1 (not two numbers)").arg(method));
    // Braces evaluate from left to right, so when both numbers are malformed the first is the one
    // reported.
    return {numberResult<First>(channel, method, pair.at(0)),
            numberResult<Second>(channel, method, pair.at(1))};
}
} // namespace

QJsonValue PeriodicProcess::invoke(const QString& method, const QJsonArray& args)
{
    const QJsonObject response = m_channel->call({{QStringLiteral("op"), QStringLiteral("invoke")},
                                                  {QStringLiteral("path"), m_path},
                                                  {QStringLiteral("method"), method},
                                                  {QStringLiteral("args"), args}});
    // A response without a result gives an undefined value, which isActive, for one, refuses as
    // not a boolean.
    return response.value(QStringLiteral("result"));
}

bool PeriodicProcess::isActive()
{
    const QJsonValue v = invoke(QStringLiteral("isActive"));
    if (!v.isBool())
        protocolFailure(m_channel->address(),
                        QStringLiteral("malformed result of isActive (not a boolean)"));
    return v.toBool();
}

void PeriodicProcess::setActive(bool active) { invoke(QStringLiteral("setActive"), {active}); }

QDateTime PeriodicProcess::getStartTime()
{
    // toString gives an empty text for a result of another type, so the parser alone decides
    // whether this is a date-time.
    const QDateTime start = parseBrokerDateTime(invoke(QStringLiteral("getStartTime")).toString());
    if (!start.isValid())
        protocolFailure(m_channel->address(),
                        QStringLiteral("malformed result of getStartTime (not a date-time)"));
    return start;
}

void PeriodicProcess::setStartTime(const QDateTime& start)
{
    invoke(QStringLiteral("setStartTime"), {brokerDateTimeText(start)});
}

qint32 PeriodicProcess::getScheduleKind()
{
    // The name is held in a variable because it serves both the request and the error text.
    const QString method = QStringLiteral("getScheduleKind");
    return numberResult<qint32>(*m_channel, method, invoke(method));
}

qint32 PeriodicProcess::getWeekDays()
{
    const QString method = QStringLiteral("getWeekDays");
    return numberResult<qint32>(*m_channel, method, invoke(method));
}

void PeriodicProcess::setWeekDays(qint32 mask) { invoke(QStringLiteral("setWeekDays"), {mask}); }

void PeriodicProcess::getInterval(qint32& count, qint32& unit)
{
    // count and unit are assigned only after pairResult has returned both numbers, so an exception
    // on the way leaves them as they were.
    std::tie(count, unit) =
        pairResult<qint32, qint32>(*m_channel, *this, QStringLiteral("getInterval"));
}

void PeriodicProcess::setInterval(qint32 count, qint32 unit)
{
    invoke(QStringLiteral("setInterval"), {count, unit});
}

qint16 PeriodicProcess::getMonthStep()
{
    const QString method = QStringLiteral("getMonthStep");
    return numberResult<qint16>(*m_channel, method, invoke(method));
}

void PeriodicProcess::setMonthStep(qint16 step) { invoke(QStringLiteral("setMonthStep"), {step}); }

qint16 PeriodicProcess::getMonthDay()
{
    const QString method = QStringLiteral("getMonthDay");
    return numberResult<qint16>(*m_channel, method, invoke(method));
}

void PeriodicProcess::setMonthDay(qint16 day) { invoke(QStringLiteral("setMonthDay"), {day}); }

void PeriodicProcess::getYearDate(qint32& month, qint16& day)
{
    // The two halves have different widths: month is checked as 32 bits, day as 16.
    std::tie(month, day) =
        pairResult<qint32, qint16>(*m_channel, *this, QStringLiteral("getYearDate"));
}

void PeriodicProcess::setYearDate(qint32 month, qint16 day)
{
    invoke(QStringLiteral("setYearDate"), {month, day});
}

QJsonValue PeriodicProcess::applyChanges() { return invoke(QStringLiteral("applyChanges")); }

} // namespace kestro::broker
