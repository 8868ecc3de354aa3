#include "Request.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kestro::devbroker {

std::variant<QJsonObject, RequestError> parseRequest(const QByteArray& line)
{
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

bool startsTlsHandshake(const QByteArray& bytes)
{
    return bytes.size() >= 2 && bytes[0] == '\x16' && bytes[1] == '\x03';
}

} // namespace kestro::devbroker
