/*
 * Turns the choices of a search into one SQL statement with bound values. searchObjects and
 * searchCriteria supply the texts to choose from, and buildSearchStatement takes the chosen texts
 * back, looks the object up in the rule table of the view and joins the resulting conditions with
 * "and". The link between the lists and the tables is the lower-cased text alone, so an entry
 * renamed on one side must be renamed on the other. Typed keys reach the statement as bound LIKE
 * patterns, while object conditions come from constants.
 */
#include "monitor/EventSearch.h"

#include "monitor/EventCatalogue.h"

#include <QDateTime>

namespace kestro::monitor {

namespace {

// How an object narrows the records: the Object_Name condition and the Data patterns.
struct ObjectRule {
    const char* object;      // as listed, lower-cased
    const char* condition;   // SQL on Object_Name (constants only)
    // Compared with the trimmed, lower-cased criterion, so it has to be written in lower case.
    // Where it is nullptr, otherwise is the pattern that gets used.
    const char* compareWord; // nullptr: the criterion is not compared
    const char* whenEqual;   // pattern, "K" for the key, "C" for the criterion
    const char* otherwise;
};

// The criterion picks between two patterns. For "Maintain Receipts" and key 12, "Order Origin"
// gives "%OrderOrigin>12%", where the value must start right after the tag, and "Order" gives
// "%Order%12%", where other text may stand between the two.
const ObjectRule kUploadRules[] = {
    {"maintain receipts", "Object_Name = 'Receipts'", "order origin", "%OrderOrigin>K%",
     "%Order%K%"},
    {"update outbound advice", "Object_Name = 'OutboundAdvice'", "order origin", "%OrderOrigin>K%",
     "%Order%K%"},
    {"update report orders complete", "Object_Name = 'ReportOrdersComplete'", "order origin",
     "%OrderOrigin>K%", "%Order%K%"},
    {"update materials to issue", "Object_Name = 'MaterialIssue'", nullptr, "%ProductionOrder%K%",
     "%ProductionOrder%K%"},
    {"create inventory adjustment orders", "Object_Name = 'InventoryAdjustment'", "order",
     "%Order>K%", "%Order%K%"},
    {"create hours accounting", "Object_Name = 'HoursAccounting'", "order", "%Order%K%",
     "%Year%K%"},
    // The object names of the uploads are the names of their broker folders (FWToVelk\Receipts,
    // ...); the planning data comes back through FWToVelk\PlanningDataToFw.
    {"create planning data fidaware", "Object_Name = 'PlanningDataToFw'", "order origin",
     "%OrderOrigin>K%", "%Order%K%"},
};

// The advice rule accepts two object names. Its "or" needs the parentheses, because the condition
// is later joined to others with "and", which binds tighter; without them the day and interface
// would limit one of the names only.
const ObjectRule kFidawareDownloadRules[] = {
    {"list items", "Object_Name = 'Q41zCRVwhwmdItems'", nullptr, "%C%K%", "%C%K%"},
    {"list inbound orders", "Object_Name = 'Q41zCRVwhinhInboundOrders'", "order origin",
     "%OrderOrigin>K%", "%Order%K%"},
    {"list outbound advice",
     "(Object_Name = 'Q41zCRVwhinhOutboundOrders' or Object_Name = "
     "'Q41zCRVwhinhListOutboundOrders')",
     "order origin", "%OrderOrigin>K%", "%Order%K%"},
    {"list production order", "Object_Name = 'Q41zCRVtisfcProductionOrders'", nullptr,
     "%ProductionOrder%K%", "%ProductionOrder%K%"},
    {"list mps data", "Object_Name = 'Q41zCRVcprmpItemMasterPlan'", nullptr, "%PlanItem>%K%",
     "%PlanItem>%K%"},
    {"list planning data fidaware", "Object_Name = 'PlanningDataForFw'", "order origin",
     "%OrderOrigin>K%", "%Order%K%"},
};

// Kept apart from the FIDAWARE downloads because the view decides which table is searched: "List
// Items" stands in both, while the order objects have names of their own here.
const ObjectRule kEsconDownloadRules[] = {
    {"list items", "Object_Name = 'Q41zCRVwhwmdItems'", nullptr, "%C%K%", "%C%K%"},
    {"list outbound orders", "Object_Name = 'Q41zCRVwhinhOutboundOrdersforESCON'", "order origin",
     "%OrderOrigin>K%", "%Order%K%"},
    {"list production orders", "Object_Name = 'Q41zCRVtisfcProductionOrdersforESCON'", nullptr,
     "%ProductionOrder%K%", "%ProductionOrder%K%"},
};

// N is deduced from the array, so a rule added to a table is searched without a count to maintain.
// The pointer returned refers to a static table and stays valid.
template <std::size_t N>
const ObjectRule* findRule(const ObjectRule (&rules)[N], const QString& object)
{
    const QString key = object.toLower();
    for (const ObjectRule& rule : rules)
        if (key == QLatin1StringView(rule.object))
            return &rule;
    // "All" ends here, as does a text that is in no rule; the caller then adds no object
    // condition.
    return nullptr;
}

QString pattern(const char* shape, const QString& criterion, const QString& key)
{
    QString out;
    // Only the shape is scanned, so a K or C inside the inserted key or criterion stays as it is.
    // "%C%K%" with criterion "Item" and key "4711" becomes "%Item%4711%". A shape cannot hold a
    // capital K or C as literal text, since both are always replaced.
    for (const char* c = shape; *c; ++c) {
        if (*c == 'K')
            out += key;
        else if (*c == 'C')
            out += criterion;
        else
            out += QLatin1Char(*c);
    }
    return out;
}

} // namespace

// Lower-cased, the entries other than "All" must equal the object text of a rule for the same
// view. An entry without a rule would still be offered, but choosing it would not narrow the
// search.
QStringList searchObjects(const QString& view, const QString& interfaceName)
{
    const QString key = viewKey(view);
    if (key == u"fidaware download")
        return {QStringLiteral("All"),
                QStringLiteral("List Items"),
                QStringLiteral("List Inbound Orders"),
                QStringLiteral("List Outbound Advice"),
                QStringLiteral("List Production Order"),
                QStringLiteral("List MPS Data"),
                QStringLiteral("List Planning Data Fidaware")};
    if (key == u"fidaware upload")
        return {QStringLiteral("All"),
                QStringLiteral("Maintain Receipts"),
                QStringLiteral("Update Outbound Advice"),
                QStringLiteral("Update Report Orders Complete"),
                QStringLiteral("Update Materials to Issue"),
                QStringLiteral("Create Hours Accounting"),
                QStringLiteral("Create Planning Data Fidaware"),
                QStringLiteral("Create Inventory Adjustment Orders")};
    if (key == u"escon download")
        return {QStringLiteral("All"), QStringLiteral("List Items"),
                QStringLiteral("List Outbound Orders"), QStringLiteral("List Production Orders")};
    return {interfaceName};
}

// The texts do double duty: they are shown for choice and then decide the pattern, as "Order
// Origin" does by matching the compare word "order origin". For list items the text itself goes
// into the pattern. "All" has no criteria and gets an empty list.
QStringList searchCriteria(const QString& object)
{
    const QString key = object.toLower();
    if (key == u"list items")
        return {QStringLiteral("Item"), QStringLiteral("Warehouse")};
    if (key == u"list inbound orders" || key == u"maintain receipts" ||
        key == u"list outbound advice" || key == u"update outbound advice" ||
        key == u"list planning data fidaware" || key == u"list outbound orders" ||
        key == u"create planning data fidaware")
        return {QStringLiteral("Order Origin"), QStringLiteral("Order")};
    if (key == u"list production order" || key == u"update report orders complete" ||
        key == u"update materials to issue")
        return {QStringLiteral("Produnction Order")};
    if (key == u"list mps data")
        return {QStringLiteral("Plan Item")};
    if (key == u"create inventory adjustment orders")
        return {QStringLiteral("Order")};
    if (key == u"create hours accounting")
        return {QStringLiteral("Order"), QStringLiteral("Year")};
    return {};
}

Statement buildSearchStatement(const SearchRequest& request)
{
    const QString view = viewKey(request.view);
    const RecordKind kind = searchKind(view);
    // An empty statement is the sign for a view that cannot be searched; callers can test it with
    // isEmpty().
    if (kind == RecordKind::None)
        return {};

    // Placeholders are bound by position, so a condition with a "?" and its value must be added in
    // the same step. The full order is the Data pattern, the status, then the start and end of the
    // day.
    QStringList conditions;
    QVariantList values;
    QString statusColumn;
    const ObjectRule* rule = nullptr;
    switch (kind) {
    // Event logs leave rule null, so the object, criterion and key of the request have no effect
    // on them.
    case RecordKind::EventLog:
        // The name is one of the finance or Alcoa views, never typed text.
        conditions << QStringLiteral("Interface_name = '") + view.trimmed().toUpper() +
                          QLatin1Char('\'');
        statusColumn = QStringLiteral("Event_status");
        break;
    case RecordKind::Upload:
        conditions << QStringLiteral("Interface_name = 'FIDAWARE'");
        statusColumn = QStringLiteral("Error_status");
        rule = findRule(kUploadRules, request.object);
        break;
    case RecordKind::Download:
        if (view == u"escon download") {
            conditions << QStringLiteral("Interface_name = 'ESCON'");
            rule = findRule(kEsconDownloadRules, request.object);
        } else {
            conditions << QStringLiteral("Interface_name = 'FIDAWARE'");
            rule = findRule(kFidawareDownloadRules, request.object);
        }
        statusColumn = QStringLiteral("Error_Status");
        break;
    case RecordKind::None:
        return {};
    }

    // The pattern needs both a rule and a criterion. With an object but no criterion the search is
    // narrowed by object name alone, and the key is ignored.
    if (rule) {
        conditions << QString::fromLatin1(rule->condition);
        if (!request.criterion.isEmpty()) {
            // The null test must come first, because a rule without a compare word has nothing to
            // build the string view from.
            const bool equal = rule->compareWord && request.criterion.trimmed().toLower() ==
                                                        QLatin1StringView(rule->compareWord);
            conditions << QStringLiteral("Data like ?");
            values << pattern(equal ? rule->whenEqual : rule->otherwise, request.criterion,
                              request.key.trimmed());
        }
    }
    // Tests whether a status was chosen, not its value: 0 stands for "Success" and must still add
    // the condition.
    if (request.status) {
        conditions << statusColumn + QStringLiteral(" = ?");
        values << *request.status;
    }
    // Both bounds are inclusive: for 5 March they are 00:00:00 and 23:59:59 of that day.
    const QString day = dateColumn(kind);
    conditions << day + QStringLiteral(" >= ?") << day + QStringLiteral(" <= ?");
    values << QDateTime(request.day, QTime(0, 0, 0)) << QDateTime(request.day, QTime(23, 59, 59));

    // The day also travels separately, beside the range already in the text, for the paging that
    // uses it.
    return Statement{selectListPrefix(kind) + conditions.join(QStringLiteral(" and ")), values,
                     request.day};
}

} // namespace kestro::monitor
