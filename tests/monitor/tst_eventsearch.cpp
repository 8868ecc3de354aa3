/*
 * Checks the event search at three levels: the statement built from a SearchRequest, the dialog
 * that collects the request, and the records found in each backend. The first level compares SQL
 * text and bound values without a database, so the dialog test only has to show that its input
 * leads to the same statement. searchRuns then executes statements on stored rows to prove the day
 * bounds and the treatment of special characters. User input travels as bound values and not as
 * part of the SQL text.
 */
#include "Backends.h"
#include "monitor/EventCatalogue.h"
#include "monitor/EventResult.h"
#include "monitor/EventSearch.h"
#include "monitor/gui/frmSearch.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using kestro::test::child;

using namespace kestro;
using namespace kestro::monitor;

namespace {

// The day searched for, and in the dialog tests also the fixed current day, so the results do not
// depend on when they run.
const QDate kDay(2026, 12, 17);

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Walks through all pages, which are numbered from 1, and takes the id from the first column. The
// sort is by text: it suits the single-digit ids used here, but would put 10 before 2.
QStringList idsOf(EventResult& result)
{
    QStringList ids;
    for (int page = 1; page <= result.pageCount(); ++page)
        for (const QStringList& row : result.page(page))
            ids << row.value(0);
    ids.sort();
    return ids;
}

} // namespace

class tst_eventsearch : public QObject {
    Q_OBJECT
    test::Backends m_backends;

private Q_SLOTS:
    // Runs after each data row, even a failed one, so a fixed clock does not carry over into the
    // next.
    void cleanup() { Clock::reset(); }
    void statement_data();
    void statement();
    void dialogLists_data();
    void dialogLists();
    void dialogBuildsTheStatement();
    void searchRuns_data();
    void searchRuns();
};

void tst_eventsearch::statement_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status"); // -1: none chosen
    // The complete statement from the select list to the date condition, or empty for a view that
    // has no search.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("values"); // before the two day bounds

    // The prefixes end in "and ", so a row only adds its own conditions.
    const QString upload =
        selectListPrefix(RecordKind::Upload) + "Interface_name = 'FIDAWARE' and ";
    const QString fwDownload =
        selectListPrefix(RecordKind::Download) + "Interface_name = 'FIDAWARE' and ";
    const QString esDownload =
        selectListPrefix(RecordKind::Download) + "Interface_name = 'ESCON' and ";
    // Uploads are searched by the date received and downloads by the date sent.
    const QString received = "Data_received >= ? and Data_received <= ?";
    const QString sent = "Data_sent >= ? and Data_sent <= ?";

    // Blanks around the key are dropped. The > in the pattern closes the start tag, so the
    // element's value must begin with the key: 4711 finds 4711 and 47115, but not 14711.
    QTest::newRow("receipts by order origin, key with blanks")
        << "fidaware upload"
        << "Maintain Receipts"
        << "Order Origin"
        << "  4711 " << -1 << upload + "Object_Name = 'Receipts' and Data like ? and " + received
        << QVariantList{"%OrderOrigin>4711%"};
    // The status comes after the pattern and before the dates, in the text as in the values; the
    // placeholders are bound by position.
    QTest::newRow("receipts with status Error")
        << "fidaware upload"
        << "Maintain Receipts"
        << "Order Origin"
        << "4711" << 1
        << upload + "Object_Name = 'Receipts' and Data like ? and Error_status = ? and " + received
        << QVariantList{"%OrderOrigin>4711%", 1};
    // Looser than the pattern for Order Origin: the key may stand anywhere after the word Order,
    // so a document with OrderOrigin 4711 matches as well.
    QTest::newRow("receipts by order")
        << "fidaware upload"
        << "Maintain Receipts"
        << "Order"
        << "4711" << -1 << upload + "Object_Name = 'Receipts' and Data like ? and " + received
        << QVariantList{"%Order%4711%"};
    // Without a criterion there is no element to look in, so the key is ignored.
    QTest::newRow("receipts without criterion")
        << "fidaware upload"
        << "Maintain Receipts"
        << ""
        << "4711" << -1 << upload + "Object_Name = 'Receipts' and " + received << QVariantList{};
    // With a criterion but no key the pattern stays, and finds documents that contain the word
    // Order at all.
    QTest::newRow("empty key still adds the pattern")
        << "fidaware upload"
        << "Update Outbound Advice"
        << "Order"
        << "" << -1 << upload + "Object_Name = 'OutboundAdvice' and Data like ? and " + received
        << QVariantList{"%Order%%"};
    // All leaves out the condition on the object's name. Status 0 is a real choice and adds its
    // condition, unlike -1, which stands for none.
    QTest::newRow("all objects") << "fidaware upload"
                                 << "All"
                                 << ""
                                 << "" << 0 << upload + "Error_status = ? and " + received
                                 << QVariantList{0};
    QTest::newRow("report orders complete")
        << "fidaware upload"
        << "Update Report Orders Complete"
        << "Produnction Order"
        << "9" << -1
        << upload + "Object_Name = 'ReportOrdersComplete' and Data like ? and " + received
        << QVariantList{"%Order%9%"};
    // The criterion is the same as in the row above, but the pattern depends on the object too:
    // ProductionOrder here, Order there.
    QTest::newRow("materials to issue")
        << "fidaware upload"
        << "Update Materials to Issue"
        << "Produnction Order"
        << "9" << -1 << upload + "Object_Name = 'MaterialIssue' and Data like ? and " + received
        << QVariantList{"%ProductionOrder%9%"};
    // For this object Order means the closed tag, so the value must begin with 9; for receipts the
    // same criterion allows text in between.
    QTest::newRow("inventory adjustment")
        << "fidaware upload"
        << "Create Inventory Adjustment Orders"
        << "Order"
        << "9" << -1
        << upload + "Object_Name = 'InventoryAdjustment' and Data like ? and " + received
        << QVariantList{"%Order>9%"};
    QTest::newRow("hours accounting by year")
        << "fidaware upload"
        << "Create Hours Accounting"
        << "Year"
        << "2026" << -1
        << upload + "Object_Name = 'HoursAccounting' and Data like ? and " + received
        << QVariantList{"%Year%2026%"};
    QTest::newRow("hours accounting by order")
        << "fidaware upload"
        << "Create Hours Accounting"
        << "Order"
        << "7" << -1 << upload + "Object_Name = 'HoursAccounting' and Data like ? and " + received
        << QVariantList{"%Order%7%"};
    QTest::newRow("planning data upload")
        << "fidaware upload"
        << "Create Planning Data Fidaware"
        << "Order Origin"
        << "7" << -1 << upload + "Object_Name = 'PlanningDataToFw' and Data like ? and " + received
        << QVariantList{"%OrderOrigin>7%"};
    // The interface in the statement is FIDAWARE although the view is named otherwise.
    QTest::newRow("WMS Upload searches like the fidaware upload")
        << "wms upload"
        << "Maintain Receipts"
        << "Order Origin"
        << "1" << -1 << upload + "Object_Name = 'Receipts' and Data like ? and " + received
        << QVariantList{"%OrderOrigin>1%"};
    QTest::newRow("items by warehouse")
        << "fidaware download"
        << "List Items"
        << "Warehouse"
        << "W1" << -1
        << fwDownload + "Object_Name = 'Q41zCRVwhwmdItems' and Data like ? and " + sent
        << QVariantList{"%Warehouse%W1%"};
    // The two names need their brackets because "and" binds tighter than "or". Without them the
    // first name would be found for any key, status and day, and the second for any interface.
    QTest::newRow("outbound advice, both object names")
        << "fidaware download"
        << "List Outbound Advice"
        << "Order Origin"
        << "5" << 1
        << fwDownload +
               "(Object_Name = 'Q41zCRVwhinhOutboundOrders' or Object_Name = "
               "'Q41zCRVwhinhListOutboundOrders') and Data like ? and Error_Status = ? and " +
               sent
        << QVariantList{"%OrderOrigin>5%", 1};
    // The second wildcard lets the key stand anywhere after the tag, so P1 also finds a plan item
    // XP1.
    QTest::newRow("mps data")
        << "fidaware download"
        << "List MPS Data"
        << "Plan Item"
        << "P1" << -1
        << fwDownload + "Object_Name = 'Q41zCRVcprmpItemMasterPlan' and Data like ? and " + sent
        << QVariantList{"%PlanItem>%P1%"};
    // A key is given but has no effect, so the status is the only value before the day bounds.
    QTest::newRow("escon production orders offer no criteria")
        << "escon download"
        << "List Production Orders"
        << ""
        << "123" << 0
        << esDownload +
               "Object_Name = 'Q41zCRVtisfcProductionOrdersforESCON' and Error_Status = ? and " +
               sent
        << QVariantList{0};
    QTest::newRow("escon items by item")
        << "escon download"
        << "List Items"
        << "Item"
        << "A" << -1 << esDownload + "Object_Name = 'Q41zCRVwhwmdItems' and Data like ? and " + sent
        << QVariantList{"%Item%A%"};
    // The event log has its own status and date columns, and the chosen object adds no condition.
    QTest::newRow("twin events of the day")
        << "twin"
        << "Twin"
        << ""
        << "" << 1
        << selectListPrefix(RecordKind::EventLog) +
               "Interface_name = 'TWIN' and Event_status = ? and Event_date >= ? and "
               "Event_date <= ?"
        << QVariantList{1};
    // A view without search gives an empty text and no values, not even the day bounds.
    QTest::newRow("produktguiden has no search") << "produktguiden"
                                                 << "ProduktGuiden"
                                                 << ""
                                                 << "" << -1 << "" << QVariantList{};
    QTest::newRow("escon upload has no search") << "escon upload"
                                                << "escon"
                                                << ""
                                                << "" << -1 << "" << QVariantList{};
}

void tst_eventsearch::statement()
{
    QFETCH(QString, view);
    QFETCH(QString, object);
    QFETCH(QString, criterion);
    QFETCH(QString, key);
    QFETCH(int, status);
    QFETCH(QString, where);
    QFETCH(QVariantList, values);

    SearchRequest request{view, object, criterion, key, std::nullopt, kDay};
    // The request leaves the status unset when none is chosen; only 0 and above are passed on.
    if (status >= 0)
        request.status = status;
    const Statement built = buildSearchStatement(request);
    QCOMPARE(built.text, where);
    // The day bounds are the last two values, matching the last two placeholders. They are added
    // here only when a statement is expected.
    if (!where.isEmpty())
        values << QDateTime(kDay, QTime(0, 0, 0)) << QDateTime(kDay, QTime(23, 59, 59));
    QCOMPARE(built.values, values);
}

void tst_eventsearch::dialogLists_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<QList<QStringList>>("criteria"); // of each object in turn

    const QStringList orderOrigin{"Order Origin", "Order"};
    // The first, empty list belongs to All, which offers no criteria.
    QTest::newRow("fidaware download")
        << "fidaware download"
        << QStringList{"All",
                       "List Items",
                       "List Inbound Orders",
                       "List Outbound Advice",
                       "List Production Order",
                       "List MPS Data",
                       "List Planning Data Fidaware"}
        << QList<QStringList>{{},          {"Item", "Warehouse"}, orderOrigin,
                              orderOrigin, {"Produnction Order"}, {"Plan Item"},
                              orderOrigin};
    QTest::newRow("fidaware upload") << "fidaware upload"
                                     << QStringList{"All",
                                                    "Maintain Receipts",
                                                    "Update Outbound Advice",
                                                    "Update Report Orders Complete",
                                                    "Update Materials to Issue",
                                                    "Create Hours Accounting",
                                                    "Create Planning Data Fidaware",
                                                    "Create Inventory Adjustment Orders"}
                                     << QList<QStringList>{{},
                                                           orderOrigin,
                                                           orderOrigin,
                                                           {"Produnction Order"},
                                                           {"Produnction Order"},
                                                           {"Order", "Year"},
                                                           orderOrigin,
                                                           {"Order"}};
    // The last list is empty as well: production orders offer no criterion for this interface.
    QTest::newRow("escon download")
        << "escon download"
        << QStringList{"All", "List Items", "List Outbound Orders", "List Production Orders"}
        << QList<QStringList>{{}, {"Item", "Warehouse"}, orderOrigin, {}};
    // This view lists no objects but shows the interface name from the application state, which
    // the test sets to Finance.
    QTest::newRow("twin shows the login interface")
        << "twin" << QStringList{"Finance"} << QList<QStringList>{{}};
}

void tst_eventsearch::dialogLists()
{
    QFETCH(QString, view);
    QFETCH(QStringList, objects);
    QFETCH(QList<QStringList>, criteria);
    appState().interfaceName = QStringLiteral("Finance");
    // Fixed before the dialog is created, so the date it proposes is known.
    Clock::setFixed(QDateTime(kDay, QTime(9, 30)));

    gui::frmSearch dialog;
    // The view must be set first, since populateInterfaceList fills the lists according to it.
    dialog.strSearchInterface = view;
    dialog.populateInterfaceList();
    auto* object = child<QComboBox>(dialog, "cmbInterfaceName");
    auto* criterion = child<QComboBox>(dialog, "cmbSearch");
    auto* status = child<QComboBox>(dialog, "cmbStatus");
    // Ends the test here if a control is not found, before the pointers are used.
    QVERIFY(object && criterion && status);
    QCOMPARE(itemsOf(object), objects);
    QCOMPARE(object->currentIndex(), 0);
    QCOMPARE(itemsOf(status), (QStringList{"Success", "Error"}));
    // No status is chosen at the start, so a search covers successes and errors until the user
    // picks one.
    QCOMPARE(status->currentIndex(), -1);
    QCOMPARE(child<QDateEdit>(dialog, "dtpstartDate")->date(), kDay);
    // Index 0 is already current, so the first pass sees the criteria as populateInterfaceList
    // left them. Each later pass changes the object, which must refill the list and leave no
    // criterion chosen.
    for (int i = 0; i < objects.size(); ++i) {
        object->setCurrentIndex(i);
        QCOMPARE(itemsOf(criterion), criteria.value(i));
        QCOMPARE(criterion->currentIndex(), -1);
    }
}

void tst_eventsearch::dialogBuildsTheStatement()
{
    appState().interfaceName = QStringLiteral("fidaware");
    Clock::setFixed(QDateTime(kDay, QTime(9, 30)));
    gui::frmSearch dialog;
    dialog.strSearchInterface = "fidaware upload";
    dialog.populateInterfaceList();
    // The object comes before the criterion because changing it refills the criteria and drops the
    // choice made there.
    child<QComboBox>(dialog, "cmbInterfaceName")->setCurrentIndex(1); // Maintain Receipts
    child<QComboBox>(dialog, "cmbSearch")->setCurrentIndex(0);        // Order Origin
    child<QLineEdit>(dialog, "txtSearchString")->setText(" 4711 ");
    // The position in the list is also the stored value: 0 for Success and 1 for Error.
    child<QComboBox>(dialog, "cmbStatus")->setCurrentIndex(1); // Error
    child<QDateEdit>(dialog, "dtpstartDate")->setDate(kDay.addDays(-1));
    // The query stays empty until the search button is pressed.
    QVERIFY(dialog.strSearchQuery.isEmpty());
    child<QPushButton>(dialog, "cmdSearch")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The expected request has the key without blanks, so the text typed with blanks must lead to
    // the same statement. The date is a day earlier than the proposed one, which shows that the
    // dialog uses the field and not the clock.
    QCOMPARE(dialog.strSearchQuery,
             buildSearchStatement({"fidaware upload", "Maintain Receipts", "Order Origin", "4711",
                                   1, kDay.addDays(-1)}));
    // Equality alone would also hold if both statements lacked the status, so its condition is
    // looked for as well.
    QVERIFY(dialog.strSearchQuery.text.contains("Error_status = ?"));
}

void tst_eventsearch::searchRuns_data()
{
    test::addBackendRows();
}

void tst_eventsearch::searchRuns()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    const QDateTime start(kDay, QTime(0, 0, 0));
    const QDateTime last(kDay, QTime(23, 59, 59));
    const QDateTime nextMidnight(kDay.addDays(1), QTime(0, 0, 0));
    // The status letter follows the error status: e for 1 and p for 0.
    auto upload = [&](int id, const QString& iface, const QDateTime& at, int errorStatus,
                      const QString& data) {
        db->insert("UPLOAD_TABLE", {{"Upload_Id", id},
                                    {"Interface_name", iface},
                                    {"Object_Name", "Receipts"},
                                    {"Data_received", at},
                                    {"Status", errorStatus ? "e" : "p"},
                                    {"Error_status", errorStatus},
                                    {"Data", data}});
    };
    // Uploads 1 and 2 lie on the first and the last second of the day; both bounds are inclusive.
    upload(1, "FIDAWARE", start, 0, "<Receipt><OrderOrigin>4711</OrderOrigin></Receipt>");
    upload(2, "FIDAWARE", last, 1, "<Receipt><OrderOrigin>4711</OrderOrigin></Receipt>");
    // One second after the upper bound, so it belongs to the next day's search.
    upload(3, "FIDAWARE", nextMidnight, 0, "<Receipt><OrderOrigin>4711</OrderOrigin></Receipt>");
    // Right day and right order origin, but another interface: only the interface condition keeps
    // it out.
    upload(4, "CAPS", last, 0, "<Receipt><OrderOrigin>4711</OrderOrigin></Receipt>");
    upload(5, "FIDAWARE", last, 0, "<Receipt><OrderOrigin>O'Brien</OrderOrigin></Receipt>");
    // One second before the day begins, the counterpart of upload 3.
    upload(6, "FIDAWARE", start.addSecs(-1), 0,
           "<Receipt><OrderOrigin>4711</OrderOrigin></Receipt>");
    // The percent sign is part of the stored data here, for the two cases that search with one.
    upload(7, "FIDAWARE", last, 0, "<Receipt><OrderOrigin>50%</OrderOrigin></Receipt>");
    // Event 1 falls on the last second of the day and event 2 on the next midnight, to test the
    // bounds on the event log's date column.
    for (int id = 1; id <= 2; ++id)
        db->insert("EVENT_LOG_TABLE", {{"Event_id", id},
                                       {"Interface_name", "TWIN"},
                                       {"Event_date", id == 1 ? last : nextMidnight},
                                       {"Event_status", 0}});

    struct Case {
        const char* name;
        SearchRequest request;
        QStringList ids;
    };
    const QString receipts = "Maintain Receipts";
    // Uploads 1, 2, 5 and 7 are the ones with the right interface and day, so no upload case can
    // find more. A key of % gives the pattern %OrderOrigin>%%, which matches all four. A key of
    // 50% gives %OrderOrigin>50%%, which would match 500 too, but here only upload 7 fits.
    const QList<Case> cases = {
        {"whole day, first and last second, not the next midnight",
         {"fidaware upload", "All", "", "", std::nullopt, kDay},
         {"1", "2", "5", "7"}},
        {"status Error", {"fidaware upload", "All", "", "", 1, kDay}, {"2"}},
        {"order origin",
         {"fidaware upload", receipts, "Order Origin", " 4711 ", std::nullopt, kDay},
         {"1", "2"}},
        {"a quote is data",
         {"fidaware upload", receipts, "Order Origin", "O'Brien", std::nullopt, kDay},
         {"5"}},
        {"SQL text is data",
         {"fidaware upload", receipts, "Order Origin", "x' or '1'='1", std::nullopt, kDay},
         {}},
        {"statement text is data",
         {"fidaware upload", receipts, "Order", "'); delete from UPLOAD_TABLE; --", std::nullopt,
          kDay},
         {}},
        {"percent keeps its wildcard meaning",
         {"fidaware upload", receipts, "Order Origin", "%", std::nullopt, kDay},
         {"1", "2", "5", "7"}},
        {"percent inside the key",
         {"fidaware upload", receipts, "Order Origin", "50%", std::nullopt, kDay},
         {"7"}},
        {"twin: last second found, next midnight not",
         {"twin", "Twin", "", "", std::nullopt, kDay},
         {"1"}},
    };
    for (const Case& c : cases) {
        const Statement statement = buildSearchStatement(c.request);
        // The kind follows from the view, and the sort order and the result have to be opened with
        // the same kind as the statement.
        const RecordKind kind = searchKind(c.request.view);
        EventResult result;
        result.open(db->connection(), statement, idOrder(kind, true), kind);
        // All cases share one test row per backend, so the message names the case and the ids
        // found. The first failure ends the row.
        QVERIFY2(idsOf(result) == c.ids,
                 qPrintable(QString::fromLatin1(c.name) + ": " + idsOf(result).join(',')));
    }
    // The key that contained a delete statement was bound as a value, so all seven uploads are
    // still there.
    QCOMPARE(db->count("UPLOAD_TABLE"), 7);
}

KESTRO_GUI_TEST_MAIN(tst_eventsearch)
#include "tst_eventsearch.moc"
