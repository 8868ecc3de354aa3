#include "monitor/EventRendering.h"
#include "monitor/export/CsvWriter.h"
#include "monitor/export/EventExport.h"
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
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace kestro;
using kestro::test::child;
using kestro::test::FixedChooser;

namespace {

// Python's csv module reads the file; its rows come back as JSON.
QList<QStringList> readWithPython(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// What an export of the event log must hold for each record, read from the database itself.
QList<QStringList> expectedRows(test::EventDb& db, const QString& condition)
{
    QSqlQuery query = db.connection().run(
        {QStringLiteral("select Event_id, Interface_name, Event_date, Event_status, "
                        "Key_information, Error_type, Error_code, Error_description from "
                        "EVENT_LOG_TABLE where ") +
             condition + QStringLiteral(" order by Event_id desc"),
         {}});
    QList<QStringList> rows;
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < 8; ++i) {
            if (i == 3)
                cells << monitor::RowRenderer::statusText(monitor::RecordKind::EventLog,
                                                          query.value(i), query.isNull(i));
            else if (query.isNull(i))
                cells << QString();
            else if (i == 2)
                cells << monitor::toDateTime(query.value(i)).toString(Qt::ISODate);
            else
                cells << query.value(i).toString();
        }
        rows << cells;
    }
    return rows;
}

const QStringList kCaptions{"Id",         "Object Name", "Date",       "Status",
                            "Key Information", "Error Type", "Error Code", "Error Description"};

struct Awkward {
    int id;
    QVariant key;
    QVariant description;
};

const QList<Awkward> kAwkward{
    {901, QStringLiteral("<A>1,2,3</A>"), QStringLiteral("comma, in \"quotes\"")},
    {902, QStringLiteral("<A>\r\n  <B>two lines</B>\r\n</A>\n"), QStringLiteral("\"")},
    {903, QStringLiteral("  leading and trailing blanks  "), QStringLiteral("tab\there")},
    {904, QStringLiteral("\u00e5\u00e4\u00f6 \u4e2d\u6587 \u0420\u0443\u0441 \U0001F600"),
     QStringLiteral("\u05e9\u05dc\u05d5\u05dd")},
    {905, QVariant(), QVariant()},
    {906, QString(), QStringLiteral("\n")},
};

class CancelAfter final : public monitor::ExportProgress {
public:
    explicit CancelAfter(int calls) : m_left(calls) {}
    bool advance(int, int) override { return m_left-- > 0; }

private:
    int m_left;
};
} // namespace

class tst_Export : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::EventDb> m_db;
    QTemporaryDir m_dir;

    // 250 ordinary events of Resax and the awkward ones, on three list pages and more.
    void fill()
    {
        m_db = std::make_unique<test::EventDb>();
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        m_db->fillEvents(1, 250, QStringLiteral("RESAX"), QDate(2026, 12, 16));
        for (const Awkward& a : kAwkward)
            m_db->insert(QStringLiteral("EVENT_LOG_TABLE"),
                         {{"Event_id", a.id},
                          {"Interface_name", "RESAX"},
                          {"Object_name", "Vouchers, \"daily\""},
                          {"Event_date", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 58))},
                          {"Event_status", a.id % 2},
                          {"Error_type", QVariant()},
                          {"Error_code", "E,1"},
                          {"Key_information", a.key},
                          {"Error_description", a.description}});
        appState().interfaceName = QStringLiteral("Resax");
        const QString connection = m_db->connectionString();
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
    }

private Q_SLOTS:
    void cleanup()
    {
        gui::frmEventViewer::setConnectionLookup({});
        m_db.reset();
    }

    void fieldsAreQuotedOnlyWhenNeeded_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
        QTest::newRow("blanks and tabs stay bare") << " a\tb " << " a\tb ";
    }
    void fieldsAreQuotedOnlyWhenNeeded()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(monitor::csvField(value), field);
    }

    // Every record of the loaded view, not only the page shown, read back by Python's csv.
    void wholeViewReadBackEqualsTheDatabase()
    {
        fill();
        test::ScriptedPrompter prompts;
        const QString path = m_dir.filePath(QStringLiteral("all.csv"));
        FixedChooser chooser(path);
        gui::frmEventViewer viewer;
        viewer.show();
        QCOMPARE(viewer.eventList()->topLevelItemCount(), 100);
        // A record that arrives after the load is not part of the loaded view.
        m_db->fillEvents(5000, 5000, QStringLiteral("RESAX"), QDate(2026, 12, 18));
        child<QPushButton>(viewer, "cmdExport")->click();
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("256 events were exported to %1.")
                                 .arg(QDir::toNativeSeparators(path))});
        const QList<QStringList> rows = readWithPython(path);
        QCOMPARE(rows.size(), 257);
        QCOMPARE(rows.first(), kCaptions);
        const QList<QStringList> expected =
            expectedRows(*m_db, QStringLiteral("Interface_name = 'RESAX' and Event_id < 5000"));
        QCOMPARE(expected.size(), 256);
        QCOMPARE(rows.mid(1), expected);
        // The awkward texts arrive whole: not trimmed, not shortened, nulls empty.
        QCOMPARE(rows[2][4], QString());                  // 905: null
        QCOMPARE(rows[4][4], kAwkward[2].key.toString()); // 903
        QCOMPARE(rows[5][4], kAwkward[1].key.toString()); // 902
        QCOMPARE(rows[1][2], QStringLiteral("2026-12-17T23:59:58"));
        // UTF-8 without a byte order mark, CR LF between records.
        const QByteArray bytes = test::readFile(path);
        QVERIFY(bytes.startsWith("Id,Object Name,Date,Status,Key Information,"));
        QVERIFY(bytes.contains("\xe4\xb8\xad\xe6\x96\x87"));
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void checkedRowsOnly()
    {
        fill();
        test::ScriptedPrompter prompts;
        const QString path = m_dir.filePath(QStringLiteral("checked.csv"));
        FixedChooser chooser(path);
        gui::frmEventViewer viewer;
        viewer.show();
        QTreeWidget* list = viewer.eventList();
        list->topLevelItem(1)->setCheckState(0, Qt::Checked); // 905
        list->topLevelItem(4)->setCheckState(0, Qt::Checked); // 902
        child<QPushButton>(viewer, "cmdExport")->click();
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(QLatin1String("2 events were exported")));
        const QList<QStringList> rows = readWithPython(path);
        QCOMPARE(rows.mid(1),
                 expectedRows(*m_db, QStringLiteral("Event_id in (905, 902)")));
    }

    // Cancelled at the start, after a page, or failing: nothing under the chosen name (an
    // earlier file of that name stays as it was), and no temporary file left beside it.
    void cancelledExportLeavesNoFile_data()
    {
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("at the start") << 0 << false;
        QTest::newRow("after the first page") << 1 << false;
        QTest::newRow("over an earlier file") << 1 << true;
    }
    void cancelledExportLeavesNoFile()
    {
        QFETCH(int, calls);
        QFETCH(bool, earlierFile);
        fill();
        for (int i = 0; i < 4; ++i)
            m_db->fillEvents(1000 + i * 500, 1499 + i * 500, QStringLiteral("RESAX"),
                             QDate(2026, 12, 10));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("events.csv"));
        if (earlierFile)
            QVERIFY(test::writeFile(path, "earlier"));
        monitor::StatementPages pages(
            m_db->connectionString(),
            {QStringLiteral("select * from EVENT_LOG_TABLE where Interface_name = 'RESAX'"), {}},
            QStringLiteral("Event_id desc"), monitor::RecordKind::EventLog);
        CancelAfter progress(calls);
        QCOMPARE(monitor::exportCsv(path, kCaptions, pages, progress),
                 monitor::ExportOutcome::Cancelled);
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, earlierFile ? QStringList{QStringLiteral("events.csv")} : QStringList());
        if (earlierFile)
            QCOMPARE(test::readFile(path), QByteArray("earlier"));
    }

    void failedExportIsTold()
    {
        fill();
        test::ScriptedPrompter prompts;
        FixedChooser chooser(QStringLiteral("/proc/no/such/folder/events.csv"));
        gui::frmEventViewer viewer;
        viewer.show();
        child<QPushButton>(viewer, "cmdExport")->click();
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].text.startsWith(QLatin1String("The export to")),
                 qPrintable(prompts.messages[0].text));
    }

    void ctrlCCopiesTheSelectedRowsAsTabSeparatedText()
    {
        fill();
        test::ScriptedPrompter prompts;
        gui::frmEventViewer viewer;
        viewer.show();
        QTreeWidget* list = viewer.eventList();
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(4)->setSelected(true);
        list->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3); // two rows and the end of the last line
        const QStringList first = lines[0].split(QLatin1Char('\t'));
        QCOMPARE(first.size(), 8);
        QCOMPARE(first[0], QStringLiteral("906"));
        QCOMPARE(first[6], QStringLiteral("E,1"));
        // A record's line breaks do not split its row.
        QCOMPARE(lines[1].split(QLatin1Char('\t'))[4], QStringLiteral("<A> <B>two lines</B> </A>"));
    }
};

KESTRO_GUI_TEST_MAIN(tst_Export)
#include "tst_export.moc"
