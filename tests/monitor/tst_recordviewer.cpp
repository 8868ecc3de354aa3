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

using namespace kestro;
using gui::RecordViewer;
using kestro::test::child;
using kestro::test::FixedChooser;

namespace {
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
    return QTest::qWaitFor([&viewer] { return !viewer.isFormatting(); }, 60000);
}

QList<RecordViewer*> openViewers()
{
    QList<RecordViewer*> viewers;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<RecordViewer*>(w); v && v->isVisible())
            viewers << v;
    return viewers;
}

void closeViewers()
{
    for (RecordViewer* v : openViewers())
        v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class tst_RecordViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { closeViewers(); }

    void formatsACopyAndKeepsTheStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("formatted");
        QTest::newRow("nested record")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Order no=\"7\"><Line><Item>A &amp; "
               "B</Item><Qty>2</Qty></Line><!-- note --><Empty/></Order>"
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Order no=\"7\">\n  <Line>\n"
               "    <Item>A &amp; B</Item>\n    <Qty>2</Qty>\n  </Line>\n  <!-- note -->\n"
               "  <Empty/>\n</Order>\n"
            << true;
        QTest::newRow("already indented, no declaration")
            << "<A>\n\t\t<B>x</B>\n</A>"
            << "<A>\n  <B>x</B>\n</A>\n" << true;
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
        while (stored.size() < 10 * 1024 * 1024)
            stored += order.arg(++orders);
        stored += QStringLiteral("</Orders>");
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(0);
        RecordViewer viewer(QStringLiteral("Record 1: Data"), stored, QStringLiteral("x.xml"));
        viewer.show();
        QVERIFY(viewer.isFormatting());
        QVERIFY(viewer.noteText().startsWith(QLatin1String("Formatting the record")));
        QSignalSpy ready(&viewer, &RecordViewer::ready);
        QVERIFY(waitReady(viewer));
        const int ticksWhileFormatting = ticks;
        QCOMPARE(ready.count(), 1);
        QVERIFY2(ticksWhileFormatting > 0, "the event loop stood still while formatting");
        QVERIFY(viewer.isFormatted());
        QCOMPARE(viewer.editor()->lines(), 1 + orders * 8 + 2);
        QCOMPARE(viewer.storedText().size(), stored.size());
    }

    void saveAsWritesTheStoredText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-8") << QStringLiteral("<A>Gr\u00fc\u00dfe \u4e2d</A>")
                               << QByteArray("<A>Gr\xc3\xbc\xc3\x9f" "e \xe4\xb8\xad</A>");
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
        FixedChooser chooser(path);
        RecordViewer viewer(QStringLiteral("Record 1: Data"), stored, QStringLiteral("x.xml"));
        viewer.show();
        QVERIFY(waitReady(viewer));
        child<QPushButton>(viewer, "cmdSaveAs")->click();
        QCOMPARE(test::readFile(path), bytes);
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
            const QRect cell = list->visualRect(list->model()->index(0, 4));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(opener.asked, QStringList{QDir(dir.path()).filePath("CRV_Data.xml")});
            QCOMPARE(openViewers().size(), 1);
            RecordViewer* shown = openViewers().first();
            QCOMPARE(shown->storedText(), key);
            QCOMPARE(shown->windowTitle(), QStringLiteral("Record 21: Key Information"));
            QVERIFY(shown->noteText().contains(QLatin1String("no program for XML")));
            closeViewers();

            viewer.viewRecordHere(QStringLiteral("21"), 4);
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

KESTRO_GUI_TEST_MAIN(tst_RecordViewer)
#include "tst_recordviewer.moc"
