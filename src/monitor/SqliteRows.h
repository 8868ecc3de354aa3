#pragma once

#include "monitor/Statement.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace kestro::monitor {

// The rows of one statement read straight from a SQLite connection's own handle (what Qt's
// driver hands out): each text is converted once, from SQLite's UTF-8 to the QString the list
// shows, where the driver would have SQLite make a UTF-16 copy first and copy it again.
// Forward only; closed on destruction. Failures throw kestro::Failure with SQLite's message.
class SqliteRows {
public:
    // The connection's sqlite3 handle, or null when it is no open SQLite connection.
    static sqlite3* handleOf(const QSqlDatabase& database);

    SqliteRows(sqlite3* handle, const Statement& statement);
    ~SqliteRows();
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // The next row; false after the last.
    bool next();
    // The names of the columns, in order.
    QStringList columnNames() const;
    bool isNull(int column) const;
    // The value as Qt's driver answers it: a whole number, a real, a text or null.
    QVariant value(int column) const;

private:
    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace kestro::monitor
