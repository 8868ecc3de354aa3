/*
 * Turns one line received from the broker into the JSON object of a successful answer, or into a
 * thrown BrokerError. Both parseAnswer overloads parse the line first and judge its "ok" field
 * last; the one given a request id compares ids in between. The kind of the error matters to
 * BrokerChannel::call: Protocol makes it abort the connection, while Broker leaves the connection
 * usable for the next request.
 */
#include "broker/BrokerAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace kestro::broker {

// Since this never returns, the checks below need no else: code after a failed check, such as the
// dereference of the parsed error code, is not reached.
void protocolFailure(const QString& address, const QString& cause)
{
    throw BrokerError(QStringLiteral("Broker server %1: %2").arg(address, cause),
                      transportFailureCode, BrokerFailure::Protocol);
}

namespace {
QJsonObject parseObject(const QByteArray& line, const QString& address)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        protocolFailure(address, QStringLiteral("malformed answer (%1 at offset %2)")
                                     .arg(parseError.errorString())
                                     .arg(parseError.offset));
    if (!doc.isObject())
        protocolFailure(address, QStringLiteral("malformed answer (not an object)"));
    return doc.object();
}

QJsonObject answerResults(const QJsonObject& answer, const QString& address)
{
    const QJsonValue ok = answer.value(QStringLiteral("ok"));
    if (!ok.isBool())
        protocolFailure(address, QStringLiteral("malformed answer (no \"ok\" field)"));
    // The whole object goes back, with "ok" and any "id" still in it.
    if (ok.toBool())
        return answer;
    const QJsonValue codeValue = answer.value(QStringLiteral("code"));
    const QJsonValue description = answer.value(QStringLiteral("description"));
    // The description is checked before the code so that the failures about the code can quote it.
    if (!description.isString())
        protocolFailure(address, QStringLiteral("malformed error answer (no \"description\" text)"));
    if (!codeValue.isDouble())
        protocolFailure(address, QStringLiteral("malformed error answer (no \"code\" number): %1")
                                     .arg(description.toString()));
    // A code of 1.5 or 3000000000 gives nullopt here; the message then shows it with 17 digits,
    // enough to tell any two doubles apart.
    const auto code = wholeNumber<qint32>(codeValue);
    if (!code)
        protocolFailure(address,
                        QStringLiteral("malformed error answer (the code %1 is not a 32-bit whole "
                                       "number): %2")
                            .arg(QString::number(codeValue.toDouble(), 'g', 17),
                                 description.toString()));
    throw BrokerError(description.toString(), *code, BrokerFailure::Broker);
}
} // namespace

QJsonObject parseAnswer(const QByteArray& line, const QString& address)
{
    return answerResults(parseObject(line, address), address);
}

// Comparing ids before "ok" keeps another request's error from being thrown as this one's.
QJsonObject parseAnswer(const QByteArray& line, const QString& address, qint64 requestId)
{
    const QJsonObject answer = parseObject(line, address);
    const QJsonValue id = answer.value(QStringLiteral("id"));
    // An empty optional differs from every number, so a missing, textual or fractional id also
    // lands here.
    if (wholeNumber<qint64>(id) != requestId) {
        // A line without an id answers no request (the broker's notice of a closing connection,
        // for one): what it says is worth telling.
        const QJsonValue said = answer.value(QStringLiteral("description"));
        // QJsonDocument takes only an array or object, so the id is wrapped in an array and the
        // brackets are cut off: ["7"] becomes "7", its quotes telling it from the number 7.
        const QString idText = id.isUndefined() ? QStringLiteral("no id")
                                                : QStringLiteral("the id ") +
                                                      QString::fromUtf8(QJsonDocument(QJsonArray{id})
                                                                            .toJson(QJsonDocument::Compact))
                                                          .mid(1)
                                                          .chopped(1);
        protocolFailure(address,
                        QStringLiteral("the broker's answer did not match the request (request %1, "
                                       "answer with %2)%3")
                            .arg(requestId)
                            .arg(idText, said.isString()
                                             ? QStringLiteral(": ") + said.toString()
                                             : QString()));
    }
    return answerResults(answer, address);
}

} // namespace kestro::broker
