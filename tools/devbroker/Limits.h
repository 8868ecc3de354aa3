#pragma once

#include <QtGlobal>

namespace kestro::devbroker {

// What one client may hold of the broker, so that none can exhaust it (command-line options in
// main.cpp, documented in README.md).
struct Limits {
    // Connections at once. At the cap a new one replaces the oldest connection that has not
    // logged on; when every connection has logged on, the new one is refused.
    int maxConnections = 64;
    // Answers a client has not read yet, per connection: past it the broker reads no more of
    // that client's requests until it has read its answers.
    qint64 maxOutputBytes = 8 * 1024 * 1024;
    // A connection that has not logged on (TLS handshake included) within this time is closed.
    int logonTimeoutMs = 10'000;
    // A connection that has sent part of a request line and then nothing for this time is closed.
    int lineTimeoutMs = 30'000;
    // A request line must arrive at least this fast (bytes a second, averaged from its first
    // byte, the first lineGraceMs free), so that logged-on clients that trickle their requests
    // cannot hold every connection; 0 turns the rule off.
    qint64 minLineRate = 1024;
    static constexpr int lineGraceMs = 5'000;
    // statements.log: a statement longer than this (characters) is logged shortened.
    qsizetype logTextMax = 64 * 1024;
    // statements.log and invocations.log are rotated (to .1, replacing the older one) when a
    // line would take them past this size.
    qint64 logFileMax = 64 * 1024 * 1024;
};

} // namespace kestro::devbroker
