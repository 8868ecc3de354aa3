/*
 * Builds the script statements that read, write and reload an interface's files on the broker,
 * runs them in a conversation, and checks and parses the XML that comes back. The interface key
 * picks a family, and the family picks the script folder and the file scripts. The key comes from
 * the innermost BrokerFileInterface scope or else from the login, so a scope must be opened before
 * accessBrokerFile is called. The event database lookup uses all of this, opening one scope for
 * each source it reads.
 */
#include "broker/BrokerFiles.h"

#include "broker/BrokerConversation.h"
#include "broker/CoveredInterfaces.h"
#include "broker/Runner.h"
#include "base/ApplicationState.h"
#include "base/FailureMessage.h"
#include "base/InterfaceKeys.h"
#include "base/Prompter.h"

#include <QXmlStreamReader>

namespace kestro::broker {

namespace {
enum class Family { Finance, ProduktGuiden, Wms, Escon, Alcoa, Edi, None };

Family familyOf(const QString& key)
{
    // The comparisons are exact, so the key must already be in lower case. The group key and its
    // single finance systems all end in the same family and therefore in the same files.
    if (interfaces::isFinanceSystem(key) || key == interfaces::finance)
        return Family::Finance;
    if (key == interfaces::produktguiden)
        return Family::ProduktGuiden;
    if (key == interfaces::fidaware)
        return Family::Wms;
    if (key == interfaces::escon)
        return Family::Escon;
    if (key == interfaces::alcoa)
        return Family::Alcoa;
    if (key == interfaces::ediman)
        return Family::Edi;
    return Family::None;
}

// The script folder of the family's file scripts.
QString scriptFolder(Family family)
{
    switch (family) {
    case Family::Finance:
        return QStringLiteral("\\CRVFinance\\GlobalScripts\\");
    case Family::ProduktGuiden:
        return QStringLiteral("\\CRVProduktGuiden\\GlobalScripts\\");
    case Family::Wms:
        return QStringLiteral("\\CRVWMS\\GlobalScripts\\");
    case Family::Escon:
        return QStringLiteral("\\CRVESCON\\GlobalScripts\\");
    case Family::Alcoa:
        return QStringLiteral("\\CRVAlcoa\\GlobalScripts\\");
    case Family::Edi:
        return QStringLiteral("\\CRVEDI\\Common\\");
    case Family::None:
        break;
    }
    return {};
}

// The write scripts answer "1" when they stored the file. Another answer counts as a failure only
// when the broker also holds failure texts for it, as it does for a script that failed; those are
// told the way the runner tells a refused start, and nothing is reloaded.
bool writeFailed(BrokerConnection& connection, const QString& answer)
{
    if (answer == u"1")
        return false;
    // Both texts are fetched on the connection that ran the script, before another statement is
    // sent. With "disk full" and an empty second text the message reads "disk full EXP ".
    const QString a = connection.failureInfoA();
    const QString b = connection.failureInfoB();
    if (a.isEmpty() && b.isEmpty())
        return false;
    showMessage(a + QStringLiteral(" EXP ") + b);
    return true;
}

// Finance and Alcoa keep a parameter file beside the configuration file.
bool hasParameterFile(Family family)
{
    return family == Family::Finance || family == Family::Alcoa;
}
} // namespace

QString configReadStatement(const QString& interfaceKey, BrokerFileKind kind)
{
    const Family family = familyOf(interfaceKey);
    if (family == Family::None)
        return {};
    const QString folder = scriptFolder(family);
    // Where there are two files, the argument picks one: 1 is the parameter file, 2 the
    // configuration file. The other families' script takes no argument, so the kind makes no
    // difference there.
    if (hasParameterFile(family))
        return folder + (kind == BrokerFileKind::Parameters
                             ? QStringLiteral("readConfigFile.run(1)")
                             : QStringLiteral("readConfigFile.run(2)"));
    return folder + QStringLiteral("readConfigFile.run()");
}

std::optional<QString> configWritePrefix(const QString& interfaceKey, BrokerFileKind kind)
{
    const Family family = familyOf(interfaceKey);
    if (family == Family::None)
        return std::nullopt;
    // Writing picks the file by script name, not by argument as reading does. The prefix ends
    // inside an open quote, which configWriteStatement closes after the document; for the Edi
    // family it is \CRVEDI\Common\writeConfigFile.run(" and nothing more.
    const QString script = hasParameterFile(family) && kind == BrokerFileKind::Parameters
                               ? QStringLiteral("writeParamFile.run(\"")
                               : QStringLiteral("writeConfigFile.run(\"");
    return scriptFolder(family) + script;
}

QString configReloadStatement(const QString& interfaceKey)
{
    switch (familyOf(interfaceKey)) {
    case Family::Finance:
        return QStringLiteral(
            "\\CRVFinance\\GlobalObjects\\ConfigurationParameters\\getFinanceConfigParams.run()");
    case Family::ProduktGuiden:
        return QStringLiteral("\\CRVProduktGuiden\\GlobalObjects\\ConfigurationParameters\\getConfi"
                              "gParameters.run()");
    case Family::Wms:
        return QStringLiteral(
            "\\CRVWMS\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()");
    case Family::Escon:
        return QStringLiteral(
            "\\CRVESCON\\GlobalObjects\\ConfigurationParameters\\getConfigParameters.run()");
    // These two families can be read and written but have no reload script here, so an empty
    // result does not mean that the interface has no files.
    case Family::Alcoa:
    case Family::Edi:
    case Family::None:
        break;
    }
    return {};
}

QString configWriteStatement(const QString& interfaceKey, BrokerFileKind kind,
                             const QString& document)
{
    const std::optional<QString> prefix = configWritePrefix(interfaceKey, kind);
    if (!prefix)
        return {};
    // The document must arrive unescaped, or it would be escaped twice. An empty one skips the
    // escaping and gives a call ending in run("").
    const QString escaped = document.isEmpty() ? document : escapeScriptText(document);
    return *prefix + escaped + QStringLiteral("\")");
}

bool hasOwnBrokerFiles(const QString& interfaceKey)
{
    return interfaceKey != interfaces::all;
}

QString noOwnBrokerFilesMessage(const QString& interfaceName)
{
    return QStringLiteral("The interface \"%1\" has no configuration file of its own on the Broker "
                          "server. Please log in with the interface whose files you want to open.")
        .arg(interfaceName);
}

namespace {
// The key of the innermost living scope, or nullopt when none lives. There is one for the whole
// process, so a scope opened in one place steers every file access until it ends.
std::optional<QString>& scopedInterface()
{
    static std::optional<QString> key;
    return key;
}
} // namespace

// Saves the outer key before replacing it. The separate flag tells "no outer scope" from an outer
// scope with an empty key. The new key is lowered because the family lookup compares exactly.
BrokerFileInterface::BrokerFileInterface(const QString& interfaceKey)
    : m_previous(scopedInterface().value_or(QString())), m_hadPrevious(scopedInterface().has_value())
{
    scopedInterface() = interfaceKey.toLower();
}

BrokerFileInterface::~BrokerFileInterface()
{
    // Scopes must end in the reverse order of their creation, as local variables do; otherwise an
    // outer key would be put back while an inner scope still lives.
    if (m_hadPrevious)
        scopedInterface() = m_previous;
    else
        scopedInterface().reset();
}

QString BrokerFileInterface::current()
{
    return scopedInterface().value_or(appState().interfaceKey());
}

BrokerFileAnswer accessBrokerFile(BrokerFileKind kind, BrokerFileAccess access,
                                  const QString& document)
{
    const bool write = access == BrokerFileAccess::Write;
    BrokerFileAnswer answer;
    // Copied before the conversation starts, so that the statement and the reload use the same key
    // even if a scope begins or ends during a wait.
    const QString key = BrokerFileInterface::current();
    if (!hasOwnBrokerFiles(key)) {
        // Only the login has a display name at hand; within a scope the key itself has to serve.
        showMessage(noOwnBrokerFilesMessage(scopedInterface() ? key : appState().interfaceName));
        return answer;
    }
    // The conversation opens as every broker conversation does; what it answers is decided here.
    const BrokerOutcome outcome = converse([&](BrokerConnection& connection) {
        const QString statement =
            write ? configWriteStatement(key, kind, document) : configReadStatement(key, kind);
        // Stored in the captured answer at once, so the text survives if a later call on this
        // connection throws.
        answer.text = connection.runStatement(statement);
        if (write && writeFailed(connection, answer.text)) {
            // The conversation itself still ends as Done: writeFailed has already shown the texts,
            // and a Failed outcome would make the switch below show a second message.
            answer.outcome = BrokerFileOutcome::Failed;
            return BrokerOutcome{};
        }
        answer.outcome = BrokerFileOutcome::Done;
        if (write) {
            // The file is stored from here on: a failing reload does not undo that.
            try {
                // Caught here, a reload failure never reaches converse, which would report the
                // whole write as Failed although the file is stored. This holds for a cancelled
                // wait during the reload too.
                connection.runStatement(kind == BrokerFileKind::Parameters
                                            ? financeParametersReload
                                            : configReloadStatement(key));
            } catch (const Failure& failure) {
                answer.outcome = BrokerFileOutcome::ReloadFailed;
                answer.reloadFailure = failureMessage(failure);
            }
        }
        return BrokerOutcome{};
    });
    switch (outcome.kind) {
    // The body never ran, so the answer keeps its initial NotSent.
    case BrokerOutcome::Kind::NotSent:
        break;
    case BrokerOutcome::Kind::Failed:
    case BrokerOutcome::Kind::Cancelled:
        // What was answered before the failure is handed back; only a clean run counts as done.
        answer.outcome = BrokerFileOutcome::Failed;
        showMessage(outcome.detail);
        break;
    case BrokerOutcome::Kind::RefusedLogon: // told by the conversation
        answer.outcome = BrokerFileOutcome::Failed;
        break;
    // The body has already set the outcome, which may be Failed or ReloadFailed even here.
    case BrokerOutcome::Kind::Done:
    case BrokerOutcome::Kind::Declined:
        break;
    }
    return answer;
}

QString documentLimitProblem(const QString& text, const QString& what)
{
    // The limit itself is allowed: 4194304 characters pass, one more is refused.
    if (text.size() > maxDocumentChars)
        return QStringLiteral("%1 has %2 characters, more than the %3 (4 MiB) this console reads; "
                              "it was not opened.")
            .arg(what)
            .arg(text.size())
            .arg(maxDocumentChars);
    QXmlStreamReader reader(text);
    // With namespace processing on, an undeclared prefix would be an error and end the scan before
    // the deeper levels were counted.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    // Malformed XML also ends the loop and counts as within the limits; reporting it is left to
    // the parser in parseBrokerDocument.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The root is level 1, so 256 open elements pass and the 257th is refused. An empty
        // element gives both a start and an end token, so siblings do not add up.
        if (token == QXmlStreamReader::StartElement && ++depth > maxDocumentDepth)
            return QStringLiteral("%1 is nested deeper than %2 levels, the most this console "
                                  "reads; it was not opened.")
                .arg(what)
                .arg(maxDocumentDepth);
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return {};
}

std::optional<QDomDocument> parseBrokerDocument(const QString& text, const QString& what,
                                                QString* failureMessage)
{
    // The limits come first, so no tree is built for a text beyond them. failureMessage may be
    // null and is left untouched on success.
    if (const QString problem = documentLimitProblem(text, what); !problem.isEmpty()) {
        if (failureMessage)
            *failureMessage = problem;
        return std::nullopt;
    }
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (document.setContent(text, &error, &line, &column))
        return document;
    if (failureMessage)
        *failureMessage = QStringLiteral("%1 could not be read: %2 (line %3, column %4).")
                              .arg(what, error)
                              .arg(line)
                              .arg(column);
    return std::nullopt;
}

QString eventDbConnectionString()
{
    const QStringList sources =
        eventDatabaseSources(appState().interfaceKey(), appState().location);
    // With several sources a file that is empty, unreadable or without the element is passed over
    // silently; with a single one an unreadable file or a missing element is told.
    const bool searching = sources.size() > 1;
    for (const QString& key : sources) {
        // Lives for one pass, so the login's own interface is back in force before the next source
        // and on every return. Each read is a conversation with its own logon.
        const BrokerFileInterface files(key);
        const BrokerFileAnswer answer =
            accessBrokerFile(BrokerFileKind::Configuration, BrokerFileAccess::Read);
        // A broker that fails or a cancelled logon ends the search: it has been told. An empty
        // file names no database.
        if (!answer.succeeded())
            return {};
        if (answer.text.isEmpty()) {
            if (searching)
                continue;
            return {};
        }
        QString message;
        const std::optional<QDomDocument> document = parseBrokerDocument(
            answer.text, QStringLiteral("The broker configuration file"), &message);
        if (!document) {
            if (searching)
                continue;
            showMessage(message);
            return {};
        }
        // The tag follows the source being read, not the login, since a search can mix both kinds.
        const QString tag =
            key == interfaces::produktguiden ? QStringLiteral("DSNPG") : QStringLiteral("DSN");
        // Finds the first such element at any depth. Without a match item(0) is a null node, and
        // so is the element made from it.
        const QDomElement element = document->elementsByTagName(tag).item(0).toElement();
        // A search goes on past a blank element, while a single source returns its text even when
        // blank. The trimming serves only this test; the caller gets the text as written.
        if (!element.isNull() && (!searching || !element.text().trimmed().isEmpty()))
            return element.text();
        if (!searching) {
            showMessage(
                QStringLiteral("The broker configuration file has no \"%1\" element.").arg(tag));
            return {};
        }
    }
    return {};
}

} // namespace kestro::broker
