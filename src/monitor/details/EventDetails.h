#pragma once

#include "monitor/details/DocumentOpener.h"

#include <QString>
#include <QtGlobal>

namespace kestro::monitor {

// The list columns (sub-items) a double click opens details from.
inline constexpr qint16 kDataColumn = 4;          // "Key Information" or "Data"
inline constexpr qint16 kErrorDetailsColumn = 7;  // "Error Description"
inline constexpr qint16 kStatusColumn = 3;

// What the event viewer knows about the row whose details are asked for.
struct DetailsContext {
    QString selectedInterface; // the viewer's view name or the login interface, as held
    QString connectionString;  // the viewer's event-database connection string
    QString rowStatus;         // the row's "Status" text ("Success", "Error", ...)
};

// Which long text of which table a details request reads.
enum class DetailsSource {
    None,
    EventKeyInformation,
    UploadData,
    UploadResponse,
    DownloadData,
    DownloadResponse
};

// The record text behind a column of a view; event-log views give key information only for
// column 4 of a row that is not "Success".
DetailsSource detailsSource(const QString& selectedInterface, qint16 column,
                            const QString& rowStatus);
// "select Key_information from EVENT_LOG_TABLE where Event_id = 42" and its siblings. Empty for
// DetailsSource::None and for an id that is not a whole number (ids come from the list, which
// shows the tables' integer keys).
QString detailsStatement(DetailsSource source, const QString& id);
// "CRV_Data.xml" for column 4, "CRV_ErrDetails.xml" for column 7.
QString detailsFileName(qint16 column);

// Reads the record's text, writes it with an ISO-8859-1 declaration to the detail file of the
// column in the output folder and has the desktop open it. Every outcome the operator must know
// of is told through the prompter; nothing is thrown.
void showEventDetails(const DetailsContext& context, const QString& id, qint16 column,
                      DocumentOpener& opener = documentOpener());

} // namespace kestro::monitor
