#pragma once

#include "broker/BrokerClient.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <limits>
#include <optional>

namespace kestro::broker {

// A failure of the broker at address that breaks the protocol; its description names both.
[[noreturn]] void protocolFailure(const QString& address, const QString& cause);

// The results of one answer line (without its LF): the object of an {"ok": true, ...} answer.
// Throws BrokerError with the broker's code and description for an error answer, and a
// protocol failure for a line that is not a valid answer (not JSON, not an object, no "ok"
// boolean, an error code that is not a 32-bit whole number).
QJsonObject parseAnswer(const QByteArray& line, const QString& address);
// The same for the answer to the request with the id given: an answer that carries no id or
// another one is a protocol failure, checked before anything else it says.
QJsonObject parseAnswer(const QByteArray& line, const QString& address, qint64 requestId);

// A whole number of the protocol within the range of T; nullopt for anything else (a fraction,
// a number out of T's range, a text).
template <typename T>
std::optional<T> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger answers its default for a fraction or a number beyond 64 bits: two different
    // defaults tell those from a real value.
    const qint64 number = value.toInteger(0);
    if (number != value.toInteger(1))
        return std::nullopt;
    if (number < static_cast<qint64>(std::numeric_limits<T>::min()) ||
        number > static_cast<qint64>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(number);
}

} // namespace kestro::broker
