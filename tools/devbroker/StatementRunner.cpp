/*
 * Turns one statement text into an answer by offering it to a fixed chain of matchers: process
 * starts, list task starts, list parameter access, configuration statements, then configuration
 * writes. The first that recognises it decides the result, and a text none of them knows becomes a
 * failed result. Scripts are not executed: the tree's marks decide how an entry ends, while
 * parameters and documents are read from and written to the shared broker state. Failures come
 * back as a result with answer "0" and two texts, whereas script errors and state errors leave as
 * a thrown RequestError.
 */
#include "StatementRunner.h"

#include "Protocol.h"
#include "ScriptText.h"

namespace kestro::devbroker {

namespace {

// Ends with the opening quote, so the argument begins right after this text.
const QString listParamsSet = QStringLiteral("gvListParams.set(\"");
const QString listParamsGet = QStringLiteral("gvListParams.get");

// Failure texts name the statement; a very long one is cut so an answer stays small.
QString named(const QString& statement)
{
    // A statement of 300 characters stays whole; one of 301 becomes its first 300 plus three dots.
    constexpr qsizetype longest = 300;
    return statement.size() <= longest ? statement
                                       : statement.left(longest) + QStringLiteral("...");
}

StatementResult succeeded(const QString& answer = QStringLiteral("1"))
{
    return StatementResult{answer, false, {}, {}};
}

StatementResult failed(const QString& a, const QString& b)
{
    return StatementResult{QStringLiteral("0"), true, a, b};
}

StatementResult notFound(const QString& statement)
{
    return failed(QStringLiteral("Cannot run \"%1\"").arg(named(statement)),
                  QStringLiteral("no script at this path on the Broker server"));
}

// Never returns, so callers may use the value they tested right after the check.
[[noreturn]] void syntaxError(const QString& statement, const QString& why)
{
    throw RequestError{code::scriptSyntax,
                       QStringLiteral("Syntax error in \"%1\": %2").arg(named(statement), why)};
}

// Applies a failing or script-error mark of the tree; nullopt when the entry runs normally.
std::optional<StatementResult> markedOutcome(const QString& statement, const Outcome& outcome)
{
    // An error code wins over a failing mark: the throw comes first, so no result is built.
    if (outcome.errorCode)
        throw RequestError{*outcome.errorCode, outcome.errorDescription};
    if (outcome.failing)
        return failed(QStringLiteral("Script \"%1\" failed").arg(named(statement)),
                      outcome.failureText.isEmpty() ? QStringLiteral("the script reported an error")
                                                    : outcome.failureText);
    return std::nullopt;
}

} // namespace

StatementResult StatementRunner::run(const QString& statement)
{
    if (statement.isEmpty())
        return failed(QStringLiteral("Cannot run \"\""),
                      QStringLiteral("the statement holds no script path"));
    const ScriptTree& tree = m_state.tree();
    if (const ProcessEntry* process = tree.process(statement))
        return start(statement, process->outcome, process->record, std::nullopt);
    if (const ListTaskEntry* task = tree.listTaskByStart(statement))
        return start(statement, task->outcome, task->record, task->folder);
    if (auto result = listParamsStatement(statement))
        return *result;
    if (const ConfigScript* script = tree.configStatement(statement))
        return configStatement(statement, *script);
    if (auto result = configWrite(statement))
        return *result;
    return notFound(statement);
}

StatementResult StatementRunner::start(const QString& statement, const Outcome& outcome,
                                       const std::optional<EventRecord>& record,
                                       const std::optional<QString>& listFolder)
{
    // Throws for an entry marked as a script error, so such a start leaves no event row; a failing
    // one is still recorded below.
    auto marked = markedOutcome(statement, outcome);
    if (record) {
        StartedWork work;
        work.statement = statement;
        work.failed = marked.has_value();
        if (marked)
            work.errorDescription = marked->failureB;
        if (listFolder) {
            work.listFolder = listFolder;
            // Taken at the start, so the row gets the parameters as they stand now, not as a later
            // set leaves them.
            work.listParams = m_state.listParams(*listFolder);
        }
        m_recorder.record(*record, work);
    }
    return marked ? *marked : succeeded();
}

// Gives nullopt when no task folder is followed by a get or set, which lets run try the
// configuration scripts.
std::optional<StatementResult> StatementRunner::listParamsStatement(const QString& statement)
{
    for (const ListTaskEntry& task : m_state.tree().listTasks()) {
        if (!statement.startsWith(task.folder))
            continue;
        const QStringView rest = QStringView(statement).mid(task.folder.size());
        if (rest == listParamsGet)
            return succeeded(m_state.listParams(task.folder));
        if (!rest.startsWith(listParamsSet))
            continue;
        // The offset is that of the first argument character: with a folder of 10 characters and
        // the 18 of the set prefix, parsing begins at 28.
        const QuotedArgument argument =
            quotedArgument(statement, task.folder.size() + listParamsSet.size());
        if (!argument.closed)
            syntaxError(statement, QStringLiteral("the argument is not closed by \")"));
        if (!argument.value)
            syntaxError(statement,
                        QStringLiteral("a double quote inside the argument is not escaped"));
        QString error;
        if (!m_state.setListParams(task.folder, *argument.value, &error))
            throw RequestError{code::stateFailure, error};
        return succeeded();
    }
    return std::nullopt;
}

std::optional<StatementResult> StatementRunner::configWrite(const QString& statement)
{
    for (const ConfigScript& script : m_state.tree().configWriters()) {
        if (!statement.startsWith(script.statement))
            continue;
        // Only the matched prefix is named, here and in the errors below, so the document's text
        // stays out of the messages.
        if (auto marked = markedOutcome(statement.left(script.statement.size()), script.outcome))
            return *marked;
        // The document is written exactly as sent: prefix, text, then '"' and ')' directly.
        if (!statement.endsWith(QLatin1String("\")")) ||
            statement.size() < script.statement.size() + 2)
            syntaxError(statement.left(script.statement.size()),
                        QStringLiteral("the document is not closed by \")"));
        // With a prefix of 20 characters and a statement of 30, this takes the 8 characters from
        // offset 20. The size check above keeps the closing two characters from overlapping the
        // prefix, which would make the length negative.
        const auto text = unescapeScriptText(QStringView(statement).mid(
            script.statement.size(), statement.size() - script.statement.size() - 2));
        if (!text)
            syntaxError(statement.left(script.statement.size()),
                        QStringLiteral("a double quote inside the document is not escaped"));
        QString error;
        if (!m_state.writeDocument(script.document, text->toUtf8(), &error))
            throw RequestError{code::stateFailure, error};
        return succeeded();
    }
    return std::nullopt;
}

StatementResult StatementRunner::configStatement(const QString& statement,
                                                 const ConfigScript& script)
{
    if (auto marked = markedOutcome(statement, script.outcome))
        return *marked;
    // A reload reads no document; it only answers "1".
    if (script.action == ConfigScript::Reload)
        return succeeded();
    const auto content = m_state.readDocument(script.document);
    // A missing file reads as the empty text, as the read script answers then.
    return succeeded(content ? QString::fromUtf8(*content) : QString());
}

} // namespace kestro::devbroker
