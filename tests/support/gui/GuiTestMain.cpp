#include "support/gui/GuiTestMain.h"

#include "base/gui/Modal.h"
#include "base/gui/WindowMemory.h"

#include <QTemporaryDir>

namespace kestro::test {

void prepareGuiTestRun()
{
    prepareTestRun();
    gui::requireModalHooks(true);
    // Window layouts go to a file of the run's own, not the user's.
    static QTemporaryDir layoutDir;
    gui::setWindowMemoryPath(layoutDir.filePath(QStringLiteral("windows.ini")));
}

} // namespace kestro::test
