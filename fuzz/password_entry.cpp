// The stored password entry: any column value parses or is refused without a fault, and a
// parsed one has the stated field sizes and iteration range.
#include "FuzzInput.h"
#include "access/PasswordHasher.h"
#include "base/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using kestro::access::PasswordHasher;
    const QString entry = fuzzText(data, size);
    const auto parsed = PasswordHasher::parseEntry(entry);
    if (parsed) {
        FUZZ_CHECK(parsed->iterations >= 1 &&
                   parsed->iterations <= kestro::maxPasswordHashIterations);
        FUZZ_CHECK(parsed->salt.size() == 16 && parsed->key.size() == 32);
    }
    // A derivation only where it is quick; the parser above is what takes outside input.
    if (!parsed || parsed->iterations <= 64)
        PasswordHasher::verifyPassword(QStringLiteral("secret"), entry);
    return 0;
}
