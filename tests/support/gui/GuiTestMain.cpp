#include "support/gui/GuiTestMain.h"

#include "base/gui/Modal.h"
#include "base/gui/WindowMemory.h"

#include <QTemporaryDir>

#include <QTest>

namespace kestro::test {

void prepareGuiTestRun()
{
    prepareTestRun();
    // A modal window no test scripted is a fault of the test or of the window: the current test
    // fails (and goes on, with the window rejected) instead of only warning.
    gui::requireModalHooks(true, [](const QDialog& dialog) {
        const QByteArray text = "modal window without a test hook: " +
                                dialog.objectName().toUtf8() + " \"" +
                                dialog.windowTitle().toUtf8() + '"';
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    });
    // Window layouts go to a file of the run's own, not the user's.
    static QTemporaryDir layoutDir;
    gui::setWindowMemoryPath(layoutDir.filePath(QStringLiteral("windows.ini")));
}

} // namespace kestro::test
