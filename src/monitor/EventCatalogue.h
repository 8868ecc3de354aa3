#pragma once

#include "monitor/Statement.h"

#include <QString>
#include <QStringList>

namespace kestro::monitor {

// Which of the three tables a view's records come from.
enum class RecordKind { None, EventLog, Upload, Download };

// The selected interface is a view name of the event viewer ("RESAX", "Fidaware Upload", ...) or
// the login interface. Every rule compares it lower-cased and untrimmed, so "Resax " is no name.
// "WMS Upload" and "WMS Download" are served by the Fidaware upload and download rules.

// The name the rules compare: lower-cased, "wms upload" and "wms download" standing for
// "fidaware upload" and "fidaware download".
QString viewKey(const QString& selectedInterface);

// The kind behind the default statement, the list and the default order.
RecordKind listKind(const QString& selectedInterface);
// The kind behind delete, sorting by Id or Date and the details of one record. Alcoa uses the
// event log, as its list does.
RecordKind actionKind(const QString& selectedInterface);
// The kind a search builds its statement on (produktguiden and escon upload have no search).
RecordKind searchKind(const QString& selectedInterface);

// The view's default statement, or the empty text when it has none.
QString buildDefaultQuery(const QString& selectedInterface);
// The order text appended when no order is chosen ("Event_id desc", ...), or the empty text.
QString defaultOrder(const QString& selectedInterface);
// The statement the view opens: the base plus " order by " and the order text, where an empty
// order means the default order of the selected interface. The values stay unchanged.
Statement orderedStatement(const Statement& base, const QString& order,
                           const QString& selectedInterface);

// Columns of a kind.
QString idColumn(RecordKind kind);   // Event_id, Upload_Id, Download_Id
QString dateColumn(RecordKind kind); // Event_date, Data_received, Data_sent
QString tableName(RecordKind kind);
// "select <the list columns> from <table> where " for building statements on a kind.
QString selectListPrefix(RecordKind kind);

// The order texts of a click on the "Id" or "Date" column header.
QString idOrder(RecordKind kind, bool descending);
QString dateOrder(RecordKind kind, bool descending);

// Record ids as the delete and details statements write them: every id must be a whole number,
// else nothing is built. Answers the normalised ids, or an empty list.
QStringList checkedIds(const QStringList& ids);
// "delete from <table> where <id> in (12,15,20)"; empty for RecordKind::None or bad ids.
QString deleteStatement(RecordKind kind, const QStringList& ids);

// Which long text of a record the details view reads.
enum class DetailField { KeyInformation, Data, Response };
// "select Data from UPLOAD_TABLE where Upload_Id = 42" and its siblings; empty when the kind has
// no such field or the id is no whole number.
QString detailsStatement(RecordKind kind, DetailField field, const QString& id);

} // namespace kestro::monitor
