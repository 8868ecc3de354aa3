#pragma once

#include "broker/BrokerFiles.h"

#include <QString>

namespace kestro::config {

using broker::BrokerFileKind;

// "Configuration file" or "ERP parameter file"; fileKindInText: the same inside a sentence
// ("configuration file", "ERP parameter file").
QString fileKindName(BrokerFileKind kind);
QString fileKindInText(BrokerFileKind kind);

// The history's name for the file the interface writes on the current broker: the
// broker address and the script that writes it, so the finance interfaces, which share one file,
// share its history.
QString brokerFileKey(BrokerFileKind kind);

// The interface whose file is worked on: the login's name, or under a group login the
// interface a window chose (see broker::BrokerFileInterface).
QString fileInterfaceName();

// How a write through writeKeepingHistory ended. Refused writes were told already; the two
// stored outcomes are for the window to tell, once.
enum class WriteOutcome {
    Written,      // stored and reloaded
    ReloadFailed, // stored, but the broker could not reload it (reloadFailure says why)
    NotWritten,   // nothing stored, nothing kept; the reason has been told
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::NotWritten;
    QString reloadFailure;
    bool stored() const { return outcome != WriteOutcome::NotWritten; }
};

// The one message for a stored write whose reload failed.
QString savedButNotReloadedMessage(BrokerFileKind kind, const QString& reloadFailure);

// Writes the text as the broker file (the normal write and reload of the broker file access),
// keeping the broker's text before and the text written in the history. The version is kept
// before the write, unconfirmed, and confirmed once the broker stored the file (also when only
// the reload failed); it is taken back when the broker did not store it. A version that stays
// unconfirmed (the program ended during the write) is shown as not written. When the history
// cannot be kept, nothing is written.
WriteResult writeKeepingHistory(BrokerFileKind kind, const QString& before, const QString& text);

} // namespace kestro::config
