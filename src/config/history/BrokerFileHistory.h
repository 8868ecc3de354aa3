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

// A text as the editors compare it: a document in the layout Save writes (so the way the broker
// happens to lay out its file shows no change), a text that does not parse as it is.
QString comparableText(const QString& text);

// Writes the text as the broker file (the normal write and reload of the broker file access),
// keeping the broker's text before and the text written in the history. The version is kept
// before the write and taken back when the broker did not store the file; when the history
// cannot be kept, nothing is written. Answers whether the broker stored the file; every failure
// is told.
bool writeKeepingHistory(BrokerFileKind kind, const QString& before, const QString& text);

} // namespace kestro::config
