#pragma once

// The two event database backends every store test runs on: a SQLite file, and a private
// PostgreSQL server reached through psqlODBC (and, for the paging tests, through libpq).

#include "support/EventDb.h"
#include "support/PostgresServer.h"

#include <QTest>
#include <memory>

namespace kestro::test {

inline const QStringList& backendNames()
{
    static const QStringList names{QStringLiteral("sqlite"), QStringLiteral("postgres")};
    return names;
}

// A data column "backend" with one row for each backend.
inline void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString& name : backendNames())
        QTest::newRow(qPrintable(name)) << name;
}

// The backends and PostgreSQL once more through libpq (Qt's QPSQL driver) instead of ODBC.
inline const QStringList& driverBackendNames()
{
    static const QStringList names{QStringLiteral("sqlite"), QStringLiteral("postgres"),
                                   QStringLiteral("postgres-libpq")};
    return names;
}

inline void addDriverBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString& name : driverBackendNames())
        QTest::newRow(qPrintable(name)) << name;
}

// The record ids from one number to another, counting up or down.
inline QStringList idRange(int from, int to)
{
    QStringList ids;
    for (int id = from; from <= to ? id <= to : id >= to; id += from <= to ? 1 : -1)
        ids << QString::number(id);
    return ids;
}

class Backends {
public:
    // Started by the first test that asks for PostgreSQL, stopped with the test object.
    PostgresServer* server()
    {
        if (!m_server)
            m_server = std::make_unique<PostgresServer>();
        return m_server.get();
    }
    std::unique_ptr<EventDb> database(const QString& backend)
    {
        return std::make_unique<EventDb>(backend.startsWith(u"postgres") ? server() : nullptr,
                                         backend == u"postgres-libpq");
    }

private:
    std::unique_ptr<PostgresServer> m_server;
};

} // namespace kestro::test

// Opens the backend's database of the current data row, failing the test when it cannot.
#define KESTRO_OPEN_EVENT_DB(var, backends)                                                        \
    QFETCH(QString, backend);                                                                      \
    auto var = (backends).database(backend);                                                       \
    QVERIFY2(var->isReady(), qPrintable(var->errorText()))
