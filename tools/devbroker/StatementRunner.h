#pragma once

#include "BrokerState.h"
#include "EventRecorder.h"

#include <QString>

namespace kestro::devbroker {

// The answer to one runStatement, and the failure texts it leaves (only when it failed).
struct StatementResult {
    QString answer;
    bool failed = false;
    QString failureA;
    QString failureB;
};

// Interprets the one-line statements of the broker's script tree; starts write their event rows.
// Throws RequestError for a statement that ends as a script error (marked so in the tree, or one
// that does not parse).
class StatementRunner {
public:
    explicit StatementRunner(BrokerState& state) : m_state(state), m_recorder(state) {}
    StatementResult run(const QString& statement);

private:
    StatementResult start(const QString& statement, const Outcome& outcome,
                          const std::optional<EventRecord>& record,
                          const std::optional<QString>& listFolder);
    std::optional<StatementResult> listParamsStatement(const QString& statement);
    std::optional<StatementResult> configWrite(const QString& statement);
    StatementResult configStatement(const QString& statement, const ConfigScript& script);

    BrokerState& m_state;
    EventRecorder m_recorder;
};

} // namespace kestro::devbroker
