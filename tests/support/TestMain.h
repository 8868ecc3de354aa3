#pragma once

#include <QCoreApplication>
#include <QTest>

// Like QTEST_GUILESS_MAIN, with the test settings every program shares: the hashing cost and the
// broker time-out are lowered so tests stay quick. Programs with windows use KESTRO_GUI_TEST_MAIN.
#define KESTRO_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char* argv[])                                                             \
    {                                                                                            \
        QCoreApplication app(argc, argv);                                                        \
        kestro::test::prepareTestRun();                                                          \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }

namespace kestro::test {
void prepareTestRun();
}
