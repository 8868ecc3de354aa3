/*
 * Turns typed calls into JSON requests, each naming its operation in "op", and checks the answer
 * fields it reads before handing them on. logon opens the channel; the connection and the
 * directory and process objects obtained through it share that one channel, so the session stays
 * open while one of them lives.
 */
#include "broker/BrokerClient.h"

#include "broker/BrokerAnswer.h"
#include "broker/BrokerChannel.h"

namespace kestro::broker {

namespace {
QString textResult(const BrokerChannel& channel, const QJsonObject& response, const char* key)
{
    // value() yields an undefined value for a missing key, so this one test catches a missing
    // field as well as a null or a number. An empty text passes.
    const QJsonValue value = response.value(QLatin1String(key));
    if (!value.isString())
        protocolFailure(channel.address(), QStringLiteral("malformed answer (no text \"%1\")")
                                               .arg(QLatin1String(key)));
    return value.toString();
}
} // namespace

BrokerClient::BrokerClient() = default;
BrokerClient::~BrokerClient() = default;

void BrokerClient::setServer(const QString& address) { m_address = address; }

BrokerConnection BrokerClient::logon(const QString& user, const QString& password,
                                     const QString& extra)
{
    // Each logon opens a channel of its own, so a later setServer does not touch connections
    // already handed out. The answer is not looked at: only an exception from call() keeps the
    // caller from getting a connection.
    auto channel = std::make_shared<BrokerChannel>(m_address, ChannelSettings::fromInstallation());
    channel->call(QJsonObject{{QStringLiteral("op"), QStringLiteral("logon")},
                              {QStringLiteral("user"), user},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("extra"), extra}});
    return BrokerConnection(std::move(channel));
}

BrokerDirectory BrokerConnection::getDirectory()
{
    m_channel->call(QJsonObject{{QStringLiteral("op"), QStringLiteral("getDirectory")}});
    return BrokerDirectory(m_channel);
}

QString BrokerConnection::failureInfoA()
{
    return textResult(*m_channel, m_channel->call({{QStringLiteral("op"), QStringLiteral("failureInfoA")}}),
                      "text");
}

QString BrokerConnection::failureInfoB()
{
    return textResult(*m_channel, m_channel->call({{QStringLiteral("op"), QStringLiteral("failureInfoB")}}),
                      "text");
}

QString BrokerConnection::runStatement(const QString& statement)
{
    return textResult(*m_channel, m_channel->call({{QStringLiteral("op"), QStringLiteral("runStatement")},
                                       {QStringLiteral("statement"), statement}}),
                      "answer");
}

std::optional<PeriodicProcess> BrokerDirectory::findObject(const QString& path)
{
    const QJsonObject response = m_channel->call(
        {{QStringLiteral("op"), QStringLiteral("findObject")}, {QStringLiteral("path"), path}});
    // A missing or non-boolean "found" is a protocol failure, so that a malformed answer is not
    // mistaken for "no such object".
    const QJsonValue found = response.value(QStringLiteral("found"));
    if (!found.isBool())
        protocolFailure(m_channel->address(), QStringLiteral("malformed answer (no \"found\" boolean)"));
    if (!found.toBool())
        return std::nullopt;
    return PeriodicProcess(m_channel, path);
}

QString brokerDateTimeText(const QDateTime& moment)
{
    // Milliseconds and zone are dropped without conversion: 14:07:09.250 on 5 March 2024 becomes
    // "2024-03-05T14:07:09".
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime parseBrokerDateTime(const QString& text)
{
    // A text in another form, such as one with milliseconds, gives an invalid QDateTime, not an
    // exception.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace kestro::broker
