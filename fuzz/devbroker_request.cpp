// The dev broker's request parser, on every line of the input as the session splits it.
#include "FuzzInput.h"
#include "Request.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kestro::devbroker;
    const QByteArray bytes = fuzzBytes(data, size);
    startsTlsHandshake(bytes);
    for (const QByteArray& line : bytes.split('\n')) {
        const auto request = parseRequest(line);
        if (const auto* error = std::get_if<RequestError>(&request))
            FUZZ_CHECK(error->code == code::badRequest && !error->description.isEmpty());
    }
    return 0;
}
