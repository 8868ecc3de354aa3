/*
 * Drives the configuration window against a scripted broker, from reading a document through
 * editing its boxes to writing it back. A test builds an EditorFixture for a login and a
 * ScriptedPrompter that records messages and gives queued answers, then loads the window and works
 * its widgets through Controls. Results are read in three places: the boxes, the recorded
 * messages, and the broker's statements and stored documents. Order matters: stored documents and
 * the location are set before frmConfig::load(), and answers to a question or preview are arranged
 * before the action that raises it.
 */
#include "BrokerFileState.h"
#include "EditorFixture.h"
#include "config/gui/SavePreview.h"
#include "config/gui/frmConfig.h"
#include "config/gui/frmHistory.h"
#include "config/history/BrokerFileHistory.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QComboBox>
#include <QDomElement>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using kestro::test::child;

using namespace kestro;
using kestro::gui::frmConfig;

namespace {
const QString savedMessage = QStringLiteral("Saved successfully!");
const QString notFoundMessage = QStringLiteral("Broker configuration file not found!");
const QString financeConfig = QStringLiteral("finance-config.xml");
// Ends at the opening quote of the argument, so the same text marks the write script as failing
// and begins the full statement that a save is expected to send.
const QString wmsWrite = QStringLiteral("\\CRVWMS\\GlobalScripts\\writeConfigFile.run(\"");
const QString fidawareConfig = QStringLiteral("fidaware-config.xml");

// Matches on the script's name without its folder, so writes through the WMS and the finance
// scripts both count. Reads and reload statements do not, which lets a test show that nothing was
// written although the document was read.
int writesSent(const test::DevBroker& broker)
{
    int count = 0;
    for (const QString& statement : broker.statements())
        count += statement.contains(QLatin1String("writeConfigFile.run(")) ? 1 : 0;
    return count;
}

// A configuration as an operator's broker may keep it: its own declaration, comments, single
// quotes, an entity, CDATA, an empty-element tag and its own indentation.
const QString wms = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Velk WMS broker configuration -->\n"
    "<WMSConfiguration>\n"
    "    <DSN>sqlite:/data/events.db</DSN>\n"
    "    <ErrorFile>D:\\Broker\\Errors.xml</ErrorFile>\n"
    "    <Object kind='list'>\n"
    "        <ObjectName>A</ObjectName>\n"
    "        <MethodName>List</MethodName>\n"
    "        <BusComponentName>A &amp; Co</BusComponentName>\n"
    "        <Email/>\n"
    "        <TimeOut>30000</TimeOut>\n"
    "    </Object>\n"
    "    <!-- B follows -->\n"
    "    <Object>\n"
    "        <ObjectName>B</ObjectName>\n"
    "        <MethodName>List</MethodName>\n"
    "        <Note><![CDATA[<raw>]]></Note>\n"
    "        <TimeOut>60000</TimeOut>\n"
    "    </Object>\n"
    "</WMSConfiguration>\n");

// Keeps order and duplicates, so a comparison also notices reordered or merged entries. An empty
// combo gives an empty list.
QStringList entries(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list.append(combo->itemText(i));
    return list;
}

// Walks elements only: comments and text between them are skipped, while the document order is
// kept. That order is what shows a section moved by a save.
QStringList childTags(const QDomElement& parent)
{
    QStringList tags;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        tags.append(child.tagName());
    return tags;
}

// Fetches and parses the document again on each call, so the result shows the broker at that
// moment. Call it after the save whose effect is to be checked.
QDomElement storedRoot(const test::DevBroker& broker, const QString& file)
{
    return test::parsed(test::storedDocument(broker, file)).documentElement();
}

// The window's controls by name.
struct Controls {
    // Looks up the lists, the save button and the two frames once and keeps plain pointers to
    // them. They are valid only as long as the window lives, so a test that closes the window must
    // check its QPointer before using them again.
    explicit Controls(frmConfig& window)
        : objects(child<QComboBox>(window, "cmbObjectName")),
          methods(child<QComboBox>(window, "cmbMethodName")),
          save(child<QPushButton>(window, "cmdSave")),
          frame1(child<QFrame>(window, "Frame1")),
          frameEDI(child<QFrame>(window, "frameEDI")), m_window(window)
    {
    }
    // Looked up by name on each call instead of being kept as a member, so a test can reach any
    // line edit, those of either frame included, without a new field here.
    QLineEdit* box(const char* name) const
    {
        return child<QLineEdit>(m_window, name);
    }
    QString text(const char* name) const { return box(name)->text(); }

    QComboBox* objects;
    QComboBox* methods;
    QPushButton* save;
    QFrame* frame1;
    QFrame* frameEDI;

private:
    // Held by reference, so a Controls object must not be used once its window is destroyed.
    frmConfig& m_window;
};
} // namespace

// The slots share no members: each builds its own fixture, prompter and window pointer as locals.
// The fixture is declared first and therefore outlives the others. Where a slot has a partner
// ending in _data, Qt Test runs the slot once for each row added there.
class FrmConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The login is "epos" in lower case, so filling the boxes depends on a comparison with the
    // section's InterfaceName that ignores case.
    void financeSectionFoundInAnyCase()
    {
        test::EditorFixture fixture(QStringLiteral("epos"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(window->strLInterface, QStringLiteral("epos"));
        // The section's InterfaceName is "EPOS".
        QCOMPARE(c.text("txtComponent"), QStringLiteral("CRVEPOSJournalBus"));
        QCOMPARE(c.text("txtEmail"), QStringLiteral("finance.dk@velk.local"));
        QCOMPARE(c.text("txtErrFile"),
                 QStringLiteral("D:\\Broker\\CRVFinance\\Denmark\\Errors\\EPOSErrors.xml"));
        QCOMPARE(c.text("txtTimeOut"), QStringLiteral("60000"));
        // DSN is a child of the root and not of the section. It is compared with the stored
        // document, so the test does not depend on the seeded value.
        QCOMPARE(c.text("txtDSN"),
                 storedRoot(*fixture.broker, financeConfig).firstChildElement("DSN").text());
        QCOMPARE(entries(c.objects),
                 (QStringList{"Q41zCRVtfgldEPOSJournalVouchers", "Q41zCRVtfcmgBankTransactions"}));
        // Loading a finance section selects its last object, here index 1 of two, while the method
        // list stands at its first entry. Object editing behaves differently and selects nothing
        // at first.
        QCOMPARE(c.objects->currentIndex(), 1);
        // The same method name is listed twice: finance sections do not merge equal names.
        QCOMPARE(entries(c.methods), (QStringList{"Create", "Create"}));
        QCOMPARE(c.methods->currentIndex(), 0);
        // Filling the boxes during the load must not count as an edit. Only the changed timeout
        // below enables the button.
        QVERIFY(!c.save->isEnabled());
        // isHidden() tells whether the frame itself was hidden, whatever the state of the widgets
        // around it.
        QVERIFY(!c.frame1->isHidden());
        QVERIFY(c.frameEDI->isHidden());
        c.box("txtTimeOut")->setText(QStringLiteral("61000"));
        QVERIFY(c.save->isEnabled());
    }

    // A section may hold no Object element at all. Its own values such as the email are still
    // shown, and both lists stay empty with index -1, Qt's value for no selection, without any
    // message.
    void financeSectionWithoutObjectsSelectsNothing()
    {
        test::EditorFixture fixture(QStringLiteral("Twin"));
        // Replaces the seeded document before the window exists, because the load reads it.
        QVERIFY(test::storeDocument(
            *fixture.broker, financeConfig,
            QStringLiteral("<?xml version=\"1.0\"?><FinanceConfiguration><DSN>d</DSN><Twin>"
                           "<InterfaceName>Twin</InterfaceName><Email>t@x</Email></Twin>"
                           "</FinanceConfiguration>")));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(c.text("txtEmail"), QStringLiteral("t@x"));
        QCOMPARE(c.objects->count(), 0);
        QCOMPARE(c.methods->count(), 0);
        QCOMPARE(c.objects->currentIndex(), -1);
        QCOMPARE(c.methods->currentIndex(), -1);
    }

    // A finance save takes the edited section out and appends it behind the last child of the
    // root, while values that sit on the root itself are changed in place. With "Lon" edited, the
    // sections end as EPOS, Resax, Twin, Lon, and DSN stays first.
    void sectionSaveMovesTheSectionToTheEnd()
    {
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        // The surrounding spaces are deliberate: the stored value is expected without them.
        c.box("txtEmail")->setText(QStringLiteral("  salary@velk.local "));
        c.box("txtDSN")->setText(QStringLiteral("sqlite:/data/events.db"));
        // Has to be arranged before the click, because the preview opens and is answered while
        // click() is still running. The results can be checked as soon as the click returns.
        test::answerSavePreview();
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        const QStringList sent = fixture.broker->statements();
        // Save reads the broker's text afresh for its preview before it writes.
        QCOMPARE(sent.size(), 4);
        // The four statements in order are the read at load, the same read again for the preview,
        // the write, and the script that makes the broker reload its configuration. Reloading
        // before the write would leave the broker with the old values.
        QCOMPARE(sent[0], QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(2)"));
        QCOMPARE(sent[1], sent[0]);
        QVERIFY(sent[2].startsWith(
            QStringLiteral("\\CRVFinance\\GlobalScripts\\writeConfigFile.run(\"")));
        QCOMPARE(sent[3], QStringLiteral("\\CRVFinance\\GlobalObjects\\ConfigurationParameters\\get"
                                         "FinanceConfigParams.run()"));
        const QDomElement root = storedRoot(*fixture.broker, financeConfig);
        // The complete list also proves that the old section is gone: appending a copy without
        // removing the original would show "Lon" twice.
        QCOMPARE(childTags(root),
                 (QStringList{"DSN", "MailServer", "EPOS", "Resax", "Twin", "Lon"}));
        QCOMPARE(root.firstChildElement("Lon").firstChildElement("Email").text(),
                 QStringLiteral("salary@velk.local"));
        QCOMPARE(root.firstChildElement("DSN").text(), QStringLiteral("sqlite:/data/events.db"));
        // The section moves as a whole, so child objects that no edited box touches must still be
        // inside it afterwards.
        QCOMPARE(root.firstChildElement("Lon")
                     .firstChildElement("Object")
                     .firstChildElement("ObjectName")
                     .text(),
                 QStringLiteral("Q41zCRVtfgldSalaryVouchers"));
    }

    // A group login edits one of its interfaces' files: it chooses which first, and nothing is
    // read before that. "finance" offers the location's finance systems, "all" every interface.
    void groupLoginChoosesTheInterface_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("read");
        // EPOS has a section in the finance document but is not offered here, since the test's
        // location is Sweden. The order of the list is part of the expectation.
        QTest::newRow("finance, Lon")
            << "finance" << QStringList{"Resax", "Lon", "Twin"} << "Lon"
            << "\\CRVFinance\\GlobalScripts\\readConfigFile.run(2)";
        QTest::newRow("all, Fidaware")
            << "all"
            << QStringList{"Fidaware", "ESCON", "ProduktGuiden", "Alcoa", "EDIMAN", "Resax", "Lon",
                           "Twin"}
            << "Fidaware" << "\\CRVWMS\\GlobalScripts\\readConfigFile.run()";
    }
    // Follows a group login from the empty window through the choice to a save. Until the choice
    // is made, no statement may reach the broker; afterwards the first statement must be the read
    // script that belongs to the chosen interface.
    void groupLoginChoosesTheInterface()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, offered);
        QFETCH(QString, chosen);
        QFETCH(QString, read);
        test::EditorFixture fixture(login);
        // Set before the load, because the list of offered interfaces is already filled when
        // load() returns.
        appState().location = QStringLiteral("Sweden");
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        auto* interfaces = child<QComboBox>(*window, "cmbCoveredInterface");
        QVERIFY(interfaces->isVisible());
        QCOMPARE(interfaces->accessibleName(), QStringLiteral("Interface"));
        QCOMPARE(entries(interfaces), offered);
        QVERIFY(fixture.broker->statements().isEmpty());
        QVERIFY(prompts.messages.isEmpty());

        interfaces->setCurrentIndex(int(offered.indexOf(chosen)));
        // The test runs the handler itself after setting the index. The document is read by the
        // time it returns.
        window->cmbCoveredInterface_Click();
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join('|')));
        // value(0) gives an empty string when no statement was sent, so a missing read fails the
        // comparison and does not index past the end of the list.
        QCOMPARE(fixture.broker->statements().value(0), read);
        QVERIFY(c.objects->count() > 0);
        if (chosen != "Lon")
            return; // Fidaware lists its objects and selects none
        QVERIFY(!c.text("txtDSN").isEmpty());
        // The choice is kept in lower case whatever the list shows, so code that compares
        // strLInterface must expect "lon" and not "Lon".
        QCOMPARE(window->strLInterface, QStringLiteral("lon"));
        // The save must reach the section of the chosen interface, not one named after the group
        // login.
        c.box("txtEmail")->setText(QStringLiteral("salary@velk.local"));
        test::answerSavePreview();
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        QCOMPARE(storedRoot(*fixture.broker, financeConfig)
                     .firstChildElement("Lon")
                     .firstChildElement("Email")
                     .text(),
                 QStringLiteral("salary@velk.local"));
    }

    // One object name can stand for several Object elements that differ in their method. The
    // object list shows such a name once, and the method list then tells the elements apart: List
    // leads to CRVFWItemsBus and ListAll to CRVFWItemsFullBus. The pair of both choices decides
    // which element the boxes show and the save changes.
    void objectNameWithTwoMethods()
    {
        test::EditorFixture fixture(QStringLiteral("Fidaware"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(entries(c.objects).count(QStringLiteral("Q41zCRVwhwmdItems")), 1);
        QCOMPARE(c.objects->count(), 7);
        // Object editing starts without a selection, so the test has to choose an object before
        // the boxes hold values of one.
        QCOMPARE(c.objects->currentIndex(), -1);

        c.objects->setCurrentIndex(
            int(entries(c.objects).indexOf(QStringLiteral("Q41zCRVwhwmdItems"))));
        QCOMPARE(entries(c.methods), (QStringList{"List", "ListAll"}));
        // Choosing the object also shows its first method, so the component is filled before the
        // test touches the method list.
        QCOMPARE(c.text("txtComponent"), QStringLiteral("CRVFWItemsBus"));
        c.methods->setCurrentIndex(1);
        QCOMPARE(c.text("txtComponent"), QStringLiteral("CRVFWItemsFullBus"));
        QCOMPARE(c.text("txtTimeOut"), QStringLiteral("120000"));
        QCOMPARE(c.text("txtErrFile"), QStringLiteral("D:\\Broker\\CRVWMS\\Errors\\WMSErrors.xml"));

        c.box("txtTimeOut")->setText(QStringLiteral("180000"));
        test::answerSavePreview();
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        // The reload script has to come last, after the write, and it is the one for the WMS
        // configuration, not the finance one.
        QCOMPARE(
            fixture.broker->statements().last(),
            QStringLiteral(
                "\\CRVWMS\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()"));
        const QDomElement root = storedRoot(*fixture.broker, QStringLiteral("fidaware-config.xml"));
        // In object editing the single Object element moves to the end of the root, where a
        // finance save moves the whole section.
        const QDomElement moved = root.lastChildElement();
        QCOMPARE(moved.firstChildElement("MethodName").text(), QStringLiteral("ListAll"));
        QCOMPARE(moved.firstChildElement("TimeOut").text(), QStringLiteral("180000"));
        // The first object of the file keeps its own timeout, which shows that the save found its
        // element by the selection and did not take the first one.
        QCOMPARE(root.firstChildElement("Object").firstChildElement("TimeOut").text(),
                 QStringLiteral("30000"));
    }

    // This document has both a DSN and a DSNPG element, and the one DSN box stands for DSNPG.
    // Loading must show that element and saving must change it, leaving DSN as it was.
    void produktGuidenShowsAndSavesDsnpg()
    {
        test::EditorFixture fixture(QStringLiteral("ProduktGuiden"));
        QString text =
            test::storedDocument(*fixture.broker, QStringLiteral("produktguiden-config.xml"));
        const QDomElement seeded = test::parsed(text).documentElement();
        // Gives the two elements different, recognisable texts, so that a mix-up shows. The
        // opening tag belongs to the search text, so "<DSN>" cannot match inside "<DSNPG>". The
        // value comes from the parsed document, so it is found in the raw text only while it
        // contains no escaped characters.
        text.replace(QStringLiteral("<DSN>") + seeded.firstChildElement("DSN").text(),
                     QStringLiteral("<DSN>dsn text"));
        text.replace(QStringLiteral("<DSNPG>") + seeded.firstChildElement("DSNPG").text(),
                     QStringLiteral("<DSNPG>pg text"));
        QVERIFY(
            test::storeDocument(*fixture.broker, QStringLiteral("produktguiden-config.xml"), text));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        QCOMPARE(entries(c.objects), QStringList{"Q41zCRVtcibdProdukts"});
        QCOMPARE(entries(c.methods), (QStringList{"List", "ListChanged"}));
        QCOMPARE(c.text("txtDSN"), QStringLiteral("pg text"));
        c.box("txtDSN")->setText(QStringLiteral("pg new"));
        test::answerSavePreview();
        window->cmdSave_Click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        const QDomElement root =
            storedRoot(*fixture.broker, QStringLiteral("produktguiden-config.xml"));
        QCOMPARE(root.firstChildElement("DSNPG").text(), QStringLiteral("pg new"));
        QCOMPARE(root.firstChildElement("DSN").text(), QStringLiteral("dsn text"));
    }

    // EDI settings have their own frame, and the load shows either that frame or Frame1. Saving
    // follows the same path as for a finance section: preview, write, and the section moved to the
    // end of the root.
    void ediSectionInItsOwnFrame()
    {
        test::EditorFixture fixture(QStringLiteral("EDIMAN"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(c.frame1->isHidden());
        QVERIFY(!c.frameEDI->isHidden());
        QCOMPARE(c.text("txtEdiFileName"), QStringLiteral("EDIMAN.TXT"));
        QCOMPARE(c.text("txtEdiSeperator"), QStringLiteral(";"));
        QCOMPARE(c.text("txtEdiAsciiPath"), QStringLiteral("D:\\Broker\\CRVEDI\\Inbound\\"));
        QVERIFY(!c.save->isEnabled());
        QLineEdit* separator = c.box("txtEdiSeperator");
        // Cleared first because the box holds a single character: with ";" still in it there would
        // be no room for the typed one.
        separator->clear();
        // Two keys are sent and only the first stays, "|" from "|,". Typing goes through the
        // limits of the box as an operator's input would.
        QTest::keyClicks(separator, QStringLiteral("|,"));
        QCOMPARE(separator->text(), QStringLiteral("|"));
        QVERIFY(c.save->isEnabled());
        test::answerSavePreview();
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        // EDIMAN has no reload script: the empty statement follows the write.
        QCOMPARE(fixture.broker->statements().last(), QString());
        const QDomElement root = storedRoot(*fixture.broker, QStringLiteral("ediman-config.xml"));
        // The section is looked up as the last child and not by name alone, so its new position is
        // checked along with its value.
        QCOMPARE(root.lastChildElement().tagName(), QStringLiteral("EDIMAN"));
        QCOMPARE(root.lastChildElement().firstChildElement("Seperator").text(),
                 QStringLiteral("|"));
    }

    // A write can fail in two ways: the script raises an error, or it runs and reports a failure
    // as its result. Both must end the same way for the operator.
    void brokerFailureDuringSaveIsNotFollowedBySuccess_data()
    {
        QTest::addColumn<bool>("scriptError");
        QTest::newRow("script error") << true;
        QTest::newRow("script reports its failure") << false;
    }
    void brokerFailureDuringSaveIsNotFollowedBySuccess()
    {
        QFETCH(bool, scriptError);
        test::EditorFixture fixture(QStringLiteral("Fidaware"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        c.objects->setCurrentIndex(0);
        const QString before =
            test::storedDocument(*fixture.broker, QStringLiteral("fidaware-config.xml"));
        // Marked after the load and only for the write script, so the reads for the load and for
        // the preview still succeed and the failure falls on the write itself.
        QVERIFY(scriptError ? test::markScriptError(*fixture.broker, wmsWrite,
                                                    QStringLiteral("Permission denied"))
                            : test::markScriptFailing(*fixture.broker, wmsWrite,
                                                      QStringLiteral("Permission denied")));
        c.box("txtEmail")->setText(QStringLiteral("other@velk.local"));
        test::answerSavePreview();
        c.save->click();
        // Exactly one message: the failure is reported, and neither the success text nor a second
        // report comes after it.
        QCOMPARE(prompts.messages.size(), 1);
        // Only the end is compared, because the window may put its own words before the reason
        // that the broker gave.
        QVERIFY2(prompts.messages[0].text.endsWith(QLatin1String("Permission denied")),
                 qPrintable(prompts.messages[0].text));
        QCOMPARE(test::storedDocument(*fixture.broker, QStringLiteral("fidaware-config.xml")),
                 before);
    }

    // A null document means that the seeded one is used, and an empty loadMessage means that the
    // load must stay silent. The two message columns separate what is said on loading from what is
    // said on saving.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("loadMessage");
        QTest::addColumn<QString>("saveMessage");
        // The file exists in this case; the message appears because there is no selected object to
        // save into.
        QTest::newRow("no object selected")
            << "Fidaware" << QString() << "fidaware-config.xml" << QString() << notFoundMessage;
        // The root element is not closed, so parsing fails on loading. A save then has no document
        // to work on and must not write one made from the boxes.
        QTest::newRow("document that does not parse")
            << "Fidaware"
            << "<WMSConfiguration><DSN>x</DSN>"
            << "fidaware-config.xml"
            << "The broker configuration file could not be read: "
            << "No broker configuration has been read from the Broker server; nothing was saved.";
        // The section has no TimeOut element, so the typed 5000 has nowhere to go. The save
        // refuses it and names the element and the value, so the input is not lost silently.
        QTest::newRow("typed value without its element")
            << "Resax"
            << "<FinanceConfiguration><DSN>d</DSN><Resax><InterfaceName>resax</InterfaceName>"
               "<Email>e</Email></Resax></FinanceConfiguration>"
            << "finance-config.xml" << QString()
            << "The broker configuration has no \"TimeOut\" element for the value \"5000\"; "
               "nothing was saved.";
    }
    // Each row must be refused with its own message and leave the stored document unchanged. No
    // preview answer is arranged for that first save, because the refusal comes before the preview
    // opens.
    void saveRefusals()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, document);
        QFETCH(QString, file);
        QFETCH(QString, loadMessage);
        QFETCH(QString, saveMessage);
        test::EditorFixture fixture(interfaceName);
        // Tests for null and not for empty: a null string stands for keeping the seeded document.
        if (!document.isNull())
            QVERIFY(test::storeDocument(*fixture.broker, file, document));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        if (loadMessage.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            // Only the beginning is fixed; the text behind the colon may say what was wrong with
            // the document.
            QVERIFY2(prompts.messages[0].text.startsWith(loadMessage),
                     qPrintable(prompts.messages[0].text));
            QCOMPARE(c.objects->count(), 0);
        }
        // Drops the message of the load, so that the comparison below sees only what the save
        // says.
        prompts.clear();
        const QString before = test::storedDocument(*fixture.broker, file);
        c.box("txtTimeOut")->setText(QStringLiteral("5000"));
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{saveMessage});
        QCOMPARE(test::storedDocument(*fixture.broker, file), before);
        // A refused save leaves the document as read: a later save still finds the section.
        if (interfaceName == u"Resax") {
            // An empty box for an element that does not exist is no obstacle: with the timeout
            // cleared, the same window saves the email.
            c.box("txtTimeOut")->clear();
            c.box("txtEmail")->setText(QStringLiteral("f"));
            prompts.clear();
            test::answerSavePreview();
            c.save->click();
            QCOMPARE(prompts.texts(), QStringList{savedMessage});
            QCOMPARE(storedRoot(*fixture.broker, file)
                         .firstChildElement("Resax")
                         .firstChildElement("Email")
                         .text(),
                     QStringLiteral("f"));
        }
    }

    // The preview compares exactly the broker's text with exactly what it then holds; the text
    // written keeps the declaration, the comments and every untouched node as they were, and
    // the object moves behind the last node of the root.
    void previewIsWhatTheBrokerThenHolds()
    {
        test::EditorFixture fixture(QStringLiteral("Fidaware"));
        QVERIFY(test::storeDocument(*fixture.broker, fidawareConfig, wms));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        // Chosen by name, since a save moves elements and a fixed position would then mean another
        // object.
        c.objects->setCurrentIndex(c.objects->findText(QStringLiteral("A")));
        QCOMPARE(c.text("txtTimeOut"), QStringLiteral("30000"));
        c.box("txtTimeOut")->setText(QStringLiteral("45000"));
        c.box("txtEmail")->setText(QStringLiteral("a@velk.local"));
        // Filled while the preview is open, so it has to stay alive until the click below has
        // returned.
        test::PreviewTexts preview;
        test::answerSavePreview(preview);
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        // Compared with the text that was stored, object A stands behind B together with its
        // indentation, its empty Email tag has become an element with text, and TimeOut has gone
        // from 30000 to 45000. The rest is identical character for character, including the single
        // quotes, the entity and the CDATA. Double quotes occur only in the declaration, so the
        // statement check below escapes those by hand and doubles backslashes in the remainder.
        const QString expected = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- Velk WMS broker configuration -->\n"
            "<WMSConfiguration>\n"
            "    <DSN>sqlite:/data/events.db</DSN>\n"
            "    <ErrorFile>D:\\Broker\\Errors.xml</ErrorFile>\n"
            "    <!-- B follows -->\n"
            "    <Object>\n"
            "        <ObjectName>B</ObjectName>\n"
            "        <MethodName>List</MethodName>\n"
            "        <Note><![CDATA[<raw>]]></Note>\n"
            "        <TimeOut>60000</TimeOut>\n"
            "    </Object>\n"
            "    <Object kind='list'>\n"
            "        <ObjectName>A</ObjectName>\n"
            "        <MethodName>List</MethodName>\n"
            "        <BusComponentName>A &amp; Co</BusComponentName>\n"
            "        <Email>a@velk.local</Email>\n"
            "        <TimeOut>45000</TimeOut>\n"
            "    </Object>\n"
            "</WMSConfiguration>\n");
        // Without this check, a save that skipped the preview would only show up as a puzzling
        // difference between texts.
        QVERIFY(preview.shown);
        QCOMPARE(preview.current, wms);
        // The stored text and the preview's new text are both held against the same expectation,
        // so the operator is shown what is really written.
        QCOMPARE(test::storedDocument(*fixture.broker, fidawareConfig), expected);
        QCOMPARE(preview.next, expected);
        // The statement carried that text, escaped for the script.
        QVERIFY(fixture.broker->statements().contains(
            wmsWrite + QStringLiteral("<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?>\n") +
            expected.mid(expected.indexOf(QLatin1Char('\n')) + 1)
                .replace(QLatin1String("\\"), QLatin1String("\\\\")) +
            QStringLiteral("\")")));
        // The boxes show what the broker holds now.
        QCOMPARE(c.text("txtTimeOut"), QStringLiteral("45000"));
        // After a save the written values become the new starting point; otherwise closing the
        // window would ask about edits that are already stored.
        QVERIFY(!window->hasUnsavedEdits());
    }

    // Save with every value as read writes nothing and says so: section, EDI and object editing.
    void unchangedSaveWritesNothing_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::newRow("section") << "Lon";
        QTest::newRow("EDI") << "EDIMAN";
        QTest::newRow("object") << "Fidaware";
    }
    void unchangedSaveWritesNothing()
    {
        QFETCH(QString, interfaceName);
        test::EditorFixture fixture(interfaceName);
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        // Without a selected object the save would be refused with the "not found" message and
        // never reach the comparison of values.
        if (interfaceName == u"Fidaware")
            c.objects->setCurrentIndex(0);
        QVERIFY(!window->hasUnsavedEdits());
        // The handler is called directly because a click on a disabled button does nothing, and
        // the button stays disabled until a box changes.
        window->cmdSave_Click();
        QCOMPARE(prompts.texts(), QStringList{gui::nothingChangedMessage});
        // Counts writes only, as the save may still read the document.
        QCOMPARE(writesSent(*fixture.broker), 0);
    }

    // Object editing under the "all" login: a save, then the restore of the version before it.
    // The boxes show the restored text, and the next save works.
    void restoreThenSaveInObjectEditing()
    {
        test::EditorFixture fixture(QStringLiteral("all"));
        appState().location = QStringLiteral("Sweden");
        // Taken before the window changes anything; the restore must bring back exactly this text.
        const QString original = test::storedDocument(*fixture.broker, fidawareConfig);
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        auto* interfaces = child<QComboBox>(*window, "cmbCoveredInterface");
        interfaces->setCurrentIndex(interfaces->findText(QStringLiteral("Fidaware")));
        window->cmbCoveredInterface_Click();
        c.objects->setCurrentIndex(0);
        // Remembered as names and not as positions: the save moves the object to the end of the
        // document, and the restore moves it back.
        const QString object = c.objects->currentText();
        const QString method = c.methods->currentText();
        QCOMPARE(c.text("txtTimeOut"), QStringLiteral("30000"));
        c.box("txtTimeOut")->setText(QStringLiteral("45000"));
        test::answerSavePreview();
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        // From here on the recorded messages belong to the restore, which the position checked
        // further down relies on.
        prompts.clear();

        // Runs when the history dialog opens, while the click on cmdHistory is still in progress.
        // It has to be queued before that click, and it may use the locals by reference because it
        // runs before they go out of scope. The cast throws if a different dialog appears.
        gui::queueModalHook([&](QDialog& dialog) {
            auto& history = dynamic_cast<gui::frmHistory&>(dialog);
            // Index 1 selects the side to restore from; the comparison with the original text
            // below confirms that it is the version before the save.
            history.findChild<QComboBox*>(QStringLiteral("cmbSide"))->setCurrentIndex(1);
            // The restore asks for confirmation, so its answer must be waiting before the button
            // is clicked.
            prompts.queueAnswer(MessageAnswer::Yes);
            child<QPushButton>(history, "cmdRestore")->click();
            // Closing the dialog ends its modal loop and lets the outer click return.
            child<QPushButton>(history, "cmdClose")->click();
        });
        child<QPushButton>(*window, "cmdHistory")->click();
        // Message 0 is the question and message 1 the result. value() gives an empty string if the
        // second one never came.
        QCOMPARE(prompts.texts().value(1), QStringLiteral("The version was restored."));
        QCOMPARE(test::storedDocument(*fixture.broker, fidawareConfig), original);
        // The restore reads the document again, yet the operator must stay on the same object and
        // method.
        QCOMPARE(c.objects->currentText(), object);
        QCOMPARE(c.methods->currentText(), method);
        QCOMPARE(c.text("txtTimeOut"), QStringLiteral("30000"));
        QVERIFY(!window->hasUnsavedEdits());

        prompts.clear();
        // A third value, different from both the original and the saved one, so this write cannot
        // be mistaken for an earlier state. It also shows that the window works on the restored
        // document.
        c.box("txtTimeOut")->setText(QStringLiteral("50000"));
        test::answerSavePreview();
        c.save->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        QVERIFY(test::storedDocument(*fixture.broker, fidawareConfig)
                    .contains(QLatin1String("<TimeOut>50000</TimeOut>")));
    }

    // Unsaved edits go only after a Yes to the question, whose default is No; Escape, Exit and
    // closing the window all ask. Without edits nothing is asked.
    void unsavedEditsAreDiscardedOnlyOnYes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("discard");
        // Three ways to leave with three cases each give nine rows. The unedited rows have discard
        // set to false, yet the window is expected to close, as there is nothing to discard.
        for (const char* how : {"Escape", "Exit", "close"}) {
            QTest::addRow("%s, edited, No", how) << how << true << false;
            QTest::addRow("%s, edited, Yes", how) << how << true << true;
            QTest::addRow("%s, unedited", how) << how << false << false;
        }
    }
    void unsavedEditsAreDiscardedOnlyOnYes()
    {
        QFETCH(QString, how);
        QFETCH(bool, edited);
        QFETCH(bool, discard);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        if (edited)
            c.box("txtEmail")->setText(QStringLiteral("other@velk.local"));
        // Queued in the unedited rows too, where it must remain unused: a question there would be
        // recorded and fail the check for no messages.
        prompts.queueAnswer(discard ? MessageAnswer::Yes : MessageAnswer::No);
        if (how == u"Escape") {
            // Escape goes to a box inside the window, so it has to travel from the field up to the
            // window to count as leaving.
            fixture.focus(c.box("txtEmail"));
            QTest::keyClick(c.box("txtEmail"), Qt::Key_Escape);
        }
        else if (how == u"Exit")
            child<QPushButton>(*window, "cmdExit")->click();
        else
            window->parentWidget()->close();
        // The QPointer turns null only when the window is really destroyed, so pending deletions
        // are carried out before it is examined.
        test::EditorFixture::flushDeletes();
        if (edited) {
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY(prompts.messages[0].text.contains(QLatin1String("discard")));
            QCOMPARE(prompts.messages[0].buttons, MessageButtons::YesNoDefaultNo);
        } else {
            QVERIFY(prompts.messages.isEmpty());
        }
        // Edited with No gives false and the window stays; edited with Yes and unedited both give
        // true and it is gone.
        QCOMPARE(window.isNull(), discard || !edited);
        // The pointers in c lead to destroyed widgets once the window is gone, so the boxes are
        // read only if it still exists.
        if (window)
            QCOMPARE(c.text("txtEmail"), QStringLiteral("other@velk.local"));
    }

    // A group login's choice of another interface asks before it drops unsaved edits.
    void choosingAnotherInterfaceAsksFirst()
    {
        test::EditorFixture fixture(QStringLiteral("finance"));
        appState().location = QStringLiteral("Sweden");
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        auto* interfaces = child<QComboBox>(*window, "cmbCoveredInterface");
        interfaces->setCurrentIndex(interfaces->findText(QStringLiteral("Lon")));
        window->cmbCoveredInterface_Click();
        c.box("txtEmail")->setText(QStringLiteral("kept@velk.local"));
        // The list already shows the new choice when the question comes, so a No has to set it
        // back to "Lon" as well as keep the boxes and the edited interface.
        prompts.queueAnswer(MessageAnswer::No);
        interfaces->setCurrentIndex(interfaces->findText(QStringLiteral("Resax")));
        window->cmbCoveredInterface_Click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::YesNoDefaultNo);
        QCOMPARE(interfaces->currentText(), QStringLiteral("Lon"));
        QCOMPARE(window->editedInterface(), QStringLiteral("lon"));
        QCOMPARE(c.text("txtEmail"), QStringLiteral("kept@velk.local"));
        // The same choice again, this time with Yes: the first refusal must not block a later
        // change.
        prompts.queueAnswer(MessageAnswer::Yes);
        interfaces->setCurrentIndex(interfaces->findText(QStringLiteral("Resax")));
        window->cmbCoveredInterface_Click();
        QCOMPARE(window->editedInterface(), QStringLiteral("resax"));
        // The dropped edits must not carry over and mark the newly read interface as changed.
        QVERIFY(!window->hasUnsavedEdits());
    }

    // Choosing another object or method refills the boxes: with unsaved edits it asks first, and
    // a No keeps the choice and the edits as they were.
    void choosingAnotherObjectOrMethodAsksFirst_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<bool>("discard");
        for (const char* combo : {"object", "method"}) {
            QTest::addRow("%s, No", combo) << combo << false;
            QTest::addRow("%s, Yes", combo) << combo << true;
        }
    }
    // Begins at an object with two methods, so that both lists have another entry to go to. After
    // one edit the test changes one list and checks either that everything moved on or that both
    // lists and the boxes are as before.
    void choosingAnotherObjectOrMethodAsksFirst()
    {
        QFETCH(QString, combo);
        QFETCH(bool, discard);
        test::EditorFixture fixture(QStringLiteral("Fidaware"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        // Looked up by name, so the test does not rely on where the seeded document keeps this
        // object.
        const int items = int(entries(c.objects).indexOf(QStringLiteral("Q41zCRVwhwmdItems")));
        c.objects->setCurrentIndex(items);
        QCOMPARE(c.methods->currentText(), QStringLiteral("List"));
        QVERIFY(prompts.messages.isEmpty());

        c.box("txtTimeOut")->setText(QStringLiteral("180000"));
        prompts.queueAnswer(discard ? MessageAnswer::Yes : MessageAnswer::No);
        QComboBox* chosen = combo == u"object" ? c.objects : c.methods;
        // For objects, any index other than the current one will do: 1 if the current one is 0,
        // otherwise 0. For methods it is 1, because choosing the object has selected index 0.
        const int other = combo == u"object" ? (items == 0 ? 1 : 0) : 1;
        // The question is raised while setCurrentIndex() runs, which is why the answer is queued
        // first.
        chosen->setCurrentIndex(other);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QLatin1String("discard")));
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::YesNoDefaultNo);
        if (discard) {
            QCOMPARE(chosen->currentIndex(), other);
            // Compared with the typed value only, since the timeout that should appear depends on
            // the object or method chosen.
            QVERIFY(c.text("txtTimeOut") != u"180000");
            QVERIFY(!window->hasUnsavedEdits());
        } else {
            // A refused choice of an object must bring back its method too, or the boxes would
            // belong to a pair that the lists do not show.
            QCOMPARE(c.objects->currentIndex(), items);
            QCOMPARE(c.methods->currentText(), QStringLiteral("List"));
            QCOMPARE(c.text("txtTimeOut"), QStringLiteral("180000"));
            QCOMPARE(c.text("txtComponent"), QStringLiteral("CRVFWItemsBus"));
        }
        // Without edits another choice asks nothing.
        if (discard) {
            // Goes back to the first choice; the message count stays at one because the Yes above
            // left no edits.
            chosen->setCurrentIndex(combo == u"object" ? items : 0);
            QCOMPARE(prompts.messages.size(), 1);
        }
    }

    // Escape meant for an open list closes the list alone.
    void escapeInAnOpenListClosesOnlyTheList()
    {
        test::EditorFixture fixture(QStringLiteral("Fidaware"));
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        const Controls c(*window);
        // The edit makes a wrong outcome visible: if the key reached the window, it would ask
        // about discarding.
        c.box("txtEmail")->setText(QStringLiteral("other@velk.local"));
        fixture.focus(c.objects);
        c.objects->showPopup();
        // An open list is a popup widget of its own, and the key is sent there because it receives
        // the input while it is open.
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Escape);
        // Carries out any pending deletion, so a window that had been closed by mistake would be
        // gone before the checks below.
        test::EditorFixture::flushDeletes();
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(prompts.messages.isEmpty());
    }

    // Each row stands for one way of editing, with the control in which the operator can start
    // without using the mouse.
    void startsInItsFirstField_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("field");
        QTest::newRow("object editing") << "Fidaware" << "cmbObjectName";
        QTest::newRow("EDI") << "EDIMAN" << "txtEdiFileName";
        QTest::newRow("group login") << "all" << "cmbCoveredInterface";
    }
    void startsInItsFirstField()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, field);
        test::EditorFixture fixture(interfaceName);
        appState().location = QStringLiteral("Sweden");
        test::ScriptedPrompter prompts;
        const QPointer<frmConfig> window = frmConfig::load();
        // Asks for the window's own focus child, and checks it first because the next line reads
        // its name.
        QVERIFY(window->focusWidget());
        QCOMPARE(window->focusWidget()->objectName(), field);
    }
};

KESTRO_GUI_TEST_MAIN(FrmConfigTest)
#include "tst_frmconfig.moc"
