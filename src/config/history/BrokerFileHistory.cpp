#include "config/history/BrokerFileHistory.h"

#include "broker/BrokerFiles.h"
#include "config/DocumentText.h"
#include "config/history/HistoryStore.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "base/Failure.h"
#include "base/FailureMessage.h"
#include "base/Prompter.h"
#include "base/Settings.h"

#include <QDomDocument>

namespace kestro::config {

QString fileKindName(BrokerFileKind kind)
{
    return kind == BrokerFileKind::Parameters ? QStringLiteral("ERP parameter file")
                                 : QStringLiteral("Configuration file");
}

QString fileKindInText(BrokerFileKind kind)
{
    return kind == BrokerFileKind::Parameters ? QStringLiteral("ERP parameter file")
                                              : QStringLiteral("configuration file");
}

QString brokerFileKey(BrokerFileKind kind)
{
    const QString key = broker::BrokerFileInterface::current();
    QString script = broker::configWritePrefix(key, kind).value_or(key);
    if (script.endsWith(QStringLiteral("(\"")))
        script.chop(2);
    return appState().brokerAddress() + QLatin1Char('|') + script;
}

QString fileInterfaceName()
{
    const QString key = broker::BrokerFileInterface::current();
    // A group login ("finance") names the interface of the file it works on; else the login's.
    return key == appState().interfaceKey() ? appState().interfaceName : key;
}

QString comparableText(const QString& text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return text;
    return documentText(document);
}

bool writeKeepingHistory(BrokerFileKind kind, const QString& before, const QString& text)
{
    std::optional<HistoryStore> store;
    qint64 id = 0;
    try {
        store.emplace();
        const ApplicationState& state = appState();
        id = store->add({0, brokerFileKey(kind), Clock::now(), state.userId, fileInterfaceName(),
                         fileKindName(kind), state.brokerAddress(), before, text},
                        settings().historyVersions);
    } catch (const Failure& failure) {
        showMessage(failureMessage(failure) + QStringLiteral(" Nothing was saved."));
        return false;
    }
    // The version is kept first: a write without its version would not show in the history.
    const bool stored = broker::accessBrokerFile(kind, broker::BrokerFileAccess::Write, text).succeeded();
    if (!stored) {
        try {
            store->remove(id);
        } catch (const Failure&) {
            // The version stays; it names a write that did not happen, which the broker's text shows.
        }
    }
    return stored;
}

} // namespace kestro::config
