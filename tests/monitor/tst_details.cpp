#include "monitor/details/DetailsHit.h"
#include "monitor/details/EventDetails.h"
#include "monitor/details/OutputFolder.h"
#include "monitor/gui/EventListDetails.h"
#include "support/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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
        opened.append(path);
        return accept;
    }
    QStringList opened;
    bool accept = true;
};

// A SQLite event database with the three tables and the columns the console reads.
class EventDbFixture {
public:
    explicit EventDbFixture(const QString& path) : m_path(path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create the event database");
        for (const char* ddl : {
                 "create table EVENT_LOG_TABLE (Event_id integer primary key, Interface_name text,"
                 " Object_name text, Event_date text, Event_status integer, Error_type text,"
                 " Error_code text, Key_information text, Error_description text)",
                 "create table UPLOAD_TABLE (Upload_Id integer primary key, Interface_name text,"
                 " Object_Name text, Data_sent text, Data_received text, Status text,"
                 " Error_status integer, Error_Description text, Error_Type text, Data text,"
                 " Response text, Error_Code text)",
                 "create table DOWNLOAD_TABLE (Download_Id integer primary key, Interface_name text,"
                 " Object_Name text, Data_sent text, Data_received text, Status text,"
                 " Error_Status integer, Error_description text, Error_Type text, Data text,"
                 " Response text, Error_code text)"}) {
            run(QString::fromLatin1(ddl), {});
        }
    }
    ~EventDbFixture()
    {
        { QSqlDatabase::database(m_name).close(); }
        QSqlDatabase::removeDatabase(m_name);
    }

    QString connectionString() const { return QStringLiteral("sqlite:") + m_path; }

    void clear()
    {
        for (const char* table : {"EVENT_LOG_TABLE", "UPLOAD_TABLE", "DOWNLOAD_TABLE"})
            run(QStringLiteral("delete from ") + QLatin1String(table), {});
    }
    void addEvent(int id, const QVariant& keyInformation, int status = 1)
    {
        run(QStringLiteral("insert into EVENT_LOG_TABLE (Event_id, Interface_name, Object_name,"
                           " Event_date, Event_status, Key_information) values (?, 'RESAX',"
                           " 'Invoice', '2026-12-17 10:40:00', ?, ?)"),
            {id, status, keyInformation});
    }
    // table: UPLOAD_TABLE or DOWNLOAD_TABLE
    void addDocument(const QString& table, int id, const QVariant& data, const QVariant& response)
    {
        const QString idColumn = table == u"UPLOAD_TABLE" ? QStringLiteral("Upload_Id")
                                                          : QStringLiteral("Download_Id");
        run(QStringLiteral("insert into %1 (%2, Interface_name, Object_Name, Data, Response)"
                           " values (?, 'FIDAWARE', 'Receipts', ?, ?)")
                .arg(table, idColumn),
            {id, data, response});
    }

private:
    void run(const QString& sql, const QVariantList& values)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec())
            qFatal("%s", qPrintable(query.lastError().text()));
    }

    QString m_path;
    QString m_name = QStringLiteral("fixture");
};

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
const QVariant kNull = QVariant(QMetaType(QMetaType::QString));

} // namespace

class tst_Details : public QObject {
    Q_OBJECT

private:
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(QDir(m_dir.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    bool fileExists(const QString& name) const { return QDir(m_dir.path()).exists(name); }
    DetailsContext context(const QString& view, const QString& status = QStringLiteral("Error"))
    {
        return {view, m_db->connectionString(), status};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EventDbFixture> m_db;
    RecordingOpener m_opener;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<EventDbFixture>(m_dir.filePath(QStringLiteral("events.db")));
        overrideOutputFolderForTesting(m_dir.path());
    }
    void cleanupTestCase()
    {
        overrideOutputFolderForTesting({});
        m_db.reset();
    }
    void init()
    {
        m_db->clear();
        m_opener = RecordingOpener();
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("CRV_Data.xml")));
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("CRV_ErrDetails.xml")));
    }

    // The document's text reaches the file trimmed, with the ISO-8859-1 declaration, ended by
    // CR LF, and the file is handed to the desktop.
    void declarationIsFixed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        const QString order = QStringLiteral("<Order><No>17</No></Order>");
        QTest::newRow("no declaration")
            << QStringLiteral("  \r\n") + order + QStringLiteral("\n ") << kDeclaration + order;
        QTest::newRow("version only")
            << QStringLiteral("<?xml version=\"1.0\"?>") + order << kDeclaration + order;
        QTest::newRow("UTF-8 with blank")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>") + order
            << kDeclaration + order;
        QTest::newRow("UTF-8 without blank")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + order
            << kDeclaration + order;
        QTest::newRow("UTF-8 inside the content")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Note>UTF-8 and UTF-8</Note>")
            << kDeclaration + QStringLiteral("<Note>ISO-8859-1 and ISO-8859-1</Note>");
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
        m_db->addDocument(QStringLiteral("UPLOAD_TABLE"), 42, stored, QStringLiteral("<R/>"));

        showEventDetails(context(QStringLiteral("Fidaware Upload")), QStringLiteral("42"),
                         kDataColumn, m_opener);

        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(fileBytes(QStringLiteral("CRV_Data.xml")), written.toLatin1() + "\r\n");
        QCOMPARE(m_opener.opened,
                 QStringList{QDir(m_dir.path()).filePath(QStringLiteral("CRV_Data.xml"))});
    }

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
        QVERIFY(!fileExists(QStringLiteral("CRV_Data.xml")));
    }

    void missingTextIsReported_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("table"); // empty: the event log
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        const QString noDetails = QStringLiteral("Sorry no details recorded for this event!");
        const QString noData = QStringLiteral("Sorry no Data found for this event!");
        const QString up = QStringLiteral("UPLOAD_TABLE");
        const QString down = QStringLiteral("DOWNLOAD_TABLE");
        QTest::newRow("key information null") << "LON" << QString() << 4 << kNull << noDetails;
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
        if (table.isEmpty())
            m_db->addEvent(3, value);
        else if (column == kDataColumn)
            m_db->addDocument(table, 3, value, QStringLiteral("<R/>"));
        else
            m_db->addDocument(table, 3, QStringLiteral("<D/>"), value);

        showEventDetails(context(view), QStringLiteral("3"), static_cast<qint16>(column), m_opener);

        QCOMPARE(prompts.texts(), QStringList{message});
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Velk"));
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
        QTest::newRow("success row") << "RESAX" << "1" << 4 << "Success";
        QTest::newRow("event log error column") << "RESAX" << "1" << 7 << "Error";
        QTest::newRow("record gone") << "RESAX" << "999" << 4 << "Error";
        QTest::newRow("view without details") << "WMS Upload" << "1" << 4 << "Error";
        QTest::newRow("name with blank") << "Resax " << "1" << 4 << "Error";
        QTest::newRow("id not a number") << "Fidaware Upload" << "1 or 1=1" << 4 << "Open";
    }
    void nothingToShow()
    {
        QFETCH(QString, view);
        QFETCH(QString, id);
        QFETCH(int, column);
        QFETCH(QString, status);
        test::ScriptedPrompter prompts;
        m_db->addEvent(1, QStringLiteral("<Key>1</Key>"), status == u"Success" ? 0 : 1);
        m_db->addDocument(QStringLiteral("UPLOAD_TABLE"), 1, QStringLiteral("<D/>"),
                          QStringLiteral("<R/>"));

        showEventDetails(context(view, status), id, static_cast<qint16>(column), m_opener);

        QCOMPARE(prompts.texts(), QStringList());
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY(!fileExists(detailsFileName(static_cast<qint16>(column))));
    }

    void withoutConnectionString()
    {
        test::ScriptedPrompter prompts;
        showEventDetails({QStringLiteral("RESAX"), QString(), QStringLiteral("Error")},
                         QStringLiteral("1"), kDataColumn, m_opener);
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("Could not get the connection string to connect to the "
                                            "database server.Please contact your administrator")});
    }

    void databaseFailureShowsItsDescription()
    {
        test::ScriptedPrompter prompts;
        const QString missing = m_dir.filePath(QStringLiteral("no-such.db"));
        showEventDetails({QStringLiteral("RESAX"), QStringLiteral("sqlite:") + missing,
                          QStringLiteral("Error")},
                         QStringLiteral("1"), kDataColumn, m_opener);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().text.contains(u"unable to open database"),
                 qPrintable(prompts.messages.first().text));
        QVERIFY(!QFile::exists(missing)); // read-only: no empty database left behind
        QVERIFY(m_opener.opened.isEmpty());
    }

    void refusedOpenNamesTheFile()
    {
        test::ScriptedPrompter prompts;
        m_opener.accept = false;
        m_db->addEvent(8, QStringLiteral("<Key>8</Key>"));

        showEventDetails(context(QStringLiteral("EPOS")), QStringLiteral("8"), kDataColumn,
                         m_opener);

        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("CRV_Data.xml"));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(prompts.messages.first().text));
        QVERIFY(fileExists(QStringLiteral("CRV_Data.xml")));
    }

    void folderFallsBackToUserData()
    {
        QCOMPARE(outputFolderFor(m_dir.path()), QDir::cleanPath(m_dir.path()));
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(outputFolderFor(QStringLiteral("/proc")), QDir::cleanPath(data));
        QVERIFY(QFileInfo(data).isDir());
    }

    void doubleClickPicksTheCell_data()
    {
        QTest::addColumn<bool>("onItem");
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<int>("subItem");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("column"); // -1: none
        QTest::newRow("data cell") << true << "12" << 4 << "<Order/>" << "Success" << 4;
        QTest::newRow("data dash") << true << "12" << 4 << "-" << "Error" << -1;
        QTest::newRow("data empty") << true << "12" << 4 << "" << "Error" << -1;
        QTest::newRow("description of error") << true << "12" << 7 << "bad" << "Error" << 7;
        QTest::newRow("description of success") << true << "12" << 7 << "ok" << "Success" << -1;
        QTest::newRow("other column") << true << "12" << 5 << "Type" << "Error" << -1;
        QTest::newRow("row without id") << true << "" << 4 << "<Order/>" << "Error" << -1;
        QTest::newRow("off the rows") << false << "12" << 4 << "<Order/>" << "Error" << -1;
    }
    void doubleClickPicksTheCell()
    {
        QFETCH(bool, onItem);
        QFETCH(QString, rowText);
        QFETCH(int, subItem);
        QFETCH(QString, cell);
        QFETCH(QString, status);
        QFETCH(int, column);
        const std::optional<qint16> picked =
            detailsColumnForHit({onItem, 0, subItem, rowText, cell, status});
        QCOMPARE(picked ? int(*picked) : -1, column);
    }

    // A double click on the list opens the details of the cell under the mouse.
    void doubleClickOnTheList()
    {
        test::ScriptedPrompter prompts;
        setDocumentOpener(&m_opener);
        m_db->addDocument(QStringLiteral("UPLOAD_TABLE"), 31, QStringLiteral("<D/>"),
                          QStringLiteral("<Fault/>"));
        QTreeWidget list;
        list.setColumnCount(8);
        list.resize(900, 300);
        for (const QStringList& texts :
             {QStringList{"30", "Receipts", "17.12.2026", "Success", "<D/>", "-", "-", "-"},
              QStringList{" 31 ", "Receipts", "17.12.2026", "Error", "<D/>", "T", "C", "failed"}})
            list.addTopLevelItem(new QTreeWidgetItem(texts));
        list.show();

        const QRect cell = list.visualRect(list.model()->index(1, 7));
        const ListHit hit = gui::hitTestList(list, cell.center());
        QVERIFY(hit.onItem);
        QCOMPARE(hit.row, 1);
        QCOMPARE(hit.subItem, 7);
        QCOMPARE(hit.statusText, QStringLiteral("Error"));
        QVERIFY(!gui::hitTestList(list, QPoint(cell.center().x(), 290)).onItem);

        gui::openDetailsAt(list, cell.center(), QStringLiteral("Fidaware Upload"),
                           m_db->connectionString());
        setDocumentOpener(nullptr);
        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(fileBytes(QStringLiteral("CRV_ErrDetails.xml")),
                 kDeclaration.toLatin1() + "<Fault/>\r\n");
        QCOMPARE(m_opener.opened.size(), 1);
    }
};

KESTRO_TEST_MAIN(tst_Details)
#include "tst_details.moc"
