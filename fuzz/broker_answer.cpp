// The console's answer parser: any line from a broker is an answer, an error answer with a
// 32-bit code, or a protocol failure; the number reader never lets a value out of its type.
#include "FuzzInput.h"
#include "broker/BrokerAnswer.h"

#include <QJsonArray>

namespace {
void readNumbers(const QJsonValue& value)
{
    using kestro::broker::wholeNumber;
    if (const auto n = wholeNumber<qint16>(value))
        FUZZ_CHECK(wholeNumber<qint32>(value) == qint32(*n));
    if (const auto n = wholeNumber<qint32>(value))
        FUZZ_CHECK(double(*n) == value.toDouble());
    for (const QJsonValue& item : value.toArray())
        readNumbers(item);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestro::broker;
    try {
        const QJsonObject answer = parseAnswer(fuzzBytes(data, size), QStringLiteral("fuzz:1"));
        FUZZ_CHECK(answer.value(QStringLiteral("ok")).toBool());
        for (const QJsonValue& value : answer)
            readNumbers(value);
    } catch (const BrokerError& error) {
        FUZZ_CHECK(!error.description().isNull());
    }
    return 0;
}
