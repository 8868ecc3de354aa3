#pragma once

#include <QString>

namespace kestro {

// The program-wide values that the login, the connection parameters window and the commands
// share. One instance for the life of the process, in memory only.
struct ApplicationState {
    QString brokerServer;
    QString brokerPort;
    QString brokerUserId;
    QString brokerPassword;
    QString userId;
    QString loginPassword;
    QString interfaceName;
    QString location;

    // Lower-cased interface name, the form every comparison uses.
    QString interfaceKey() const { return interfaceName.toLower(); }
    QString brokerAddress() const { return brokerServer + QLatin1Char(':') + brokerPort; }
    bool brokerParametersComplete() const
    {
        return !brokerUserId.isEmpty() && !brokerServer.isEmpty() && !brokerPassword.isEmpty() &&
               !brokerPort.isEmpty();
    }
};

ApplicationState& appState();

} // namespace kestro
