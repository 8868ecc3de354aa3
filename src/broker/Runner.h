#pragma once

#include "broker/BrokerClient.h"

#include <QString>

namespace kestro::broker {

inline const QString refusedLoginMessage =
    QStringLiteral("The login parameters are incorrect. Please enter the parameters again");

// Whether the four broker values are complete now; opens the connection parameters window
// when one is empty, and answers what the operator did there.
bool ensureBrokerParameters();

// A new client: setServer, logon with the empty extra text, getDirectory.
BrokerConnection openBrokerConnection(const QString& address, const QString& userId,
                                      const QString& password);

// Prepares a text to stand between double quotes in a broker statement.
QString escapeScriptText(const QString& text);

// Tells the operator the logon was refused and opens the connection parameters window.
void reportRefusedLogin();

// Starts a process by key. Outcomes (result, failed): (true, false) started; (false, true) the
// broker answered otherwise or failed; (true, true) the logon was refused and already reported;
// (false, false) the connection parameters window was cancelled. When the broker could not be
// reached or failed otherwise than by refusing the logon, cause (when given) receives the
// failure's description (a time-out, a refused connection, an unknown host, with the address).
bool startProcess(const QString& processKey, bool& failed, QString* cause = nullptr);

// Hands the parameter text to a list task and starts it; true when the start answered "1".
bool postListTask(const QString& parameters, const QString& address, const QString& userId,
                  const QString& password, const QString& startStatement, const QString& folder);

} // namespace kestro::broker
