/*
 * Turns one received line into a JSON object or an error, and reads the id out of such an object.
 * Failures come back as values, not exceptions.
 */
#include "Request.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace kestro::devbroker {

std::variant<QJsonObject, RequestError> parseRequest(const QByteArray& line)
{
    // Tested before parsing, so an oversized line costs no JSON work; a line of exactly
    // maxLineBytes passes.
    if (line.size() > maxLineBytes)
        return RequestError{code::badRequest,
                            QStringLiteral("the request line is longer than %1 bytes").arg(maxLineBytes)};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return RequestError{code::badRequest, QStringLiteral("malformed request at offset %1: %2")
                                                  .arg(parseError.offset)
                                                  .arg(parseError.errorString())};
    if (!doc.isObject())
        return RequestError{code::badRequest, QStringLiteral("the request is not a JSON object")};
    return doc.object();
}

std::optional<qint64> requestId(const QJsonObject& request)
{
    constexpr double largest = 9007199254740991.0; // 2^53 - 1
    const QJsonValue value = request.value(QStringLiteral("id"));
    if (!value.isDouble())
        return std::nullopt;
    const double id = value.toDouble();
    // The negated range test would also reject a NaN. The floor test drops fractions such as 1.5,
    // and the upper bound keeps the cast below exact.
    if (!(id >= 1 && id <= largest) || id != std::floor(id))
        return std::nullopt;
    return static_cast<qint64>(id);
}

bool startsTlsHandshake(const QByteArray& bytes)
{
    return bytes.size() >= 2 && bytes[0] == '\x16' && bytes[1] == '\x03';
}

} // namespace kestro::devbroker
