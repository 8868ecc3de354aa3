/*
 * Checks that events from the log reach a CSV file, or the clipboard, unaltered. The window tests
 * fill a new SQLite database, open the viewer, press its export button and compare the written
 * file with bytes that Python makes independently from the same database. Other tests skip the
 * window and drive csvField, StatementPages and exportCsv directly, to reach quoting rules, page
 * limits, stops and cancelled runs. A file chooser and a hook for the progress window have to be
 * in place before the button is clicked, because the click returns only after that window has
 * closed. cleanup() then takes away the viewer's connection lookup and the database, so no records
 * pass from one test to the next.
 */
#include "monitor/export/CsvWriter.h"
#include "monitor/export/EventExport.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/ApplicationState.h"
#include "base/FileChooser.h"
#include "support/FixedChooser.h"
#include "support/EventDb.h"
#include "support/PostgresServer.h"
#include "support/Files.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QThread>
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
    // Strict mode makes the reader raise an error on malformed quoting instead of guessing; Python
    // then exits with a non-zero code and the caller gets an empty list. Opening with newline=''
    // keeps the CR LF inside quoted fields as written, which the comparison of record 902 relies
    // on.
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
    // The cells all come back as strings, since csv.reader converts nothing: an id is compared as
    // "907", and a null and an empty text both appear as "".
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// The bytes an export of the event log must write, made by Python from the database file
// itself: its sqlite3 module reads the rows, its csv module writes them (minimal quoting, CR LF).
// The rules applied are those the operator is promised: the status is "Success" for 0 and
// "Error" otherwise, a stored moment is written "yyyy-MM-ddTHH:mm:ss" and any other date text as
// stored, a null is an empty field, and with guarded cells a field starting with = + - @, a tab
// or a carriage return gets a leading '.
QByteArray expectedFile(const QString& databasePath, const QString& condition, bool guarded)
{
    // The date pattern alone is not enough. "2026-02-30 10:00:00" matches it, but datetime raises
    // ValueError and the text is returned as stored, while "2026-12-17 10:00:00.250" becomes
    // "2026-12-17T10:00:00" because only characters 11 to 18 are taken for the time. Guarding
    // comes last, on the finished field, so it also catches a date text such as "-4713-01-01
    // 00:00:00". Output goes through the binary buffer so that no newline translation touches the
    // CR LF.
    static const QString script = QStringLiteral(R"PY(
import csv, datetime, io, re, sqlite3, sys
path, condition, guarded = sys.argv[1], sys.argv[2], sys.argv[3] == '1'
captions = ['Id', 'Object Name', 'Date', 'Status', 'Key Information', 'Error Type',
            'Error Code', 'Error Description']
def date(text):
    m = re.fullmatch(r'(\d{4})-(\d\d)-(\d\d)[ T](\d\d):(\d\d):(\d\d)(\.\d+)?', text)
    if m:
        try:
            datetime.datetime(*[int(g) for g in m.groups()[:6]])
            return text[:10] + 'T' + text[11:19]
        except ValueError:
            pass
    return text
def cell(value):
    return '' if value is None else str(value)
def guard(text):
    return "'" + text if guarded and text[:1] in ('=', '+', '-', '@', '\t', '\r') else text
out = io.StringIO(newline='')
writer = csv.writer(out, lineterminator='\r\n')
writer.writerow(captions)
db = sqlite3.connect(path)
db.text_factory = lambda b: b.decode('utf-8')
rows = db.execute('select Event_id, Interface_name, Event_date, Event_status, Key_information, '
                  'Error_type, Error_code, Error_description from EVENT_LOG_TABLE where '
                  + condition + ' order by Event_id desc')
for r in rows:
    status = 'Success' if r[3] == 0 else 'Error'
    fields = [cell(r[0]), cell(r[1]), '' if r[2] is None else date(r[2]), status,
              cell(r[4]), cell(r[5]), cell(r[6]), cell(r[7])]
    writer.writerow([guard(f) for f in fields])
sys.stdout.buffer.write(out.getvalue().encode('utf-8'))
)PY");
    QProcess python;
    // The condition is pasted into the SQL text as it stands, so callers write it as a complete
    // SQLite expression with its own quotes. The guarded flag travels as "1" or "0" and is
    // compared as text in the script.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, databasePath, condition,
                  guarded ? QStringLiteral("1") : QStringLiteral("0")});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        // A text no export would write, so a Python failure shows up in the comparison as itself
        // and cannot be taken for an empty file.
        return "<python failed>";
    }
    return python.readAllStandardOutput();
}

// Cuts the "sqlite:" prefix off the connection string to get the bare file name Python opens. It
// fits SQLite databases only, which is why the PostgreSQL test passes its SQLite copy here.
QString databasePath(const test::EventDb& db)
{
    return db.connectionString().mid(QStringLiteral("sqlite:").size());
}

// Answers one path, and the second of the export's file types when told to.
class TypedChooser final : public FileChooser {
public:
    // Registers itself as the application's file chooser for as long as it lives, and the
    // destructor removes it again. It therefore has to be created before the export button is
    // clicked and stay in scope until the click returns.
    TypedChooser(QString path, int filter) : m_path(std::move(path)), m_filter(filter)
    {
        setFileChooser(this);
    }
    ~TypedChooser() override { setFileChooser(nullptr); }
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override
    {
        return m_path;
    }
    std::optional<Chosen> saveFile(const QString&, const QString&, const QStringList& filters) override
    {
        // Keeps the file types the viewer offered so that a test can count them afterwards; the
        // answer itself is the fixed path and the index of the type, 0 for guarded cells and 1 for
        // cells as stored.
        offered = filters;
        return Chosen{m_path, m_filter};
    }
    QStringList offered;

private:
    QString m_path;
    int m_filter;
};

// The progress window of an export: waits there until the export is done.
void waitForTheExport()
{
    // The hook has to be queued before the click that opens the window. qWaitFor keeps events
    // running while it polls, so the window can go on updating and finish. The name check comes
    // first, so that a different dialog, such as an unexpected message, fails at once with its own
    // name rather than after a minute of waiting.
    gui::queueModalHook([](QDialog& window) {
        QVERIFY2(window.objectName() == u"dlgExportProgress", qPrintable(window.objectName()));
        QVERIFY2(QTest::qWaitFor([&window] { return window.result() == QDialog::Accepted; },
                                 60000),
                 "the export did not end");
    });
}

// The same eight captions in the same order stand in the Python script of expectedFile(), so a
// changed column has to be changed in both. Tests also address cells by these positions: 0 is the
// id, 2 the date, 4 the key information and 6 the error code.
const QStringList kCaptions{"Id",         "Object Name", "Date",       "Status",
                            "Key Information", "Error Type", "Error Code", "Error Description"};

// One record whose texts are hard to write as CSV. QVariant is used instead of QString so that a
// field can also be null, as in 905.
struct Awkward {
    int id;
    QVariant key;
    QVariant description;
};

// Tests rely on both the order and the ids: kAwkward[1] is 902 and kAwkward[2] is 903, and the
// list positions used in the window tests follow from ids 901 to 910. Record 905 has nulls and 906
// a text without characters; both give an empty field. Record 910 has its = after a blank, so it
// must stay without a guard.
const QList<Awkward> kAwkward{
    {901, QStringLiteral("<A>1,2,3</A>"), QStringLiteral("comma, in \"quotes\"")},
    {902, QStringLiteral("<A>\r\n  <B>two lines</B>\r\n</A>\n"), QStringLiteral("\"")},
    {903, QStringLiteral("  leading and trailing blanks  "), QStringLiteral("tab\there")},
    {904, QStringLiteral("\u00e5\u00e4\u00f6 \u4e2d\u6587 \u0420\u0443\u0441 \U0001F600"),
     QStringLiteral("\u05e9\u05dc\u05d5\u05dd")},
    {905, QVariant(), QVariant()},
    {906, QString(), QStringLiteral("\n")},
    {907, QStringLiteral("=1+2"), QStringLiteral("+cmd|' /C calc'!A0")},
    {908, QStringLiteral("-5"), QStringLiteral("@SUM(A1:A9)")},
    {909, QStringLiteral("\tindented"), QStringLiteral("\rreturn, first")},
    {910, QStringLiteral(" =not first"), QStringLiteral("a=b")},
};

// Dates as stored by other writers: no ISO form, not a moment, a fraction of a second.
const QStringList kOddDates{QStringLiteral("-4713-01-01 00:00:00"),
                            QStringLiteral("2026-02-30 10:00:00"), QStringLiteral("yesterday"),
                            QStringLiteral("2026-12-17 10:00:00.250")};

// Lets a set number of advance() calls pass and then asks for a stop. With 0 the very first call
// returns false; with 1 the first returns true and the second false.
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
        // A new database for every call, filled with 250 + 10 + 4 = 264 events. Newest id first,
        // the list starts with 953 to 950 at positions 0 to 3, then 910 to 901 at 4 to 13, then
        // 250 downwards. Adding records with ids above 901 shifts the positions and counts the
        // tests expect.
        m_db = std::make_unique<test::EventDb>();
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        m_db->fillEvents(1, 250, QStringLiteral("RESAX"), QDate(2026, 12, 16));
        // The object name holds both a comma and quotes, so every one of these rows has at least
        // one quoted field. The status alternates with the id: 901 is stored as 1 and exported as
        // "Error", 902 as 0 and exported as "Success".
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
        for (int i = 0; i < kOddDates.size(); ++i)
            m_db->insert(QStringLiteral("EVENT_LOG_TABLE"),
                         {{"Event_id", 950 + i},
                          {"Interface_name", "RESAX"},
                          {"Event_date", kOddDates[i]},
                          {"Event_status", 0},
                          {"Key_information", "<Odd/>"}});
        // The name is given as "Resax" while the records carry "RESAX"; the view is expected to
        // find them all the same.
        appState().interfaceName = QStringLiteral("Resax");
        const QString connection = m_db->connectionString();
        // The lambda holds its own copy of the connection string, so it does not depend on the
        // local variable after fill() returns.
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
    }

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also when a check has
    // failed. The lookup goes first, so that it never names a database that has already been
    // removed.
    void cleanup()
    {
        gui::frmEventViewer::setConnectionLookup({});
        m_db.reset();
    }

    void fieldsAreQuotedOnlyWhenNeeded_data()
    {
        // Only a comma, a quote, a line feed or a carriage return brings quotes around the field,
        // and inner quotes are doubled: say "hi" becomes "say ""hi""". Leading blanks and tabs are
        // no reason for quoting.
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

    void fieldsStartingLikeFormulasAreGuarded_data()
    {
        // The guard is added before quoting, so it ends up inside the quotes: =A1,B1 first becomes
        // '=A1,B1 and is then wrapped because of its comma. A guard alone never causes quotes, as
        // '=1+2 shows.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("guarded");
        QTest::addColumn<QString>("asStored");
        QTest::newRow("equals") << "=1+2" << "'=1+2" << "=1+2";
        QTest::newRow("plus") << "+cmd|' /C calc'!A0" << "'+cmd|' /C calc'!A0"
                              << "+cmd|' /C calc'!A0";
        QTest::newRow("minus") << "-4713-01-01" << "'-4713-01-01" << "-4713-01-01";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)" << "@SUM(A1)";
        QTest::newRow("tab") << "\tx" << "'\tx" << "\tx";
        QTest::newRow("carriage return, quoted") << "\rx" << "\"'\rx\"" << "\"\rx\"";
        QTest::newRow("comma, quoted") << "=A1,B1" << "\"'=A1,B1\"" << "\"=A1,B1\"";
        QTest::newRow("quote inside") << "=\"x\"" << "\"'=\"\"x\"\"\"" << "\"=\"\"x\"\"\"";
        QTest::newRow("not at the start") << " =x" << " =x" << " =x";
        QTest::newRow("empty") << "" << "" << "";
    }
    void fieldsStartingLikeFormulasAreGuarded()
    {
        QFETCH(QString, value);
        QFETCH(QString, guarded);
        QFETCH(QString, asStored);
        QCOMPARE(monitor::csvField(value, monitor::FormulaCells::Guarded), guarded);
        QCOMPARE(monitor::csvField(value, monitor::FormulaCells::AsStored), asStored);
    }

    // Every record of the loaded view, not only the page shown: the file is byte for byte the
    // one written from the database by another program, in both file types.
    void wholeViewEqualsTheDatabase_data()
    {
        // The guarded column has to agree with the file type: type 0 writes guarded cells and type
        // 1 writes them as stored. The flag is used only to work out the expected bytes; the
        // export itself is steered by the type.
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<bool>("keyless");
        QTest::newRow("for spreadsheets") << 0 << true << false;
        QTest::newRow("cells as stored") << 1 << false << false;
        // A database made elsewhere, whose ids are no key: read in one ordered pass.
        QTest::newRow("table without a key") << 0 << true << true;
    }
    void wholeViewEqualsTheDatabase()
    {
        QFETCH(int, filter);
        QFETCH(bool, guarded);
        QFETCH(bool, keyless);
        fill();
        if (keyless) {
            // "create table ... as select" copies the columns and rows but not the primary key or
            // indexes, so after the rename the viewer meets a table of the same name whose ids are
            // declared as no key.
            m_db->exec(QStringLiteral("create table KEYLESS as select * from EVENT_LOG_TABLE"));
            m_db->exec(QStringLiteral("drop table EVENT_LOG_TABLE"));
            m_db->exec(QStringLiteral("alter table KEYLESS rename to EVENT_LOG_TABLE"));
        }
        test::ScriptedPrompter prompts;
        // The three data rows write to the same name in the shared folder, so the later ones also
        // export over a file that is already there.
        const QString path = m_dir.filePath(QStringLiteral("all.csv"));
        TypedChooser chooser(path, filter);
        gui::frmEventViewer viewer;
        viewer.show();
        // The list shows one page of 100 records, while the export below has to write 264.
        QCOMPARE(viewer.eventList()->topLevelItemCount(), 100);
        // A record that arrives after the load is not part of the loaded view.
        m_db->fillEvents(5000, 5000, QStringLiteral("RESAX"), QDate(2026, 12, 18));
        waitForTheExport();
        child<QPushButton>(viewer, "cmdExport")->click();
        // No hook left over means the progress window really opened and was waited for.
        QCOMPARE(gui::pendingModalHooks(), 0);
        QCOMPARE(chooser.offered.size(), 2);
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("264 events were exported to %1.")
                                 .arg(QDir::toNativeSeparators(path))});
        const QByteArray bytes = test::readFile(path);
        // The limit on Event_id leaves out record 5000, which was inserted after the viewer had
        // loaded and must not be in the file.
        const QByteArray expected = expectedFile(
            databasePath(*m_db), QStringLiteral("Interface_name = 'RESAX' and Event_id < 5000"),
            guarded);
        QCOMPARE(bytes, expected);
        // What the other program was told, seen in the file: whole texts, CR LF, UTF-8.
        const QList<QStringList> rows = readWithPython(path);
        // One line of captions and 264 events. A line break inside a field that was not quoted
        // properly would change this count.
        QCOMPARE(rows.size(), 265);
        QCOMPARE(rows.first(), kCaptions);
        const auto row = [&rows](int id) {
            for (const QStringList& r : rows)
                if (r.first() == QString::number(id))
                    return r;
            return QStringList();
        };
        // These texts come back with blanks at both ends and with their own mix of CR LF and LF,
        // so the export may neither trim nor normalise them.
        QCOMPARE(row(903)[4], kAwkward[2].key.toString());
        QCOMPARE(row(902)[4], kAwkward[1].key.toString());
        QCOMPARE(row(905)[4], QString());
        QCOMPARE(row(901)[2], QStringLiteral("2026-12-17T23:59:58"));
        QCOMPARE(row(950)[2], guarded ? QStringLiteral("'-4713-01-01 00:00:00")
                                      : QStringLiteral("-4713-01-01 00:00:00"));
        // Record 953 was stored with a fraction of .250, which the export drops.
        QCOMPARE(row(953)[2], QStringLiteral("2026-12-17T10:00:00"));
        QCOMPARE(row(907)[4], guarded ? QStringLiteral("'=1+2") : QStringLiteral("=1+2"));
        // The file begins directly with the first caption, so there is no byte order mark in front
        // of it.
        QVERIFY(bytes.startsWith("Id,Object Name,Date,Status,Key Information,"));
        // The UTF-8 form of the two Chinese characters in record 904.
        QVERIFY(bytes.contains("\xe4\xb8\xad\xe6\x96\x87"));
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
        // Positions 0 to 3 hold 953 to 950 and 910 stands at 4, so 907 is at 7 and 904 at 10. The
        // texts are checked before ticking, so a change in the test data shows up here and not as
        // a puzzling difference in the file.
        QCOMPARE(list->topLevelItem(7)->text(0), QStringLiteral("907"));
        list->topLevelItem(7)->setCheckState(0, Qt::Checked);
        QCOMPARE(list->topLevelItem(10)->text(0), QStringLiteral("904"));
        list->topLevelItem(10)->setCheckState(0, Qt::Checked);
        waitForTheExport();
        child<QPushButton>(viewer, "cmdExport")->click();
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.startsWith(QLatin1String("2 events were exported")));
        // The chooser supplies just a path, and guarded cells are expected; 907 puts this to the
        // test, as both its key and its description start like a formula.
        QCOMPARE(test::readFile(path),
                 expectedFile(databasePath(*m_db), QStringLiteral("Event_id in (907, 904)"), true));
    }

    // The progress window's Cancel ends a running export at once, and leaves no file, nor a
    // temporary one beside it.
    void cancelButtonEndsTheExport()
    {
        fill();
        // Adds 400,000 events with keys of 511 characters, some 200 MB of key text, so that the
        // export is still running when Cancel is pressed.
        m_db->exec(QStringLiteral(
            "with recursive n(i) as (select 10000 union all select i + 1 from n where i < 409999) "
            "insert into EVENT_LOG_TABLE (Event_id, Interface_name, Object_name, Event_date, "
            "Event_status, Key_information) select i, 'RESAX', 'Journal', '2026-12-01 08:00:00', "
            "i % 2, printf('<Key>%0500d</Key>', i) from n"));
        test::ScriptedPrompter prompts;
        // A folder of its own, because the check at the end lists everything in it and the shared
        // folder holds files of other tests.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("events.csv"));
        FixedChooser chooser(path);
        gui::frmEventViewer viewer;
        viewer.show();
        QElapsedTimer sinceCancel;
        int writtenAtCancel = -1;
        gui::queueModalHook([&](QDialog& window) {
            auto* progress = window.findChild<QLabel*>(QStringLiteral("lblExportProgress"));
            QVERIFY(progress);
            static const QRegularExpression written(QStringLiteral("^Exporting events: (\\d+) of"));
            // Waits until the label reports at least one written event, so that Cancel hits an
            // export in progress and not one about to start. The wait also ends when the window is
            // accepted, which lets an export that finished too early fail at once on the next
            // check.
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             const auto match = written.match(progress->text());
                             writtenAtCancel = match.hasMatch() ? match.captured(1).toInt() : -1;
                             return writtenAtCancel > 0 || window.result() == QDialog::Accepted;
                         },
                         60000),
                     "the export wrote nothing");
            QVERIFY2(window.result() != QDialog::Accepted, "the export ended before Cancel");
            sinceCancel.start();
            child<QPushButton>(window, "cmdCancel")->click();
        });
        child<QPushButton>(viewer, "cmdExport")->click();
        // Read only after the export button's click has returned, so the 200 ms cover the whole
        // way from Cancel through the closing window to the message.
        const qint64 cancelMs = sinceCancel.elapsed();
        QVERIFY(writtenAtCancel > 0 && writtenAtCancel < 400000);
        QVERIFY2(cancelMs < 200, qPrintable(QString::number(cancelMs)));
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("The export was cancelled; no file was written.")});
        // Hidden files are listed too, so that a temporary file with a leading dot would be found.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The export through the driver (PostgreSQL over ODBC) writes the same bytes as the one
    // written from a SQLite copy of the same records by another program.
    void postgresExportEqualsTheDatabase()
    {
        test::PostgresServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
        test::EventDb postgres(&server);
        QVERIFY2(postgres.isReady(), qPrintable(postgres.errorText()));
        test::EventDb sqlite;
        QVERIFY2(sqlite.isReady(), qPrintable(sqlite.errorText()));
        // Both databases get identical records, 120 ordinary and 10 awkward ones. Any change to
        // the data has to stay inside this loop, as the SQLite copy is what the expected bytes are
        // made from.
        for (test::EventDb* db : {&postgres, &sqlite}) {
            db->fillEvents(1, 120, QStringLiteral("RESAX"), QDate(2026, 12, 16));
            for (const Awkward& a : kAwkward)
                db->insert(QStringLiteral("EVENT_LOG_TABLE"),
                           {{"Event_id", a.id},
                            {"Interface_name", "RESAX"},
                            {"Object_name", "Vouchers, \"daily\""},
                            {"Event_date", QDateTime(QDate(2026, 12, 17), QTime(23, 59, 58))},
                            {"Event_status", a.id % 2},
                            {"Error_code", "E,1"},
                            {"Key_information", a.key},
                            {"Error_description", a.description}});
        }
        const QString path = m_dir.filePath(QStringLiteral("postgres.csv"));
        monitor::StatementPages pages(
            postgres.connectionString(),
            {QStringLiteral("select * from EVENT_LOG_TABLE where Interface_name = ?"),
             {QStringLiteral("RESAX")}},
            QStringLiteral("Event_id desc"), monitor::RecordKind::EventLog);
        // Far more calls than this small export is expected to make, so the progress object does
        // not cancel it.
        CancelAfter progress(1000);
        int written = 0;
        QCOMPARE(monitor::exportCsv(path, kCaptions, pages, progress,
                                    monitor::FormulaCells::Guarded, &written),
                 monitor::ExportOutcome::Written);
        QCOMPARE(written, 120 + int(kAwkward.size()));
        QCOMPARE(test::readFile(path),
                 expectedFile(databasePath(sqlite), QStringLiteral("Interface_name = 'RESAX'"), true));
    }

    // A stop asked from another thread interrupts the statement the export waits on.
    void stopInterruptsAStatement()
    {
        fill();
        // Declared before the pages, which are given its address, so it outlives them.
        monitor::ExportStop stop;
        // Counting every combination of three rows takes SQLite many seconds.
        monitor::StatementPages pages(
            m_db->connectionString(),
            {QStringLiteral("select a.* from EVENT_LOG_TABLE a, EVENT_LOG_TABLE b, "
                            "EVENT_LOG_TABLE c, EVENT_LOG_TABLE d"),
             {}},
            QString(), monitor::RecordKind::EventLog, &stop);
        std::unique_ptr<QThread> stopper(QThread::create([&stop] {
            QThread::msleep(100);
            stop.request();
        }));
        QElapsedTimer clock;
        clock.start();
        stopper->start();
        // Blocks this thread on the count; the stop arrives from the other thread after about 100
        // ms.
        pages.total();
        const qint64 ms = clock.elapsed();
        // The thread has to be over before the checks, since a failing check returns at once and
        // would destroy the thread object and the stop while the thread may still use them.
        stopper->wait();
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        monitor::CsvPage page(monitor::FormulaCells::Guarded);
        // The stop stays in force: after the interrupted count no page is delivered either.
        QVERIFY(!pages.nextPage(page));
    }

    // A page ends once it holds its bytes: records of a few megabytes come one a page.
    void pagesAreBoundedByBytes()
    {
        fill();
        // Six records with a key of 3,000,000 characters each, under an interface name of their
        // own so that the statement below picks up none of the 264 events from fill().
        m_db->exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 6) "
            "insert into EVENT_LOG_TABLE (Event_id, Interface_name, Event_status, "
            "Key_information) select 20000 + i, 'BIG', 0, printf('%.*c', 3000000, 'x') from n"));
        monitor::StatementPages pages(
            m_db->connectionString(),
            {QStringLiteral("select * from EVENT_LOG_TABLE where Interface_name = ?"),
             {QStringLiteral("BIG")}},
            QStringLiteral("Event_id"), monitor::RecordKind::EventLog);
        QCOMPARE(pages.total(), 6);
        monitor::CsvPage page(monitor::FormulaCells::Guarded);
        QList<int> records;
        while (pages.nextPage(page)) {
            records << page.records();
            // A page may exceed its limit by the record that fills it, at most. The allowance of
            // 3,100,000 bytes is one key plus room for the other fields.
            QVERIFY(page.bytes().size() < monitor::RecordPages::kPageBytes + 3100000);
            page.clear();
        }
        // One record does not yet reach the limit and the second goes past it, so each page closes
        // after two. Another page size or key length changes this list.
        QCOMPARE(records, (QList<int>{2, 2, 2}));
    }

    // Cancelled at the start, after a page, or failing: nothing under the chosen name (an
    // earlier file of that name stays as it was), and no temporary file left beside it.
    void cancelledExportLeavesNoFile_data()
    {
        // The number is how many times the progress may answer yes: 0 stops the export at its
        // first question, 1 at its second.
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
        // Adds ids 1000 to 2999 in four blocks of 500. With the 264 from fill() there are 2264
        // events, enough for the export to ask again after a first yes.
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
        // Had the export finished before the progress said no, the outcome would be Written and
        // this check would fail, so the later ones do look at a cancelled run.
        QCOMPARE(monitor::exportCsv(path, kCaptions, pages, progress, monitor::FormulaCells::Guarded),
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
        // No folder can be created below /proc, so opening the file fails whatever rights the test
        // runs with.
        FixedChooser chooser(QStringLiteral("/proc/no/such/folder/events.csv"));
        gui::frmEventViewer viewer;
        viewer.show();
        // The hook waits for the same accepted result as after a success: a failed export must
        // close its window that way too, and the failure is told in a message afterwards.
        waitForTheExport();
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
        // With 953 at position 0 and 910 at 4, position 8 is 906 and 12 is 902.
        list->topLevelItem(8)->setSelected(true);  // 906
        list->topLevelItem(12)->setSelected(true); // 902
        list->setFocus();
        // Emptied first, so that text left from before cannot pass for the copied rows.
        QApplication::clipboard()->clear();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3); // two rows and the end of the last line
        // The rows come in list order, 906 before 902. The description of 906 is a single line
        // feed, which must not add a line, and the row still has to have all eight columns.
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
