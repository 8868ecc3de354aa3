#include "support/TestMain.h"

#include "base/Settings.h"
#include "config/history/HistoryStore.h"

#include <QTemporaryDir>

namespace kestro::test {

void prepareTestRun()
{
    settings().passwordHashIterations = 1000;
    settings().brokerTimeoutMs = 5000;
    // The history of broker files goes to a folder of the run's own, not the user's.
    static QTemporaryDir historyDir;
    config::HistoryStore::overridePathForTesting(historyDir.filePath(QStringLiteral("history.db")));
}

} // namespace kestro::test
