/*
 * Checks what the application object does with an exception that leaves a slot: its text is shown
 * to the operator and the program goes on. The click is sent through Qt's event delivery, and the
 * scripted prompter collects the message. main creates the application class under test itself and
 * prepares the run before QTest executes the slots.
 */
#include "base/Failure.h"
#include "app/ConsoleApplication.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/GuiTestMain.h"

#include <QPushButton>

using namespace kestro;

class ConsoleApplicationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A handler that fails unexpectedly ends with its description shown; the window stays.
    void unexpectedFailureIsShownAndTheWindowStays_data()
    {
        QTest::addColumn<bool>("ownFailure");
        QTest::newRow("a failure of the program") << true;
        QTest::newRow("any other exception") << false;
    }
    void unexpectedFailureIsShownAndTheWindowStays()
    {
        QFETCH(bool, ownFailure);
        test::ScriptedPrompter prompts;
        QPushButton button(QStringLiteral("Go"));
        // The exception leaves the slot during the mouse event, and the test body has no catch:
        // the comparisons below are reached only if the application stops it.
        connect(&button, &QPushButton::clicked, this, [ownFailure] {
            if (ownFailure)
                throw Failure(QStringLiteral("The broker is busy."));
            throw std::runtime_error("out of range");
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(prompts.texts(),
                 QStringList{ownFailure ? QStringLiteral("The broker is busy.") : QStringLiteral("out of range")});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        QVERIFY(button.isVisible());
    }
};

int main(int argc, char* argv[])
{
    kestro::gui::ConsoleApplication app(argc, argv);
    kestro::test::prepareTestRun();
    ConsoleApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ConsoleApplication.moc"
