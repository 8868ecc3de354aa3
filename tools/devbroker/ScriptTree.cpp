/*
 * Turns the JSON description of the broker's scripts into lookup containers and answers questions
 * about them. parse() walks four top-level arrays in turn; the helpers check each value and throw
 * a ParseError, which parse() turns into nullopt and a message, so a half-filled tree is not
 * returned. References from periodic entries are checked last, because they may name any process
 * or list task. The const lookups then return pointers into the tree's own containers, valid only
 * while that tree lives unchanged.
 */
#include "ScriptTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestro::devbroker {

namespace {

struct ParseError {
    QString text;
};

[[noreturn]] void invalid(const QString& where, const QString& what)
{
    throw ParseError{QStringLiteral("%1: %2").arg(where, what)};
}

// With required = false an absent key gives a null string and an empty text is accepted, but a
// value of another type, JSON null included, is still refused.
QString text(const QJsonObject& object, const char* key, const QString& where, bool required = true)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() && !required)
        return {};
    if (!value.isString() || (required && value.toString().isEmpty()))
        invalid(where, QStringLiteral("\"%1\" must be a non-empty text").arg(QLatin1String(key)));
    return value.toString();
}

// An absent array counts as empty, so a tree may leave out whole sections; a value of another type
// is an error.
QJsonArray array(const QJsonObject& root, const char* key)
{
    const QJsonValue value = root.value(QLatin1String(key));
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        invalid(QLatin1String(key), QStringLiteral("must be an array"));
    return value.toArray();
}

QJsonObject entryObject(const QJsonValue& value, const QString& where)
{
    if (!value.isObject())
        invalid(where, QStringLiteral("must be an object"));
    return value.toObject();
}

// Hands each object of the array under key to body with its place ("key[3]") for the messages.
template <typename Body> void forEachEntry(const QJsonObject& root, const char* key, Body body)
{
    int i = 0;
    for (const QJsonValue& value : array(root, key)) {
        const QString where = QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i++);
        body(entryObject(value, where), where);
    }
}

QString document(const QJsonObject& object, const char* key, const QString& where)
{
    const QString name = text(object, key, where);
    if (!isPlainFileName(name))
        invalid(where, QStringLiteral("\"%1\" must be a plain file name").arg(QLatin1String(key)));
    return name;
}

// Both failure kinds are optional and independent here: an entry without either key ends as a
// plain success.
Outcome outcome(const QJsonObject& object, const QString& where)
{
    Outcome result;
    const QJsonValue failing = object.value(QStringLiteral("failing"));
    if (!failing.isUndefined() && !failing.isBool())
        invalid(where, QStringLiteral("\"failing\" must be true or false"));
    result.failing = failing.toBool();
    result.failureText = text(object, "failureText", where, false);
    const QJsonValue error = object.value(QStringLiteral("scriptError"));
    if (!error.isUndefined()) {
        const QJsonObject e = entryObject(error, where + QStringLiteral(" scriptError"));
        const QJsonValue code = e.value(QStringLiteral("code"));
        // toInteger() gives 0 for a number that is not whole, so 1.5 fails the comparison.
        // 2147483648 is whole but wraps to -2147483648 in qint32, so it fails too; codes above
        // 2147483647 have to be written as their negative 32-bit value.
        if (!code.isDouble() || code.toDouble() != double(qint32(code.toInteger())))
            invalid(where, QStringLiteral("scriptError \"code\" must be a 32-bit integer"));
        result.errorCode = qint32(code.toInteger());
        result.errorDescription = text(e, "description", where);
    }
    return result;
}

// Without a "record" key the entry simply has none; once the key is present, everything in it but
// "dsn" is required.
std::optional<EventRecord> record(const QJsonObject& object, const QString& where)
{
    const QJsonValue value = object.value(QStringLiteral("record"));
    if (value.isUndefined())
        return std::nullopt;
    const QJsonObject r = entryObject(value, where + QStringLiteral(" record"));
    EventRecord result;
    result.table = text(r, "table", where);
    static const QStringList tables{QStringLiteral("EVENT_LOG_TABLE"),
                                    QStringLiteral("UPLOAD_TABLE"),
                                    QStringLiteral("DOWNLOAD_TABLE")};
    if (!tables.contains(result.table))
        invalid(where,
                QStringLiteral("record \"table\" must be one of %1").arg(tables.join(u", ")));
    result.interfaceName = text(r, "interface", where);
    result.objectName = text(r, "object", where);
    result.config = document(r, "config", where);
    result.dsnElement = text(r, "dsn", where, false);
    // An absent and an empty "dsn" both end up as the default element name.
    if (result.dsnElement.isEmpty())
        result.dsnElement = QStringLiteral("DSN");
    return result;
}

} // namespace

bool isPlainFileName(const QString& name)
{
    // The first character class has no dot, so ".." and ".hidden" fail; neither class has a slash
    // or backslash, so "a/b.xml" fails as well.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    return plain.match(name).hasMatch();
}

std::optional<ScriptTree> ScriptTree::parse(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Two cases share this exit: text that does not parse, and valid JSON whose top level is, say,
    // an array. Only the first has an offset to report.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                         ? QStringLiteral("not valid JSON at offset %1: %2")
                               .arg(parseError.offset)
                               .arg(parseError.errorString())
                         : QStringLiteral("the top level must be an object");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    ScriptTree tree;
    try {
        forEachEntry(root, "processes", [&](const QJsonObject& object, const QString& where) {
            // Braced initialisation runs left to right, so a bad statement is reported before a
            // bad outcome or record.
            ProcessEntry entry{text(object, "statement", where), outcome(object, where),
                               record(object, where)};
            // A repeated statement replaces the earlier entry, whereas list tasks are appended and
            // the first match wins on lookup.
            tree.m_processes.insert(entry.statement, entry);
        });
        forEachEntry(root, "listTasks", [&](const QJsonObject& object, const QString& where) {
            ListTaskEntry entry{text(object, "folder", where), text(object, "start", where),
                                outcome(object, where), record(object, where)};
            if (!entry.folder.endsWith(QLatin1Char('\\')))
                invalid(where, QStringLiteral("\"folder\" must end with a backslash"));
            tree.m_listTasks.append(entry);
        });
        forEachEntry(root, "periodic", [&](const QJsonObject& object, const QString& where) {
            PeriodicEntry entry{text(object, "path", where), 0, {}};
            const QString kind = text(object, "kind", where);
            static const QStringList kinds{QStringLiteral("interval"), QStringLiteral("monthly"),
                                           QStringLiteral("yearly")};
            // The position in kinds is the stored number: interval 0, monthly 1, yearly 2, and -1
            // for an unknown word. Reordering the list would change the meaning of kind.
            entry.kind = int(kinds.indexOf(kind));
            if (entry.kind < 0)
                invalid(where, QStringLiteral("\"kind\" must be interval, monthly or yearly"));
            const QJsonValue runs = object.value(QStringLiteral("runs"));
            // A single text is shorthand for an array of one. An empty array leaves runs empty,
            // which startsOf() treats like an absent key.
            if (runs.isString()) {
                entry.runs = QStringList{runs.toString()};
            } else if (runs.isArray()) {
                for (const QJsonValue& statement : runs.toArray()) {
                    if (!statement.isString())
                        invalid(where, QStringLiteral("\"runs\" must hold texts"));
                    entry.runs.append(statement.toString());
                }
            } else if (!runs.isUndefined()) {
                invalid(where, QStringLiteral("\"runs\" must be a text or an array of texts"));
            }
            tree.m_periodic.append(entry);
        });
        forEachEntry(root, "configScripts", [&](const QJsonObject& object, const QString& where) {
            ConfigScript script;
            script.statement = text(object, "statement", where);
            const QString action = text(object, "action", where);
            script.outcome = outcome(object, where);
            if (action == QLatin1String("read") || action == QLatin1String("write")) {
                script.action =
                    action == QLatin1String("read") ? ConfigScript::Read : ConfigScript::Write;
                script.document = document(object, "document", where);
            } else if (action == QLatin1String("reload")) {
                script.action = ConfigScript::Reload;
            } else {
                invalid(where, QStringLiteral("\"action\" must be read, write or reload"));
            }
            if (script.action == ConfigScript::Write) {
                // A writer is stored as the prefix before its quoted argument, as in
                // writeConfigFile.run(" and must therefore stop right after the opening quote.
                // Read and reload statements are complete and can be looked up by their whole
                // text.
                if (!script.statement.endsWith(QLatin1String("(\"")))
                    invalid(where, QStringLiteral("a write statement must end with (\""));
                tree.m_writers.append(script);
            } else {
                tree.m_configStatements.insert(script.statement, script);
            }
        });
        // What a periodic process runs must be there to run (checked once all entries are read).
        int i = 0;
        // Entries with empty runs pass without a check, as their starts are derived from the
        // folder later.
        for (const PeriodicEntry& entry : std::as_const(tree.m_periodic)) {
            const QString where = QStringLiteral("periodic[%1]").arg(i++);
            for (const QString& statement : entry.runs)
                if (!tree.process(statement) && !tree.listTaskByStart(statement))
                    invalid(where, QStringLiteral("\"runs\" names \"%1\", which is no process or "
                                                  "list task start of the tree")
                                       .arg(statement));
        }
    } catch (const ParseError& e) {
        if (error)
            *error = e.text;
        return std::nullopt;
    }
    return tree;
}

const ProcessEntry* ScriptTree::process(const QString& statement) const
{
    const auto it = m_processes.constFind(statement);
    return it == m_processes.cend() ? nullptr : &*it;
}

// Compares the whole statement, case included, and returns the first match in file order.
const ListTaskEntry* ScriptTree::listTaskByStart(const QString& statement) const
{
    for (const ListTaskEntry& entry : m_listTasks)
        if (entry.start == statement)
            return &entry;
    return nullptr;
}

const PeriodicEntry* ScriptTree::periodic(const QString& path) const
{
    for (const PeriodicEntry& entry : m_periodic)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

QStringList ScriptTree::startsOf(const PeriodicEntry& entry) const
{
    if (!entry.runs.isEmpty())
        return entry.runs;
    const QString folder = entry.path.left(entry.path.lastIndexOf(QLatin1Char('\\')) + 1);
    // Takes only statements directly in the folder; a further backslash after the prefix means a
    // subfolder.
    const auto inFolder = [&](const QString& statement) {
        return statement.startsWith(folder) &&
               !statement.mid(folder.size()).contains(QLatin1Char('\\'));
    };
    QStringList starts;
    for (const ProcessEntry& process : m_processes)
        if (inFolder(process.statement))
            starts.append(process.statement);
    // List tasks are matched by their declared folder, not by the text of their start statement.
    for (const ListTaskEntry& task : m_listTasks)
        if (task.folder == folder)
            starts.append(task.start);
    // QHash iterates in no fixed order, so sorting is what makes the result repeatable.
    starts.sort();
    return starts;
}

const ConfigScript* ScriptTree::configStatement(const QString& statement) const
{
    const auto it = m_configStatements.constFind(statement);
    return it == m_configStatements.cend() ? nullptr : &*it;
}

QStringList ScriptTree::documents() const
{
    QStringList names;
    // Reload scripts share this hash but have no document, so without the test on Read an empty
    // name would enter the list.
    for (const ConfigScript& script : m_configStatements)
        if (script.action == ConfigScript::Read && !names.contains(script.document))
            names.append(script.document);
    // A document that is both read and written is already in names by now and is skipped here.
    for (const ConfigScript& script : m_writers)
        if (!names.contains(script.document))
            names.append(script.document);
    names.sort();
    return names;
}

} // namespace kestro::devbroker
