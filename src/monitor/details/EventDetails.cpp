/*
 * Fetches the stored text behind a cell of the event list, either to show it as a document or to
 * return it whole. showEventDetails maps the view and column to a detail field, reads it through
 * fetchText, writes the detail file and then tries the opener, the in-place view and finally a
 * message. readCellText goes its own way: it builds a statement from the column lists and returns
 * the text without writing a file. Both open a local connection per call and run inside guarded.
 */
#include "monitor/details/EventDetails.h"

#include "monitor/EventConnection.h"
#include "monitor/EventRendering.h"
#include "monitor/details/Latin1File.h"
#include "monitor/details/OutputFolder.h"
#include "monitor/details/XmlDeclaration.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"

#include <QDir>
#include <QSqlQuery>

namespace kestro::monitor {

namespace {
// The first column of the first record, or nullopt when the statement answers none.
std::optional<QVariant> readFirstField(EventConnection& connection, const QString& statement)
{
    QSqlQuery query = connection.run(Statement{statement, {}});
    if (!query.next())
        return std::nullopt;
    return query.value(0);
}

QString missingTextMessage(DetailField field)
{
    if (field == DetailField::Data)
        return QStringLiteral("Sorry no Data found for this event!");
    return QStringLiteral("Sorry no details recorded for this event!");
}
} // namespace

// The row status matters for event logs only: column 4 gives KeyInformation for "Error" and
// nothing for "Success". Uploads answer for any column, with Data for all but column 7, so a
// caller cannot use the result to test whether a column is valid.
std::optional<DetailField> detailsField(RecordKind kind, qint16 column, const QString& rowStatus)
{
    switch (kind) {
    case RecordKind::EventLog:
        if (column == kDataColumn && rowStatus != u"Success")
            return DetailField::KeyInformation;
        break;
    case RecordKind::Upload:
        return column == kErrorDetailsColumn ? DetailField::Response : DetailField::Data;
    case RecordKind::Download:
        if (column == kErrorDetailsColumn)
            return DetailField::Response;
        if (column == kDataColumn)
            return DetailField::Data;
        break;
    case RecordKind::None:
        break;
    }
    return std::nullopt;
}

QString detailsFileName(qint16 column)
{
    return column == kErrorDetailsColumn ? QStringLiteral("CRV_ErrDetails.xml")
                                         : QStringLiteral("CRV_Data.xml");
}

QString detailFieldCaption(DetailField field)
{
    switch (field) {
    case DetailField::KeyInformation:
        return QStringLiteral("Key Information");
    case DetailField::Data:
        return QStringLiteral("Data");
    case DetailField::Response:
        return QStringLiteral("Response");
    }
    return {};
}

namespace {
bool requireConnectionString(const DetailsContext& context)
{
    // Tells the operator itself when the string is empty, so callers just return without a further
    // message.
    if (!context.connectionString.isEmpty())
        return true;
    showMessage(QStringLiteral("Could not get the connection string to connect to the database "
                               "server.Please contact your administrator"));
    return false;
}

// The record's field as stored, or nullopt after telling why there is none (a record that is
// gone is not told). Throws Failure from the database.
std::optional<QString> fetchText(const DetailsContext& context, const QString& id, qint16 column,
                                 const std::function<void()>& beforeEmptyMessage = {})
{
    const RecordKind kind = actionKind(context.selectedInterface);
    const std::optional<DetailField> field = detailsField(kind, column, context.rowStatus);
    // Ids come from the list, which shows the tables' integer keys; anything else builds nothing.
    const QString statement = field ? detailsStatement(kind, *field, id) : QString();
    // The order keeps silent clicks silent: a column without details leaves before the connection
    // string is checked, so no message about the connection appears for it.
    if (statement.isEmpty() || !requireConnectionString(context))
        return std::nullopt;
    EventConnection connection;
    connection.open(context.connectionString);
    const std::optional<QVariant> value = readFirstField(connection, statement);
    if (!value)
        return std::nullopt; // the record is gone: nothing to show
    // Runs once the record is known to exist but before its text is examined, hence also when the
    // text turns out to be blank and only a message follows.
    if (beforeEmptyMessage)
        beforeEmptyMessage();
    // A null field and one of nothing but white space are treated alike and lead to the "Sorry"
    // message.
    const QString stored = value->isNull() ? QString() : value->toString();
    if (stored.trimmed().isEmpty()) {
        showMessage(missingTextMessage(*field));
        return std::nullopt;
    }
    // Returned untrimmed, because the in-place view needs the text as stored; trimming is left to
    // the writing of the file.
    return stored;
}
} // namespace

void showEventDetails(const DetailsContext& context, const QString& id, qint16 column,
                      DocumentOpener& opener, const ShowInPlace& showInPlace)
{
    guarded([&] {
        // The name depends on the column alone, so details opened later from the same column go to
        // the same file, whatever the record.
        const QString path = QDir(outputFolder()).filePath(detailsFileName(column));
        const std::optional<QString> stored =
            fetchText(context, id, column, [&path] { clearReadOnly(path); });
        if (!stored)
            return;
        // The file holds the text trimmed; the console's own view keeps it as stored.
        writePrivateLatin1File(path, fixDeclaration(stored->trimmed()) + QStringLiteral("\r\n"));
        // The file has to be complete by now, since the opener receives nothing but its path. A
        // false answer leads on to the in-place view, and to the message if none was given.
        if (opener.openDocument(path))
            return;
        if (showInPlace) {
            showInPlace(*stored, path);
            return;
        }
        showMessage(QStringLiteral("The details were written to %1, but no program could be "
                                   "started to show that file. Please check that a program "
                                   "is registered for XML files.")
                        .arg(QDir::toNativeSeparators(path)));
    });
}

std::optional<QString> readCellText(const DetailsContext& context, const QString& id, int column,
                                    const QString& columnCaption)
{
    // The return type is spelled out because the lambda returns both nullopt and a QString, from
    // which no common type could be deduced.
    return guarded([&]() -> std::optional<QString> {
        const RecordKind kind = actionKind(context.selectedInterface);
        const QStringList number = checkedIds({id});
        // These checks must precede the statement: column indexes the column list and
        // number.first() needs an entry. Valid columns run from 0 to kEventColumnCount - 1.
        if (kind == RecordKind::None || number.isEmpty() || column < 0 ||
            column >= kEventColumnCount) {
            showMessage(QStringLiteral("This cell belongs to no record that can be read."));
            return std::nullopt;
        }
        if (!requireConnectionString(context))
            return std::nullopt;
        // Column and table names cannot be placeholders, so they come from the catalogue functions
        // by kind. The id is bound as a number rather than as text.
        const Statement statement{QStringLiteral("select ") + listColumns(kind)[column] +
                                      QStringLiteral(" from ") + tableName(kind) +
                                      QStringLiteral(" where ") + idColumn(kind) +
                                      QStringLiteral(" = ?"),
                                  {number.first().toLongLong()}};
        EventConnection connection;
        connection.open(context.connectionString);
        QSqlQuery query = connection.run(statement);
        // Unlike showEventDetails, which stays silent about a vanished record, this tells the
        // operator.
        if (!query.next()) {
            showMessage(QStringLiteral("Record %1 is no longer in the database.").arg(id));
            return std::nullopt;
        }
        const QString stored = query.isNull(0) ? QString() : query.value(0).toString();
        // Tested without trimming, so a cell holding only spaces is returned as it is, whereas
        // fetchText would report it as missing.
        if (stored.isEmpty()) {
            showMessage(QStringLiteral("Nothing is recorded under %1 for record %2.")
                            .arg(columnCaption, id));
            return std::nullopt;
        }
        return stored;
    });
}

} // namespace kestro::monitor
