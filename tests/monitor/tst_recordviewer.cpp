/*
 * Checks the window that shows one stored record as indented XML, both alone and as the event
 * viewer opens it. The tests that build a viewer directly hand it a text, let the event loop run
 * until the background formatting is over, then compare the shown copy, the stored text and saved
 * files. Two tests call the formatter itself for extreme input. The tests with a database fill
 * tables, set the login, connection lookup and output folder before building the form, and then
 * look for the viewer among the application's top-level windows. Those settings outlive a single
 * form, so they are reset after it is destroyed.
 */
#include "monitor/details/DocumentOpener.h"
#include "monitor/details/OutputFolder.h"
#include "monitor/gui/QsciHeaders.h"
#include "monitor/gui/RecordViewer.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/ApplicationState.h"
#include "base/FileChooser.h"
#include "support/FixedChooser.h"
#include "support/EventDb.h"
#include "support/Files.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <sys/resource.h>

using namespace kestro;
using gui::RecordViewer;
using kestro::test::child;
using kestro::test::FixedChooser;

namespace {
// Plays a desktop that has no program for the file: it notes the path and returns false. That
// answer drives the event viewer into its fallback, and the list shows how often the desktop was
// asked.
class RefusingOpener final : public monitor::DocumentOpener {
public:
    bool openDocument(const QString& path) override
    {
        asked << path;
        return false;
    }
    QStringList asked;
};

bool waitReady(RecordViewer& viewer)
{
    // qWaitFor keeps processing events while it polls, so the formatter's result can reach the
    // viewer. A plain sleep would block that delivery. After 60 seconds it gives up and returns
    // false, which callers check with QVERIFY.
    return QTest::qWaitFor([&viewer] { return !viewer.isFormatting(); }, 60000);
}

QList<RecordViewer*> openViewers()
{
    QList<RecordViewer*> viewers;
    // The event viewer hands out no pointer to the window it opens, so the tests find it here.
    // Hidden windows are skipped, so a viewer that is closed but still in memory does not count as
    // open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<RecordViewer*>(w); v && v->isVisible())
            viewers << v;
    return viewers;
}

void closeViewers()
{
    // The loop walks a list of its own, so windows that vanish from the application's list while
    // closing do not disturb it.
    for (RecordViewer* v : openViewers())
        v->close();
    // A deletion requested with deleteLater waits for the event loop. Sending the DeferredDelete
    // events here carries it out at once, so the window is gone before the caller goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// One record of each kind whose every column holds a text of its own, the long ones with blanks
// around and a final line break, as other writers leave them.
void addRecordsOfEveryKind(test::EventDb& db)
{
    // Object_name differs from Interface_name on purpose: the Lon view is expected to show "LON"
    // under "Object Name", so a mix-up of the two columns would show.
    db.insert(QStringLiteral("EVENT_LOG_TABLE"),
              {{"Event_id", 31}, {"Interface_name", "LON"}, {"Object_name", " Vouchers "},
               {"Event_date", "2026-12-17 09:00:00"}, {"Event_status", 0},
               {"Error_type", "E1"}, {"Error_code", "-7"},
               {"Key_information", "  <Key>31</Key>\r\n"}, {"Error_description", " failed\n"}});
    // Both tables get the same column names but different ids and texts, so a record read from the
    // wrong table is noticed. Status holds "e" and Error_Status 1, and the received and sent times
    // differ by a minute, which reveals the column a view really reads.
    for (const char* table : {"UPLOAD_TABLE", "DOWNLOAD_TABLE"}) {
        const bool upload = QLatin1String(table) == QLatin1String("UPLOAD_TABLE");
        db.insert(QLatin1String(table),
                  {{upload ? "Upload_Id" : "Download_Id", upload ? 32 : 33},
                   {"Interface_name", "FIDAWARE"},
                   {"Object_Name", upload ? "Receipts" : "Orders"},
                   {"Data_received", "2026-12-17 09:01:00"},
                   {"Data_sent", "2026-12-17 09:02:00"},
                   {"Status", "e"},
                   {"Error_Status", 1},
                   {"Error_type", upload ? "U-type" : "D-type"},
                   {"Error_code", upload ? "U7" : "D7"},
                   {"Data", upload ? " <Receipt/>\n" : "\t<Order/>\r\n"},
                   {"Response", upload ? "<Refused/> \n" : " <Answer>no</Answer>\n"},
                   {"Error_description", upload ? "upload failed " : "download failed\r\n"}});
    }
}

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A failed QVERIFY or QCOMPARE returns from the test function at once, so
// what follows it in that function does not run.
class tst_RecordViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and every data row. Without it, a viewer left open by a
    // failed check would be counted by openViewers() in the next test.
    void cleanup() { closeViewers(); }

    void formatsACopyAndKeepsTheStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("formatted");
        // Elements that hold other elements are spread over lines with two blanks per level, while
        // a leaf such as Qty stays on one line. The entity &amp; is not decoded, and a line break
        // is added at the end.
        QTest::newRow("nested record")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Order no=\"7\"><Line><Item>A &amp; "
               "B</Item><Qty>2</Qty></Line><!-- note --><Empty/></Order>"
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Order no=\"7\">\n  <Line>\n"
               "    <Item>A &amp; B</Item>\n    <Qty>2</Qty>\n  </Line>\n  <!-- note -->\n"
               "  <Empty/>\n</Order>\n"
            << true;
        // The old line break and tabs between tags give way to the new indentation instead of
        // adding to it, and no declaration is invented.
        QTest::newRow("already indented, no declaration")
            << "<A>\n\t\t<B>x</B>\n</A>"
            << "<A>\n  <B>x</B>\n</A>\n" << true;
        // Blanks may be changed only where they carry no content. A leaf that holds just a blank
        // or a tab keeps it, the blank between two CDATA sections stays, and Mixed remains on one
        // line because a break beside its text would alter that text.
        QTest::newRow("blank separator and blanks between CDATA sections")
            << "<Cfg><Seperator> </Seperator><Tab>\t</Tab><C><![CDATA[a]]> <![CDATA[b]]></C>"
               "<Mixed>x <b>y</b> z</Mixed></Cfg>"
            << "<Cfg>\n  <Seperator> </Seperator>\n  <Tab>\t</Tab>\n"
               "  <C><![CDATA[a]]> <![CDATA[b]]></C>\n  <Mixed>x <b>y</b> z</Mixed>\n</Cfg>\n"
            << true;
        // Quotes, the double blank between attributes, the pair <e></e> and the reference &#65;
        // come through unchanged. No break is put between the processing instruction, the
        // reference and </a>, since the reference is text.
        QTest::newRow("tokens copied as stored")
            << "<a x='1'  y=\"&amp;\"><e></e><?pi data?>&#65;</a>"
            << "<a x='1'  y=\"&amp;\">\n  <e></e>\n  <?pi data?>&#65;</a>\n" << true;
        // Line is not closed before </Order>, so the text is shown exactly as stored, without even
        // the added final line break.
        QTest::newRow("not well-formed") << "<Order><Line>1</Order>"
                                         << "<Order><Line>1</Order>" << false;
        QTest::newRow("not XML at all") << "ORDER;7;A,B" << "ORDER;7;A,B" << false;
    }
    void formatsACopyAndKeepsTheStoredText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, formatted);
        RecordViewer viewer(QStringLiteral("Record 1: Data"), stored, QStringLiteral("x.xml"));
        viewer.show();
        QVERIFY(waitReady(viewer));
        QCOMPARE(viewer.shownText(), shown);
        QCOMPARE(viewer.storedText(), stored);
        QCOMPARE(viewer.isFormatted(), formatted);
        // Ties the note to the outcome in both directions: a formatted record must not carry this
        // message, and an unformatted one must.
        QCOMPARE(viewer.noteText().contains(QLatin1String("not well-formed XML")), !formatted);
        QVERIFY(viewer.editor()->isReadOnly());
        QVERIFY(viewer.editor()->lexer()->inherits("QsciLexerXML"));
    }

    void findsAWordAndWrapsAround()
    {
        RecordViewer viewer(QStringLiteral("Record 1: Data"),
                            QStringLiteral("<Order><Item>bolt</Item><Item>Nut</Item></Order>"),
                            QStringLiteral("x.xml"));
        viewer.show();
        QVERIFY(waitReady(viewer));
        QTest::keyClick(&viewer, Qt::Key_F, Qt::ControlModifier);
        auto* find = child<QLineEdit>(viewer, "txtFind");
        QVERIFY(find->isVisible());
        QTest::keyClicks(find, QStringLiteral("nut"));
        QTest::keyClick(find, Qt::Key_Return);
        int line = -1, index = -1, lineTo = -1, indexTo = -1;
        viewer.editor()->getSelection(&line, &index, &lineTo, &indexTo);
        QCOMPARE(viewer.editor()->selectedText(), QStringLiteral("Nut"));
        QCOMPARE(line, 2);
        // The only place: found again there.
        QVERIFY(viewer.findNext());
        viewer.editor()->getSelection(&line, &index, &lineTo, &indexTo);
        QCOMPARE(line, 2);
        // From the cursor on, then wrapping around to the first line.
        find->setText(QStringLiteral("item"));
        QVERIFY(viewer.findNext());
        viewer.editor()->getSelection(&line, &index, &lineTo, &indexTo);
        QCOMPARE(line, 2);
        QCOMPARE(viewer.editor()->selectedText(), QStringLiteral("Item"));
        QVERIFY(viewer.findNext());
        viewer.editor()->getSelection(&line, &index, &lineTo, &indexTo);
        QCOMPARE(line, 1);
        // The text contains "Item" but not "ITEM", so with match case on the search must fail even
        // after wrapping.
        child<QCheckBox>(viewer, "chkMatchCase")->setChecked(true);
        find->setText(QStringLiteral("ITEM"));
        QVERIFY(!viewer.findNext());
        find->setText(QStringLiteral("washer"));
        QVERIFY(!viewer.findNext());
        QCOMPARE(child<QLabel>(viewer, "lblFindResult")->text(), QStringLiteral("Not found"));
    }

    // The copy is formatted on a worker: the window is there at once, and the console's event
    // loop keeps running while a 10 MB record is prepared.
    void largeRecordDoesNotHoldTheConsole()
    {
        QString stored = QStringLiteral("<Orders>");
        const QString order = QStringLiteral(
            "<Order><No>%1</No><Customer>Velk Svenska AB</Customer><Line><Item>bolt-%1</Item>"
            "<Qty>12</Qty></Line></Order>");
        int orders = 0;
        // size() counts UTF-16 units, so the loop stops just past 10 Mi characters. arg() replaces
        // both %1 marks with the same number, and the counter is needed later for the expected
        // line count.
        while (stored.size() < 10 * 1024 * 1024)
            stored += order.arg(++orders);
        stored += QStringLiteral("</Orders>");
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        // A timer with interval 0 fires whenever the event loop gets round to it. Its count stays
        // at 0 if formatting blocks the thread that runs this loop.
        timer.start(0);
        RecordViewer viewer(QStringLiteral("Record 1: Data"), stored, QStringLiteral("x.xml"));
        viewer.show();
        // Checked before the event loop runs in waitReady, so the window must already report the
        // pending work and explain it in its note.
        QVERIFY(viewer.isFormatting());
        QVERIFY(viewer.noteText().startsWith(QLatin1String("Formatting the record")));
        QSignalSpy ready(&viewer, &RecordViewer::ready);
        QVERIFY(waitReady(viewer));
        const int ticksWhileFormatting = ticks;
        QCOMPARE(ready.count(), 1);
        QVERIFY2(ticksWhileFormatting > 0, "the event loop stood still while formatting");
        QVERIFY(viewer.isFormatted());
        // Each order takes 8 lines: Order, No, Customer, Line, Item, Qty and the two closing tags
        // of Line and Order. The leading 1 is <Orders>; the 2 at the end are </Orders> and the
        // empty line after the final break. Three orders would give 27.
        QCOMPARE(viewer.editor()->lines(), 1 + orders * 8 + 2);
        QCOMPARE(viewer.storedText().size(), stored.size());
    }

    void saveAsWritesTheStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("bytes");
        // The byte literal is split before the "e" because a hex escape takes in every hex digit
        // that follows; unsplit, \x9fe would be read as one value too large for a char.
        QTest::newRow("utf-8") << QStringLiteral("<A>Gr\u00fc\u00dfe \u4e2d</A>")
                               << QByteArray("<A>Gr\xc3\xbc\xc3\x9f" "e \xe4\xb8\xad</A>");
        QTest::newRow("blanks around, final line break")
            << QStringLiteral("  <A>x</A> \r\n") << QByteArray("  <A>x</A> \r\n");
        QTest::newRow("declared ISO-8859-1")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>\u00e5</A>")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>\xe5</A>");
    }
    void saveAsWritesTheStoredText()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.xml"));
        // The chooser must exist before the button is clicked, as it supplies the path that a file
        // dialog would otherwise ask for.
        FixedChooser chooser(path);
        RecordViewer viewer(QStringLiteral("Record 1: Data"), stored, QStringLiteral("x.xml"));
        viewer.show();
        QVERIFY(waitReady(viewer));
        child<QPushButton>(viewer, "cmdSaveAs")->click();
        QCOMPARE(test::readFile(path), bytes);
    }

    // A hundred thousand levels: formatted in time and memory that follow the record's length
    // (indenting every level would take tens of gigabytes), the deep part as stored, with a note.
    void deepRecordIsFormattedInLinearTime()
    {
        constexpr int levels = 100000;
        QString stored;
        for (int i = 0; i < levels; ++i)
            stored += QStringLiteral("<a>");
        stored += QStringLiteral("x");
        for (int i = 0; i < levels; ++i)
            stored += QStringLiteral("</a>");
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer clock;
        clock.start();
        const monitor::PrettyXml pretty = monitor::prettyXml(stored);
        const qint64 ms = clock.elapsed();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
#if defined(__SANITIZE_ADDRESS__)
        constexpr qint64 boundMs = 5000; // the sanitizer's own cost
#else
        constexpr qint64 boundMs = 1000;
#endif
        QVERIFY2(ms < boundMs, qPrintable(QString::number(ms)));
        // ru_maxrss is the peak of the process so far, so the difference is the growth beyond any
        // earlier peak. Linux counts it in kilobytes, which makes the bound 200 MB.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 200 * 1024,
                 qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
        QVERIFY(pretty.formatted);
        // The stored text has 300000 + 1 + 400000 = 700001 characters, and the layout may add
        // fewer than 9192. Two blanks per level at full depth would add about 20 thousand million,
        // so this fails if indentation follows the depth without a limit.
        QVERIFY(pretty.text.size() < stored.size() + 64 * 64 * 2 + 1000);
        QVERIFY(pretty.note.contains(QLatin1String("shown as they are stored")));
        QString withoutBlanks = pretty.text;
        // The stored text has no blanks, so removing all whitespace from the result must give it
        // back. This proves that layout added only whitespace and lost or moved no tag.
        withoutBlanks.remove(QRegularExpression(QStringLiteral("\\s")));
        QCOMPARE(withoutBlanks, stored);
        // The first lines are laid out.
        QVERIFY(pretty.text.startsWith(QLatin1String("<a>\n  <a>\n    <a>\n")));
    }

    void oversizedRecordIsShownAsStored()
    {
        // The tags bring the record 7 characters over the limit. It is well-formed, so size alone
        // stops the formatting: the problem text stays empty and only the note explains it.
        const QString stored = QStringLiteral("<a>") +
                               QString(monitor::kPrettyMaxCharacters, u'x') +
                               QStringLiteral("</a>");
        const monitor::PrettyXml pretty = monitor::prettyXml(stored);
        QVERIFY(!pretty.formatted);
        QCOMPARE(pretty.text, stored);
        QVERIFY(pretty.problem.isEmpty());
        QVERIFY2(pretty.note.contains(QLatin1String("shown as it is stored")), qPrintable(pretty.note));
    }

    // Closing the window does not wait for the formatter, whatever it is doing.
    void closingMidFormatReturnsAtOnce()
    {
        QString stored = QStringLiteral("<Orders>");
        while (stored.size() < 10 * 1024 * 1024)
            stored += QStringLiteral("<Order><No>1</No><Line><Item>bolt</Item></Line></Order>");
        stored += QStringLiteral("</Orders>");
        // Created on the heap because WA_DeleteOnClose makes the window delete itself; a local
        // object would then be destroyed twice.
        auto* viewer = new RecordViewer(QStringLiteral("Record 1: Data"), stored,
                                        QStringLiteral("x.xml"));
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        QVERIFY(viewer->isFormatting());
        QPointer<RecordViewer> watched(viewer);
        QElapsedTimer clock;
        clock.start();
        viewer->close();
        // Carries out the deletion inside the measured time, so the 50 ms cover the destructor as
        // well as close(). A destructor that waited for the worker would show up here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 ms = clock.elapsed();
        QVERIFY(watched.isNull());
        QVERIFY2(ms < 50, qPrintable(QString::number(ms)));
    }

    // "View here" opens the whole stored text of any column's cell, titled by the column.
    void viewHereShowsEveryColumn_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("stored");
        // The caption of column 4 is left empty because it depends on the kind: "Key Information"
        // for Lon, "Data" for the two document views. It is filled in below.
        const QStringList captions{"Id", "Object Name", "Date", "Status", "", "Error Type",
                                   "Error Code", "Error Description"};
        // One list per kind, in column order, with the id first. The kinds read different database
        // columns: the upload shows the received time and Status "e", the download the sent time
        // and Error_Status 1.
        const QList<QStringList> texts{
            {"31", "LON", "2026-12-17 09:00:00", "0", "  <Key>31</Key>\r\n", "E1", "-7",
             " failed\n"},
            {"32", " Receipts", "2026-12-17 09:01:00", "e", " <Receipt/>\n", "U-type", "U7",
             "upload failed "},
            {"33", "Orders", "2026-12-17 09:02:00", "1", "\t<Order/>\r\n", "D-type", "D7",
             "download failed\r\n"}};
        const QStringList logins{"Lon", "Fidaware", "Fidaware"};
        const QStringList views{"Lon", "Fidaware Upload", "Fidaware Download"};
        for (int kind = 0; kind < 3; ++kind) {
            for (int column = 0; column < 8; ++column) {
                const QString caption =
                    column == 4 ? (kind == 0 ? QStringLiteral("Key Information")
                                             : QStringLiteral("Data"))
                                : captions[column];
                QTest::addRow("%s, %s", qPrintable(views[kind]), qPrintable(caption))
                    << logins[kind] << views[kind] << texts[kind][0] << column << caption
                    << texts[kind][column];
            }
        }
    }
    void viewHereShowsEveryColumn()
    {
        QFETCH(QString, login);
        QFETCH(QString, view);
        QFETCH(QString, id);
        QFETCH(int, column);
        QFETCH(QString, caption);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        monitor::overrideOutputFolderForTesting(dir.path());
        test::EventDb db;
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        addRecordsOfEveryKind(db);
        if (view == u"Fidaware Upload") // the object name of the upload starts with a blank
            db.exec(QStringLiteral("update UPLOAD_TABLE set Object_Name = ' Receipts'"));
        test::ScriptedPrompter prompts;
        appState().interfaceName = login;
        const QString connection = db.connectionString();
        // The lambda holds its own copy of the connection string, so it does not depend on the
        // local variable.
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        {
            gui::frmEventViewer viewer;
            viewer.show();
            viewer.strInterface = view;
            // The id and column are passed directly, so no row needs to be selected; strInterface
            // has to be set first, as it tells the upload view from the download view.
            viewer.viewRecordHere(id, column);
            QCOMPARE(prompts.texts(), QStringList());
            QCOMPARE(openViewers().size(), 1);
            RecordViewer* shown = openViewers().first();
            QCOMPARE(shown->windowTitle(), QStringLiteral("Record %1: %2").arg(id, caption));
            QCOMPARE(shown->storedText(), stored);
            QVERIFY(waitReady(*shown));
            // Save as writes the stored bytes, blanks and final line break included.
            const QString path = dir.filePath(QStringLiteral("saved.xml"));
            {
                FixedChooser chooser(path);
                child<QPushButton>(*shown, "cmdSaveAs")->click();
            }
            // These records declare no encoding, so the expected file is plain UTF-8. The bytes
            // are compared unchanged, so a trimmed blank or a converted \r\n would fail.
            QCOMPARE(test::readFile(path), stored.toUtf8());
            closeViewers();
        }
        // Reset only after the inner block, so the form is destroyed while its lookup and output
        // folder are still in place.
        gui::frmEventViewer::setConnectionLookup({});
        monitor::overrideOutputFolderForTesting(QString());
    }

    void viewHereIsDisabledOnEmptyCells_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("text") << 4 << "<A/>" << false;
        QTest::newRow("nothing") << 7 << "" << true;
        QTest::newRow("null shown as a dash") << 5 << "-" << true;
        // The same dash means two things: in Error Type it stands for a null and blocks the
        // command, in the status column it is a real value and must stay viewable.
        QTest::newRow("status dash is a stored code") << 3 << "-" << false;
    }
    void viewHereIsDisabledOnEmptyCells()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, blocked);
        // The row belongs to no tree, so the decision can rest only on the item and the column
        // number. An empty optional means the command is allowed; otherwise it holds the reason.
        QTreeWidgetItem row;
        row.setText(column, text);
        const std::optional<QString> reason = gui::frmEventViewer::viewHereBlocked(row, column);
        QCOMPARE(reason.has_value(), blocked);
        if (reason)
            QVERIFY(reason->contains(QLatin1String("nothing is recorded")));
    }

    // A double click on a document's Error Description opens its Response, and says so.
    void doubleClickTitleNamesTheFieldShown()
    {
        QTemporaryDir dir;
        monitor::overrideOutputFolderForTesting(dir.path());
        test::EventDb db;
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        addRecordsOfEveryKind(db);
        test::ScriptedPrompter prompts;
        appState().interfaceName = QStringLiteral("Fidaware");
        const QString connection = db.connectionString();
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        RefusingOpener opener;
        monitor::setDocumentOpener(&opener);
        {
            gui::frmEventViewer viewer;
            viewer.show();
            viewer.strInterface = QStringLiteral("Fidaware Download");
            // Column 7 is the error description, which "View here" shows under its own caption.
            // The double click path shows the Response instead, so the title must name that field.
            viewer.showEventDetails(QStringLiteral("33"), 7);
            QCOMPARE(openViewers().size(), 1);
            RecordViewer* shown = openViewers().first();
            QCOMPARE(shown->windowTitle(), QStringLiteral("Record 33: Response"));
            QCOMPARE(shown->storedText(), QStringLiteral(" <Answer>no</Answer>\n"));
            // The detail file stays trimmed, 0600.
            const QString file = QDir(dir.path()).filePath(QStringLiteral("CRV_ErrDetails.xml"));
            // The file and the viewer differ on purpose: the file gets a declaration, trimmed text
            // and a closing \r\n, while the viewer keeps the leading blank and the single \n.
            QCOMPARE(test::readFile(file),
                     QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                "<Answer>no</Answer>\r\n"));
            // On Unix, Qt reports the owner's rights again as those of the current user when that
            // user owns the file, so 0600 appears as four flags. Any group or other right would
            // break the equality.
            QCOMPARE(QFile::permissions(file),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
            closeViewers();
        }
        monitor::setDocumentOpener(nullptr);
        gui::frmEventViewer::setConnectionLookup({});
        monitor::overrideOutputFolderForTesting(QString());
        QCOMPARE(prompts.texts(), QStringList());
    }

    // A double click still hands the record to the desktop first; without a program for it the
    // viewer opens. "View here" opens the viewer without asking the desktop.
    void viewerOpensFromTheEventViewer()
    {
        QTemporaryDir dir;
        monitor::overrideOutputFolderForTesting(dir.path());
        test::EventDb db;
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        const QString key = QStringLiteral("<Voucher><No>21</No><Amount>10.5</Amount></Voucher>");
        db.insert(QStringLiteral("EVENT_LOG_TABLE"),
                  {{"Event_id", 21}, {"Interface_name", "RESAX"}, {"Object_name", "Vouchers"},
                   {"Event_date", QDateTime(QDate(2026, 12, 17), QTime(9, 0))},
                   {"Event_status", 1}, {"Error_type", "E"}, {"Error_code", "7"},
                   {"Key_information", key}, {"Error_description", "failed"}});
        test::ScriptedPrompter prompts;
        appState().interfaceName = QStringLiteral("Resax");
        const QString connection = db.connectionString();
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        RefusingOpener opener;
        monitor::setDocumentOpener(&opener);
        {
            gui::frmEventViewer viewer;
            viewer.resize(1200, 500);
            viewer.show();
            QTreeWidget* list = viewer.eventList();
            QCOMPARE(list->topLevelItemCount(), 1);
            // visualRect gives viewport coordinates, so the clicks go to the viewport and not to
            // the tree itself. Column 4 holds the key information.
            const QRect cell = list->visualRect(list->model()->index(0, 4));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            // Exactly one path shows that the click and double click together asked the desktop
            // once, and with the file in the overridden folder.
            QCOMPARE(opener.asked, QStringList{QDir(dir.path()).filePath("CRV_Data.xml")});
            QCOMPARE(openViewers().size(), 1);
            RecordViewer* shown = openViewers().first();
            QCOMPARE(shown->storedText(), key);
            QCOMPARE(shown->windowTitle(), QStringLiteral("Record 21: Key Information"));
            QVERIFY(shown->noteText().contains(QLatin1String("no program for XML")));
            // The first viewer must be gone before the next call, or the count of open viewers
            // below would be 2.
            closeViewers();

            viewer.viewRecordHere(QStringLiteral("21"), 4);
            // Still 1 from the double click, so viewRecordHere did not ask the desktop.
            QCOMPARE(opener.asked.size(), 1);
            QCOMPARE(openViewers().size(), 1);
            QVERIFY(waitReady(*openViewers().first()));
            QCOMPARE(openViewers().first()->shownText(),
                     QStringLiteral("<Voucher>\n  <No>21</No>\n  <Amount>10.5</Amount>\n"
                                    "</Voucher>\n"));
        }
        monitor::setDocumentOpener(nullptr);
        gui::frmEventViewer::setConnectionLookup({});
        monitor::overrideOutputFolderForTesting(QString());
        QCOMPARE(prompts.texts(), QStringList());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included here,
// after the class definition.
KESTRO_GUI_TEST_MAIN(tst_RecordViewer)
#include "tst_recordviewer.moc"
