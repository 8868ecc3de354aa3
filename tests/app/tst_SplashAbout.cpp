/*
 * Compares the fixed texts of the splash and About windows with those expected of a Swedish and a
 * Danish build. One test creates both windows directly under an overridden build location; the
 * other goes through the main window's menu handler and reads each About window from a modal hook.
 * The override is global, so cleanup drops it after each row.
 */
#include "base/BuildSettings.h"
#include "app/frmAbout.h"
#include "app/frmSplash.h"
#include "app/mdiBoiList.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QLabel>
#include <QPushButton>

using kestro::test::child;

using namespace kestro;
using namespace kestro::gui;

namespace {
QString label(const QWidget& window, const char* name)
{
    return child<QLabel>(window, name)->text();
}
} // namespace

class SplashAboutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { overrideBuildLocationForTesting({}); }

    void texts_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("title");
        // The empty location is no override at all, so this row rests on the location built in,
        // which the title expects to be Sweden.
        QTest::newRow("this build") << "" << "Kestro (Sweden)";
        QTest::newRow("a Danish build") << "Denmark" << "Kestro (Denmark)";
    }
    void texts()
    {
        QFETCH(QString, location);
        QFETCH(QString, title);
        overrideBuildLocationForTesting(location);

        frmSplash splash;
        QCOMPARE(label(splash, "lblProductName"), title);
        QCOMPARE(label(splash, "lblVersion"), QStringLiteral("Version 1.2.0"));
        QCOMPARE(label(splash, "lblLicenseTo"), QString());
        QCOMPARE(label(splash, "lblWarning"), QString());

        frmAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Kestro"));
        QCOMPARE(label(about, "lblTitle"), title);
        QCOMPARE(label(about, "lblVersion"), QStringLiteral("Version 1.2.0"));
        QCOMPARE(label(about, "lblDescription"),
                 QStringLiteral("This is a customized utility built for Corvane. This application "
                                "enables a quick access to customized integration between VelkERP "
                                "and Corvane Legacy systems using Velk Tidewire Broker"));
        QCOMPARE(label(about, "lblDisclaimer"), QStringLiteral("Warning: ...\r\n"));
    }

    // Help > About makes a new window each time: the disclaimer carries the customer line once.
    void aboutTwice()
    {
        mdiBoiList window;
        window.show();
        QStringList disclaimers;
        for (int i = 0; i < 2; ++i) {
            // Queued before the click, because the window is modal and the hook is what presses
            // its OK button.
            queueModalHook([&](QDialog& dialog) {
                disclaimers << label(dialog, "lblDisclaimer");
                QVERIFY(dialog.isModal());
                child<QPushButton>(dialog, "cmdOK")->click();
            });
            window.mnuAbout_Click();
        }
        QCOMPARE(disclaimers, QStringList(2, QStringLiteral("Warning: ...\r\n")));
        // None left over means that both hooks ran, one for each window.
        QCOMPARE(pendingModalHooks(), 0);
    }
};

KESTRO_GUI_TEST_MAIN(SplashAboutTest)
#include "tst_SplashAbout.moc"
