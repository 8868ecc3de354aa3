#include "monitor/details/EventDetails.h"

#include "monitor/EventConnection.h"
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

namespace {
// The trimmed text of the record's field, or nullopt after telling why there is none (a record
// that is gone is not told). Throws Failure from the database.
std::optional<QString> fetchText(const DetailsContext& context, const QString& id, qint16 column,
                                 const std::function<void()>& beforeEmptyMessage = {})
{
    const RecordKind kind = actionKind(context.selectedInterface);
    const std::optional<DetailField> field = detailsField(kind, column, context.rowStatus);
    // Ids come from the list, which shows the tables' integer keys; anything else builds nothing.
    const QString statement = field ? detailsStatement(kind, *field, id) : QString();
    if (statement.isEmpty())
        return std::nullopt;
    if (context.connectionString.isEmpty()) {
        showMessage(QStringLiteral("Could not get the connection string to connect to the database "
                                   "server.Please contact your administrator"));
        return std::nullopt;
    }
    EventConnection connection;
    connection.open(context.connectionString);
    const std::optional<QVariant> value = readFirstField(connection, statement);
    if (!value)
        return std::nullopt; // the record is gone: nothing to show
    if (beforeEmptyMessage)
        beforeEmptyMessage();
    const QString text = value->isNull() ? QString() : value->toString().trimmed();
    if (text.isEmpty()) {
        showMessage(missingTextMessage(*field));
        return std::nullopt;
    }
    return text;
}
} // namespace

void showEventDetails(const DetailsContext& context, const QString& id, qint16 column,
                      DocumentOpener& opener, const ShowInPlace& showInPlace)
{
    guarded([&] {
        const QString path = QDir(outputFolder()).filePath(detailsFileName(column));
        const std::optional<QString> text =
            fetchText(context, id, column, [&path] { clearReadOnly(path); });
        if (!text)
            return;
        writeLatin1File(path, fixDeclaration(*text) + QStringLiteral("\r\n"));
        if (opener.openDocument(path))
            return;
        if (showInPlace) {
            showInPlace(*text, path);
            return;
        }
        showMessage(QStringLiteral("The details were written to %1, but no program could be "
                                   "started to show that file. Please check that a program "
                                   "is registered for XML files.")
                        .arg(QDir::toNativeSeparators(path)));
    });
}

std::optional<QString> readDetailsText(const DetailsContext& context, const QString& id,
                                       qint16 column)
{
    return guarded([&] { return fetchText(context, id, column); });
}

} // namespace kestro::monitor
