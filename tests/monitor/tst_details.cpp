/*
 * Runs showEventDetails and readCellText against a test database and a temporary output folder,
 * with recorders in place of the message boxes and the desktop's opener. A typical test inserts
 * rows, asks for one cell of one record, then compares three outcomes: the prompts shown, the
 * bytes of the written file and the paths handed to the opener. The folder and the database live
 * for the whole run, while init clears rows, files and recorded paths before each test row, so
 * what is found afterwards comes from that row alone. The last test takes the same path from a
 * double click in frmEventViewer.
 */
#include "monitor/details/EventDetails.h"
#include "monitor/details/OutputFolder.h"
#include "monitor/gui/frmEventViewer.h"
#include "base/ApplicationState.h"
#include "support/EventDb.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/GuiTestMain.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace kestro;
using namespace kestro::monitor;

namespace {

// Remembers what would have been opened; answers as told.
class RecordingOpener final : public DocumentOpener {
public:
    bool openDocument(const QString& path) override
    {
        // Recorded before the answer is given, so a refused request shows up in the list as well.
        opened.append(path);
        return accept;
    }
    QStringList opened;
    // False makes openDocument report a failure, which refusedOpenNamesTheFile uses.
    bool accept = true;
};

// Rows for the details view in the test's event database.
class DetailRows {
public:
    explicit DetailRows(test::EventDb& db) : m_db(db) {}
    void clear()
    {
        // The tables are emptied, not dropped, so the schema and the open connection serve the
        // whole run.
        for (const char* table : {"EVENT_LOG_TABLE", "UPLOAD_TABLE", "DOWNLOAD_TABLE"})
            m_db.exec(QStringLiteral("delete from ") + QLatin1String(table));
    }
    // A status of 1 makes an error and 0 a success. The key information is a QVariant and not a
    // string, so that a test can store null as well as blank text.
    void addEvent(int id, const QVariant& keyInformation, int status = 1)
    {
        m_db.insert(QStringLiteral("EVENT_LOG_TABLE"),
                    {{QStringLiteral("Event_id"), id},
                     {QStringLiteral("Interface_name"), QStringLiteral("RESAX")},
                     {QStringLiteral("Object_name"), QStringLiteral("Invoice")},
                     {QStringLiteral("Event_date"), QDateTime(QDate(2026, 12, 17), QTime(10, 40))},
                     {QStringLiteral("Event_status"), status},
                     {QStringLiteral("Key_information"), keyInformation}});
    }
    // table: UPLOAD_TABLE or DOWNLOAD_TABLE
    void addDocument(const QString& table, int id, const QVariant& data, const QVariant& response)
    {
        // The two tables differ in the name of their id column, so it is chosen here; a name other
        // than UPLOAD_TABLE gets Download_Id. The remaining columns are filled alike, always as a
        // rejected document with error status 1.
        m_db.insert(table, {{table == u"UPLOAD_TABLE" ? QStringLiteral("Upload_Id")
                                                      : QStringLiteral("Download_Id"),
                             id},
                            {QStringLiteral("Interface_name"), QStringLiteral("FIDAWARE")},
                            {QStringLiteral("Object_Name"), QStringLiteral("Receipts")},
                            {QStringLiteral("Status"), QStringLiteral("e")},
                            {QStringLiteral("Error_status"), 1},
                            {QStringLiteral("Error_Description"), QStringLiteral("rejected")},
                            {QStringLiteral("Data"), data},
                            {QStringLiteral("Response"), response}});
    }

private:
    // Only a reference, so the database must outlive this object.
    test::EventDb& m_db;
};

// Expected at the front of each written file, and also used as input for a text that already
// carries it.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
// An invalid QVariant, used as the column value in the test rows whose names end in null.
const QVariant kNull;

} // namespace

// Qt Test calls initTestCase once, then init before each data row, and cleanupTestCase at the end.
// A slot ending in _data supplies the rows for the slot of the same name.
class tst_Details : public QObject {
    Q_OBJECT

private:
    // Opened without the Text flag, so CR LF arrives as two bytes on every platform. A file that
    // cannot be opened yields a marker, which makes the comparison fail with a readable value.
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(QDir(m_dir.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    bool fileExists(const QString& name) const { return QDir(m_dir.path()).exists(name); }
    // The status defaults to Error because an event log record passed with Success opens nothing,
    // as the first row of nothingToShow requires.
    DetailsContext context(const QString& view, const QString& status = QStringLiteral("Error"))
    {
        return {view, m_eventDb->connectionString(), status};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::EventDb> m_eventDb;
    // Declared after m_eventDb because it refers to that database; members are destroyed in
    // reverse order, so this one goes first.
    std::unique_ptr<DetailRows> m_db;
    RecordingOpener m_opener;

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in this slot makes Qt Test skip the test functions, so none of them runs
        // without a folder or a database.
        QVERIFY(m_dir.isValid());
        m_eventDb = std::make_unique<test::EventDb>();
        QVERIFY2(m_eventDb->isReady(), qPrintable(m_eventDb->errorText()));
        m_db = std::make_unique<DetailRows>(*m_eventDb);
        // From here on the written files land in the temporary folder, where fileBytes and
        // fileExists look for them.
        overrideOutputFolderForTesting(m_dir.path());
    }
    void cleanupTestCase()
    {
        overrideOutputFolderForTesting({});
        // Released before the database it refers to.
        m_db.reset();
        m_eventDb.reset();
    }
    // Since this runs for each data row and not just for each function, rows can reuse ids such as
    // 1 or 3 without clashing.
    void init()
    {
        m_db->clear();
        // A fresh opener has an empty list and accepts again, even after a test that set accept to
        // false.
        m_opener = RecordingOpener();
        // A file left by an earlier row would upset the checks that nothing was written. Removing
        // a file that is not there just returns false, which is ignored.
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("CRV_Data.xml")));
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("CRV_ErrDetails.xml")));
    }

    // The document's text reaches the file trimmed, with the ISO-8859-1 declaration, ended by
    // CR LF, and the file is handed to the desktop.
    void declarationIsFixed_data()
    {
        QTest::addColumn<QString>("stored");
        // Without the closing CR LF, which the test appends itself.
        QTest::addColumn<QString>("written");
        const QString order = QStringLiteral("<Order><No>17</No></Order>");
        // Blanks and line ends around the text go before the declaration is put in front; left in
        // place, they would stand between the two.
        QTest::newRow("no declaration")
            << QStringLiteral("  \r\n") + order + QStringLiteral("\n ") << kDeclaration + order;
        // An existing declaration is replaced as a whole, so the result has one and not two.
        QTest::newRow("version only")
            << QStringLiteral("<?xml version=\"1.0\"?>") + order << kDeclaration + order;
        QTest::newRow("UTF-8 with blank")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") + order
            << kDeclaration + order;
        QTest::newRow("UTF-8 without blank")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + order
            << kDeclaration + order;
        // The encoding name is replaced throughout the text and not just in the declaration, so
        // both mentions in the note change too.
        QTest::newRow("UTF-8 inside the content")
            << QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Note>UTF-8 and UTF-8</Note>")
            << kDeclaration + QStringLiteral("<Note>ISO-8859-1 and ISO-8859-1</Note>");
        // The declaration is recognised by its exact case. The one in capitals counts as content
        // and stays behind the new one.
        QTest::newRow("XML in capitals")
            << QStringLiteral("<?XML version=\"1.0\"?>") + order
            << kDeclaration + QStringLiteral("<?XML version=\"1.0\"?>") + order;
        QTest::newRow("already ISO-8859-1") << kDeclaration + order << kDeclaration + order;
    }
    void declarationIsFixed()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        test::ScriptedPrompter prompts;
        // The response differs from the data, so a mix-up of the two columns would change the
        // file's content.
        m_db->addDocument(QStringLiteral("UPLOAD_TABLE"), 42, stored, QStringLiteral("<R/>"));

        // The view's name leads to UPLOAD_TABLE, the id arrives as text, as the list holds it, and
        // the column picks the field.
        showEventDetails(context(QStringLiteral("Fidaware Upload")), QStringLiteral("42"),
                         kDataColumn, m_opener);

        // Comparing the texts instead of a count puts the wording of an unexpected prompt into the
        // failure report.
        QCOMPARE(prompts.texts(), QStringList());
        // The expected bytes are Latin-1 as well, to agree with the encoding that the declaration
        // names.
        QCOMPARE(fileBytes(QStringLiteral("CRV_Data.xml")), written.toLatin1() + "\r\n");
        QCOMPARE(m_opener.opened,
                 QStringList{QDir(m_dir.path()).filePath(QStringLiteral("CRV_Data.xml"))});
    }

    // The first accented letter exists in ISO-8859-1 and stays one byte, E9. The others become
    // decimal references: U+20AC is 8364, U+0151 is 337 and U+1F600 is 128512. The last takes two
    // UTF-16 units in a QString but must give a single reference.
    void charactersOutsideLatin1BecomeReferences()
    {
        test::ScriptedPrompter prompts;
        m_db->addEvent(7, QStringLiteral("<Key>Caf\u00e9 \u20ac 5 \u0151 \U0001F600</Key>"));

        showEventDetails(context(QStringLiteral("RESAX")), QStringLiteral("7"), kDataColumn,
                         m_opener);

        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(fileBytes(QStringLiteral("CRV_Data.xml")),
                 kDeclaration.toLatin1() + "<Key>Caf\xe9 &#8364; 5 &#337; &#128512;</Key>\r\n");
    }

    // The column decides both the field that is read and the file that is written, so the data and
    // the response of one record do not overwrite each other.
    void responseGoesToTheErrorDetailsFile()
    {
        test::ScriptedPrompter prompts;
        m_db->addDocument(QStringLiteral("DOWNLOAD_TABLE"), 5, QStringLiteral("<Data/>"),
                          QStringLiteral("<Fault>rejected</Fault>"));

        showEventDetails(context(QStringLiteral("Escon Download")), QStringLiteral("5"),
                         kErrorDetailsColumn, m_opener);

        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(fileBytes(QStringLiteral("CRV_ErrDetails.xml")),
                 kDeclaration.toLatin1() + "<Fault>rejected</Fault>\r\n");
        // The request is for one column only; the data file must not appear as a side effect.
        QVERIFY(!fileExists(QStringLiteral("CRV_Data.xml")));
    }

    void missingTextIsReported_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("table"); // empty: the event log
        // 4 is the data column and 7 the error details column, kept as int here and cast to qint16
        // for the call.
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // Key information and responses share this message; the Data field of uploads and
        // downloads has the other one.
        const QString noDetails = QStringLiteral("Sorry no details recorded for this event!");
        const QString noData = QStringLiteral("Sorry no Data found for this event!");
        const QString up = QStringLiteral("UPLOAD_TABLE");
        const QString down = QStringLiteral("DOWNLOAD_TABLE");
        QTest::newRow("key information null") << "LON" << QString() << 4 << kNull << noDetails;
        // Text made up of blanks, tabs and line ends counts as missing, just like null.
        QTest::newRow("key information blank")
            << "twin" << QString() << 4 << QVariant(QStringLiteral(" \t\r\n")) << noDetails;
        QTest::newRow("upload data null") << "Fidaware Upload" << up << 4 << kNull << noData;
        QTest::newRow("download data blank")
            << "Fidaware Download" << down << 4 << QVariant(QStringLiteral("   ")) << noData;
        QTest::newRow("upload response null") << "Escon Upload" << up << 7 << kNull << noDetails;
        QTest::newRow("download response blank")
            << "Escon Download" << down << 7 << QVariant(QStringLiteral(" ")) << noDetails;
    }
    void missingTextIsReported()
    {
        QFETCH(QString, view);
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        test::ScriptedPrompter prompts;
        // The missing value goes into the field under test, and a document's other field is
        // filled. If the wrong field were read, a file would be written and no message shown.
        if (table.isEmpty())
            m_db->addEvent(3, value);
        else if (column == kDataColumn)
            m_db->addDocument(table, 3, value, QStringLiteral("<R/>"));
        else
            m_db->addDocument(table, 3, QStringLiteral("<D/>"), value);

        showEventDetails(context(view), QStringLiteral("3"), static_cast<qint16>(column), m_opener);

        // Exactly one prompt is expected, so a second message after the first would fail here too.
        QCOMPARE(prompts.texts(), QStringList{message});
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Velk"));
        // The message takes the place of the whole output: no file is written and nothing is
        // handed to the opener.
        QVERIFY(!fileExists(detailsFileName(static_cast<qint16>(column))));
        QVERIFY(m_opener.opened.isEmpty());
    }

    // Requests that have nothing to show end quietly.
    void nothingToShow_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("status");
        // The record has key information, but with status 0 in the table and Success in the
        // context it is not shown.
        QTest::newRow("success row") << "RESAX"
                                     << "1" << 4 << "Success";
        // For an event log view column 7 opens nothing, even when the record is an error.
        QTest::newRow("event log error column") << "RESAX"
                                                << "1" << 7 << "Error";
        QTest::newRow("record gone") << "RESAX"
                                     << "999" << 4 << "Error";
        // Upload 1 is in the table, yet this view leads to no details.
        QTest::newRow("view without details") << "CAPS Upload"
                                              << "1" << 4 << "Error";
        // The trailing blank is not trimmed away, so the name matches no view that has details.
        QTest::newRow("name with blank") << "Resax "
                                         << "1" << 4 << "Error";
        // Placed in a statement as SQL, this id would select upload 1. It is not a number, so
        // nothing is read.
        QTest::newRow("id not a number") << "Fidaware Upload"
                                         << "1 or 1=1" << 4 << "Open";
    }
    void nothingToShow()
    {
        QFETCH(QString, view);
        QFETCH(QString, id);
        QFETCH(int, column);
        QFETCH(QString, status);
        test::ScriptedPrompter prompts;
        // Record 1 exists in both tables for each row, so a quiet end comes from the request and
        // not from empty tables.
        m_db->addEvent(1, QStringLiteral("<Key>1</Key>"), status == u"Success" ? 0 : 1);
        m_db->addDocument(QStringLiteral("UPLOAD_TABLE"), 1, QStringLiteral("<D/>"),
                          QStringLiteral("<R/>"));

        showEventDetails(context(view, status), id, static_cast<qint16>(column), m_opener);

        QCOMPARE(prompts.texts(), QStringList());
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY(!fileExists(detailsFileName(static_cast<qint16>(column))));
    }

    // "View here" on a cell whose record holds nothing to show tells why.
    void cellWithNothingToShowIsTold_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        // Requests like this one, the unknown view and the id that is no number end quietly in
        // nothingToShow; through readCellText each of them gets a message.
        QTest::newRow("record gone") << "RESAX" << "999" << 4
                                     << "Record 999 is no longer in the database.";
        // addEvent leaves this column unset. The heading in the message is the one the caller
        // passes in.
        QTest::newRow("null field") << "RESAX" << "1" << 5
                                    << "Nothing is recorded under Error Type for record 1.";
        QTest::newRow("view without records") << "CAPS Upload" << "1" << 4
                                              << "This cell belongs to no record that can be read.";
        // The same message as for a view without records, and it does not repeat the id, since
        // there is no valid one to name.
        QTest::newRow("id not a number") << "Fidaware Upload" << "1 or 1=1" << 4
                                         << "This cell belongs to no record that can be read.";
    }
    void cellWithNothingToShowIsTold()
    {
        QFETCH(QString, view);
        QFETCH(QString, id);
        QFETCH(int, column);
        QFETCH(QString, message);
        test::ScriptedPrompter prompts;
        m_db->addEvent(1, QStringLiteral("<Key>1</Key>"));
        m_db->addDocument(QStringLiteral("UPLOAD_TABLE"), 1, QStringLiteral("<D/>"),
                          QStringLiteral("<R/>"));
        // The caller gets no text and the user gets the reason, so the caller need not prompt
        // again.
        QCOMPARE(readCellText(context(view), id, column, QStringLiteral("Error Type")),
                 std::nullopt);
        QCOMPARE(prompts.texts(), QStringList{message});
    }

    // No record is inserted, because the request ends at the missing connection string before one
    // is looked up.
    void withoutConnectionString()
    {
        test::ScriptedPrompter prompts;
        showEventDetails({QStringLiteral("RESAX"), QString(), QStringLiteral("Error")},
                         QStringLiteral("1"), kDataColumn, m_opener);
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("Could not get the connection string to connect to the "
                                            "database server.Please contact your administrator")});
    }

    // The path lies in the temporary folder but was never created, so opening it fails. Only the
    // path is looked for in the message, not the full wording.
    void databaseFailureShowsItsDescription()
    {
        test::ScriptedPrompter prompts;
        const QString missing = m_dir.filePath(QStringLiteral("no-such.db"));
        showEventDetails(
            {QStringLiteral("RESAX"), QStringLiteral("sqlite:") + missing, QStringLiteral("Error")},
            QStringLiteral("1"), kDataColumn, m_opener);
        // Checked before first() is called below, which needs a list that is not empty; QCOMPARE
        // leaves the function when it fails.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().text.contains(missing),
                 qPrintable(prompts.messages.first().text));
        QVERIFY(!QFile::exists(missing)); // read-only: no empty database left behind
        QVERIFY(m_opener.opened.isEmpty());
    }

    // The file is written before the opener is asked, so it is still there after a refusal and the
    // message can tell the user where it lies.
    void refusedOpenNamesTheFile()
    {
        test::ScriptedPrompter prompts;
        m_opener.accept = false;
        m_db->addEvent(8, QStringLiteral("<Key>8</Key>"));

        showEventDetails(context(QStringLiteral("EPOS")), QStringLiteral("8"), kDataColumn,
                         m_opener);

        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("CRV_Data.xml"));
        QCOMPARE(prompts.messages.size(), 1);
        // The message shows the path with the platform's separators, while the opener receives it
        // with forward slashes.
        QVERIFY2(prompts.messages.first().text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(prompts.messages.first().text));
        QVERIFY(fileExists(QStringLiteral("CRV_Data.xml")));
    }

    // A folder that can be written to is returned as it is. On Linux /proc exists but takes no new
    // files, so the application's data folder is returned in its place and must exist by then.
    void folderFallsBackToUserData()
    {
        QCOMPARE(outputFolderFor(m_dir.path()), QDir::cleanPath(m_dir.path()));
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(outputFolderFor(QStringLiteral("/proc")), QDir::cleanPath(data));
        QVERIFY(QFileInfo(data).isDir());
    }

    // A double click on a cell of the viewer's list opens that record's details.
    void doubleClickInTheViewer_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("file"); // empty: nothing is opened
        QTest::addColumn<QByteArray>("content");
        // Both events have the same date and the list shows the higher id first: row 0 is event
        // 22, a success, and row 1 is event 21, an error.
        QTest::newRow("key information of an error")
            << 1 << 4 << "CRV_Data.xml" << QByteArray("<Key>21</Key>");
        QTest::newRow("key information of a success") << 0 << 4 << "" << QByteArray();
        QTest::newRow("error description") << 1 << 7 << "" << QByteArray();
        QTest::newRow("status column") << 1 << 3 << "" << QByteArray();
    }
    void doubleClickInTheViewer()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        test::ScriptedPrompter prompts;
        m_db->addEvent(22, QStringLiteral("<Key>22</Key>"), 0);
        m_db->addEvent(21, QStringLiteral("<Key>21</Key>"), 1);
        // The interface and the connection lookup are set first, so both are in place when the
        // viewer's constructor runs.
        appState().interfaceName = QStringLiteral("Resax");
        const QString connection = m_eventDb->connectionString();
        // The string is captured by value, so the lookup stays usable after this function has
        // returned.
        gui::frmEventViewer::setConnectionLookup([connection] { return connection; });
        gui::frmEventViewer viewer;
        setDocumentOpener(&m_opener); // in place of the desktop's
        viewer.resize(1200, 500);
        viewer.show();
        QTreeWidget* list = viewer.eventList();
        QCOMPARE(list->topLevelItemCount(), 2);

        // visualRect answers in viewport coordinates, which is why the clicks below go to the
        // viewport and not to the list itself.
        const QRect cell = list->visualRect(list->model()->index(row, column));
        // A real double click: the first press and release, then the double click itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        // Taken out before the comparisons that follow, because a failing one returns at once and
        // would leave the test's opener installed.
        setDocumentOpener(nullptr);

        QCOMPARE(prompts.texts(), QStringList());
        if (file.isEmpty()) {
            QVERIFY(m_opener.opened.isEmpty());
        } else {
            QCOMPARE(m_opener.opened, QStringList{QDir(m_dir.path()).filePath(file)});
            QCOMPARE(fileBytes(file), kDeclaration.toLatin1() + content + "\r\n");
        }
    }
};

// The Q_OBJECT class is defined in a .cpp file and not in a header, so the moc output has to be
// included after it.
KESTRO_GUI_TEST_MAIN(tst_Details)
#include "tst_details.moc"
