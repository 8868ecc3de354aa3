/*
 * Drives the ERP parameter window against a development broker and checks both what the operator
 * sees and what the broker ends up holding. Each test first builds an EditorFixture, which
 * supplies the broker, then a ScriptedPrompter that records messages and hands out queued answers,
 * and then opens the window through open(). Where the stored document has to differ from the
 * fixture's, it is replaced before the window opens for load cases and after it for save cases,
 * because a save reads the broker's text again. Answers to questions and to the save preview are
 * queued ahead of the action that raises them. Results are read from the row labels and boxes, the
 * recorded messages, the statements the broker received and the document it stores.
 */
#include "BrokerFileState.h"
#include "EditorFixture.h"
#include "config/ErpLayout.h"
#include "config/gui/frmERPParams.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QDomElement>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using kestro::test::child;
using kestro::test::RecordedMessage;

using namespace kestro;
using kestro::gui::frmERPParams;

namespace {
const QString financeParameters = QStringLiteral("finance-parameters.xml");
const QString financeRead = QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(1)");
// Stops at the opening quote of the argument, so tests can match it as a prefix whatever document
// follows. The read and reload statements are complete and are compared whole.
const QString financeWrite = QStringLiteral("\\CRVFinance\\GlobalScripts\\writeParamFile.run(\"");
const QString financeReload =
    QStringLiteral("\\CRVFinance\\GlobalObjects\\ParameterFile\\getFinanceParameters.run()");
const QString savedMessage = QStringLiteral("Parameters saved successfully!");

// A parameter document with one section "Test" of the given number of children.
QString sectionOfSize(int children, const QString& name = QStringLiteral("Value"))
{
    // InterfaceName is written here and counts as the first child. The loop below therefore starts
    // at 1 and adds children - 1 elements: a size of 5 gives InterfaceName and four more, which
    // the window shows as 5 rows.
    QString text = QStringLiteral(
        "<?xml version=\"1.0\"?><Parameters><Test><InterfaceName>Test</InterfaceName>");
    for (int i = 1; i < children; ++i)
        text += QStringLiteral("<%2%1>v%1</%2%1>").arg(i).arg(name);
    return text + QStringLiteral("</Test></Parameters>");
}

// A parameter document `depth` levels deep: the section "Test" with a plain row "Value" and a
// row "Deep" nested down to that depth.
QString deepSection(int depth)
{
    // The three fixed levels are taken off so that the innermost <d> lies exactly at the requested
    // depth: 256 gives 253 nested elements and 257 gives 254. The text "x" inside them adds no
    // element level. A depth below 3 would give a negative count.
    const int nested = depth - 3; // Parameters, Test, Deep
    return QStringLiteral("<?xml version=\"1.0\"?>\n<Parameters><Test><InterfaceName>Test"
                          "</InterfaceName><Value>v</Value><Deep>") +
           QStringLiteral("<d>").repeated(nested) + QStringLiteral("x") +
           QStringLiteral("</d>").repeated(nested) +
           QStringLiteral("</Deep></Test></Parameters>\n");
}

// Parses the document the broker holds at the time of the call, so it shows the result of a save
// independently of the window. The section must be a direct child of the root. A tag that isn't
// there yields a null element whose text is empty, so a comparison with a real value fails instead
// of crashing.
QDomElement storedSection(const test::DevBroker& broker, const QString& tag)
{
    return test::parsed(test::storedDocument(broker, financeParameters))
        .documentElement()
        .firstChildElement(tag);
}

// The widget that Tab moves to from this one.
QWidget* nextOnTab(QWidget* widget)
{
    // The focus chain is a ring that also holds labels and containers, so widgets that don't take
    // focus by Tab are stepped over. The walk stops when it is back at the start, which is then
    // returned if nothing else accepts Tab. Enabled state isn't looked at, so a disabled box can
    // still be returned.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Lists the label texts in row order. Rows in rowLabels() and rowBoxes() share their index, so a
// position found in this list is used directly to reach the matching box.
QStringList names(const frmERPParams& window)
{
    QStringList list;
    for (const QLabel* label : window.rowLabels())
        list.append(label->text());
    return list;
}
} // namespace

// Every test creates its own fixture, prompter and window, so no broker document or queued answer
// is carried from one to the next through this class, which has no fields.
class FrmErpParamsTest : public QObject {
    Q_OBJECT
private:
    // The key must be set before getFormControls(), which looks up the section and builds the rows
    // from it. The result is a QPointer because the window can delete itself, on a failed load or
    // when it is closed; the tests then see null instead of a dangling pointer.
    QPointer<frmERPParams> open(const QString& key)
    {
        QPointer<frmERPParams> window = frmERPParams::load();
        window->strLInterface = key;
        window->getFormControls();
        return window;
    }

private Q_SLOTS:
    void buildsOneRowPerElement_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("key matches a lower-cased InterfaceName")
            << "EPOS"
            << "EPOSBankTrans"
            << QStringList{"InterfaceName", "Company",  "FinancialCompany", "TransactionType",
                           "BankAccount",   "Currency", "LedgerAccount"};
        QTest::newRow("Alcoa's own parameter file")
            << "Alcoa"
            << "alcoa" << QStringList{"InterfaceName", "Company",      "PurchaseOffice", "Buyer",
                                      "Supplier",      "Warehouse",    "OrderType",      "Currency",
                                      "InboundFolder", "ArchiveFolder"};
        // The "all" login has no file of its own: each set is read from its interface's file.
        QTest::newRow("all: Alcoa's set from Alcoa's file")
            << "all"
            << "alcoa" << QStringList{"InterfaceName", "Company",      "PurchaseOffice", "Buyer",
                                      "Supplier",      "Warehouse",    "OrderType",      "Currency",
                                      "InboundFolder", "ArchiveFolder"};
        QTest::newRow("all: EPOS bank transactions from the finance file")
            << "all"
            << "EPOSBankTrans"
            << QStringList{"InterfaceName", "Company",  "FinancialCompany", "TransactionType",
                           "BankAccount",   "Currency", "LedgerAccount"};
    }
    void buildsOneRowPerElement()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, key);
        QFETCH(QStringList, rows);
        test::EditorFixture fixture(interfaceName);
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(key);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(names(*window), rows);
        for (int i = 0; i < rows.size(); ++i) {
            // The object names count from zero in row order: lbl0 and txt0 are the InterfaceName
            // row. They must be the very widgets that rowLabels() and rowBoxes() return, which is
            // why pointers are compared and not texts.
            QCOMPARE(child<QLabel>(*window, QStringLiteral("lbl%1").arg(i)),
                     window->rowLabels()[i]);
            auto* box = child<QLineEdit>(*window, QStringLiteral("txt%1").arg(i));
            QCOMPARE(box, window->rowBoxes()[i]);
            // Only the InterfaceName row is read-only.
            QCOMPARE(box->isEnabled(), i != 0);
            QCOMPARE(box->font().family(), QStringLiteral("Arial"));
            QVERIFY(box->font().bold());
        }
        // Tab runs down the rows in their order, then along the buttons from the left.
        for (int i = 0; i + 1 < rows.size(); ++i)
            QCOMPARE(nextOnTab(window->rowBoxes()[i]), window->rowBoxes()[i + 1]);
        // The last row leads to the history button and that one to Save. Putting another button
        // between them, or adding them to the window in another order, breaks this chain.
        QCOMPARE(nextOnTab(window->rowBoxes().last()),
                 child<QPushButton>(*window, "cmdHistory"));
        QCOMPARE(nextOnTab(child<QPushButton>(*window, "cmdHistory")),
                 child<QPushButton>(*window, "cmdSave"));
        // The first box shows the element's own text, not the key used to find it: the key
        // EPOSBankTrans finds a section whose InterfaceName reads eposbanktrans. Lookup therefore
        // ignores case while the display keeps the stored spelling.
        QCOMPARE(window->rowBoxes()[0]->text(), key.toLower() == u"eposbanktrans"
                                                    ? QStringLiteral("eposbanktrans")
                                                    : QStringLiteral("alcoa"));
    }

    // Rows are laid out from the measures of their font: every label shows its whole name inside
    // the frame, right beside its box; the rows never overlap; a scroll bar only when the rows
    // do not fit. Lon has 12 rows (two columns); the test sections 5 and 30.
    void rowsAreLaidOutFromTheFont_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("twoColumns");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("5 rows") << sectionOfSize(5) << "Test" << 5 << false << false;
        QTest::newRow("12 rows") << QString() << "lon" << 12 << true << false;
        // As many rows as the case before but with much wider labels, so the column width has to
        // follow the longest name instead of a fixed measure.
        QTest::newRow("12 long names") << sectionOfSize(12, "SocialChargesAccount") << "Test" << 12
                                       << true << false;
        QTest::newRow("30 rows") << sectionOfSize(30) << "Test" << 30 << true << true;
    }
    void rowsAreLaidOutFromTheFont()
    {
        QFETCH(QString, document);
        QFETCH(QString, key);
        QFETCH(int, rows);
        QFETCH(bool, twoColumns);
        QFETCH(bool, scrolls);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        // An empty document column leaves the fixture's own parameter file in place, as the 12-row
        // case needs; the other cases replace it before the window reads it.
        if (!document.isEmpty())
            QVERIFY(test::storeDocument(*fixture.broker, financeParameters, document));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(key);
        QCOMPARE(window->rowBoxes().size(), rows);
        QWidget* area = window->rowArea();
        bool secondColumn = false;
        for (int i = 0; i < rows; ++i) {
            const QLabel* label = window->rowLabels()[i];
            const QLineEdit* box = window->rowBoxes()[i];
            const QRect l = label->geometry();
            QVERIFY2(l.left() >= 0, qPrintable(label->text()));
            // contentsRect() leaves out the frame around the label, so a label just as wide as its
            // text would fail here once it has a border.
            QVERIFY2(label->contentsRect().width() >=
                         label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
            // QRect::right() is the last pixel inside the rectangle, left + width - 1. A label at
            // 10 with width 50 ends at 59, so the box may start at 60 and the strict comparison
            // still holds. The same counting applies to the area's width below.
            QVERIFY(l.right() < box->x());
            QCOMPARE(l.top(), box->y());
            QVERIFY(box->geometry().right() < area->width());
            QCOMPARE(label->buddy(), box);
            QCOMPARE(box->accessibleName(), label->text());
            // No column number is exposed by the window, so a second column is recognised by a box
            // that starts further right than the first one.
            if (box->x() > window->rowBoxes()[0]->x())
                secondColumn = true;
            // Each box is compared with all earlier ones, not just its neighbour, because a box in
            // the second column could run into one many rows before it. For 30 rows that makes 435
            // pairs.
            for (int j = 0; j < i; ++j)
                QVERIFY(!window->rowBoxes()[j]->geometry().intersects(box->geometry()));
        }
        QCOMPARE(secondColumn, twoColumns);
        auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("frParamsScroll"));
        // The policy is compared instead of the bar's visibility, so the result rests on the
        // decision the window made. Without a permanent bar the whole row area has to fit into the
        // scroll frame, otherwise rows could be cut off unnoticed.
        QCOMPARE(scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, scrolls);
        if (!scrolls)
            QVERIFY(area->height() <= scroll->height());
    }

    void largeSectionStaysReachable()
    {
        test::EditorFixture fixture(QStringLiteral("Twin"));
        QVERIFY(test::storeDocument(*fixture.broker, financeParameters, sectionOfSize(120)));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("test"));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(window->rowBoxes().size(), 120);
        QLineEdit* last = window->rowBoxes().last();
        // Three things together make the last row reachable: the area extends down to it, the bar
        // has a range to move through, and after scrolling some part of the box is really visible.
        // An area that is too short would clip the box however far it is scrolled.
        QVERIFY(window->rowArea()->height() >= last->geometry().bottom());
        auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("frParamsScroll"));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->ensureWidgetVisible(last);
        QVERIFY(last->visibleRegion().isEmpty() == false);
    }

    void saveWritesBackByPositionThenReloads()
    {
        test::EditorFixture fixture(QStringLiteral("Resax"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("Resax"));
        // indexOf() gives -1 for a missing name and 0 is the disabled InterfaceName row, so a
        // result above 0 proves that the row exists and can be edited.
        const int currency = int(names(*window).indexOf(QStringLiteral("Currency")));
        QVERIFY(currency > 0);
        // The blanks around the value are deliberate: they must reach the broker's file unchanged,
        // which a trim on the way would break.
        window->rowBoxes()[currency]->setText(QStringLiteral(" EUR "));
        // Has to come before the click, because the preview opens while the click is being handled
        // and the click returns after the preview is answered.
        test::answerSavePreview();
        child<QPushButton>(*window, "cmdSave")->click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        const QStringList sent = fixture.broker->statements();
        // The four statements are the read when the window opened, a second read at the start of
        // the save, the write, and the reload. The second read lets the save work on the broker's
        // current document instead of the one loaded earlier.
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent[0], financeRead);
        QCOMPARE(sent[1], financeRead);
        QVERIFY(sent[2].startsWith(financeWrite));
        QCOMPARE(sent[3], financeReload);
        const QDomElement section = storedSection(*fixture.broker, QStringLiteral("Resax"));
        QCOMPARE(section.firstChildElement(QStringLiteral("Currency")).text(),
                 QStringLiteral(" EUR "));
        QCOMPARE(section.firstChildElement(QStringLiteral("InterfaceName")).text(),
                 QStringLiteral("Resax"));
        // Another section of the same document keeps its value, which shows that a save replaces
        // the edited section's texts and carries the rest over.
        QCOMPARE(storedSection(*fixture.broker, QStringLiteral("Lon"))
                     .firstChildElement(QStringLiteral("Currency"))
                     .text(),
                 QStringLiteral("SEK"));
    }

    // When the broker's section changed shape since the rows were built, Save writes nothing,
    // names the rows that no longer match and offers to read the parameters again.
    void saveRefusesASectionThatChangedShape_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No keeps the window") << int(MessageAnswer::No);
        QTest::newRow("Yes reads the section again") << int(MessageAnswer::Yes);
    }
    void saveRefusesASectionThatChangedShape()
    {
        QFETCH(int, answer);
        test::EditorFixture fixture(QStringLiteral("Twin"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("twin"));
        QCOMPARE(names(*window),
                 (QStringList{"InterfaceName", "Company", "FinancialCompany", "TransactionType",
                              "Currency", "LedgerAccount", "BatchUser"}));
        // Meanwhile the broker's file gained an element in front of TransactionType.
        QString text = test::storedDocument(*fixture.broker, financeParameters);
        // The new element becomes the fourth one and pushes the rest down, so a save by position
        // would put the TransactionType text into Region. The messages below count rows from one:
        // index 3 in the window is "row 4". The stored section now has 8 elements against 7 rows,
        // hence "row 8: BatchUser, new".
        text.replace(QStringLiteral("<TransactionType>TWN"),
                     QStringLiteral("<Region>NORD</Region><TransactionType>TWN"));
        QVERIFY(test::storeDocument(*fixture.broker, financeParameters, text));
        // Starts at 1 because row 0 is the disabled InterfaceName. Filling every other box makes
        // it visible afterwards whether the typed texts were kept or replaced.
        for (int i = 1; i < window->rowBoxes().size(); ++i)
            window->rowBoxes()[i]->setText(QStringLiteral("new%1").arg(i));
        prompts.queueAnswer(MessageAnswer(answer));
        // No preview answer is queued: the shape is compared before a preview would open, so the
        // question is the one message expected.
        window->cmdSave_Click();
        QCOMPARE(prompts.messages.size(), 1);
        const RecordedMessage& message = prompts.messages[0];
        QCOMPARE(message.buttons, MessageButtons::YesNoDefaultNo);
        QCOMPARE(message.title, QStringLiteral("Velk"));
        for (const char* row : {"row 4: TransactionType, now Region",
                                "row 5: Currency, now TransactionType",
                                "row 6: LedgerAccount, now Currency",
                                "row 7: BatchUser, now LedgerAccount", "row 8: BatchUser, new"})
            QVERIFY2(message.text.contains(QString::fromLatin1(row)), qPrintable(message.text));
        // Company stands in front of the inserted element and still matches, so it must not be
        // named among the changed rows.
        QVERIFY(!message.text.contains(QStringLiteral("row 2")));
        QVERIFY(message.text.contains(QStringLiteral("Nothing was saved.")));
        QCOMPARE(test::storedDocument(*fixture.broker, financeParameters), text);
        for (const QString& sent : fixture.broker->statements())
            QVERIFY(!sent.startsWith(financeWrite));
        // After Yes the rows come from the new section: eight of them, with Company back at 100
        // from the file. After No the seven rows and the typed "new1" are still there.
        if (MessageAnswer(answer) == MessageAnswer::Yes) {
            QCOMPARE(names(*window).value(3), QStringLiteral("Region"));
            QCOMPARE(window->rowBoxes().size(), 8);
            QCOMPARE(window->rowBoxes()[1]->text(), QStringLiteral("100"));
        } else {
            QCOMPARE(names(*window).value(3), QStringLiteral("TransactionType"));
            QCOMPARE(window->rowBoxes()[1]->text(), QStringLiteral("new1"));
        }
    }

    void brokerFailureDuringSaveIsNotFollowedBySuccess()
    {
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("lon"));
        const QString before = test::storedDocument(*fixture.broker, financeParameters);
        // The marker is matched by the start of the write statement, so reading still works and
        // the failure strikes at the write alone. The expected list with just the broker's text
        // then rules out a success message after it.
        QVERIFY(test::markScriptError(*fixture.broker, financeWrite,
                                      QStringLiteral("Permission denied")));
        window->rowBoxes()[1]->setText(QStringLiteral("999"));
        test::answerSavePreview();
        window->cmdSave_Click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Permission denied")});
        QCOMPARE(test::storedDocument(*fixture.broker, financeParameters), before);
    }

    void loadProblemsAreTold_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unloaded");
        QTest::newRow("empty file") << ""
                                    << "lon"
                                    << "ERP parameter file not found!" << true;
        QTest::newRow("not well-formed") << "<FinanceParameters><Lon>"
                                         << "lon"
                                         << "No ERP parameters found for this interface. Please "
                                            "make sure that Broker address is valid."
                                         << false;
        QTest::newRow("no such section") << QString() << "Payroll"
                                         << "No ERP parameters found for this interface." << false;
        // One level past the limit. The same section at 256 levels is opened and saved in
        // previewIsWhatTheBrokerThenHolds, so the two tests hold the boundary from both sides.
        QTest::newRow("deeper than the limit")
            << deepSection(257) << "Test"
            << "The ERP parameter file is nested deeper than 256 levels, the most this console "
               "reads; it was not opened."
            << false;
    }
    void loadProblemsAreTold()
    {
        QFETCH(QString, document);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(bool, unloaded);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        // Null and empty differ here: a null document keeps the fixture's file, while "" is stored
        // and makes the broker hold an empty one. Testing isEmpty() instead would drop the "empty
        // file" case.
        if (!document.isNull())
            QVERIFY(test::storeDocument(*fixture.broker, financeParameters, document));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(key);
        QCOMPARE(prompts.texts(), QStringList{message});
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Velk"));
        // A window that unloads itself is deleted later, not during the call, so pending deletes
        // are run before the pointer is compared. Without this the window would still seem to
        // exist.
        test::EditorFixture::flushDeletes();
        QCOMPARE(window.isNull(), unloaded);
        if (window)
            QVERIFY(window->rowBoxes().isEmpty());
    }

    void saveProblemsAreToldAndWriteNothing_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("file gone")
            << ""
            << "ERP parameter file not found. Please give a valid Broker address!";
        QTest::newRow("not well-formed") << "<FinanceParameters>"
                                         << "The ERP parameter file could not be read: ";
        // An empty message start means that the prompter must record nothing at all; the test then
        // rests on the absence of a write.
        QTest::newRow("section gone") << "<FinanceParameters/>"
                                      << "";
    }
    void saveProblemsAreToldAndWriteNothing()
    {
        QFETCH(QString, document);
        QFETCH(QString, messageStart);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("lon"));
        QVERIFY(prompts.messages.isEmpty());
        // Replaced after the window has loaded its rows without a message, so the problem is met
        // by the save's own read and not by the load.
        QVERIFY(test::storeDocument(*fixture.broker, financeParameters, document));
        window->cmdSave_Click();
        if (messageStart.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            // Compared by its start because the parser's own explanation follows the colon in the
            // "not well-formed" case.
            QVERIFY2(prompts.messages[0].text.startsWith(messageStart),
                     qPrintable(prompts.messages[0].text));
        }
        for (const QString& statement : fixture.broker->statements())
            QVERIFY(!statement.startsWith(financeWrite));
    }

    // The preview compares exactly the broker's text with exactly what it holds after the save;
    // the declaration, the comment, the prefixes and the layout stay as they were. The document
    // at the depth limit saves like any other.
    void previewIsWhatTheBrokerThenHolds_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected");
        const QString params = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<!-- finance parameters, kept by hand -->\n"
            "<fp:FinanceParameters xmlns:fp=\"urn:velk:finance\">\n"
            "  <Lon>\n"
            "    <InterfaceName>lon</InterfaceName>\n"
            "    <fp:Company attr='1'>100</fp:Company>\n"
            "    <fp:Currency>SEK</fp:Currency>\n"
            "  </Lon>\n"
            "</fp:FinanceParameters>\n");
        QString changed = params;
        // The test types "EUR & more"; in the file the ampersand has to appear as &amp;.
        // Everything else, down to the single quotes around attr and the fp: prefix, must be
        // identical to the input. The row is still found under the name Currency, without its
        // prefix.
        changed.replace(QStringLiteral("<fp:Currency>SEK<"), QStringLiteral("<fp:Currency>EUR &amp; more<"));
        QTest::newRow("prefixed document") << params << "lon" << "Currency" << changed;
        // replace() changes this string in place. The row receives the original first because the
        // operands of << are evaluated from left to right since C++17, so the document column
        // holds "v" and the expected column the edited text.
        QString deep = deepSection(256);
        QTest::newRow("at the depth limit")
            << deep << "Test" << "Value"
            << deep.replace(QStringLiteral("<Value>v<"), QStringLiteral("<Value>EUR &amp; more<"));
    }
    void previewIsWhatTheBrokerThenHolds()
    {
        QFETCH(QString, document);
        QFETCH(QString, key);
        QFETCH(QString, row);
        QFETCH(QString, expected);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        QVERIFY(test::storeDocument(*fixture.broker, financeParameters, document));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(key);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join('|')));
        const qsizetype index = names(*window).indexOf(row);
        QVERIFY(index > 0);
        window->rowBoxes()[index]->setText(QStringLiteral("EUR & more"));
        // Filled in while the save runs, when the preview opens, so it has to exist until
        // cmdSave_Click() returns. The shown flag tells an empty text from a preview that never
        // opened.
        test::PreviewTexts preview;
        test::answerSavePreview(preview);
        window->cmdSave_Click();
        QCOMPARE(prompts.texts(), QStringList{savedMessage});
        QVERIFY(preview.shown);
        QCOMPARE(preview.current, document);
        // The stored document and the preview's right side are each compared with the same
        // expected text, which ties what the operator approved to what was written.
        QCOMPARE(test::storedDocument(*fixture.broker, financeParameters), expected);
        QCOMPARE(preview.next, expected);
        QVERIFY(!window->hasUnsavedEdits());
    }

    // Unsaved edits go only after a Yes to the question (default No); Escape, Exit and closing
    // ask alike.
    void unsavedEditsAreDiscardedOnlyOnYes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("discard");
        // Three ways of leaving times two answers gives six rows, named for instance "Escape, No".
        // All of them expect the same question.
        for (const char* how : {"Escape", "Exit", "close"}) {
            QTest::addRow("%s, No", how) << how << false;
            QTest::addRow("%s, Yes", how) << how << true;
        }
    }
    void unsavedEditsAreDiscardedOnlyOnYes()
    {
        QFETCH(QString, how);
        QFETCH(bool, discard);
        test::EditorFixture fixture(QStringLiteral("Lon"));
        test::ScriptedPrompter prompts;
        const QPointer<frmERPParams> window = open(QStringLiteral("lon"));
        QLineEdit* box = window->rowBoxes()[1];
        box->setText(box->text() + QStringLiteral("9"));
        prompts.queueAnswer(discard ? MessageAnswer::Yes : MessageAnswer::No);
        if (how == u"Escape") {
            fixture.focus(box);
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (how == u"Exit") {
            child<QPushButton>(*window, "cmdExit")->click();
        } else {
            // Closes the widget around the window, the path a title bar takes, so the question
            // must also be asked when the close doesn't start in the window itself.
            window->parentWidget()->close();
        }
        test::EditorFixture::flushDeletes();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].buttons, MessageButtons::YesNoDefaultNo);
        // The window is gone exactly when the answer was Yes; after No it must survive the flushed
        // deletes.
        QCOMPARE(window.isNull(), discard);
    }
};

// The Q_OBJECT class is defined in this .cpp, so the output of moc is included below it, after the
// full class definition.
KESTRO_GUI_TEST_MAIN(FrmErpParamsTest)
#include "tst_frmerpparams.moc"
