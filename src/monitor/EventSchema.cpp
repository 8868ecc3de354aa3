/*
 * Loads the SQL script of a dialect from the program's resources, cuts it into single statements
 * and runs them on a connection. createEventSchema asks the connection for its dialect and
 * executes the statements one by one in script order; a failure ends the loop, so later statements
 * are not run.
 */
#include "monitor/EventSchema.h"

#include "base/Failure.h"

#include <QFile>

// The scripts are built into kestro_core from schema/eventschema.qrc; a static library needs
// its resources registered by hand (outside any namespace).
static void registerSchemaResources()
{
    Q_INIT_RESOURCE(eventschema);
}

namespace kestro::monitor {

namespace {

QString scriptFile(Dialect dialect)
{
    switch (dialect) {
    case Dialect::SQLite:
        return QStringLiteral(":/monitor/schema/sqlite.sql");
    case Dialect::PostgreSQL:
        return QStringLiteral(":/monitor/schema/postgresql.sql");
    case Dialect::SqlServer:
        return QStringLiteral(":/monitor/schema/sqlserver.sql");
    }
    return {};
}

} // namespace

QString eventSchemaScript(Dialect dialect)
{
    // The static initialiser runs the registration once, before the first file is opened; the
    // comma expression gives the void call a value to store.
    static const bool registered = (registerSchemaResources(), true);
    Q_UNUSED(registered);
    QFile file(scriptFile(dialect));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The event database schema %1 is missing from the program.")
                          .arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

QStringList eventSchemaStatements(Dialect dialect)
{
    // A semicolon separates statements where a newline directly follows it. "create table t (x
    // int);\n-- note\ncreate index i on t (x);\n" gives two statements; the empty last chunk is
    // dropped.
    QStringList statements;
    for (const QString& chunk : eventSchemaScript(dialect).split(QStringLiteral(";\n"))) {
        QStringList lines;
        for (const QString& line : chunk.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QStringLiteral("--")) && !line.trimmed().isEmpty())
                lines << line;
        if (!lines.isEmpty())
            statements << lines.join(QLatin1Char('\n'));
    }
    return statements;
}

void createEventSchema(EventConnection& connection)
{
    for (const QString& text : eventSchemaStatements(connection.dialect()))
        connection.execute(Statement{text, {}});
}

} // namespace kestro::monitor
