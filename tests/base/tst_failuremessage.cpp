/*
 * Runs bodies that throw and bodies that finish through guarded() and checks what the caller gets
 * back and what the operator is told. A ScriptedPrompter, set up before the call, records the
 * messages, so the tests can count them and read their text, title and buttons. A failing body
 * must give one message made of the prefix and the exception's text.
 */
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "support/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <functional>
#include <stdexcept>

using namespace kestro;

class FailureMessageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFailureIsToldOnceAndTheHandlerAnswersFalse_data()
    {
        QTest::addColumn<std::function<void()>>("fail");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("failure, with prefix")
            << std::function<void()>([] { throw Failure(QStringLiteral("Disk full: Ä"), 7); })
            << QStringLiteral("Error occured - ") << QStringLiteral("Error occured - Disk full: Ä");
        QTest::newRow("failure, no prefix")
            << std::function<void()>([] { throw Failure(QStringLiteral("Timeout")); }) << QString()
            << QStringLiteral("Timeout");
        // An exception that is not a Failure takes the same path, with its what() text after the
        // prefix.
        QTest::newRow("other exception")
            << std::function<void()>([] { throw std::runtime_error("bad state"); })
            << QStringLiteral("Error in execution ")
            << QStringLiteral("Error in execution bad state");
    }
    void aFailureIsToldOnceAndTheHandlerAnswersFalse()
    {
        QFETCH(std::function<void()>, fail);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        test::ScriptedPrompter prompts;
        bool after = false;
        // The body would answer true, so a false here can only come from guarded() itself.
        const bool answer = guarded(
            [&] {
                fail();
                after = true;
                return true;
            },
            prefix);
        QVERIFY(!answer);
        QVERIFY(!after);
        QCOMPARE(prompts.texts(), QStringList{expected});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::Ok);
    }

    void aBodyThatFinishesAnswersItsValueAndTellsNothing()
    {
        test::ScriptedPrompter prompts;
        QCOMPARE(guarded([] { return 42; }), 42);
        int runs = 0;
        // A body without a value must work too; the counter shows that it ran exactly once.
        guarded([&] { ++runs; });
        QCOMPARE(runs, 1);
        QVERIFY(prompts.messages.isEmpty());
    }
};

KESTRO_TEST_MAIN(FailureMessageTest)
#include "tst_failuremessage.moc"
