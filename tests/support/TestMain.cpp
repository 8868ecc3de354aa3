#include "support/TestMain.h"

#include "base/Settings.h"

namespace kestro::test {

void prepareTestRun()
{
    settings().passwordHashIterations = 1000;
    settings().brokerTimeoutMs = 5000;
}

} // namespace kestro::test
