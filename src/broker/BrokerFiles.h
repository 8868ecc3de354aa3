#pragma once

#include <QDomDocument>
#include <QString>
#include <optional>

namespace kestro::broker {

// The two files an interface may keep on the broker. Only Finance and Alcoa have a parameter
// file; the others answer the configuration file for either kind.
enum class BrokerFileKind { Configuration, Parameters };
enum class BrokerFileAccess { Read, Write };

// The broker scripts that read, write and reload the configuration and parameter files, chosen by
// the interface key (lower case) and the file kind. "finance" stands for its finance systems,
// which all share one file; a key without files of its own gives the empty statement (read,
// reload) or no write prefix.
QString configReadStatement(const QString& interfaceKey, BrokerFileKind kind);
std::optional<QString> configWritePrefix(const QString& interfaceKey, BrokerFileKind kind);
QString configReloadStatement(const QString& interfaceKey);

// Reloads the finance parameters; sent after every parameter file write, whatever the interface.
inline const QString financeParametersReload =
    QStringLiteral("\\CRVFinance\\GlobalObjects\\ParameterFile\\getFinanceParameters.run()");

// The statement that writes the document (escaped here), or the empty statement without a prefix.
QString configWriteStatement(const QString& interfaceKey, BrokerFileKind kind,
                             const QString& document);

// Whether the interface has broker files of its own ("all" is a group of interfaces and has none).
bool hasOwnBrokerFiles(const QString& interfaceKey);
QString noOwnBrokerFilesMessage(const QString& interfaceName);

enum class BrokerFileOutcome {
    Done,         // the statements ran; text holds the answer (a read's text may be empty)
    ReloadFailed, // a write: the broker stored the file but could not reload it (reloadFailure
                  // says why; not told yet)
    NotSent,      // nothing was sent: the connection parameters window was cancelled, or the
                  // interface has no files of its own (already told)
    Failed,       // the broker failed or refused the write, which stored nothing (already told)
};

struct BrokerFileAnswer {
    QString text;
    BrokerFileOutcome outcome = BrokerFileOutcome::NotSent;
    QString reloadFailure;
    bool succeeded() const { return outcome == BrokerFileOutcome::Done; }
    // The write reached the file, whether or not the reload after it worked.
    bool stored() const
    {
        return outcome == BrokerFileOutcome::Done || outcome == BrokerFileOutcome::ReloadFailed;
    }
};

// Reads or writes (the document given) the parameter or configuration file of the
// logged-in interface, and after a write asks the broker to reload it. A refused logon is told and
// the connection parameters window opened; any other broker failure is shown by its description,
// once: the caller tells nothing more for NotSent and Failed. For a read, text is the file's text;
// for a write, the write script's answer. A write answered otherwise than "1" for which the broker
// holds failure texts did not store the file: it is told by those texts, nothing is reloaded, and
// the outcome is Failed. A reload that fails after a stored write is not told here: the outcome
// ReloadFailed carries its description for the caller's one message.
BrokerFileAnswer accessBrokerFile(BrokerFileKind kind, BrokerFileAccess access,
                                  const QString& document = QString());

// The interface (key) whose files accessBrokerFile reads and writes: the logged-in interface, or,
// while a scope lives, the one interface of a group login ("all", "finance") that a window works
// on. Scopes nest; the innermost counts.
class BrokerFileInterface {
public:
    explicit BrokerFileInterface(const QString& interfaceKey);
    ~BrokerFileInterface();
    BrokerFileInterface(const BrokerFileInterface&) = delete;
    BrokerFileInterface& operator=(const BrokerFileInterface&) = delete;
    static QString current();

private:
    QString m_previous;
    bool m_hadPrevious;
};

// The most a broker document may hold to be read. Deeper documents cannot be written back safely
// (the DOM serialiser recurses once per level); larger ones would make the read, the Save
// preview and the request to the broker take seconds. Real configuration and parameter files
// are a few levels deep and well under 100 KB.
inline constexpr int maxDocumentDepth = 256;
inline constexpr qsizetype maxDocumentChars = 4 * 1024 * 1024;

// Why the text is not read as a document ("The broker configuration file ..."): larger or deeper
// than the limits; empty within them. Scans without building a tree, in time linear in the text.
QString documentLimitProblem(const QString& text, const QString& what);

// Parses a document read from the broker. A text beyond the limits above, or not well-formed XML,
// gives nullopt and, in failureMessage, a report naming what was read ("The broker configuration
// file") and the limit, or the parser's complaint and where it stands.
std::optional<QDomDocument> parseBrokerDocument(const QString& text, const QString& what,
                                                QString* failureMessage);

// The event database's connection string from the configuration file ("DSNPG" for
// ProduktGuiden, else "DSN"), or the empty text; a document that cannot be read or lacks the
// element is told. The "all" login has no file of its own: the covered interfaces' files are
// read in turn, and the first that names an event database serves; only when none does is that
// told.
QString eventDbConnectionString();

} // namespace kestro::broker
