#include "broker/Runner.h"

#include "broker/Catalogue.h"
#include "broker/LogonRefusal.h"
#include "base/ApplicationState.h"
#include "base/FailureMessage.h"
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
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.remove(QLatin1String("\r\n"));
    escaped.remove(QLatin1Char('\t'));
    return escaped;
}

void reportRefusedLogin()
{
    tellLogonRefused();
    showMessage(refusedLoginMessage, QStringLiteral("Velk"), MessageButtons::Ok, MessageIcon::Error);
    prompter().showConnectionParameters();
}

bool startProcess(const QString& processKey, bool& failed, QString* cause)
{
    failed = false;
    if (cause)
        cause->clear();
    if (!ensureBrokerParameters())
        return false;
    const ApplicationState& state = appState();
    const BusyScope busy;
    try {
        BrokerConnection connection =
            openBrokerConnection(state.brokerAddress(), state.brokerUserId, state.brokerPassword);
        const QString answer = connection.runStatement(startProcessPath(processKey));
        if (answer == QLatin1String("1"))
            return true;
        failed = true;
        return false;
    } catch (const BrokerError& error) {
        failed = true;
        if (error.isRefusedLogin()) {
            reportRefusedLogin();
            return true;
        }
        if (cause)
            *cause = error.description();
        return false;
    }
}

namespace {
bool postListTaskOnce(const QString& parameters, const QString& address, const QString& userId,
                      const QString& password, const QString& startStatement,
                      const QString& folder, bool mayRetry)
{
    const BusyScope busy;
    try {
        BrokerConnection connection = openBrokerConnection(address, userId, password);
        connection.runStatement(folder + QStringLiteral("gvListParams.set(\"") +
                                escapeScriptText(parameters) + QStringLiteral("\" )"));
        connection.runStatement(folder + QStringLiteral("gvListParams.get"));
        if (connection.runStatement(startStatement) == QLatin1String("1"))
            return true;
        const QString a = connection.failureInfoA();
        const QString b = connection.failureInfoB();
        showMessage(a + QStringLiteral(" EXP ") + b, QStringLiteral("Kestro"));
        return false;
    } catch (const BrokerError& error) {
        if (!error.isRefusedLogin()) {
            showFailure(error);
            return false;
        }
        reportRefusedLogin();
        // A second attempt only when the operator pointed us at another broker; it takes the
        // user id and password just entered, since those are what the operator corrected.
        const ApplicationState& state = appState();
        if (!mayRetry || state.brokerAddress() == address)
            return false;
        return postListTaskOnce(parameters, state.brokerAddress(), state.brokerUserId,
                                state.brokerPassword, startStatement, folder, false);
    }
}
} // namespace

bool postListTask(const QString& parameters, const QString& address, const QString& userId,
                  const QString& password, const QString& startStatement, const QString& folder)
{
    return postListTaskOnce(parameters, address, userId, password, startStatement, folder, true);
}

} // namespace kestro::broker
