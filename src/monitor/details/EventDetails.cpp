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

void showEventDetails(const DetailsContext& context, const QString& id, qint16 column,
                      DocumentOpener& opener)
{
    const RecordKind kind = actionKind(context.selectedInterface);
    const std::optional<DetailField> field = detailsField(kind, column, context.rowStatus);
    // Ids come from the list, which shows the tables' integer keys; anything else builds nothing.
    const QString statement = field ? detailsStatement(kind, *field, id) : QString();
    if (statement.isEmpty())
        return;
    if (context.connectionString.isEmpty()) {
        showMessage(QStringLiteral("Could not get the connection string to connect to the database "
                                   "server.Please contact your administrator"));
        return;
    }

    guarded([&] {
        EventConnection connection;
        connection.open(context.connectionString);
        const std::optional<QVariant> value = readFirstField(connection, statement);
        if (!value)
            return; // the record is gone: nothing to show
        const QString path = QDir(outputFolder()).filePath(detailsFileName(column));
        clearReadOnly(path);
        const QString text = value->isNull() ? QString() : value->toString().trimmed();
        if (text.isEmpty()) {
            showMessage(missingTextMessage(*field));
            return;
        }
        writeLatin1File(path, fixDeclaration(text) + QStringLiteral("\r\n"));
        if (!opener.openDocument(path)) {
            showMessage(QStringLiteral("The details were written to %1, but no program could be "
                                       "started to show that file. Please check that a program "
                                       "is registered for XML files.")
                            .arg(QDir::toNativeSeparators(path)));
        }
    });
}

} // namespace kestro::monitor
