#include "base/gui/Accessibility.h"
#include "support/gui/GuiTestMain.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace kestro::gui;

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A label tied to its input, by setBuddy or as a form row's label, names it for a screen
    // reader, accelerator marks left out; an input named already keeps its name.
    void inputsAreNamedByTheirLabels()
    {
        QWidget window;
        auto* form = new QFormLayout(&window);
        auto* user = new QLineEdit;
        auto* port = new QLineEdit;
        auto* named = new QLineEdit;
        named->setAccessibleName(QStringLiteral("Own name"));
        form->addRow(new QLabel(QStringLiteral("&User Id")), user);
        auto* portLabel = new QLabel(QStringLiteral("Port && Number"));
        form->addRow(portLabel, port);
        form->addRow(new QLabel(QStringLiteral("Other")), named);
        nameInputsByLabels(&window);
        QCOMPARE(user->accessibleName(), QStringLiteral("User Id"));
        QCOMPARE(port->accessibleName(), QStringLiteral("Port & Number"));
        QCOMPARE(portLabel->buddy(), port);
        QCOMPARE(named->accessibleName(), QStringLiteral("Own name"));
    }

    // Enter presses the default button and Escape the cancel button from anywhere in the window,
    // but not while the button is disabled.
    void enterAndEscapePressTheirButtons()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QLineEdit;
        auto* done = new QPushButton(QStringLiteral("Done"));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        layout->addWidget(box);
        layout->addWidget(done);
        layout->addWidget(cancel);
        bindEnterAndEscape(&window, done, cancel);
        int doneClicks = 0;
        int cancelClicks = 0;
        connect(done, &QPushButton::clicked, this, [&] { ++doneClicks; });
        connect(cancel, &QPushButton::clicked, this, [&] { ++cancelClicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(doneClicks, 2);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(cancelClicks, 1);
        done->setEnabled(false);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(doneClicks, 2);
    }
};

KESTRO_GUI_TEST_MAIN(AccessibilityTest)
#include "tst_Accessibility.moc"
