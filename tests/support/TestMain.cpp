#include "support/TestMain.h"

#include "shell/Settings.h"

namespace kestro::test {

void prepareTestRun()
{
    gui::requireModalHooks(true);
    settings().passwordHashIterations = 1000;
    settings().brokerTimeoutMs = 5000;
}

} // namespace kestro::test
