/*
 * Names broker files for the history and writes them so that a stored write leaves a version
 * behind. writeKeepingHistory() wraps the broker write in two history steps: the entry is added
 * before it, then confirmed or removed according to the broker's answer. Versions are filed under
 * the key from brokerFileKey(), so whoever lists them must build the key with the same function.
 */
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

// Without a write prefix the interface's own key takes the script's place.
QString brokerFileKey(BrokerFileKind kind)
{
    const QString key = broker::BrokerFileInterface::current();
    QString script = broker::configWritePrefix(key, kind).value_or(key);
    // Drops an opening bracket and quote at the end: a prefix of save(" becomes save, and the key
    // is the broker address, a bar and save.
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

QString savedButNotReloadedMessage(BrokerFileKind kind, const QString& reloadFailure)
{
    return QStringLiteral("The %1 was saved on the Broker server, but the broker could not reload "
                          "it: %2")
        .arg(fileKindInText(kind), reloadFailure);
}

WriteResult writeKeepingHistory(BrokerFileKind kind, const QString& before, const QString& text)
{
    // Optional, so that opening the store can fail inside the try block while the store itself
    // lives on for confirm() or remove() after the write.
    std::optional<HistoryStore> store;
    qint64 id = 0;
    try {
        store.emplace();
        const ApplicationState& state = appState();
        // The leading 0 is only a placeholder, as add() returns the id the database gave. The
        // closing false marks the version as unconfirmed.
        id = store->add({0, brokerFileKey(kind), Clock::now(), state.userId, fileInterfaceName(),
                         fileKindName(kind), state.brokerAddress(), before, text, false},
                        settings().historyVersions);
    } catch (const Failure& failure) {
        showMessage(failureMessage(failure) + QStringLiteral(" Nothing was saved."));
        return {};
    }
    // The version is kept first: a write without its version would not show in the history.
    const broker::BrokerFileAnswer answer =
        broker::accessBrokerFile(kind, broker::BrokerFileAccess::Write, text);
    // Starts as NotWritten and stays so unless the broker stored the text.
    WriteResult result;
    if (answer.stored()) {
        result.outcome = answer.succeeded() ? WriteOutcome::Written : WriteOutcome::ReloadFailed;
        result.reloadFailure = answer.reloadFailure;
    }
    try {
        if (result.stored())
            store->confirm(id);
        else
            store->remove(id);
    } catch (const Failure& failure) {
        // The write's outcome stands; the version stays marked as not written, which the history
        // shows.
        showMessage(failureMessage(failure));
    }
    return result;
}

} // namespace kestro::config
