// Walks every window of the console with representative content, in the default font and in a
// wider one, and fails on any visible label, button or check box narrower than its text, and on
// any visible input that a screen reader could not name.
#include "ShellFixture.h"

#include "base/ApplicationState.h"
#include "base/gui/ChildWindows.h"
#include "base/gui/Modal.h"
#include "app/mdiBoiList.h"
#include "config/gui/frmERPParams.h"
#include "monitor/gui/frmEventViewer.h"
#include "requests/gui/frmPeriodic.h"
#include "support/DevBroker.h"
#include "support/EventDb.h"
#include "../config/BrokerFileState.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>

using namespace kestro;
using kestro::test::child;

namespace {

// The text as it shows: without accelerator marks.
QString shown(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What is wrong with the window as it shows now, one line per control.
QStringList problems(QWidget* window, const QString& where)
{
    QStringList found;
    const auto name = [&](const QWidget* w) {
        return where + QStringLiteral(": ") + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->wordWrap() ||
            Qt::mightBeRichText(label->text()) || label->inherits("QTipLabel"))
            continue;
        const int needed = widestLine(label->fontMetrics(), shown(label->text()));
        if (label->contentsRect().width() < needed)
            found << QStringLiteral("%1 \"%2\" is %3 wide, its text %4")
                         .arg(name(label), label->text())
                         .arg(label->contentsRect().width())
                         .arg(needed);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        const QStyle* style = button->style();
        int room = button->contentsRect().width();
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        else
            room -= style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int needed = widestLine(button->fontMetrics(), shown(button->text()));
        if (room < needed)
            found << QStringLiteral("%1 \"%2\" has room for %3, its text needs %4")
                         .arg(name(button), button->text())
                         .arg(room)
                         .arg(needed);
    }
    // Inputs a screen reader names: by a label tied to them, or an accessible name of their own.
    QList<QWidget*> inputs;
    for (QLineEdit* w : window->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(w->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            inputs << w;
    for (QComboBox* w : window->findChildren<QComboBox*>())
        inputs << w;
    for (QAbstractSpinBox* w : window->findChildren<QAbstractSpinBox*>())
        inputs << w;
    // A list's header belongs to the list; a combo box's popup to the combo box.
    for (QAbstractItemView* w : window->findChildren<QAbstractItemView*>())
        if (!w->inherits("QHeaderView") && !w->inherits("QComboBoxListView"))
            inputs << w;
    for (QWidget* input : inputs)
        if (input->isVisibleTo(window) && input->accessibleName().isEmpty())
            found << name(input) + QStringLiteral(" has no label and no accessible name");
    return found;
}

const QString lonParameters = QStringLiteral("finance-parameters.xml");

// A parameter document with one section "Test" of the given number of rows.
QString sectionOfSize(int rows)
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?><Parameters><Test><InterfaceName>Test</InterfaceName>");
    for (int i = 1; i < rows; ++i)
        text += QStringLiteral("<SocialChargesAccount%1>v%1</SocialChargesAccount%1>").arg(i);
    return text + QStringLiteral("</Test></Parameters>");
}

} // namespace

class WindowWalkTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::DevBroker> m_broker;
    std::unique_ptr<gui::mdiBoiList> m_main;
    QStringList m_found;
    QFont m_defaultFont;

    // Texts set by a load that finished a moment ago are laid out first, as the operator sees them.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
    void look(const QString& where)
    {
        QMdiSubWindow* frame = gui::activeChild();
        QVERIFY2(frame && frame->widget(), qPrintable(where));
        settle();
        m_found << problems(frame->widget(), where);
    }
    // The modal window that the action opens is looked at while it is shown, then closed.
    void lookAtModal(const QString& where, const std::function<void()>& open,
                     const std::function<void(QDialog&)>& then = {})
    {
        gui::queueModalHook([&, where](QDialog& dialog) {
            settle();
            m_found << problems(&dialog, where);
            if (then)
                then(dialog);
        });
        open();
    }
    // Each login starts with no child window open, so the one looked at is the one just opened.
    void login(const QString& interfaceName)
    {
        gui::childArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        appState() = ApplicationState{};
        appState().interfaceName = interfaceName;
        appState().location = QStringLiteral("Sweden");
        m_broker->applyToState();
        m_main->showInterfaceMenus();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_defaultFont = QApplication::font();
        m_broker = std::make_unique<test::DevBroker>();
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
    }
    void init()
    {
        m_found.clear();
        m_main = std::make_unique<gui::mdiBoiList>();
        m_main->resize(1000, 700);
        m_main->show();
    }
    void cleanup()
    {
        m_main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setFont(m_defaultFont);
        gui::frmEventViewer::setConnectionLookup({});
    }

    void everyWindowShowsItsWholeText_data()
    {
        QTest::addColumn<int>("extraPoints");
        QTest::newRow("default font") << 0;
        QTest::newRow("wider font") << 5;
    }
    void everyWindowShowsItsWholeText()
    {
        QFETCH(int, extraPoints);
        QFont font = m_defaultFont;
        font.setPointSize(font.pointSize() + extraPoints);
        QApplication::setFont(font);
        test::ScriptedPrompter prompts;
        test::UserDbFixture users({QStringLiteral("Fidaware"), QStringLiteral("Resax")});

        // Modal windows: the login, the connection parameters, About.
        lookAtModal("Login", [&] { m_main->mnuLogin_Click(); });
        login(QStringLiteral("Fidaware"));
        lookAtModal("Connection Parameters", [&] { m_main->mnuLoginParam_Click(); });
        lookAtModal("About", [&] { m_main->mnuAbout_Click(); });

        // Batch downloads, one per frame.
        m_main->mnuItemList_Click();
        look("Download Items");
        m_main->mnuInboundList_Click();
        look("Download Inbound Orders");
        m_main->mnuProdOrderList_Click();
        look("Download Production Orders");
        m_main->mnuMPSList_Click();
        look("Download MPS Data");
        m_main->mnuCapsList_Click();
        look("Download Planning Data");

        // Broker configuration: objects of Fidaware, a finance section, the EDI frame.
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, fidaware");
        login(QStringLiteral("Lon"));
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, lon");
        login(QStringLiteral("EDIMAN"));
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, ediman");
        login(QStringLiteral("finance"));
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, finance");

        // ERP parameters: Lon's 12 rows, and a 30-row section.
        login(QStringLiteral("Lon"));
        m_main->mnuErpParamLon_Click();
        look("ERP Parameters, 12 rows");
        const QString before = test::storedDocument(*m_broker, lonParameters);
        QVERIFY(test::storeDocument(*m_broker, lonParameters, sectionOfSize(30)));
        {
            const QPointer<gui::frmERPParams> window = gui::frmERPParams::load();
            window->strLInterface = QStringLiteral("Test");
            window->getFormControls();
            look("ERP Parameters, 30 rows");
        }
        QVERIFY(test::storeDocument(*m_broker, lonParameters, before));

        // Periodic processes: a schedule of each kind read back.
        login(QStringLiteral("finance"));
        m_main->mnuPeriodic_Click();
        auto* periodic = qobject_cast<gui::frmPeriodic*>(gui::activeChild()->widget());
        QVERIFY(periodic);
        for (const QString& choice : {QStringLiteral("Resax"), QStringLiteral("Lon"), QStringLiteral("Twin")}) {
            periodic->cmbInterfaceName->setCurrentIndex(periodic->cmbInterfaceName->findText(choice));
            periodic->cmbInterfaceName_Click();
            look("Set Periodic Processes, " + choice);
        }

        // The "all" login chooses the interface first.
        login(QStringLiteral("all"));
        m_main->mnuPeriodic_Click();
        look("Set Periodic Processes, all");
        m_main->mnuWMSBrokerConfig_Click();
        look("Broker Configuration, all");

        // User management.
        login(QStringLiteral("admin"));
        m_main->mnuUsers_Click();
        look("User Management");

        // The event viewer: a view of its own, and each view of a login with several (each opens
        // the search window), also maximized.
        test::EventDb events;
        QVERIFY2(events.isReady(), qPrintable(events.errorText()));
        events.fillEvents(1, 150, QStringLiteral("RESAX"), QDate::currentDate());
        events.fillUploads(1, 150, QStringLiteral("Fidaware"), QDate::currentDate());
        const QString connection = events.connectionString();
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        login(QStringLiteral("Resax"));
        m_main->mnuEvenView_Click();
        look("Event Viewer, resax");
        gui::activeChild()->showMaximized();
        look("Event Viewer, resax, maximized");
        login(QStringLiteral("Fidaware"));
        m_main->mnuEvenView_Click();
        auto* viewer = qobject_cast<gui::frmEventViewer*>(gui::activeChild()->widget());
        QVERIFY(viewer);
        auto* views = child<QComboBox>(*viewer, "cmbInterfaces");
        for (int i = 0; i < views->count(); ++i) {
            views->setCurrentIndex(i);
            lookAtModal("Search, " + views->itemText(i), [&] { viewer->cmbInterfaces_Click(); },
                        [](QDialog& search) { child<QPushButton>(search, "cmdSearch")->click(); });
            look("Event Viewer, " + views->itemText(i));
        }

        QVERIFY2(m_found.isEmpty(), qPrintable(m_found.join(QLatin1Char('\n'))));
    }
};

KESTRO_GUI_TEST_MAIN(WindowWalkTest)
#include "tst_windowwalk.moc"
