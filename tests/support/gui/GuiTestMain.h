/*
 * Supplies main() for test programs with windows. The macro creates the QApplication, then calls
 * prepareGuiTestRun(), and constructs the test object last, so even the constructor of a test
 * class runs with the test settings and modal hooks in place.
 */
#pragma once

#include "support/TestMain.h"

#include "base/gui/Modal.h"

#include <QApplication>

// KESTRO_TEST_MAIN for programs with windows: a QApplication, and modal windows must be scripted.
#define KESTRO_GUI_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char* argv[])                                                             \
    {                                                                                            \
        QApplication app(argc, argv);                                                            \
        kestro::test::prepareGuiTestRun();                                                       \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }

namespace kestro::test {
// Calls prepareTestRun() itself, so a main() needs this one call.
void prepareGuiTestRun();
}
