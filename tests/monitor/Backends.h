#pragma once

// The two event database backends every store test runs on: a SQLite file, and a private
// PostgreSQL server reached through psqlODBC.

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
        return std::make_unique<EventDb>(backend == u"postgres" ? server() : nullptr);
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
