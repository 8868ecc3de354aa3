// kestro-eventgen: fills an event database with realistic records of every kind and status.
//
//   kestro-eventgen [--rows N] [--kinds events,uploads,downloads] [--xml] [--days D]
//                   [--end yyyy-MM-dd] [--seed S] CONNECTION
//
// CONNECTION is "sqlite:PATH" (the file is created when missing) or an ODBC connection string.
// The tables are created when missing. N rows of each chosen kind are written in one
// transaction through one prepared insert; their dates spread over the D days up to the end day
// (without --end: the D days up to now) and rise with the record number.

#include "monitor/EventConnection.h"
#include "monitor/EventSchema.h"
#include "base/Failure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <optional>

using namespace kestro;
using namespace kestro::monitor;

namespace {

// parse() overwrites rows, kinds, days and seed even when their options are not given, from the
// default texts of the command line parser. A new default therefore has to be entered there as
// well.
struct Options {
    QString connection;
    qint64 rows = 1000;
    QStringList kinds{QStringLiteral("events"), QStringLiteral("uploads"),
                      QStringLiteral("downloads")};
    bool xml = false;
    int days = 30;
    std::optional<QDate> end; // none: up to now
    quint32 seed = 4711;
};

// Makes the records of all three kinds from one random sequence, so the values of a kind also
// depend on which kinds were written before it. With the same seed, options and --end the records
// repeat; without --end the dates follow the clock. The options are held by reference and must
// outlive the generator.
class Generator {
public:
    // The end day counts as one of the days: 30 days up to 2024-03-30 start on 2024-03-01 at
    // midnight, 29 days earlier. Without an end day the start lies days * 86400 seconds before
    // now, worked out in 64 bits because a large day count would overflow an int.
    Generator(const Options& options, Dialect dialect)
        : m_options(options), m_dialect(dialect), m_random(options.seed),
          m_start(options.end ? QDateTime(options.end->addDays(1 - options.days), QTime(0, 0))
                              : QDateTime::currentDateTime().addSecs(-qint64(options.days) * 86400))
    {
    }

    // The moment of record i of n: rising with i across the days, a little jitter.
    QString moment(qint64 i, qint64 n, int offsetSeconds = 0)
    {
        // Thirty days are 2,592,000 s, so 1000 records lie 2592 s apart and the last, i = 999,
        // falls 2592 s before the end of the span. Multiplying before the division matters: i / n
        // alone would be 0 for each record. The time depends only on i, n and the offset, and a
        // single record gets the start itself.
        const qint64 span = qint64(m_options.days) * 86400;
        const qint64 at = n > 1 ? span * i / n : 0;
        return EventConnection::dateTimeText(m_start.addSecs(at + offsetSeconds), m_dialect);
    }

    // A number from 0 to n - 1.
    int pick(int n) { return int(m_random.bounded(quint32(n))); }
    // pick(100) gives 0 to 99, so chance(3) holds for 0, 1 and 2.
    bool chance(int percent) { return pick(100) < percent; }
    // The array size is deduced from the argument, so the index stays in range when a list of
    // names grows or shrinks.
    template <typename T, std::size_t N> const T& one(const T (&items)[N])
    {
        return items[pick(N)];
    }

    // A document of the object; about one kilobyte with --xml, a short one otherwise.
    QString document(const QString& object, qint64 id, bool withDeclaration)
    {
        QString text;
        // Room for the --xml case, whose loop stops within one Line element after passing 1000
        // characters.
        text.reserve(1200);
        if (withDeclaration)
            text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
        // The order number is different for each id, while the remainders make the other numbers
        // come round again: id 1000 gives order 101000, production order 501000, plan item PI189
        // and item IT1000. The upload texts build their order number by the same formula, 100000
        // plus the record index.
        text += QStringLiteral("<%1><OrderOrigin>%2</OrderOrigin><Order>%3</Order>"
                               "<ProductionOrder>%4</ProductionOrder><PlanItem>PI%5</PlanItem>"
                               "<Item>IT%6</Item><Warehouse>WH%7</Warehouse><Year>%8</Year>")
                    .arg(object)
                    .arg(pick(9) + 1)
                    .arg(100000 + id)
                    .arg(500000 + id % 9973)
                    .arg(id % 811)
                    .arg(id % 4999)
                    .arg(pick(5) + 1)
                    .arg(2020 + pick(7));
        if (m_options.xml) {
            int line = 1;
            // The size includes what was written above, so a longer head means fewer lines; the
            // closing tag comes on top.
            while (text.size() < 1000)
                text += QStringLiteral("<Line><No>%1</No><Item>IT%2</Item><Qty>%3</Qty>"
                                       "<Unit>PCS</Unit></Line>")
                            .arg(line++)
                            .arg(pick(100000))
                            .arg(pick(500) + 1);
        }
        text += QStringLiteral("</%1>").arg(object);
        return text;
    }

    qint64 events(EventConnection& connection);
    qint64 uploads(EventConnection& connection);
    qint64 downloads(EventConnection& connection);

private:
    // A failure is thrown as a Failure and caught in main(), which skips the commit. The query is
    // prepared once per table, and the loops then only bind new values and run it again.
    QSqlQuery prepare(EventConnection& connection, const QString& sql)
    {
        QSqlQuery query(connection.database());
        if (!query.prepare(sql))
            throw Failure(query.lastError().text());
        return query;
    }
    static void run(QSqlQuery& query)
    {
        if (!query.exec())
            throw Failure(query.lastError().text());
    }

    const Options& m_options;
    Dialect m_dialect;
    QRandomGenerator m_random;
    QDateTime m_start;
};

// An invalid QVariant is bound as SQL NULL. Columns without a value are bound to it rather than
// skipped, so that each round sets all the placeholders.
const QVariant kNull;

qint64 Generator::events(EventConnection& connection)
{
    static const char* const interfaces[] = {"RESAX", "LON",   "EPOS",
                                             "TWIN",  "ALCOA", "ProduktGuiden"};
    static const char* const objects[] = {
        "JournalVoucher", "BankTransaction", "Supplier", "Invoice", "Item", "Payment"};
    static const char* const types[] = {"Validation", "Connection", "Posting", "Mapping"};
    QSqlQuery insert = prepare(
        connection, QStringLiteral("insert into EVENT_LOG_TABLE (Interface_name,Object_name,"
                                   "Event_date,Event_status,Error_type,Error_code,"
                                   "Key_information,Error_description) values (?,?,?,?,?,?,?,?)"));
    const qint64 n = m_options.rows;
    for (qint64 i = 0; i < n; ++i) {
        // Mostly successes, some errors, a few without a status at all.
        const int roll = pick(100);
        // Rolls 0 to 74 give status 0, 75 to 94 one of 1 to 3, and 95 to 99 NULL: about 75, 20 and
        // 5 percent.
        const QVariant status = roll < 75 ? QVariant(0) : roll < 95 ? QVariant(1 + pick(3)) : kNull;
        // Rows with a NULL status count as errors here too, so they also get an error type, code
        // and description.
        const bool error = !(roll < 75);
        insert.bindValue(0, QString::fromLatin1(one(interfaces)));
        insert.bindValue(1, chance(3) ? kNull : QString::fromLatin1(one(objects)));
        insert.bindValue(2, moment(i, n));
        insert.bindValue(3, status);
        insert.bindValue(4, error ? QVariant(QString::fromLatin1(one(types))) : kNull);
        // A row without an error gets an empty text or NULL, half and half, so both forms of "no
        // code" occur in the data.
        insert.bindValue(5, error        ? QVariant(QStringLiteral("E%1").arg(100 + pick(900)))
                            : chance(50) ? QVariant(QString())
                                         : kNull);
        insert.bindValue(6, chance(5) ? kNull
                                      : QVariant(document(QStringLiteral("Key"), i, chance(30))));
        insert.bindValue(
            7, error ? QVariant(QStringLiteral("Record %1 was refused by the ERP.").arg(i + 1))
                     : kNull);
        run(insert);
    }
    return n;
}

qint64 Generator::uploads(EventConnection& connection)
{
    static const char* const objects[] = {
        "Receipts",      "OutboundAdvice",  "ReportOrdersComplete", "InventoryAdjustment",
        "MaterialIssue", "HoursAccounting", "PlanningDataToFw"};
    // Every code the list knows, in its usual spellings, and some it does not.
    static const char* const statuses[] = {"p", "p", "p", "p", "P", " p ", "o", "e", "i", "x"};
    QSqlQuery insert = prepare(
        connection,
        QStringLiteral("insert into UPLOAD_TABLE (Interface_name,Object_Name,Data_sent,"
                       "Data_received,Status,Error_status,Error_Description,Error_Type,Data,"
                       "Response,Error_Code) values (?,?,?,?,?,?,?,?,?,?,?)"));
    const qint64 n = m_options.rows;
    for (qint64 i = 0; i < n; ++i) {
        const int roll = pick(100);
        // About 70 percent FIDAWARE, 15 percent CAPS and 15 percent ESCON.
        const QString iface = roll < 70   ? QStringLiteral("FIDAWARE")
                              : roll < 85 ? QStringLiteral("CAPS")
                                          : QStringLiteral("ESCON");
        const QString object = QString::fromLatin1(one(objects));
        const QVariant status = chance(2) ? kNull : QVariant(QString::fromLatin1(one(statuses)));
        // Trimmed and lowercased, so other spellings of the code would count as well. A NULL
        // status turns into an empty text and is no error. One entry in ten is "e", which makes
        // errors of just under 10 percent of the rows.
        const bool error = status.toString().trimmed().toLower() == u"e";
        insert.bindValue(0, iface);
        insert.bindValue(1, object);
        // Sent five seconds before it was received, so the first record's sending time lies just
        // before the start of the span.
        insert.bindValue(2, moment(i, n, -5));
        insert.bindValue(3, moment(i, n));
        insert.bindValue(4, status);
        insert.bindValue(5, error ? 1 : 0);
        // The number matches the Order element that document() writes for the same i, and the
        // response below repeats it: record 5 speaks of order 100005 in all three places.
        insert.bindValue(
            6, error ? QVariant(QStringLiteral("Order %1 is not open.").arg(100000 + i)) : kNull);
        insert.bindValue(7, error ? QVariant(QStringLiteral("Business")) : kNull);
        insert.bindValue(8, document(object, i, chance(30)));
        insert.bindValue(9, error ? QVariant(QStringLiteral("<Response><Error>Order %1 is not "
                                                            "open.</Error></Response>")
                                                 .arg(100000 + i))
                                  : kNull);
        insert.bindValue(10, error ? QVariant(QStringLiteral("E%1").arg(100 + pick(900))) : kNull);
        run(insert);
    }
    return n;
}

qint64 Generator::downloads(EventConnection& connection)
{
    static const char* const fidaware[] = {"Q41zCRVwhwmdItems",
                                           "Q41zCRVwhinhInboundOrders",
                                           "Q41zCRVwhinhOutboundOrders",
                                           "Q41zCRVwhinhListOutboundOrders",
                                           "Q41zCRVtisfcProductionOrders",
                                           "Q41zCRVcprmpItemMasterPlan",
                                           "PlanningDataForFw"};
    static const char* const escon[] = {"Q41zCRVwhwmdItems", "Q41zCRVwhinhOutboundOrdersforESCON",
                                        "Q41zCRVtisfcProductionOrdersforESCON"};
    QSqlQuery insert = prepare(
        connection,
        QStringLiteral("insert into DOWNLOAD_TABLE (Interface_name,Object_Name,Data_sent,"
                       "Data_received,Status,Error_Status,Error_description,Error_Type,Data,"
                       "Response,Error_code) values (?,?,?,?,?,?,?,?,?,?,?)"));
    const qint64 n = m_options.rows;
    for (qint64 i = 0; i < n; ++i) {
        const int roll = pick(100);
        // ESCON gets a fifth of the rows and has its own object names; FIDAWARE (65 percent) and
        // CAPS (15 percent) share the other list.
        const bool isEscon = roll >= 80;
        const QString iface = isEscon     ? QStringLiteral("ESCON")
                              : roll < 65 ? QStringLiteral("FIDAWARE")
                                          : QStringLiteral("CAPS");
        const QString object = QString::fromLatin1(isEscon ? one(escon) : one(fidaware));
        const int statusRoll = pick(100);
        // About 80 percent processed without error, 12 percent refused and 8 percent still NULL.
        const QVariant status = statusRoll < 80   ? QVariant(0)
                                : statusRoll < 92 ? QVariant(1)
                                                  : kNull; // not processed yet
        // Unlike in events(), a missing status is no error here, so validity is tested first and
        // an unprocessed row keeps its error columns NULL.
        const bool error = status.isValid() && status.toInt() != 0;
        insert.bindValue(0, iface);
        insert.bindValue(1, object);
        insert.bindValue(2, moment(i, n));
        // A processed row was received seven seconds after it was sent. An unprocessed one has
        // neither this date nor the "Sent" text; the number itself goes to Error_Status, not to
        // Status.
        insert.bindValue(3, status.isValid() ? QVariant(moment(i, n, 7)) : kNull);
        insert.bindValue(4, status.isValid() ? QVariant(QStringLiteral("Sent")) : kNull);
        insert.bindValue(5, status);
        insert.bindValue(6, error ? QVariant(QStringLiteral("The warehouse refused the document."))
                                  : kNull);
        insert.bindValue(7, error ? QVariant(QStringLiteral("Transport")) : kNull);
        insert.bindValue(8, document(object, i, chance(30)));
        insert.bindValue(9, error ? QVariant(QStringLiteral("<Response><Error>Refused</Error>"
                                                            "</Response>"))
                                  : kNull);
        insert.bindValue(10, error ? QVariant(QStringLiteral("T%1").arg(10 + pick(90))) : kNull);
        run(insert);
    }
    return n;
}

// Bad values are thrown as Failure, so this has to be called inside the try block of main().
Options parse(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fills an event database with generated records."));
    parser.addHelpOption();
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Records of each kind."),
                                  QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption kinds(
        QStringLiteral("kinds"), QStringLiteral("Comma-separated: events, uploads, downloads."),
        QStringLiteral("LIST"), QStringLiteral("events,uploads,downloads"));
    const QCommandLineOption xml(QStringLiteral("xml"),
                                 QStringLiteral("About one kilobyte of XML per document."));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("Days the dates cover."),
                                  QStringLiteral("D"), QStringLiteral("30"));
    const QCommandLineOption end(QStringLiteral("end"), QStringLiteral("Last day (yyyy-MM-dd)."),
                                 QStringLiteral("DATE"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."),
                                  QStringLiteral("S"), QStringLiteral("4711"));
    parser.addOptions({rows, kinds, xml, days, end, seed});
    parser.addPositionalArgument(QStringLiteral("connection"),
                                 QStringLiteral("sqlite:PATH or an ODBC connection string."));
    parser.process(app);

    Options options;
    // showHelp() ends the process with status 2, so first() below finds exactly one argument.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    options.connection = parser.positionalArguments().first();
    bool ok = true;
    options.rows = parser.value(rows).toLongLong(&ok);
    // Zero is accepted: the tables are still created, but no records are written.
    if (!ok || options.rows < 0)
        throw Failure(
            QStringLiteral("--rows wants a whole number, not %1").arg(parser.value(rows)));
    // Empty parts are dropped, so "events,,uploads" works and "," chooses nothing. Blanks are
    // kept, which makes "events, uploads" fail on " uploads".
    options.kinds = parser.value(kinds).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& kind : options.kinds)
        if (kind != u"events" && kind != u"uploads" && kind != u"downloads")
            throw Failure(QStringLiteral("unknown kind %1").arg(kind));
    options.xml = parser.isSet(xml);
    options.days = parser.value(days).toInt(&ok);
    if (!ok || options.days < 1)
        throw Failure(QStringLiteral("--days wants a number above 0"));
    if (parser.isSet(end)) {
        // A text that is no date gives an invalid QDate inside a filled optional, hence the test
        // of the date and not of the optional.
        options.end = QDate::fromString(parser.value(end), Qt::ISODate);
        if (!options.end->isValid())
            throw Failure(QStringLiteral("--end wants a date yyyy-MM-dd"));
    }
    options.seed = parser.value(seed).toUInt(&ok);
    if (!ok)
        throw Failure(QStringLiteral("--seed wants a whole number"));
    return options;
}

} // namespace

// The order matters: the file must exist before the connection opens, the dialect is read from the
// open connection, and the tables must be there before the inserts are prepared.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestro-eventgen"));
    try {
        const Options options = parse(app);
        if (isSqliteConnectionString(options.connection)) {
            // "sqlite:" has 7 characters; the rest is the path. A missing file is created empty,
            // which SQLite takes as a new database, and an existing one is not opened here. The
            // QFile closes at the end of this block, before the database is opened.
            QFile file(options.connection.mid(7));
            if (!file.exists() && !file.open(QIODevice::WriteOnly))
                throw Failure(QStringLiteral("cannot create %1").arg(file.fileName()));
        }
        QElapsedTimer timer;
        timer.start();
        EventConnection connection;
        connection.open(options.connection);
        createEventSchema(connection);
        if (connection.dialect() == Dialect::SQLite) {
            QSqlQuery pragma(connection.database());
            // Must run before beginTransaction(), as SQLite does not change this setting inside a
            // transaction. Writes no longer wait for the disk, at the price that a power cut
            // during the run can damage the database. The negative cache size below is in KiB: 64
            // MiB.
            pragma.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            pragma.exec(QStringLiteral("PRAGMA cache_size=-65536"));
        }
        Generator generator(options, connection.dialect());
        // One transaction for all kinds: a Failure on the way jumps past commit(), and it also
        // spares a commit per row.
        connection.beginTransaction();
        qint64 written = 0;
        // The kinds are written in this fixed order whatever the order in --kinds, so
        // "downloads,events" gives the same data as "events,downloads", and a kind named twice is
        // written once.
        if (options.kinds.contains(u"events"))
            written += generator.events(connection);
        if (options.kinds.contains(u"uploads"))
            written += generator.uploads(connection);
        if (options.kinds.contains(u"downloads"))
            written += generator.downloads(connection);
        connection.commit();
        // Statistics let the planner tell a selective condition from one that is not.
        QSqlQuery analyze(connection.database());
        // The result is not looked at: the records are already committed, and a database that does
        // not know the statement still ends in success.
        analyze.exec(QStringLiteral("ANALYZE"));
        std::printf("%lld records written in %.1f s\n", static_cast<long long>(written),
                    double(timer.elapsed()) / 1000.0);
        return 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "kestro-eventgen: %s\n", qPrintable(failure.description()));
        return 1;
    }
}
