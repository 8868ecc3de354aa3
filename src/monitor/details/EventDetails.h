#pragma once

#include "monitor/EventCatalogue.h"
#include "monitor/details/DocumentOpener.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace kestro::monitor {

// The list columns (sub-items) a double click opens details from.
inline constexpr qint16 kDataColumn = 4;         // "Key Information" or "Data"
inline constexpr qint16 kErrorDetailsColumn = 7; // "Error Description"

// What the event viewer knows about the row whose details are asked for.
struct DetailsContext {
    QString selectedInterface; // the viewer's view name or the login interface, as held
    QString connectionString;  // the viewer's event-database connection string
    QString rowStatus;         // the row's "Status" text ("Success", "Error", ...)
};

// The record text behind a column of a view, by the view's record kind for details: an event
// log gives its key information for column 4 of a row that is not "Success"; uploads give the
// response for column 7 and the data otherwise; downloads the data for 4, the response for 7.
std::optional<DetailField> detailsField(RecordKind kind, qint16 column, const QString& rowStatus);
// "CRV_Data.xml" for column 4, "CRV_ErrDetails.xml" for column 7.
QString detailsFileName(qint16 column);

// The caption of a detail field, as the window showing it is titled: "Key Information", "Data"
// or "Response".
QString detailFieldCaption(DetailField field);

// Shows a record's text inside the console: the text as stored (not trimmed) and the detail file
// it was written to (trimmed, as every detail file is).
using ShowInPlace = std::function<void(const QString& storedText, const QString& detailFile)>;

// Reads the record's text on a connection of its own, writes it with an ISO-8859-1 declaration
// to the detail file of the column in the output folder (0600) and has the desktop open it. When
// the desktop has no program for it, showInPlace (when given) shows the text instead; without it
// the operator is told where the file is. Every outcome the operator must know of is told through
// the prompter; nothing is thrown.
void showEventDetails(const DetailsContext& context, const QString& id, qint16 column,
                      DocumentOpener& opener = documentOpener(), const ShowInPlace& showInPlace = {});

// The whole text of one cell of the list, as stored: the field the column shows for the view's
// record kind (any of the eight columns), read on a connection of its own, neither trimmed nor
// shortened. columnCaption names the column in the messages. nullopt after telling why there is
// nothing to show (no such record any more, nothing stored in the field).
std::optional<QString> readCellText(const DetailsContext& context, const QString& id, int column,
                                    const QString& columnCaption);

} // namespace kestro::monitor
