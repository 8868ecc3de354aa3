/*
 * Runs a caller's work on a freshly logged-on connection and turns a BrokerError from the logon or
 * the work into a BrokerOutcome. The shorter converse first makes sure the stored parameters are
 * complete, then passes them to the other.
 */
#include "broker/BrokerConversation.h"

#include "base/ApplicationState.h"
#include "base/Prompter.h"
#include "broker/Runner.h"

namespace kestro::broker {

BrokerLogon BrokerLogon::fromState()
{
    const ApplicationState& state = appState();
    return {state.brokerAddress(), state.brokerUserId, state.brokerPassword};
}

BrokerOutcome failedConversation(const BrokerError& error)
{
    // Tested first, so a cancelled wait never reopens the parameters window, whatever code it
    // carries.
    if (error.kind() == BrokerFailure::Cancelled)
        return {BrokerOutcome::Kind::Cancelled, error.description(), error};
    if (error.isRefusedLogin()) {
        reportRefusedLogin();
        return {BrokerOutcome::Kind::RefusedLogon, error.description(), error};
    }
    return {BrokerOutcome::Kind::Failed, error.description(), error};
}

BrokerOutcome converse(const BrokerLogon& logon, const ConversationBody& body)
{
    const BusyScope busy;
    try {
        BrokerConnection connection =
            openBrokerConnection(logon.address, logon.userId, logon.password);
        // Without a body this only tries the logon: the default outcome is Done.
        return body ? body(connection) : BrokerOutcome{};
    } catch (const BrokerError& error) {
        return failedConversation(error);
    }
}

BrokerOutcome converse(const ConversationBody& body)
{
    if (!ensureBrokerParameters())
        return {BrokerOutcome::Kind::NotSent, {}, std::nullopt};
    return converse(BrokerLogon::fromState(), body);
}

} // namespace kestro::broker
