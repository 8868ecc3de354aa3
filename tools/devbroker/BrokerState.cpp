/*
 * Keeps the broker's state as files in one folder and answers from them. prepare() comes first: it
 * seeds the folder, creates the logon and loads the tree. The script tree stays in memory and is
 * parsed again when its file changes; logon, documents, list parameters and schedules are read
 * from disk on each call. A change to a JSON file reads the whole object, replaces one entry and
 * writes everything back. Log writes are best effort: their result is dropped, so a full disk does
 * not fail the logged operation.
 */
#include "BrokerState.h"

#include "AtomicFile.h"
#include "SeedData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>

namespace kestro::devbroker {

namespace {

const QString treeFile = QStringLiteral("tree.json");
const QString logonFile = QStringLiteral("logon");
const QString schedulesFile = QStringLiteral("schedules.json");
const QString listParamsFile = QStringLiteral("listparams.json");
const QString statementsFile = QStringLiteral("statements.log");
const QString invocationsFile = QStringLiteral("invocations.log");
const QString runsFile = QStringLiteral("runs.log");
const QString documentsFolder = QStringLiteral("files");
const QString superUser = QStringLiteral("SUPERUSER");

QString randomPassword()
{
    // Leaves out I, O, l, 0 and 1, which are easily mistaken for one another. That leaves 24
    // capitals, 25 small letters and 8 digits, 57 characters.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // The array also holds the closing NUL, hence the minus one: sizeof gives 58, and bounded(57)
    // yields 0 to 56, so the NUL is never picked.
    constexpr int alphabetSize = int(sizeof(alphabet)) - 1;
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(alphabetSize)]);
    return password;
}

// Compares without an early exit, so the time taken does not tell how much of a guess matched.
bool sameText(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Unequal lengths set a bit that the loop can add to but not clear, so "abc" against "abcd"
    // stays different although the three shared bytes match.
    unsigned difference = x.size() == y.size() ? 0u : 1u;
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        difference |= unsigned(uchar(x[i]) ^ uchar(y[i]));
    return difference == 0;
}

QByteArray jsonText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

// The folder is made absolute here, so a later change of the working directory does not move it.
// The limits are kept by reference and must outlive this object.
BrokerState::BrokerState(const QString& dir, const Limits& limits)
    : m_dir(QDir(dir).absolutePath()), m_limits(limits)
{
}

QString BrokerState::path(const QString& name) const
{
    return m_dir + QLatin1Char('/') + name;
}

bool BrokerState::prepare(const QString& eventDbConnection, QTextStream& out, QString* error)
{
    if (!QDir().mkpath(m_dir)) {
        *error = QStringLiteral("cannot create the state folder %1").arg(m_dir);
        return false;
    }
    // Files already there are kept while seeding. If an earlier run stopped before the tree was
    // written, this one fills the gaps and leaves finished documents and schedules alone.
    if (!QFileInfo::exists(path(treeFile))) {
        for (const SeedDocument& document : seedDocuments(eventDbConnection)) {
            const QString file = path(documentsFolder + QLatin1Char('/') + document.fileName);
            if (!QFileInfo::exists(file) && !writeFileAtomically(file, document.content, error))
                return false;
        }
        if (!QFileInfo::exists(path(schedulesFile)) &&
            !writeFileAtomically(path(schedulesFile), seedSchedulesText(), error))
            return false;
        // The tree last: its presence marks a seeded folder.
        if (!writeFileAtomically(path(treeFile), seedTreeText(), error))
            return false;
    }
    // Tested apart from the seeding: deleting the logon file alone brings a new password at the
    // next prepare(), with tree, schedules and documents untouched.
    if (!QFileInfo::exists(path(logonFile))) {
        const QString logon = superUser + QLatin1Char(':') + randomPassword();
        if (!writeFileAtomically(path(logonFile), (logon + QLatin1Char('\n')).toUtf8(), error))
            return false;
        QFile::setPermissions(path(logonFile), QFile::ReadOwner | QFile::WriteOwner);
        out << "broker logon " << logon << Qt::endl;
    }
    if (const auto treeError = refreshTree()) {
        *error = *treeError;
        return false;
    }
    return true;
}

bool BrokerState::acceptsLogon(const QString& user, const QString& password) const
{
    bool ok = false;
    // The first line alone counts, and trimming drops a CR or blanks around it; further lines are
    // ignored.
    const QString line = QString::fromUtf8(readWholeFile(path(logonFile), &ok))
                             .section(QLatin1Char('\n'), 0, 0)
                             .trimmed();
    // Splits at the first colon, so the password may contain more: "SUPERUSER:a:b" gives the
    // password "a:b". No colon (-1) or nothing before it (0) refuses every logon.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (!ok || colon <= 0)
        return false;
    // Both compared in full, so a wrong user and a wrong password take the same time.
    const bool userMatches = sameText(user, line.left(colon));
    const bool passwordMatches = sameText(password, line.mid(colon + 1));
    // Without the last test a logon line that ends at its colon would accept an empty password.
    return userMatches && passwordMatches && !password.isEmpty();
}

std::optional<QString> BrokerState::refreshTree()
{
    const QFileInfo info(path(treeFile));
    if (!info.exists())
        return QStringLiteral("%1 is missing").arg(info.absoluteFilePath());
    // Size and time must both match to skip the read. m_treeSize starts at -1, which no file has,
    // so the first call always parses.
    if (m_treeSize == info.size() && m_treeModified == info.lastModified())
        return std::nullopt;
    bool ok = false;
    const QByteArray text = readWholeFile(info.absoluteFilePath(), &ok);
    if (!ok)
        return QStringLiteral("cannot read %1").arg(info.absoluteFilePath());
    QString parseError;
    auto tree = ScriptTree::parse(text, &parseError);
    if (!tree)
        return QStringLiteral("%1: %2").arg(info.absoluteFilePath(), parseError);
    // Reached after a good parse alone. A broken tree leaves the remembered size and time as they
    // were, so each later call tries again and repeats the error until the file parses.
    m_tree = std::move(*tree);
    m_treeSize = info.size();
    m_treeModified = info.lastModified();
    return std::nullopt;
}

std::optional<QByteArray> BrokerState::readDocument(const QString& fileName) const
{
    // A refused name gives the same nullopt as a missing file, before any path is built from it.
    if (!isPlainFileName(fileName))
        return std::nullopt;
    bool ok = false;
    QByteArray content = readWholeFile(path(documentsFolder + QLatin1Char('/') + fileName), &ok);
    if (!ok)
        return std::nullopt;
    return content;
}

bool BrokerState::writeDocument(const QString& fileName, const QByteArray& content, QString* error)
{
    if (!isPlainFileName(fileName)) {
        *error = QStringLiteral("\"%1\" is not a plain file name").arg(fileName);
        return false;
    }
    return writeFileAtomically(path(documentsFolder + QLatin1Char('/') + fileName), content, error);
}

std::optional<QJsonObject> BrokerState::readJsonObject(const QString& name, QString* error) const
{
    const QString file = path(name);
    // Absent and damaged must stay distinct: an empty object lets the first store create the file,
    // while nullopt stops a store from overwriting content it could not read.
    if (!QFileInfo::exists(file))
        return QJsonObject();
    bool ok = false;
    const QByteArray text = readWholeFile(file, &ok);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // An empty file or a JSON array also ends here. After a failed read the text is empty and
    // parsing fails too, so !ok is looked at first to report the real cause.
    if (!ok || !doc.isObject()) {
        if (error)
            *error = !ok ? QStringLiteral("cannot read %1").arg(file)
                         : QStringLiteral("%1 is not a JSON object (%2)")
                               .arg(file, parseError.errorString());
        return std::nullopt;
    }
    return doc.object();
}

QString BrokerState::listParams(const QString& folder) const
{
    // An unknown folder, a value that is not a string and a damaged file all come back as an empty
    // text; the error is not passed on.
    return readJsonObject(listParamsFile, nullptr).value_or(QJsonObject()).value(folder).toString();
}

bool BrokerState::setListParams(const QString& folder, const QString& text, QString* error)
{
    // A damaged file is left alone rather than replaced by one holding only this folder.
    auto all = readJsonObject(listParamsFile, error);
    if (!all)
        return false;
    all->insert(folder, text);
    return writeFileAtomically(path(listParamsFile), jsonText(*all), error);
}

std::optional<Schedule> BrokerState::schedule(const PeriodicEntry& entry, QString* error) const
{
    const auto all = readJsonObject(schedulesFile, error);
    if (!all)
        return std::nullopt;
    QString fieldError;
    // A path without an entry hands fromJson an empty object, which yields the defaults. The kind
    // is taken from the tree entry, not from the stored schedule.
    auto schedule = Schedule::fromJson(all->value(entry.path).toObject(), entry.kind, &fieldError);
    if (!schedule && error)
        *error = QStringLiteral("%1, schedule of %2: %3")
                     .arg(path(schedulesFile), entry.path, fieldError);
    return schedule;
}

bool BrokerState::storeSchedule(const QString& path, const Schedule& schedule, QString* error)
{
    auto all = readJsonObject(schedulesFile, error);
    if (!all)
        return false;
    all->insert(path, schedule.toJson());
    if (!writeFileAtomically(this->path(schedulesFile), jsonText(*all), error))
        return false;
    // Told after the write has succeeded, and before this method returns, so the observer never
    // acts on a schedule that was not stored.
    if (m_scheduleObserver)
        m_scheduleObserver(path, schedule);
    return true;
}

void BrokerState::logStatement(const QString& statement) const
{
    // A long statement (a whole document, say) is logged by its beginning and its length, so no
    // client can fill the disk through the log.
    QJsonObject record{{QStringLiteral("statement"), statement.left(m_limits.logTextMax)}};
    if (statement.size() > m_limits.logTextMax) {
        record.insert(QStringLiteral("shortened"), true);
        // Counts the characters of the full statement: with a limit of 100, one of 250 is logged
        // as its first 100 with length 250.
        record.insert(QStringLiteral("length"), statement.size());
    }
    appendRecord(path(statementsFile), QJsonDocument(record).toJson(QJsonDocument::Compact),
                 m_limits.logFileMax);
}

void BrokerState::logInvocation(const QString& path, const QString& method,
                                const QJsonArray& args) const
{
    QJsonObject record{{QStringLiteral("path"), path.left(m_limits.logTextMax)},
                       {QStringLiteral("method"), method.left(m_limits.logTextMax)},
                       {QStringLiteral("args"), args}};
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // A path or method that was cut fills the limit by itself, so its line lands here too and is
    // marked. The arguments are dropped whole, since a cut array would not be valid JSON.
    if (line.size() > m_limits.logTextMax) {
        record.insert(QStringLiteral("args"), QJsonArray());
        record.insert(QStringLiteral("shortened"), true);
        // Taken before line is rebuilt: the bytes of the record with its arguments, path and
        // method already cut.
        record.insert(QStringLiteral("length"), line.size());
        line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    }
    appendRecord(this->path(invocationsFile), line, m_limits.logFileMax);
}

void BrokerState::logRun(const QJsonObject& record) const
{
    // Nothing is shortened here; the caller decides how large a run's record gets.
    appendRecord(path(runsFile), QJsonDocument(record).toJson(QJsonDocument::Compact),
                 m_limits.logFileMax);
}

} // namespace kestro::devbroker
