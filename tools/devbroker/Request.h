#pragma once

#include "Protocol.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>
#include <variant>

namespace kestro::devbroker {

// The request object of one line (its LF not included), or the protocol error that closes the
// connection: a line longer than maxLineBytes, one that is not JSON, or not a JSON object.
std::variant<QJsonObject, RequestError> parseRequest(const QByteArray& line);

// The request's "id": a whole JSON number from 1 to 2^53 - 1 (the largest whole number every
// JSON reader takes exactly); nullopt when it is missing or anything else.
std::optional<qint64> requestId(const QJsonObject& request);

// The first bytes of a TLS record (a handshake, 0x16, of major version 3): a client that
// expects TLS, talking to a broker that serves plain TCP.
bool startsTlsHandshake(const QByteArray& bytes);

} // namespace kestro::devbroker
