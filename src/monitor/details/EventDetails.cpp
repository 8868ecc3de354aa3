#include "monitor/details/EventDetails.h"

#include "monitor/details/EventDbText.h"
#include "monitor/details/Latin1File.h"
#include "monitor/details/OutputFolder.h"
#include "monitor/details/XmlDeclaration.h"
#include "shell/Failure.h"
#include "shell/Prompter.h"

#include <QDir>
#include <QRegularExpression>

namespace kestro::monitor {

namespace {
enum class DetailsKind { None, EventLog, Upload, Download };

DetailsKind detailsKind(const QString& selectedInterface)
{
    const QString name = selectedInterface.toLower();
    if (name == u"resax" || name == u"lon" || name == u"epos" || name == u"produktguiden" ||
        name == u"twin")
        return DetailsKind::EventLog;
    if (name == u"fidaware upload" || name == u"escon upload")
        return DetailsKind::Upload;
    if (name == u"fidaware download" || name == u"escon download")
        return DetailsKind::Download;
    return DetailsKind::None;
}

bool isWholeNumber(const QString& id)
{
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,19}$"));
    return digits.match(id).hasMatch();
}

// The message for a record whose text is missing.
QString missingTextMessage(DetailsSource source)
{
    if (source == DetailsSource::UploadData || source == DetailsSource::DownloadData)
        return QStringLiteral("Sorry no Data found for this event!");
    return QStringLiteral("Sorry no details recorded for this event!");
}
} // namespace

DetailsSource detailsSource(const QString& selectedInterface, qint16 column,
                            const QString& rowStatus)
{
    switch (detailsKind(selectedInterface)) {
    case DetailsKind::EventLog:
        if (column == kDataColumn && rowStatus != u"Success")
            return DetailsSource::EventKeyInformation;
        return DetailsSource::None;
    case DetailsKind::Upload:
        return column == kErrorDetailsColumn ? DetailsSource::UploadResponse
                                             : DetailsSource::UploadData;
    case DetailsKind::Download:
        if (column == kErrorDetailsColumn)
            return DetailsSource::DownloadResponse;
        return column == kDataColumn ? DetailsSource::DownloadData : DetailsSource::None;
    case DetailsKind::None: break;
    }
    return DetailsSource::None;
}

QString detailsStatement(DetailsSource source, const QString& id)
{
    if (!isWholeNumber(id))
        return {};
    QString prefix;
    switch (source) {
    case DetailsSource::EventKeyInformation:
        prefix = QStringLiteral("select Key_information from EVENT_LOG_TABLE where Event_id = ");
        break;
    case DetailsSource::UploadData:
        prefix = QStringLiteral("select Data from UPLOAD_TABLE where Upload_Id = ");
        break;
    case DetailsSource::UploadResponse:
        prefix = QStringLiteral("select Response from UPLOAD_TABLE where Upload_Id = ");
        break;
    case DetailsSource::DownloadData:
        prefix = QStringLiteral("select Data from DOWNLOAD_TABLE where Download_Id = ");
        break;
    case DetailsSource::DownloadResponse:
        prefix = QStringLiteral("select Response from DOWNLOAD_TABLE where Download_Id = ");
        break;
    case DetailsSource::None: return {};
    }
    return prefix + id;
}

QString detailsFileName(qint16 column)
{
    return column == kErrorDetailsColumn ? QStringLiteral("CRV_ErrDetails.xml")
                                         : QStringLiteral("CRV_Data.xml");
}

void showEventDetails(const DetailsContext& context, const QString& id, qint16 column,
                      DocumentOpener& opener)
{
    const DetailsSource source = detailsSource(context.selectedInterface, column, context.rowStatus);
    const QString statement = detailsStatement(source, id);
    if (statement.isEmpty())
        return;
    if (context.connectionString.isEmpty()) {
        showMessage(QStringLiteral("Could not get the connection string to connect to the database "
                                   "server.Please contact your administrator"));
        return;
    }

    try {
        const std::optional<QVariant> field = readFirstField(context.connectionString, statement);
        if (!field)
            return; // the record is gone: nothing to show
        const QString path = QDir(outputFolder()).filePath(detailsFileName(column));
        clearReadOnly(path);
        const QString text = field->isNull() ? QString() : field->toString().trimmed();
        if (text.isEmpty()) {
            showMessage(missingTextMessage(source));
            return;
        }
        writeLatin1File(path, fixDeclaration(text) + QStringLiteral("\r\n"));
        if (!opener.openDocument(path)) {
            showMessage(QStringLiteral("The details were written to %1, but no program could be "
                                       "started to show that file. Please check that a program "
                                       "is registered for XML files.")
                            .arg(QDir::toNativeSeparators(path)));
        }
    } catch (const Failure& failure) {
        showMessage(failure.description());
    }
}

} // namespace kestro::monitor
