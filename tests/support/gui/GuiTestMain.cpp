#include "support/gui/GuiTestMain.h"

#include "base/gui/Modal.h"

namespace kestro::test {

void prepareGuiTestRun()
{
    prepareTestRun();
    gui::requireModalHooks(true);
}

} // namespace kestro::test
