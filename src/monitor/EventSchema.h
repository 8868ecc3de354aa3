#pragma once

#include "monitor/EventConnection.h"

#include <QString>
#include <QStringList>

namespace kestro::monitor {

// The three tables of the event database with their indexes, one script per dialect: the files
// schema/sqlite.sql, schema/postgresql.sql and schema/sqlserver.sql, built into the program.
QString eventSchemaScript(Dialect dialect);
// The script split into its statements (comments dropped).
QStringList eventSchemaStatements(Dialect dialect);
// Creates whatever of the tables and indexes is missing; throws Failure with the database's text.
void createEventSchema(EventConnection& connection);

} // namespace kestro::monitor
