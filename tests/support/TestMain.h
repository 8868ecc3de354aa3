#pragma once

#include "shell/gui/Modal.h"

#include <QApplication>
#include <QTest>

// Like QTEST_MAIN, with the test settings every program shares: modal windows must be scripted,
// and the hashing cost is lowered so tests stay quick.
#define KESTRO_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char* argv[])                                                             \
    {                                                                                            \
        QApplication app(argc, argv);                                                            \
        kestro::test::prepareTestRun();                                                          \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }

namespace kestro::test {
void prepareTestRun();
}
