/*
 * Checks the event monitor's statement building, paging, rendering, driver choice and
 * transactions, first as plain text and then against real databases. The text tests compare
 * generated SQL character by character, so blanks and letter case in the expected strings matter.
 * The database tests share one set of backends: a test opens a database, fills it with records
 * around one fixed day, opens an EventResult on a statement and compares the ids of its pages with
 * what a direct query lists. Several tests change records between page turns, so the order of
 * their calls is part of what they check.
 */
#include "Backends.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventRendering.h"
#include "monitor/EventPaging.h"
#include "monitor/EventResult.h"
#include "monitor/EventSchema.h"
#include "monitor/EventSearch.h"
#include "base/Failure.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSqlQuery>

using namespace kestro;
using namespace kestro::monitor;
using kestro::test::idRange;

namespace {

// The day the test records are dated around. It is also spelled out as '2026-12-17' in some SQL
// and key texts below, and the month of records starts 29 days before it, so moving the day means
// changing those texts too.
const QDate kDay(2026, 12, 17);

// Reduces rows to their first cell, the record id as text, so that order and completeness can be
// compared as a list. A row without cells gives an empty id, which then fails the comparison
// instead of stopping the run.
QStringList idsOf(const QList<QStringList>& rows)
{
    QStringList ids;
    for (const QStringList& row : rows)
        ids << row.value(0);
    return ids;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the _data suffix, or
// once if there is none. The backends are a member, so the tests share them, and a test must fill
// the tables it reads itself.
class tst_eventstore : public QObject {
    Q_OBJECT
    test::Backends m_backends;

private Q_SLOTS:
    void defaultStatement_data();
    void defaultStatement();
    void deleteAndDetailsStatements();
    void pageStatements_data();
    void pageStatements();
    void pageStatementOnTheListColumns();
    void schemaStatements_data();
    void schemaStatements();
    void missingSqliteFileIsNotCreated();
    void connectionStringKinds_data();
    void connectionStringKinds();
    void momentFormatAsTheLocale_data();
    void momentFormatAsTheLocale();
    void momentFormatAsEveryLocale();

    void statusAtItsWidth_data();
    void statusAtItsWidth();
    void rendering_data() { addBackends(); }
    void rendering();
    void defaultStatementsAndOrdersRun_data() { addBackends(); }
    void defaultStatementsAndOrdersRun();
    void paging_data() { addBackends(); }
    void paging();
    void pagesExactWhileRecordsChange_data();
    void pagesExactWhileRecordsChange();
    void pageTurnsUseAnIndex_data();
    void pageTurnsUseAnIndex();
    void daySearchListsTheDay_data();
    void daySearchListsTheDay();
    void reopenKeepsThePlace_data();
    void reopenKeepsThePlace();
    void deleteInOneTransaction_data() { addBackends(); }
    void deleteInOneTransaction();
    void valuesArriveAsWritten_data() { addBackends(); }
    void valuesArriveAsWritten();
    void badStatementFails_data() { addBackends(); }
    void badStatementFails();

private:
    // Kept out of the slots section, because Qt Test would otherwise run it as a test of its own.
    // The slots above that forward to it get a row per driver backend.
    static void addBackends() { test::addDriverBackendRows(); }
};

void tst_eventstore::defaultStatement_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("opened"); // with the default order
    QTest::addColumn<int>("kind");

    // The prefix ends inside an open quote: a row adds the name, the closing quote and a blank.
    // That blank stays when an order is appended with its own leading blank, which is why the
    // opened texts of the event log views have two blanks before "order by".
    const QString log = QStringLiteral(
        "select Event_id,Interface_name,Object_name,Event_date,Event_status,Error_type,Error_code,"
        "Key_information,Error_description from EVENT_LOG_TABLE where Interface_name = '");
    const QString upload = QStringLiteral(
        "select Upload_Id,Interface_name,Object_Name,Data_sent,Data_received,Status, Error_status, "
        "Error_Description,Error_Type,Data,Response,Error_Code from UPLOAD_TABLE where ");
    const QString download = QStringLiteral(
        "select Download_Id,Interface_name,Object_Name,Data_sent,Data_received,Status,"
        "Error_Status,Error_description,Error_Type,Data,Response,Error_code from DOWNLOAD_TABLE "
        "where ");
    // The kinds travel as int columns, and the test casts its results the same way before
    // comparing them.
    const int ev = int(RecordKind::EventLog), up = int(RecordKind::Upload),
              down = int(RecordKind::Download), none = int(RecordKind::None);

    QTest::newRow("Twin") << "Twin" << log + "TWIN' " << log + "TWIN'  order by Event_id desc"
                          << ev;
    QTest::newRow("RESAX") << "RESAX" << log + "RESAX' " << log + "RESAX'  order by Event_id desc"
                           << ev;
    QTest::newRow("lon") << "lon" << log + "LON' " << log + "LON'  order by Event_id desc" << ev;
    QTest::newRow("epos") << "EPOS" << log + "EPOS' " << log + "EPOS'  order by Event_id desc"
                          << ev;
    QTest::newRow("alcoa") << "alcoa" << log + "ALCOA' " << log + "ALCOA'  order by Event_id desc"
                           << ev;
    // The other event log names are written in upper case whatever the selected spelling, as lon
    // becomes LON. This one must reach the statement in mixed case.
    QTest::newRow("produktguiden keeps its case")
        << "ProduktGuiden" << log + "ProduktGuiden' "
        << log + "ProduktGuiden'  order by Event_id desc" << ev;
    // The selected name is matched whole, without trimming: one blank too many gives an empty
    // statement and no kind, not the RESAX list.
    QTest::newRow("trailing blank is no name") << "Resax " << QString() << QString() << none;
    QTest::newRow("fidaware upload")
        << "Fidaware Upload" << upload + "Interface_name in ('FIDAWARE','CAPS')"
        << upload + "Interface_name in ('FIDAWARE','CAPS') order by Upload_Id desc" << up;
    // Both texts are equal, because this view has no default order: asking for the order leaves
    // the statement as it was.
    QTest::newRow("escon upload has no order")
        << "escon upload" << upload + "Interface_name = 'ESCON'"
        << upload + "Interface_name = 'ESCON'" << up;
    QTest::newRow("fidaware download")
        << "Fidaware Download" << download + "Interface_name in ('FIDAWARE','CAPS')"
        << download + "Interface_name in ('FIDAWARE','CAPS') order by Download_Id desc" << down;
    // There is no blank after the equals sign here, unlike in the upload view. The comparison is
    // exact, so the difference has to stay.
    QTest::newRow("escon download")
        << "Escon Download" << download + "Interface_name ='ESCON'"
        << download + "Interface_name ='ESCON' order by Download_Id desc" << down;
    // The WMS names are second names for the fidaware lists and must give the very same statement,
    // order and kind.
    QTest::newRow("WMS Upload is the fidaware upload")
        << "WMS Upload" << upload + "Interface_name in ('FIDAWARE','CAPS')"
        << upload + "Interface_name in ('FIDAWARE','CAPS') order by Upload_Id desc" << up;
    QTest::newRow("WMS Download is the fidaware download")
        << "WMS Download" << download + "Interface_name in ('FIDAWARE','CAPS')"
        << download + "Interface_name in ('FIDAWARE','CAPS') order by Download_Id desc" << down;
    // An unknown or empty name gives an empty statement rather than a failure, and the kind None
    // tells callers that there is nothing to list.
    QTest::newRow("ediman") << "ediman" << QString() << QString() << none;
    QTest::newRow("empty") << "" << QString() << QString() << none;
}

void tst_eventstore::defaultStatement()
{
    QFETCH(QString, selected);
    QFETCH(QString, statement);
    QFETCH(QString, opened);
    QFETCH(int, kind);
    QCOMPARE(buildDefaultQuery(selected), statement);
    QCOMPARE(int(listKind(selected)), kind);
    // Delete, sort and details use the kind the list shows (alcoa included).
    QCOMPARE(int(actionKind(selected)), kind);
    // Names without a statement have nothing to order, so the two checks below are left out for
    // them.
    if (!statement.isEmpty()) {
        // An empty order means the default order of the selected view.
        QCOMPARE(orderedStatement({statement, {}}, QString(), selected).text, opened);
        // A given order replaces the default one and is appended as it stands, without a look at
        // the view's columns: Data_sent is no column of the event log list, yet it is added there
        // too. The value 42 matches no placeholder; it only shows that the bound values pass
        // through unchanged.
        QCOMPARE(orderedStatement({statement, {42}}, QStringLiteral("Data_sent desc"), selected),
                 (Statement{statement + " order by Data_sent desc", {42}}));
    }
}

// The kind decides the table and its id column. Ids are written into the text instead of being
// bound, so they must be plain numbers. One bad id empties the whole statement: with 12 and a
// malformed text, record 12 is not deleted either.
void tst_eventstore::deleteAndDetailsStatements()
{
    QCOMPARE(deleteStatement(RecordKind::Upload, {"12", "15", "20"}),
             QStringLiteral("delete from UPLOAD_TABLE where Upload_Id in (12,15,20)"));
    QCOMPARE(deleteStatement(RecordKind::EventLog, {"7"}),
             QStringLiteral("delete from EVENT_LOG_TABLE where Event_id in (7)"));
    QCOMPARE(deleteStatement(RecordKind::Download, {"1", "2"}),
             QStringLiteral("delete from DOWNLOAD_TABLE where Download_Id in (1,2)"));
    // Without a kind there is no table to name, so the result is an empty text, which a caller has
    // to check before running it.
    QCOMPARE(deleteStatement(RecordKind::None, {"1"}), QString());
    // A row text that is no record number never reaches the statement.
    QCOMPARE(deleteStatement(RecordKind::Upload, {"12", "1) or (1=1"}), QString());

    // The field becomes the one column read, for one record. The event log offers the key
    // information, uploads and downloads their data and response.
    QCOMPARE(detailsStatement(RecordKind::EventLog, DetailField::KeyInformation, "5"),
             QStringLiteral("select Key_information from EVENT_LOG_TABLE where Event_id = 5"));
    QCOMPARE(detailsStatement(RecordKind::Upload, DetailField::Data, "5"),
             QStringLiteral("select Data from UPLOAD_TABLE where Upload_Id = 5"));
    QCOMPARE(detailsStatement(RecordKind::Upload, DetailField::Response, "5"),
             QStringLiteral("select Response from UPLOAD_TABLE where Upload_Id = 5"));
    QCOMPARE(detailsStatement(RecordKind::Download, DetailField::Data, "5"),
             QStringLiteral("select Data from DOWNLOAD_TABLE where Download_Id = 5"));
    QCOMPARE(detailsStatement(RecordKind::Download, DetailField::Response, "5"),
             QStringLiteral("select Response from DOWNLOAD_TABLE where Download_Id = 5"));
    // A field that the kind does not have gives an empty statement instead of a query on a missing
    // column.
    QCOMPARE(detailsStatement(RecordKind::Download, DetailField::KeyInformation, "5"), QString());
    // The id is held to the same rule as in a delete: a number with anything after it is refused
    // as a whole, not cut down to its leading 5.
    QCOMPARE(detailsStatement(RecordKind::Upload, DetailField::Data, "5 or 1=1"), QString());
}

// Each row names an order, a direction and a starting point, and the exact statement they must
// give. Ids are written into the text while dates are bound, so the last column counts only the
// dates.
void tst_eventstore::pageStatements_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("seek"); // after record 42 (dated ?)
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("values"); // bound after the base's one

    const int lite = int(Dialect::SQLite), pg = int(Dialect::PostgreSQL),
              ss = int(Dialect::SqlServer);
    // An order by id reads one segment, All. An order by date is cut into the records with a date
    // and those without, because a comparison with null is never true and a seek by date would
    // lose the latter.
    const int all = int(KeysetPaging::Segment::All),
              with = int(KeysetPaging::Segment::WithValue),
              without = int(KeysetPaging::Segment::WithoutValue);
    // A page reads the columns the list shows, of the long texts their first 1001 characters.
    const QString columns =
        "select Upload_Id,substr(Object_name, 1, 1001) as Object_name,Data_received,Status,"
        "substr(Data, 1, 1001) as Data,substr(Error_type, 1, 1001) as Error_type,"
        "substr(Error_code, 1, 1001) as Error_code,"
        "substr(Error_description, 1, 1001) as Error_description";
    // Works on a copy, since replace() changes the string it is called on. SQL Server calls the
    // function substring, the other two dialects take substr.
    const QString ssColumns = QString(columns).replace("substr(", "substring(");
    // The condition stands in parentheses so that it stays one term when limits are added with
    // "and", even if a view's condition contained an "or".
    const QString from = " from UPLOAD_TABLE where ";
    const QString cond = "(Interface_name = 'FIDAWARE' and Status = ?)";
    // SQLite only filters on the view's own terms (+), so that the order's index serves it.
    const QString liteWhere = from + "+" + cond;
    const QString other = from + cond;
    // 500 is the bound the test gives to the paging. It keeps out records with higher ids, those
    // written after the load.
    QTest::newRow("sqlite id desc, first page")
        << lite << "Upload_Id desc" << all << false << false
        << columns + liteWhere + " and Upload_Id <= 500 order by Upload_Id desc limit 100" << 0;
    // In falling order, "below 42" already implies "at most 500", so the seek takes the place of
    // the bound and the statement has one limit on the id.
    QTest::newRow("sqlite id desc, next page: the seek is the upper limit")
        << lite << "Upload_Id desc" << all << false << true
        << columns + liteWhere + " and Upload_Id < 42 order by Upload_Id desc limit 100" << 0;
    // Going back turns the order round: in a rising list the page before 42 is read downwards from
    // 41. The limit then cuts off the far records, not the near ones, and the rows arrive nearest
    // first, opposite to the order of the list.
    QTest::newRow("postgresql id asc, previous page")
        << pg << "Upload_Id asc" << all << true << true
        << columns + other + " and Upload_Id < 42 order by Upload_Id desc limit 100" << 0;
    // Here both limits are needed: the seek gives the lower end and the bound the upper one.
    // Without the bound, records added since the load would appear at the end of a rising list.
    QTest::newRow("postgresql id asc, next page")
        << pg << "Upload_Id asc" << all << false << true
        << columns + other + " and Upload_Id <= 500 and Upload_Id > 42 order by Upload_Id asc limit 100"
        << 0;
    // SQL Server has no "limit", so the row count moves to the front as "top (100)". The call
    // mid(7) drops the seven characters of "select " that the column text begins with.
    QTest::newRow("sql server id desc, next page")
        << ss << "Upload_Id desc" << all << false << true
        << "select top (100) " + ssColumns.mid(7) + other +
               " and Upload_Id < 42 order by Upload_Id desc"
        << 0;
    // The seek goes by date and then id. After id 42 with a given date, a record of the same date
    // and id 43 passes, one with id 41 does not, and a later date passes with any id. The first
    // date test looks redundant, but it is a plain range that an index can serve, which the "or"
    // is not. The plus before Upload_Id keeps SQLite from choosing the id's index for the bound.
    QTest::newRow("sqlite date, next page")
        << lite << "Data_received" << with << false << true
        << columns + ", Data_received as kestro_key" + liteWhere +
               " and +Upload_Id <= 500 and Data_received is not null and Data_received >= ? and "
               "(Data_received > ? or Upload_Id > 42) order by Data_received asc, Upload_Id asc "
               "limit 100"
        << 2;
    // Going back in a falling date order reads upwards, so both comparisons and both order terms
    // turn round together. The date is read once more as text, under the name kestro_key, beside
    // the column that the list shows.
    QTest::newRow("postgresql date desc, previous page")
        << pg << "Data_received desc" << with << true << true
        << columns + ", cast(Data_received as varchar) as kestro_key" + other +
               " and Upload_Id <= 500 and Data_received is not null and Data_received >= ? and "
               "(Data_received > ? or Upload_Id > 42) order by Data_received asc, Upload_Id asc "
               "limit 100"
        << 2;
    // Forwards in a falling order both comparisons point down. The id has to fall along with the
    // date, or records of equal date would be repeated or skipped at a page's edge.
    QTest::newRow("sql server date desc, next page")
        << ss << "Data_received desc" << with << false << true
        << "select top (100) " + ssColumns.mid(7) +
               ", convert(varchar(33), Data_received, 126) as kestro_key" + other +
               " and Upload_Id <= 500 and Data_received is not null and Data_received <= ? and "
               "(Data_received < ? or Upload_Id < 42) order by Data_received desc, Upload_Id desc"
        << 2;
    // Records without a date have only their id to be ordered by, so neither the seek dates nor a
    // date order appear, and nothing is bound beyond the base's value.
    QTest::newRow("sql server records without a date, from their start")
        << ss << "Data_received desc" << without << false << false
        << "select top (100) " + ssColumns.mid(7) +
               ", convert(varchar(33), Data_received, 126) as kestro_key" + other +
               " and Upload_Id <= 500 and Data_received is null order by Upload_Id desc"
        << 0;
}

void tst_eventstore::pageStatements()
{
    QFETCH(int, dialect);
    QFETCH(QString, order);
    QFETCH(int, segment);
    QFETCH(bool, backward);
    QFETCH(bool, seek);
    QFETCH(QString, statement);
    QFETCH(int, values);
    // The base has a placeholder and a value of its own, to show that the values added by a page
    // come after it.
    const Statement base{selectListPrefix(RecordKind::Upload) +
                             "Interface_name = 'FIDAWARE' and Status = ?",
                         {7}};
    const KeysetPaging paging(Dialect(dialect), base, order, RecordKind::Upload, 500);
    // The key stays unset on a first page. When it is set it carries a date even for orders by id,
    // where that date must not be bound.
    std::optional<RecordKey> after;
    if (seek)
        after = RecordKey{42, QStringLiteral("2026-12-17 08:00:00.25"), false};
    const Statement read =
        paging.read(KeysetPaging::Segment(segment), backward, after, false, 100);
    QCOMPARE(read.text, statement);
    // Placeholders are filled by position: the 7 belongs to the view's condition, which comes
    // first in the text, and the dates belong to the seek after it. For a seek by date that makes
    // three values: 7, date, date.
    QCOMPARE(read.values.size(), 1 + values);
    QCOMPARE(read.values.first(), QVariant(7));
    for (int i = 1; i <= values; ++i)
        QCOMPARE(read.values[i], QVariant(QStringLiteral("2026-12-17 08:00:00.25")));
}

void tst_eventstore::pageStatementOnTheListColumns()
{
    // Count, new records and the jump of a reload, on SQL Server; records above the bound are
    // never part of the result.
    const QString prefix = selectListPrefix(RecordKind::Download);
    const Statement base{prefix + "Interface_name ='ESCON'", {}};
    // The bound is 9000: the count takes ids up to and including it, the check for new records
    // those above it, so no record falls in both or in neither.
    const KeysetPaging paging(Dialect::SqlServer, base, "Download_Id desc", RecordKind::Download,
                              9000);
    QCOMPARE(paging.count().text,
             QStringLiteral("select count(*) from DOWNLOAD_TABLE where (Interface_name ='ESCON') "
                            "and Download_Id <= 9000"));
    QCOMPARE(paging.newer().text,
             QStringLiteral("select count(*) from DOWNLOAD_TABLE where (Interface_name ='ESCON') "
                            "and Download_Id > 9000"));
    // The columns a download list shows: it has Data_sent and Error_Status where the upload list
    // has Data_received and Status.
    const QString shown =
        "select Download_Id,substring(Object_name, 1, 1001) as Object_name,Data_sent,Error_Status,"
        "substring(Data, 1, 1001) as Data,substring(Error_type, 1, 1001) as Error_type,"
        "substring(Error_code, 1, 1001) as Error_code,"
        "substring(Error_description, 1, 1001) as Error_description";
    // A jump skips 200 rows by position, so it lands on the third page of 100 without knowing any
    // record on it. SQL Server takes offset and fetch only after an "order by".
    QCOMPARE(paging.jump(200, 100).text,
             shown +
                 " from DOWNLOAD_TABLE where (Interface_name ='ESCON') and Download_Id <= 9000 "
                 "order by Download_Id desc offset 200 rows fetch next 100 rows only");
    // A search's day by id: the page's ids first, from the day's index entries.
    const Statement day{prefix + "Interface_name = 'ESCON' and Data_sent >= ? and Data_sent <= ?",
                        {1, 2}};
    // The day is asked for by two bound dates on Data_sent while the order goes by id. That
    // combination makes the paging choose ids first and read the wide columns afterwards.
    const KeysetPaging search(Dialect::SqlServer, day, "Download_Id desc", RecordKind::Download,
                              9000);
    // The inner select picks at most 100 ids, and the outer one reads the long texts for those
    // alone. The order is stated twice because "in" passes none on: the inner one decides which
    // ids make the page, the outer one how they are listed.
    QCOMPARE(search.read(KeysetPaging::Segment::All, false, RecordKey{42, {}, false}, false, 100)
                 .text,
             shown +
                 " from DOWNLOAD_TABLE where Download_Id in (select top (100) Download_Id from "
                 "DOWNLOAD_TABLE where (Interface_name = 'ESCON' and Data_sent >= ? and Data_sent "
                 "<= ?) and Download_Id < 42 order by Download_Id desc) order by Download_Id desc");
    // An id is never missing, so an order by id has no second segment, also in a search.
    QCOMPARE(search.segments(false), QList<KeysetPaging::Segment>{KeysetPaging::Segment::All});
    // The highest id of the whole table, without the view's condition. It is static and needs no
    // base statement, so it can be read before a paging object with that bound exists.
    QCOMPARE(KeysetPaging::boundStatement(RecordKind::Download).text,
             QStringLiteral("select max(Download_Id) from DOWNLOAD_TABLE"));
    // Nulls sort where each dialect puts them: first ascending, except on PostgreSQL.
    using S = KeysetPaging::Segment;
    // The condition and the bound of 1 play no part in the next checks; the dialect, the order and
    // the direction decide the segments.
    const Statement upload{selectListPrefix(RecordKind::Upload) + "Status = 'p'", {}};
    QCOMPARE(KeysetPaging(Dialect::SQLite, upload, "Data_received", RecordKind::Upload, 1)
                 .segments(false),
             (QList<S>{S::WithoutValue, S::WithValue}));
    QCOMPARE(KeysetPaging(Dialect::PostgreSQL, upload, "Data_received", RecordKind::Upload, 1)
                 .segments(false),
             (QList<S>{S::WithValue, S::WithoutValue}));
    // A falling order on SQL Server ends with the records without a date. Read backwards, the
    // segments turn round as well, so those records come first.
    QCOMPARE(KeysetPaging(Dialect::SqlServer, upload, "Data_received desc", RecordKind::Upload, 1)
                 .segments(true),
             (QList<S>{S::WithoutValue, S::WithValue}));
}

void tst_eventstore::schemaStatements_data()
{
    QTest::addColumn<int>("dialect");
    QTest::newRow("sqlite") << int(Dialect::SQLite);
    QTest::newRow("postgresql") << int(Dialect::PostgreSQL);
    QTest::newRow("sqlserver") << int(Dialect::SqlServer);
}

void tst_eventstore::schemaStatements()
{
    QFETCH(int, dialect);
    // The schema arrives as a list of single statements, not as one script, so it can be counted
    // here and run one at a time.
    const QStringList statements = eventSchemaStatements(Dialect(dialect));
    // Three tables and their indexes; SQLite and PostgreSQL index each table's days too, and
    // SQLite its hours with the status.
    const int indexes = Dialect(dialect) == Dialect::SqlServer  ? 11
                        : Dialect(dialect) == Dialect::SQLite ? 17
                                                                : 14;
    // That makes 14 statements for SQL Server, 20 for SQLite and 17 for PostgreSQL. Adding an
    // index to a schema means changing the number above.
    QCOMPARE(statements.size(), 3 + indexes);
    // The filter is case-sensitive and looks for exactly these two words, so an index written in
    // another way would not be counted.
    QCOMPARE(statements.filter(QStringLiteral("CREATE INDEX")).size(), indexes);
    // No comment text may be left in a statement: once lines are joined, "--" would cut off
    // whatever follows it.
    QVERIFY(statements.filter(QStringLiteral("--")).isEmpty());
}

void tst_eventstore::momentFormatAsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    for (const char* name : {"C", "en_US", "en_GB", "sv_SE", "da_DK", "de_DE", "ko_KR", "fi_FI"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Dates are formatted without parsing a format per cell, exactly as QLocale formats them.
void tst_eventstore::momentFormatAsTheLocale()
{
    QFETCH(QString, locale);
    // The default locale belongs to the whole process. It is kept here and put back at the end, so
    // that later tests format as before.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    // Made after the default locale is set: it takes no locale as an argument, so the default is
    // what it has to go by.
    const MomentFormat format;
    // The moments cover what formats differ in: the hour after midnight and noon, which a 12-hour
    // clock writes as 12, and days, months, hours and seconds of one digit, with or without a
    // leading zero.
    for (const QDateTime& at :
         {QDateTime(QDate(2026, 12, 17), QTime(0, 5, 9)), QDateTime(QDate(2026, 1, 2), QTime(12, 0)),
          QDateTime(QDate(2031, 7, 30), QTime(23, 59, 59)), QDateTime(QDate(2009, 3, 4), QTime(9, 7, 1))})
        QCOMPARE(format.format(at), generalDateTime(at));
    // The digits after the point are a fraction, not a count of milliseconds: .25 is 250 ms, not
    // 25.
    QCOMPARE(parseStoredDateTime(u"2026-12-17 08:00:01.25"),
             QDateTime(QDate(2026, 12, 17), QTime(8, 0, 1, 250)));
    // A T between date and time is accepted as well as a blank, and the fraction may be missing.
    QCOMPARE(parseStoredDateTime(u"2026-12-17T08:00:01"), QDateTime(QDate(2026, 12, 17), QTime(8, 0, 1)));
    // A month 13 and a date in another layout give an invalid moment instead of a guessed or
    // rolled-over one.
    QVERIFY(!parseStoredDateTime(u"2026-13-17 08:00:01").isValid());
    QVERIFY(!parseStoredDateTime(u"17.12.2026 08:00").isValid());
    QLocale::setDefault(previous);
}

// Every locale Qt knows, names of months and days, AM/PM and other digits included: the list's
// own formatting gives what QLocale gives.
void tst_eventstore::momentFormatAsEveryLocale()
{
    const QLocale previous;
    // Counted for the message at the end only; no check depends on it. Reading it tells whether
    // the locales of this Qt exercised the month names at all.
    int withNames = 0;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        QLocale::setDefault(locale);
        const MomentFormat format;
        if (locale.dateFormat(QLocale::ShortFormat).contains(QStringLiteral("MMM")))
            ++withNames;
        for (const QDateTime& at : {QDateTime(QDate(2026, 12, 17), QTime(0, 5, 9)),
                                    QDateTime(QDate(2026, 3, 2), QTime(13, 40, 0)),
                                    QDateTime(QDate(2009, 7, 30), QTime(23, 59, 59))}) {
            const QString expected = generalDateTime(at);
            // Compared by hand and not with QCOMPARE, which would return at once on a difference
            // and leave the tried locale as the default for the tests that follow.
            if (format.format(at.date(), at.time()) != expected) {
                QLocale::setDefault(previous);
                QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                                     .arg(locale.name(), format.format(at.date(), at.time()),
                                          expected)));
            }
        }
    }
    QLocale::setDefault(previous);
    qInfo("locales with month names in the short date: %d", withNames);
}

// A text counts as libpq's only if all of it can be read as such: one unknown word or an open
// quote makes the answer false, not an error.
void tst_eventstore::connectionStringKinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("postgres");
    QTest::newRow("libpq keywords") << "host=db.example port=5432 dbname=events user=kestro" << true;
    // The value holds a blank and a quote escaped by a backslash. Splitting at blanks, or ending
    // at the first inner quote, would misread it.
    QTest::newRow("quoted password") << "host=db dbname=events password='a b\\'c'" << true;
    // The password is percent-encoded, with %40 standing for an @, which would otherwise be taken
    // for the end of the user part.
    QTest::newRow("address") << "postgresql://kestro:p%40ss@db:5432/events?sslmode=require" << true;
    QTest::newRow("short address") << "postgres://db/events" << true;
    // Naming PostgreSQL is not enough: a Driver entry in a list separated by semicolons is an ODBC
    // string and goes to the driver manager.
    QTest::newRow("odbc postgres driver")
        << "Driver={PostgreSQL Unicode};Server=db;Port=5432;Database=events;Uid=k;Pwd=p" << false;
    // It begins with a libpq keyword, but the semicolon marks it as ODBC, so the first word alone
    // must not decide.
    QTest::newRow("odbc with a libpq word first") << "host=db;port=5432" << false;
    QTest::newRow("odbc data source") << "DSN=events" << false;
    QTest::newRow("sql server") << "Driver={FreeTDS};Server=db;Database=events" << false;
    QTest::newRow("sqlite") << "sqlite:/var/lib/kestro/events.db" << false;
    QTest::newRow("unknown keyword") << "host=db colour=blue" << false;
    QTest::newRow("open quote") << "host=db password='abc" << false;
    QTest::newRow("address with an unknown option") << "postgresql://db/events?colour=blue" << false;
}

// Which driver a connection string opens: libpq strings and addresses PostgreSQL's own, ODBC
// strings (also those for PostgreSQL) the driver manager.
void tst_eventstore::connectionStringKinds()
{
    QFETCH(QString, text);
    QFETCH(bool, postgres);
    QCOMPARE(isPostgresConnectionString(text), postgres);
}

// SQLite creates a missing file when it opens one, unless told otherwise. A mistyped path would
// then look like an empty event store, so opening has to fail and leave nothing behind.
void tst_eventstore::missingSqliteFileIsNotCreated()
{
    // A new directory for each run, so the file cannot exist already; it is removed when the
    // object goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.db"));
    EventConnection connection;
    QVERIFY_THROWS_EXCEPTION(Failure, connection.open(QStringLiteral("sqlite:") + path));
    QVERIFY(!QFile::exists(path));
}

void tst_eventstore::statusAtItsWidth_data()
{
    // A SQLite file holds any integer, real or text in the status column; only 0 is a success.
    QTest::addColumn<QString>("stored");
    // The two lists differ in one case only: a missing status is an error in the event log, but
    // shown as "-" for a download. Hence two expected columns.
    QTest::addColumn<QString>("eventShown");
    QTest::addColumn<QString>("downloadShown");
    QTest::newRow("zero") << "0" << "Success" << "Success";
    // The lowest 32 bits of 4294967296 are all zero, so reading the status as a 32-bit int would
    // turn this error into a success. The negative value below has the same trap.
    QTest::newRow("2^32") << "4294967296" << "Error" << "Error";
    QTest::newRow("-2^32") << "-4294967296" << "Error" << "Error";
    QTest::newRow("2^63-1") << "9223372036854775807" << "Error" << "Error";
    // This is 2^64, which no 64-bit integer holds. Wrapped to 64 bits it would be zero and pass
    // for a success.
    QTest::newRow("beyond 64 bits") << "18446744073709551616" << "Error" << "Error";
    QTest::newRow("one") << "1" << "Error" << "Error";
    // Cut to a whole number, 0.5 becomes 0, so the comparison with zero has to come before any
    // conversion to an integer.
    QTest::newRow("a half") << "0.5" << "Error" << "Error";
    QTest::newRow("zero as real") << "0.0" << "Success" << "Success";
    // The quotes are part of the stored text, because the value is pasted into the insert as an
    // SQL literal. That is also how null gets there as a real null and not as a word.
    QTest::newRow("text") << "'0x'" << "Error" << "Error";
    QTest::newRow("null") << "null" << "Error" << "-";
}

void tst_eventstore::statusAtItsWidth()
{
    QFETCH(QString, stored);
    QFETCH(QString, eventShown);
    QFETCH(QString, downloadShown);
    // Runs on SQLite alone, whatever backends are set up, since it relies on a column holding
    // values of different types.
    auto db = m_backends.database(QStringLiteral("sqlite"));
    QVERIFY2(db->isReady(), qPrintable(db->errorText()));
    db->exec(QStringLiteral("insert into EVENT_LOG_TABLE (Event_id, Interface_name, Event_status) "
                            "values (1, 'TWIN', %1)").arg(stored));
    db->exec(QStringLiteral("insert into DOWNLOAD_TABLE (Download_Id, Interface_name, Error_Status) "
                            "values (1, 'ESCON', %1)").arg(stored));
    // Each view reads its own table, and each table holds one matching record, so a single row
    // must come back.
    for (const auto& [view, shown] : {std::pair{"twin", eventShown}, std::pair{"escon download", downloadShown}}) {
        EventResult result;
        result.open(db->connection(), {buildDefaultQuery(view), {}}, defaultOrder(view),
                    listKind(view));
        const QList<QStringList> rows = result.page(1);
        QCOMPARE(rows.size(), 1);
        // The status is the fourth cell in both lists, though it comes from differently named
        // columns.
        QCOMPARE(rows[0].value(3), shown);
    }
}

void tst_eventstore::rendering()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    const QDateTime at(kDay, QTime(10, 40, 5));
    const QVariant null;
    // Key and description are stored with blanks around them, and the expected rows have none: the
    // list trims its texts. The code is null in all three records and must show as "-".
    auto event = [&](int id, const QVariant& status, const QVariant& type, const QVariant& date) {
        db->insert("EVENT_LOG_TABLE", {{"Event_id", id},
                                       {"Interface_name", "TWIN"},
                                       {"Object_name", "Voucher"},
                                       {"Event_date", date},
                                       {"Event_status", status},
                                       {"Error_type", type},
                                       {"Error_code", null},
                                       {"Key_information", "  <Key>1</Key> "},
                                       {"Error_description", " Failed "}});
    };
    // Record 1 has an empty type and record 2 a missing one. The list keeps them apart: empty text
    // stays an empty cell, null becomes "-".
    event(1, 0, "", at);
    event(2, 3, null, null);
    // No status at all counts as an error in the event log, as the first expected row shows.
    event(3, null, " Type ", at);
    auto upload = [&](int id, const QVariant& status) {
        db->insert("UPLOAD_TABLE", {{"Upload_Id", id},
                                    {"Interface_name", "FIDAWARE"},
                                    {"Object_Name", " Receipts "},
                                    {"Data_received", at},
                                    {"Status", status},
                                    {"Error_status", 0},
                                    {"Data", "<Receipt/>"},
                                    {"Error_Type", null},
                                    {"Error_Code", ""},
                                    {"Error_Description", null}});
    };
    // An upload's status is a letter, read without regard to blanks or case: " P " is Success, "o"
    // Open, "E" Error and "i" In Process. A letter that is not known, and null, show "-".
    // Error_status is 0 throughout and does not change the text.
    upload(1, " P ");
    upload(2, "o");
    upload(3, "E");
    upload(4, "i");
    upload(5, "x");
    upload(6, null);
    auto download = [&](int id, const QVariant& status) {
        db->insert("DOWNLOAD_TABLE", {{"Download_Id", id},
                                      {"Interface_name", "ESCON"},
                                      {"Object_Name", null},
                                      {"Data_sent", at},
                                      {"Error_Status", status},
                                      {"Data", null}});
    };
    // Downloads go by the number: null shows "-", 0 is Success, and another value such as 2 is
    // Error.
    download(1, null);
    download(2, 0);
    download(3, 2);

    // The expected date text comes from the same formatting that the list is to match, so the test
    // does not depend on the locale of the machine.
    const QString shown = generalDateTime(at);
    // With 10:40:05 on 17 December 2026, only the seconds can put "05" into the text.
    QVERIFY(shown.contains(QStringLiteral("05"))); // seconds are shown
    struct Case {
        const char* view;
        QList<QStringList> rows;
    };
    // The rows stand in the default order, highest id first, so the record inserted last is the
    // first one expected.
    const QList<Case> cases = {
        {"twin",
         {{"3", "TWIN", shown, "Error", "<Key>1</Key>", "Type", "-", "Failed"},
          {"2", "TWIN", "-", "Error", "<Key>1</Key>", "-", "-", "Failed"},
          {"1", "TWIN", shown, "Success", "<Key>1</Key>", "", "-", "Failed"}}},
        {"fidaware upload",
         {{"6", "Receipts", shown, "-", "<Receipt/>", "-", "", "-"},
          {"5", "Receipts", shown, "-", "<Receipt/>", "-", "", "-"},
          {"4", "Receipts", shown, "In Process", "<Receipt/>", "-", "", "-"},
          {"3", "Receipts", shown, "Error", "<Receipt/>", "-", "", "-"},
          {"2", "Receipts", shown, "Open", "<Receipt/>", "-", "", "-"},
          {"1", "Receipts", shown, "Success", "<Receipt/>", "-", "", "-"}}},
        {"escon download",
         {{"3", "-", shown, "Error", "-", "-", "-", "-"},
          {"2", "-", shown, "Success", "-", "-", "-", "-"},
          {"1", "-", shown, "-", "-", "-", "-", "-"}}},
    };
    for (const Case& c : cases) {
        EventResult result;
        result.open(db->connection(), {buildDefaultQuery(c.view), {}}, defaultOrder(c.view),
                    listKind(c.view));
        QCOMPARE(result.recordCount(), int(c.rows.size()));
        const QList<QStringList> rows = result.page(1);
        // The expected row is taken with value(i), which gives an empty row past the end. A
        // surplus row therefore fails as a difference instead of reading out of range, and the
        // size is checked last to catch missing rows.
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i], c.rows.value(i));
        QCOMPARE(rows.size(), c.rows.size());
    }
}

void tst_eventstore::defaultStatementsAndOrdersRun()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    // Ids rise while the dates fall, so id and date orders give opposite lists.
    for (int id = 1; id <= 3; ++id) {
        // Round 1 is dated about 11:59 and round 3 about 11:57, so the higher id is the older
        // record.
        const QDateTime at = QDateTime(kDay, QTime(12, 0)).addSecs(-60 * id);
        // An id is the round times ten plus the position of the name in the list: LON in round 3
        // is 32. The expected ids below rest on this, so names can be added at the end but not
        // moved. The date may use n after ++n, because braced lists are evaluated from left to
        // right.
        int n = 0;
        for (const char* name : {"RESAX", "LON", "EPOS", "TWIN", "ALCOA", "ProduktGuiden"})
            db->insert("EVENT_LOG_TABLE", {{"Event_id", id * 10 + ++n},
                                           {"Interface_name", name},
                                           {"Event_date", at.addSecs(-n)},
                                           {"Event_status", 0}});
        // The count starts again for the other two tables, which gives FIDAWARE 1, CAPS 2 and
        // ESCON 3 as last digits.
        n = 0;
        for (const char* name : {"FIDAWARE", "CAPS", "ESCON"}) {
            const int key = id * 10 + ++n;
            const QDateTime when = at.addSecs(-2 * n);
            db->insert("UPLOAD_TABLE", {{"Upload_Id", key},
                                        {"Interface_name", name},
                                        {"Data_received", when},
                                        {"Data_sent", when.addSecs(-1)},
                                        {"Status", "p"}});
            db->insert("DOWNLOAD_TABLE", {{"Download_Id", key},
                                          {"Interface_name", name},
                                          {"Data_sent", when},
                                          {"Data_received", when.addSecs(1)},
                                          {"Error_Status", 0}});
        }
    }
    // The last four fields are the exact order texts for the view's kind. A rising date order is
    // written without a direction, a rising id order with "asc".
    struct Case {
        const char* view;
        QStringList defaultIds; // by the default order
        const char* idDesc;
        const char* idAsc;
        const char* dateDesc;
        const char* dateAsc;
    };
    // The fidaware lists take in CAPS as well, hence two ids from each round, while the ESCON ids
    // ending in 3 stay out of them.
    const QList<Case> cases = {
        {"RESAX",
         {"31", "21", "11"},
         "Event_id desc",
         "Event_id asc",
         "Event_date desc",
         "Event_date"},
        {"LON",
         {"32", "22", "12"},
         "Event_id desc",
         "Event_id asc",
         "Event_date desc",
         "Event_date"},
        {"EPOS",
         {"33", "23", "13"},
         "Event_id desc",
         "Event_id asc",
         "Event_date desc",
         "Event_date"},
        {"TWIN",
         {"34", "24", "14"},
         "Event_id desc",
         "Event_id asc",
         "Event_date desc",
         "Event_date"},
        {"alcoa",
         {"35", "25", "15"},
         "Event_id desc",
         "Event_id asc",
         "Event_date desc",
         "Event_date"},
        {"ProduktGuiden",
         {"36", "26", "16"},
         "Event_id desc",
         "Event_id asc",
         "Event_date desc",
         "Event_date"},
        {"Fidaware Upload",
         {"32", "31", "22", "21", "12", "11"},
         "Upload_Id desc",
         "Upload_Id asc",
         "Data_received desc",
         "Data_received"},
        {"Fidaware Download",
         {"32", "31", "22", "21", "12", "11"},
         "Download_Id desc",
         "Download_Id asc",
         "Data_sent desc",
         "Data_sent"},
        {"Escon Download",
         {"33", "23", "13"},
         "Download_Id desc",
         "Download_Id asc",
         "Data_sent desc",
         "Data_sent"},
    };
    for (const Case& c : cases) {
        const QString view = QString::fromLatin1(c.view);
        const RecordKind kind = listKind(view);
        QCOMPARE(idOrder(kind, true), QString::fromLatin1(c.idDesc));
        QCOMPARE(idOrder(kind, false), QString::fromLatin1(c.idAsc));
        QCOMPARE(dateOrder(kind, true), QString::fromLatin1(c.dateDesc));
        QCOMPARE(dateOrder(kind, false), QString::fromLatin1(c.dateAsc));
        // Because dates fall as ids rise, newest first by date is the same list as lowest id
        // first. Each record set thus checks five orders with two lists.
        QStringList ascending = c.defaultIds;
        std::reverse(ascending.begin(), ascending.end());
        const Statement base{buildDefaultQuery(view), {}};
        const QList<std::pair<QString, QStringList>> orders = {
            {defaultOrder(view), c.defaultIds},
            {idOrder(kind, true), c.defaultIds},
            {idOrder(kind, false), ascending},
            {dateOrder(kind, true), ascending},
            {dateOrder(kind, false), c.defaultIds}};
        // A new EventResult for each order, so that no place or count is carried over from the one
        // before.
        for (const auto& [order, expected] : orders) {
            EventResult result;
            result.open(db->connection(), base, order, kind);
            QCOMPARE(idsOf(result.page(1)), expected);
        }
    }
    // The upload view of ESCON is listed in the table's own order, without an order clause.
    EventResult escon;
    escon.open(db->connection(), {buildDefaultQuery("escon upload"), {}},
               defaultOrder("escon upload"), RecordKind::Upload);
    // With no order clause the database may return the rows in any order, so the ids are sorted
    // before they are compared. Sorting them as text works because all have two digits.
    QStringList ids = idsOf(escon.page(1));
    ids.sort();
    QCOMPARE(ids, QStringList({"13", "23", "33"}));
}

void tst_eventstore::paging()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    // 250 records make two full pages of 100 and one of 50, so the last page is a short one.
    db->fillUploads(1, 250, "FIDAWARE", kDay);
    // Equal dates: pages cut by date must still neither repeat nor skip a record.
    db->exec("update UPLOAD_TABLE set Data_sent = Data_received");
    // Ids 101 to 250 now share one moment. That is more than a page, so at least one page edge
    // falls between records of equal date, where only the id can tell them apart.
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id > 100",
             {QDateTime(kDay, QTime(9, 0))});

    const Statement base{buildDefaultQuery("Fidaware Upload"), {}};
    EventResult result;
    result.open(db->connection(), base, defaultOrder("Fidaware Upload"), RecordKind::Upload);
    QCOMPARE(result.recordCount(), 250);
    QCOMPARE(result.pageCount(), 3);
    QCOMPARE(idsOf(result.page(1)), idRange(250, 151));
    QCOMPARE(idsOf(result.page(2)), idRange(150, 51));
    QCOMPARE(idsOf(result.page(3)), idRange(50, 1));
    // Pages are numbered from 1. A number outside the result gives an empty page, not a failure or
    // the nearest page.
    QVERIFY(result.page(0).isEmpty());
    QVERIFY(result.page(4).isEmpty());

    // Some records without a date: wherever the backend sorts them, every page agrees.
    db->exec("update UPLOAD_TABLE set Data_received = null where Upload_Id between 95 and 105");
    // The eleven records without a date put the change of segment inside a page. Where nulls sort
    // first, the first page of the rising order holds 11 of them and 89 dated records; where they
    // sort last, they end the third page.
    for (const QString& order :
         {QStringLiteral("Data_received"), QStringLiteral("Data_received desc"),
          QStringLiteral("Upload_Id asc")}) {
        result.open(db->connection(), base, order, RecordKind::Upload);
        QStringList all;
        for (int page = 1; page <= result.pageCount(); ++page)
            all += idsOf(result.page(page));
        QCOMPARE(all.size(), 250);
        // The set drops repeated ids, so 250 in both counts means that no record was listed twice
        // and none was missed.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 250);
        // The whole result read at once, with ties in record order.
        QSqlQuery whole = db->connection().run(
            {base.text + " order by " + order +
                 (order.startsWith(u"Upload_Id") ? QString()
                  : order.endsWith(u"desc")      ? QStringLiteral(", Upload_Id desc")
                                                 : QStringLiteral(", Upload_Id")),
             {}});
        // The direct query puts the nulls where the backend itself puts them, so the expected list
        // needs no knowledge of the dialect.
        QStringList expected;
        while (whole.next())
            expected << whole.value(0).toString();
        QCOMPARE(all, expected);
    }

    // An empty view has no pages.
    result.open(db->connection(), {buildDefaultQuery("Escon Download"), {}}, "Download_Id desc",
                RecordKind::Download);
    // No records means zero pages, not one empty page, and asking for page 1 still gives an empty
    // list.
    QCOMPARE(result.recordCount(), 0);
    QCOMPARE(result.pageCount(), 0);
    QVERIFY(result.page(1).isEmpty());
}

void tst_eventstore::pagesExactWhileRecordsChange_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("search");
    QTest::addColumn<int>("where"); // position in the result where records come and go
    // Each backend gets 24 rows: four orders, with and without a search, at the first, a middle
    // and the last position of the 250 records.
    for (const QString& backend : test::driverBackendNames())
        for (const char* order : {"Upload_Id desc", "Upload_Id asc", "Data_received desc",
                                  "Data_received"})
            for (const bool search : {false, true})
                for (const int where : {0, 125, 249})
                    QTest::addRow("%s %s%s at %d", qPrintable(backend), order,
                                  search ? " search" : "", where)
                        << backend << QString::fromLatin1(order) << search << where;
}

void tst_eventstore::pagesExactWhileRecordsChange()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    QFETCH(QString, order);
    QFETCH(bool, search);
    QFETCH(int, where);
    db->fillUploads(1, 250, "FIDAWARE", kDay);
    // Dates out of step with the ids, a few equal and a few missing (outside a search, which
    // asks for the day).
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id % 7 = 0",
             {QDateTime(kDay, QTime(8, 1))});
    // Takes the date from ids 3, 53, 103, 153 and 203. In a search these five would drop out of
    // the day, and the list would no longer have the 250 records the checks below count on.
    if (!search)
        db->exec("update UPLOAD_TABLE set Data_received = null where Upload_Id % 50 = 3");
    const Statement base =
        search ? buildSearchStatement({"fidaware upload", "All", "", "", std::nullopt, kDay})
               : Statement{buildDefaultQuery("Fidaware Upload"), {}};
    // Ties go by id in the direction of the date, the same rule the paging follows. Without it the
    // direct query could list equal dates in any order.
    const QString tie = order.endsWith(u"desc") ? ", Upload_Id desc" : ", Upload_Id";
    QSqlQuery whole = db->connection().run(
        {base.text + " order by " + order + (order.startsWith(u"Upload_Id") ? QString() : tie),
         base.values});
    QStringList loaded;
    while (whole.next())
        loaded << whole.value(0).toString();
    // A check on the test's own data: the search has to find the same 250 records as the plain
    // list, or the page numbers below would not hold.
    QCOMPARE(loaded.size(), 250);

    EventResult result;
    result.open(db->connection(), base, order, RecordKind::Upload);
    // The first page is read before anything changes. Its records count as seen, even if they are
    // deleted afterwards.
    QStringList seen = idsOf(result.first());
    QCOMPARE(seen, loaded.mid(0, 100));
    // Ten records go from around the position, ten arrive there (by date), the new ones with
    // the next ids, as the broker writes them.
    const int from = qBound(0, where - 5, 240);
    // The start is limited to 0 to 240 so that ten records are there to take: position 0 starts at
    // 0, 125 at 120, and 249 at 240 instead of 244.
    QStringList gone = loaded.mid(from, 10);
    db->exec("delete from UPLOAD_TABLE where Upload_Id in (" + gone.join(',') + ")");
    const QString neighbour = loaded.at(where);
    QSqlQuery at = db->connection().run(
        {"select Data_received from UPLOAD_TABLE where Upload_Id = " + neighbour, {}});
    const QVariant date = at.next() ? at.value(0) : QVariant();
    for (int id = 251; id <= 260; ++id)
        db->insert("UPLOAD_TABLE", {{"Upload_Id", id},
                                    {"Interface_name", "FIDAWARE"},
                                    {"Object_Name", "Receipts"},
                                    {"Data_received", date.isNull() ? QVariant() : date},
                                    {"Status", "p"}});

    // Two turns over changed data. They seek on from the last record read, so a deletion before
    // that point does not shift the pages; skipping rows by number would lose ten records here.
    seen += idsOf(result.next());
    seen += idsOf(result.next());
    QCOMPARE(result.currentPage(), 3);
    // Every record of the load once, in order; those gone before their page came are missing.
    QStringList expected = loaded;
    // A deleted record is expected only if the first page had already shown it. With position 0
    // all 250 are seen, with position 125 only 240.
    for (const QString& id : gone)
        if (!seen.mid(0, 100).contains(id))
            expected.removeOne(id);
    QCOMPARE(seen, expected);
    // The count is the one taken at the load: neither the deleted nor the new records change it or
    // the number of pages while the result is open.
    QCOMPARE(result.recordCount(), 250);
    QCOMPARE(result.pageCount(), 3);
    // Back again: the pages before, in the same order, none of the new records.
    const QStringList back = idsOf(result.previous());
    QCOMPARE(result.currentPage(), 2);
    // The page has to be an unbroken run of the expected list, starting at whatever record it
    // begins with. Its start is not fixed, since deletions may move it.
    QCOMPARE(back, expected.mid(back.isEmpty() ? 0 : expected.indexOf(back.first()), back.size()));
    QVERIFY(!back.isEmpty());
    // The page must end directly before page 3. The call to next() inside the check also moves the
    // result forward to page 3 again.
    QCOMPARE(back.last(), seen.at(seen.indexOf(idsOf(result.next()).value(0)) - 1));
    // The last page is read from the end of the result. It holds 50 records because the load
    // counted 250, though only 240 may be left; then its first records were already part of page
    // 2.
    const QStringList tail = idsOf(result.last());
    QCOMPARE(tail, expected.mid(expected.size() - tail.size()));
    QCOMPARE(tail.size(), 50);
    QStringList everything;
    // This walks the whole result anew instead of using the pages read so far, so the deleted
    // records are missing here even if page 1 had shown them. Returning true asks for the next
    // record.
    result.forEachRecord(db->connection(), [&everything](const QStringList& row) {
        everything << row.value(0);
        return true;
    });
    QStringList survivors = loaded;
    for (const QString& id : gone)
        survivors.removeOne(id);
    QCOMPARE(everything, survivors);
}

void tst_eventstore::pageTurnsUseAnIndex_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("search");
    // A month of records, analyzed, and the planner left to its own estimates.
    QTest::addColumn<bool>("month");
    // Each backend gets the three kinds of records, four orders, and the plain list and the
    // search. These rows insert no records; only the statements' plans matter.
    for (const QString& backend : test::backendNames())
        for (const char* view : {"TWIN", "Fidaware Upload", "Escon Download"})
            for (const char* order : {"id desc", "id asc", "date desc", "date"})
                for (const bool search : {false, true})
                    QTest::addRow("%s %s %s%s", qPrintable(backend), view, order,
                                  search ? " search" : "")
                        << backend << QString::fromLatin1(view) << QString::fromLatin1(order)
                        << search << false;
    // PostgreSQL takes a day's range and its date() term for independent and expects a few
    // dozen of the day's records: the page must still walk the day's index, not sort the day.
    for (const char* order : {"id desc", "id asc"})
        QTest::addRow("postgres Fidaware Upload %s search, a month of records", order)
            << QStringLiteral("postgres") << QStringLiteral("Fidaware Upload")
            << QString::fromLatin1(order) << true << true;
}

// The plans of the statements a load and a page turn run, on the shipped schema.
void tst_eventstore::pageTurnsUseAnIndex()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    QFETCH(QString, view);
    QFETCH(QString, order);
    QFETCH(bool, search);
    const RecordKind kind = listKind(view);
    // The rows name their orders by "id" or "date", and the view's kind turns that into its real
    // column, so one list of orders serves all three tables.
    const QString orderText = order.startsWith(u"id") ? idOrder(kind, order.endsWith(u"desc"))
                                                      : dateOrder(kind, order.endsWith(u"desc"));
    // The search asks for a status of 1, the failed records, in addition to the day, so the plans
    // are checked with that further condition.
    const Statement base =
        search ? buildSearchStatement({view, "All", "", "", 1, kDay})
               : Statement{buildDefaultQuery(view), {}};
    QFETCH(bool, month);
    // The backend's name comes in with KESTRO_OPEN_EVENT_DB, not with a QFETCH in this body.
    const bool postgres = backend.startsWith(u"postgres");
    // Stand for the bound and the key of a loaded result. With no records in the tables their
    // values do not matter, as long as the statements have the right form.
    qint64 bound = 1000;
    QDateTime keyDate(kDay, QTime(9, 0));
    if (month) {
        // A record a minute for 30 days up to the searched one, three in four of the view,
        // half of those failed.
        db->exec("insert into UPLOAD_TABLE (Upload_Id, Interface_name, Object_Name, Data_received, "
                 "Status, Error_status, Data) select g, case when g % 4 = 0 then 'CAPS' else "
                 "'FIDAWARE' end, 'Receipts', timestamp '2026-11-18 00:00:00' + (g - 1) * "
                 "interval '1 minute', 'p', g % 2, '<Receipt/>' from generate_series(1, 43200) g");
        // Gives the planner figures on the new records; without them it would plan from its
        // defaults, and the case this row is for would not arise.
        db->exec("analyze UPLOAD_TABLE");
        // 30 days of 1440 minutes are 43200 records, the last one at 23:59 of the searched day.
        // Record 42481 follows 42480 minutes, or 29.5 days, after the first and is therefore dated
        // 12:00 on that day, which is the key below.
        bound = 43200;
        keyDate = QDateTime(kDay, QTime(12, 0));
    } else if (postgres) {
        // What an index can serve, whatever a small table would make cheapest.
        db->exec("set enable_seqscan = off");
        // These settings make sorts and bitmap scans a last resort, so if a plan still contains
        // one, no index could serve the statement. They hold for this session, which is why the
        // plans are asked for on the same connection.
        db->exec("set enable_sort = off");
        db->exec("set enable_bitmapscan = off");
    }
    // Built directly, without an EventResult, because the test needs the statements themselves and
    // not their rows.
    const KeysetPaging paging(db->connection().dialect(), base, orderText, kind, bound);
    // The record of the key's moment (in a month: 12:00 of the searched day).
    const RecordKey key{month ? 42481 : 500,
                        EventConnection::dateTimeText(keyDate, db->connection().dialect()),
                        false};
    QList<Statement> statements;
    // Has to stay in step with the statements, entry by entry, since the loop below reads both by
    // the same index.
    QList<bool> seeks; // of each statement: a read after the key
    if (!month)
        statements << paging.newer() << KeysetPaging::boundStatement(kind);
    seeks << false << false;
    // Each segment gives two statements, one from its start and one after the key, in both
    // directions: the reads for the first, next, last and previous page.
    for (const bool backward : {false, true})
        for (const KeysetPaging::Segment segment : paging.segments(backward)) {
            statements << paging.read(segment, backward, std::nullopt, false, 100);
            statements << paging.read(segment, backward, key, false, 100);
            seeks << false << true;
        }
    // On a month the two statements at the front were left out, but their two entries were added
    // all the same. Dropping them puts the lists back in step.
    if (month)
        seeks = seeks.mid(2);
    // A search asks for one day, read through an index of the day's records: in id order the
    // day's own index (interface, day, id), so that nothing is sorted at any size. On a month,
    // the planner may rather range on the primary key from the key when few ids follow it.
    const bool byDay = search && order.startsWith(u"id");
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const Statement& statement = statements[i];
        QStringList plan;
        // The bound values go along, because the planner's estimate may depend on them. PostgreSQL
        // returns its plan in the first column, SQLite the description of a step in the fourth.
        QSqlQuery explain = db->connection().run(
            {(postgres ? "explain " : "explain query plan ") + statement.text, statement.values});
        while (explain.next())
            plan << explain.value(postgres ? 0 : 3).toString();
        const QString text = plan.join('\n');
        const QString why = statement.text + " -- " + plan.join(" / ");
        // The count of new records and the highest id are not pages of the day and may use another
        // index. The comparison ignores case, since PostgreSQL stores unquoted index names in
        // lower case.
        if (byDay && !(month && seeks[i]) && !statement.text.startsWith("select count(*)") &&
            !statement.text.startsWith("select max("))
            QVERIFY2(text.contains("Interface_day", Qt::CaseInsensitive), qPrintable(why));
        if (postgres) {
            QVERIFY2(text.contains("Index Scan") || text.contains("Index Only Scan"),
                     qPrintable(why));
            QVERIFY2(!text.contains("Seq Scan"), qPrintable(why));
            // On a month, the page's own records may be put in order once read; nothing the
            // page's limit reads from may be sorted.
            const QString read = month ? text.mid(text.indexOf("Limit")) : text;
            // An outer step stands above its inputs in PostgreSQL's plan, so the text from "Limit"
            // on is what the limit reads from. If the word were missing, that cut would mean
            // nothing, so it is checked first.
            QVERIFY2(!month || text.contains("Limit"), qPrintable(why));
            QVERIFY2(!read.contains("Sort"), qPrintable(plan.join(" / ")));
        } else {
            // SQLite writes SEARCH for a lookup and SCAN for a walk through everything. A scan is
            // accepted only with USING, which means that it walks an index in order.
            for (const QString& step : plan)
                QVERIFY2(!step.startsWith("SCAN ") || step.contains(" USING "), qPrintable(why));
            // This is how SQLite reports that it sorts rows in a temporary structure, which would
            // read the whole view before the first row of a page.
            QVERIFY2(!text.contains("TEMP B-TREE"), qPrintable(why));
        }
    }
}

void tst_eventstore::daySearchListsTheDay_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("order");
    for (const QString& backend : test::driverBackendNames())
        for (const char* order : {"Upload_Id desc", "Upload_Id asc", "Data_received desc",
                                  "Data_received"})
            QTest::addRow("%s %s", qPrintable(backend), order)
                << backend << QString::fromLatin1(order);
}

// A day's search lists the day's records of its view and status, each once and in order, page
// by page forwards and back: the day's first and last second in, its neighbours' out.
void tst_eventstore::daySearchListsTheDay()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    QFETCH(QString, order);
    // 330 records of the view fall on the day, 40 belong to CAPS, and 40 each lie on the day
    // before and the day after. CAPS must stay out here, though the view's plain list includes it.
    db->fillUploads(1, 330, "FIDAWARE", kDay);
    db->fillUploads(331, 370, "CAPS", kDay);
    db->fillUploads(371, 410, "FIDAWARE", kDay.addDays(-1));
    db->fillUploads(411, 450, "FIDAWARE", kDay.addDays(1));
    // Dates out of step with the ids, some equal, at both ends of the day and just outside.
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id <= 370 and Upload_Id % 9 = 0",
             {QDateTime(kDay, QTime(0, 0))});
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id <= 370 and Upload_Id % 11 = 0",
             {QDateTime(kDay, QTime(23, 59, 59))});
    // Where the multiples overlap, the later update wins: record 99 is first set to midnight and
    // then to 23:59:59, record 117 ends up at 12:00.
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id <= 370 and Upload_Id % 13 = 0",
             {QDateTime(kDay, QTime(12, 0))});
    // One second before the day begins; together with midnight of the next day below, these
    // records fail the test if a limit of the range is off by a second.
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id between 371 and 390",
             {QDateTime(kDay.addDays(-1), QTime(23, 59, 59))});
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id between 411 and 430",
             {QDateTime(kDay.addDays(1), QTime(0, 0))});
    // Within the day, past its last whole second: not in the search's range.
    // (Bound dates are written to the second.)
    db->exec("update UPLOAD_TABLE set Data_received = '2026-12-17 23:59:59.5' where Upload_Id "
             "between 300 and 305");
    // Marks two records of three as failed, which are the ones the search asks for.
    db->exec("update UPLOAD_TABLE set Error_status = 1 where Upload_Id % 3 <> 0");

    const QString tie = order.endsWith(u"desc") ? ", Upload_Id desc" : ", Upload_Id";
    QSqlQuery direct = db->connection().run(
        {"select Upload_Id from UPLOAD_TABLE where Interface_name = 'FIDAWARE' and Error_status = 1 "
         "and Data_received >= ? and Data_received <= ? order by " +
             order + (order.startsWith(u"Upload_Id") ? QString() : tie),
         {QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(23, 59, 59))}});
    QStringList expected;
    while (direct.next())
        expected << direct.value(0).toString();
    // Of ids 1 to 330, 220 are no multiple of 3. Four of these, 301, 302, 304 and 305, lie past
    // the last whole second, which leaves 216.
    QCOMPARE(expected.size(), 216);

    EventResult result;
    result.open(db->connection(),
                buildSearchStatement({"fidaware upload", "All", "", "", 1, kDay}), order,
                RecordKind::Upload);
    // 216 records make two full pages and a last one of 16.
    QCOMPARE(result.recordCount(), 216);
    QCOMPARE(result.pageCount(), 3);
    QStringList seen = idsOf(result.first());
    seen += idsOf(result.next());
    seen += idsOf(result.next());
    QCOMPARE(result.currentPage(), 3);
    QCOMPARE(seen, expected);
    // Back from the last page, seeking before its first record.
    QCOMPARE(idsOf(result.last()), expected.mid(200));
    // From the last page it goes back by seeking, and the pages must be cut at the same records as
    // on the way forward.
    QCOMPARE(idsOf(result.previous()), expected.mid(100, 100));
    QCOMPARE(idsOf(result.previous()), expected.mid(0, 100));
    QCOMPARE(result.currentPage(), 1);
}

void tst_eventstore::reopenKeepsThePlace_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("order");
    for (const QString& backend : test::driverBackendNames())
        for (const char* order : {"Event_id desc", "Event_id asc", "Event_date asc", "Event_date desc"})
            QTest::newRow(qPrintable(backend + " " + order)) << backend << QString(order);
}

void tst_eventstore::reopenKeepsThePlace()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    QFETCH(QString, order);
    // Dates out of step with the ids, with ties and records without a date; records that arrive
    // later are dated later.
    const QDateTime start(kDay, QTime(8, 0));
    // The minute is id * 37 modulo 200, counted from 08:00. The ids 1, 201 and 401 all fall on
    // 08:37, which gives ties, while neighbouring ids lie far apart. Multiples of 7 get no date,
    // and ids above 450 fall on the next day.
    auto add = [&](int from, int to) {
        for (int id = from; id <= to; ++id)
            db->insert("EVENT_LOG_TABLE",
                       {{"Event_id", id},
                        {"Interface_name", "EPOS"},
                        {"Event_date", id % 7 == 0 ? QVariant()
                                       : id > 450  ? QVariant(start.addDays(1).addSecs(id))
                                                   : QVariant(start.addSecs(60 * ((id * 37) % 200)))},
                        {"Event_status", 0}});
    };
    db->connection().beginTransaction();
    add(1, 450);
    db->connection().commit();
    const Statement base{buildDefaultQuery("epos"), {}};
    // What the database itself puts in that order, records without a date where it sorts them.
    const bool descending = order.endsWith(" desc");
    // The date term is empty for an order by id. For a date order the id follows in the same
    // direction, as in the paging.
    const QString byDate = order.startsWith("Event_date") ? "Event_date" + QString(descending ? " desc, " : " asc, ") : QString();
    // Asks the database anew at each call, so after the changes below it gives the list as it is
    // then.
    auto ordered = [&] {
        QStringList ids;
        QSqlQuery query = db->connection().run(
            {"select Event_id from EVENT_LOG_TABLE where Interface_name = 'EPOS' order by " + byDate +
                 "Event_id" + (descending ? " desc" : " asc"),
             {}});
        while (query.next())
            ids << query.value(0).toString();
        return ids;
    };

    EventResult before;
    before.open(db->connection(), base, order, RecordKind::EventLog);
    before.first();
    before.next();
    // Three pages in: there are records before and after the page, so changes on both sides can be
    // tried.
    const QStringList shown = idsOf(before.next());
    QCOMPARE(before.currentPage(), 3);
    // The key of the first record on the page shown. It is a copy that outlives the result, and it
    // is all that is needed to find the place again.
    const std::optional<RecordKey> place = before.pageStart();
    QVERIFY(place);
    QCOMPARE(QString::number(place->id), shown.first());

    // Records arrive and go, none of them on the page shown.
    db->connection().beginTransaction();
    add(451, 480);
    db->connection().commit();
    QStringList gone;
    // Removes the multiples of 23, old and new ones alike, except those on the page shown, whose
    // records must be the same after the reopening.
    for (const QString& id : ordered())
        if (id.toInt() % 23 == 0 && !shown.contains(id))
            gone << id;
    db->exec("delete from EVENT_LOG_TABLE where Event_id in (" + gone.join(',') + ")");
    // The number of records now before the place. It need not be a multiple of 100 any more, and
    // the page numbers below have to cope with that.
    const QStringList now = ordered();
    const int at = int(now.indexOf(shown.first()));
    // The checks on earlier pages need at least one record before the place.
    QVERIFY(at > 0);

    for (const bool sameOrder : {true, false}) {
        // The place of the same order, or the record looked up in the order of a sort reload.
        EventResult after;
        after.open(db->connection(), base, sameOrder ? order : QStringLiteral("Event_id desc"),
                   RecordKind::EventLog);
        std::optional<RecordKey> key = place;
        if (!sameOrder) {
            // Back from the other order: the first record shown is where it begins.
            after.close();
            after.open(db->connection(), base, order, RecordKind::EventLog);
            // When only the id is known, the result looks up the rest of the key, here the date,
            // in its own order. It would be empty for a record that is gone.
            key = after.keyOf(place->id);
            QVERIFY(key);
        }
        // The page begins exactly at the key, wherever that falls among the pages counted from the
        // start, so the user sees the same records as before.
        QCOMPARE(idsOf(after.reopenAt(*key)), shown);
        // The page has no number until it is known how many records come before it. The rows are
        // there first, and the count can follow.
        QVERIFY(!after.isPageNumbered());
        QSqlQuery counted = db->connection().run(after.recordsBeforeStatement());
        QVERIFY(counted.next());
        QCOMPARE(counted.value(0).toInt(), at);
        // The total and the number before the place are set separately. Both are needed before the
        // page numbers can be checked.
        after.countNow();
        after.setRecordsBefore(at);
        // Pages are counted from the place in both directions. With 230 records before it, 3 pages
        // come first and this is page 4. With 460 records in all, the 230 from the place on make 3
        // more, so there are 6.
        QCOMPARE(after.currentPage(), (at + 99) / 100 + 1);
        QCOMPARE(after.pageCount(), (at + 99) / 100 + (int(now.size()) - at + 99) / 100);
        // The pages before it end where it begins; page 1 holds what is left.
        QCOMPARE(idsOf(after.previous()), now.mid(qMax(0, at - 100), qMin(100, at)));
        // Steps back to page 1 by seeking, not by a jump, so each page in between has to fit onto
        // the next.
        while (after.currentPage() > 1)
            after.previous();
        // The short page is the first one: with 230 records before the place, page 1 holds 30.
        // When the number divides evenly it holds 100, not 0.
        QCOMPARE(idsOf(after.current()), now.mid(0, at % 100 == 0 ? 100 : at % 100));
        // The last page is counted from the place too. With 460 records and 230 before the place
        // it starts at 230 + (229 / 100) * 100 = 430 and holds 30.
        QCOMPARE(idsOf(after.last()), now.mid(at + ((int(now.size()) - at - 1) / 100) * 100));
    }
}

// Values travel apart from the text, or as literals that read back exactly what was given:
// quotes, backslashes and what looks like SQL stay text.
void tst_eventstore::valuesArriveAsWritten()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    // The question mark is there because it looks like a placeholder: filling in values one after
    // the other must not take it for the next one.
    for (const QString& value :
         {QStringLiteral("it's"), QStringLiteral("back\\slash\\'"), QStringLiteral("E'x' or 1=1 --"),
          QStringLiteral("?"), QStringLiteral("\"{ok}\" ; drop table EVENT_LOG_TABLE")}) {
        // The cast gives the placeholder a type, as there is no column here to take one from. The
        // number after it shows that the second value was not shifted by what the first contains.
        QSqlQuery query = db->connection().run(
            {QStringLiteral("select cast(? as varchar(200)), ?"), {value, 42}});
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), value);
        QCOMPARE(query.value(1).toInt(), 42);
    }
    // Counting would fail if the table had been dropped, so this shows that the last value stayed
    // text.
    QCOMPARE(db->count("EVENT_LOG_TABLE"), 0);
}

void tst_eventstore::deleteInOneTransaction()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillUploads(1, 25, "FIDAWARE", kDay);
    // One statement for all three transactions below; it has no values, since the ids are part of
    // its text.
    const Statement remove{deleteStatement(RecordKind::Upload, {"12", "15", "20"}), {}};

    // Rolled back: nothing is gone.
    EventConnection connection;
    // A connection of its own, so that the counts taken through db show what others see of the
    // transaction, not its own view.
    connection.open(db->connectionString());
    connection.beginTransaction();
    // Running a statement returns the number of rows it changed, so the delete did find its three
    // records before it was undone.
    QCOMPARE(connection.execute(remove), 3);
    connection.rollback();
    QCOMPARE(db->count("UPLOAD_TABLE"), 25);

    // Left open when the connection closes: discarded.
    connection.beginTransaction();
    connection.execute(remove);
    // Closing without a commit must not keep the changes. A delete that is cut short leaves the
    // records in place.
    connection.close();
    QCOMPARE(db->count("UPLOAD_TABLE"), 25);

    // The same object can be opened again after it was closed, and nothing of the discarded
    // transaction comes along.
    connection.open(db->connectionString());
    connection.beginTransaction();
    connection.execute(remove);
    connection.commit();
    // 25 less the three is 22, and the check below makes sure that these were the three named.
    QCOMPARE(db->count("UPLOAD_TABLE"), 22);
    QCOMPARE(db->count("UPLOAD_TABLE", "Upload_Id in (12,15,20)"), 0);
}

void tst_eventstore::badStatementFails()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    EventResult result;
    // Caught by hand because the failure itself is looked at: it has to carry a text that can be
    // shown to the user.
    try {
        result.open(db->connection(), {"select Upload_Id from NO_SUCH_TABLE", {}}, QString(),
                    RecordKind::Upload);
        // Reached only if open() did not throw. The failure has to come while opening, not later
        // when the first page is read.
        QFAIL("a statement on a missing table opened");
    } catch (const Failure& failure) {
        QVERIFY(!failure.description().isEmpty());
    }
    // After a failed open the result must count as closed, so a caller can ask it instead of
    // keeping track of the failure.
    QVERIFY(!result.isOpen());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included after it.
KESTRO_TEST_MAIN(tst_eventstore)
#include "tst_eventstore.moc"
