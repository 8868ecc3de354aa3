/*
 * Runs processes and list tasks on the broker by sending it statements. startProcess and
 * postListTask each hand converse a callback that works on the connection it receives, and they
 * take a start as accepted only when the answer is exactly "1". A list task needs its parameters
 * set on the connection before its start statement runs.
 */
#include "broker/Runner.h"

#include "broker/Catalogue.h"
#include "broker/LogonRefusal.h"
#include "base/ApplicationState.h"
#include "base/Prompter.h"

namespace kestro::broker {

bool ensureBrokerParameters()
{
    if (appState().brokerParametersComplete())
        return true;
    return prompter().showConnectionParameters();
}

BrokerConnection openBrokerConnection(const QString& address, const QString& userId,
                                      const QString& password)
{
    BrokerClient client;
    client.setServer(address);
    BrokerConnection connection = client.logon(userId, password, QString());
    connection.getDirectory();
    return connection;
}

QString escapeScriptText(const QString& text)
{
    QString escaped = text;
    // Backslashes have to be doubled before quotes are escaped; the other way round, the
    // backslashes added for the quotes would be doubled too. For example, a"b\c becomes a\"b\\c.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    // CR LF pairs and tabs vanish without a space in their place, so two words parted only by a
    // tab are joined.
    escaped.remove(QLatin1String("\r\n"));
    escaped.remove(QLatin1Char('\t'));
    return escaped;
}

void reportRefusedLogin()
{
    // The listener is told before the window opens, while the application state still holds the
    // refused logon; afterwards the operator may have replaced it.
    tellLogonRefused();
    showMessage(refusedLoginMessage, QStringLiteral("Velk"), MessageButtons::Ok, MessageIcon::Error);
    prompter().showConnectionParameters();
}

BrokerOutcome startProcess(const QString& processKey)
{
    return converse([&](BrokerConnection& connection) {
        const QString answer = connection.runStatement(startProcessPath(processKey));
        return answer == QLatin1String("1") ? BrokerOutcome{}
                                            : BrokerOutcome{BrokerOutcome::Kind::Declined, {}, std::nullopt};
    });
}

BrokerOutcome postListTask(const QString& parameters, const QString& address, const QString& userId,
                           const QString& password, const QString& startStatement,
                           const QString& folder)
{
    const auto post = [&](BrokerConnection& connection) {
        connection.runStatement(folder + QStringLiteral("gvListParams.set(\"") +
                                escapeScriptText(parameters) + QStringLiteral("\" )"));
        connection.runStatement(folder + QStringLiteral("gvListParams.get"));
        if (connection.runStatement(startStatement) == QLatin1String("1"))
            return BrokerOutcome{};
        // The failure texts are fetched on the same connection, straight after the declined start
        // they belong to.
        const QString a = connection.failureInfoA();
        const QString b = connection.failureInfoB();
        return BrokerOutcome{BrokerOutcome::Kind::Declined, a + QStringLiteral(" EXP ") + b,
                             std::nullopt};
    };
    const BrokerOutcome first = converse(BrokerLogon{address, userId, password}, post);
    // A second attempt only when the operator pointed us at another broker; it takes the user id
    // and password just entered, since those are what the operator corrected.
    if (first.kind != BrokerOutcome::Kind::RefusedLogon ||
        appState().brokerAddress() == address)
        return first;
    return converse(BrokerLogon::fromState(), post);
}

} // namespace kestro::broker
