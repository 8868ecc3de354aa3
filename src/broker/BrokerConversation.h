#pragma once

#include "broker/BrokerClient.h"

#include <QString>
#include <functional>
#include <optional>

namespace kestro::broker {

// Where and as whom a conversation logs on.
struct BrokerLogon {
    QString address; // host:port
    QString userId;
    QString password;
    // The four values of the application state.
    static BrokerLogon fromState();
};

// How a conversation with the broker ended, for the window to tell once.
struct BrokerOutcome {
    enum class Kind {
        Done,         // the conversation ran to its end
        Declined,     // the broker answered, but not "done": detail holds its failure texts
        NotSent,      // the connection parameters window was cancelled: nothing was sent
        RefusedLogon, // the logon was refused: told, and the parameters window opened again
        Cancelled,    // the operator cancelled the wait for the broker
        Failed,       // the broker failed: detail holds the failure's description
    };
    Kind kind = Kind::Done;
    QString detail;
    std::optional<BrokerError> error; // Failed, Cancelled, RefusedLogon: the failure itself
    bool done() const { return kind == Kind::Done; }
};

// The conversation's part once logged on; it answers Done or Declined, and may throw BrokerError.
using ConversationBody = std::function<BrokerOutcome(BrokerConnection&)>;

// One conversation: connect, logon with the empty extra text and getDirectory at logon, then
// body, under the wait pointer; every wait for the broker shows as an OperatorWait with its
// Cancel. A refused logon is told and the connection parameters window opened (Kind
// RefusedLogon); any other failure is answered, not told.
BrokerOutcome converse(const BrokerLogon& logon, const ConversationBody& body);
// The same with the broker of the application state, asking for its parameters first while
// they are incomplete (NotSent when the operator declines).
BrokerOutcome converse(const ConversationBody& body);

// The outcome of a failure thrown in a conversation (RefusedLogon told as above).
BrokerOutcome failedConversation(const BrokerError& error);

} // namespace kestro::broker
