#pragma once

#include "broker/BrokerClient.h"
#include "broker/BrokerConversation.h"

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

// Starts a process by key: Done when the broker answered "1", Declined for another answer,
// and the other kinds of BrokerOutcome (BrokerConversation.h) as they come; nothing is told but
// a refused logon.
BrokerOutcome startProcess(const QString& processKey);

// Hands the parameter text to a list task and starts it: Done when the start answered "1",
// Declined (detail: the broker's failure texts, "A EXP B") for another answer. A refused logon
// is told; when the operator then names another broker, the task is posted there once more with
// the values just entered.
BrokerOutcome postListTask(const QString& parameters, const QString& address, const QString& userId,
                           const QString& password, const QString& startStatement,
                           const QString& folder);

} // namespace kestro::broker
