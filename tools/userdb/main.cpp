// kestro-userdb: the installer's tool that prepares the console's user database.

#include "PasswordInput.h"

#include "access/PasswordHasher.h"
#include "access/UserDatabase.h"
#include "access/UserDbSchema.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

using kestro::Failure;
using kestro::access::PasswordHasher;
using kestro::access::UserDatabase;

namespace {

// main returns these to the shell, and usageText lists the same numbers, so the two change
// together. A handler returns exitOk itself and signals everything else by throwing.
constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
// Also the default limit of requiredText, so it bounds interface names and locations as well as
// user ids.
constexpr int maxIdLength = 50;       // what the login window's boxes accept
constexpr int maxPasswordLength = 50;

const char usageText[] =
    "Usage: kestro-userdb COMMAND DATABASE ARGUMENTS...\n"
    "\n"
    "Prepares the user database of a Kestro installation. DATABASE is a SQLite file\n"
    "(CRVDB.db beside the program in a checkout build; on an installed system the\n"
    "UserDatabase setting of /etc/kestro/kestro.ini, /var/lib/kestro/CRVDB.db) or an\n"
    "ODBC connection string.\n"
    "\n"
    "Commands:\n"
    "  create DATABASE\n"
    "      Create a new SQLite file (mode 0600; 0660 in a set-group-ID folder such as\n"
    "      /var/lib/kestro, for its group) with the tables users, interfaces and\n"
    "      UsersByInterfaces. An existing file is left alone.\n"
    "  add-interface DATABASE NAME LOCATION\n"
    "      Add an interface (for example fidaware) at a location (Sweden, Denmark, or both).\n"
    "  add-user DATABASE USERID [--no-password]\n"
    "      Add a user. The password is read from standard input: typed twice without echo\n"
    "      at a terminal, else the first line. --no-password adds the user without one.\n"
    "  set-password DATABASE USERID\n"
    "      Replace a user's password, read as for add-user.\n"
    "  grant DATABASE USERID INTERFACE LOCATION [--server SERVER] [--port PORT]\n"
    "      Give a user the right to an interface at a location, and optionally the broker\n"
    "      server and port the console offers him for it. On an existing right only the\n"
    "      server and port are set.\n"
    "\n"
    "Passwords are never taken from the command line. New password entries use the\n"
    "PasswordHashIterations setting of kestro.ini; an ODBC DATABASE gets its UserDbPassword.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

// Marks a mistake in the command line itself. main answers it with exit status 2 and a hint at
// --help, whereas a Failure, raised when the request was well formed but could not be met, gives
// 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words after the command, sorted by parse. positional[0] is the database for every command,
// and the command's own arguments follow it.
struct Arguments {
    QStringList positional;
    // An empty optional means the option was not given, which differs from one given with an empty
    // value: grant keeps the stored server in the first case and clears it in the second.
    std::optional<QString> server; // --server
    std::optional<QString> port;   // --port
    bool noPassword = false;
};

// Splits options from positional words, in whatever order they come. With "db anna --no-password",
// positional becomes {db, anna} and noPassword true. How many positional words are right is left
// to each command's expectCount.
Arguments parse(const QStringList& words)
{
    Arguments parsed;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word == QLatin1String("--no-password")) {
            parsed.noPassword = true;
        } else if (word == QLatin1String("--server") || word == QLatin1String("--port")) {
            // The value is the next word, so an option in last place has none, and reading words[i
            // + 1] would run past the end.
            if (i + 1 >= words.size())
                throw UsageError(word.toStdString() + " needs a value");
            auto& value = word == QLatin1String("--server") ? parsed.server : parsed.port;
            // Stepping i here consumes the value, which would otherwise come round again as a
            // positional word. It is taken whatever it looks like, even with leading dashes, and a
            // repeated option overwrites the earlier value.
            value = words[++i].trimmed();
        } else if (word.startsWith(QLatin1String("--"))) {
            throw UsageError("unknown option " + word.toStdString());
        } else {
            parsed.positional.append(word);
        }
    }
    return parsed;
}

// Has to run before a handler indexes positional, since nothing else guarantees that those
// elements exist. The count includes the database but neither the command nor the options.
void expectCount(const Arguments& args, qsizetype count)
{
    if (args.positional.size() != count)
        throw UsageError("wrong number of arguments");
}

// Trims first and measures afterwards, so blanks around a value neither count nor get stored: "
// anna " passes as the four characters "anna". A text of exactly maxLength is accepted, one more
// throws.
QString requiredText(const QString& value, const char* what, int maxLength = maxIdLength)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        throw Failure(QStringLiteral("the %1 is empty").arg(QLatin1String(what)));
    if (text.size() > maxLength)
        throw Failure(QStringLiteral("the %1 is longer than %2 characters")
                          .arg(QLatin1String(what))
                          .arg(maxLength));
    return text;
}

// Yields what the database stores for the password: the hash of the trimmed text, or a null string
// when noPassword is set, in which case standard input is not read at all.
QString newPasswordEntry(const QString& userId, bool noPassword)
{
    if (noPassword)
        return {};
    QString problem;
    const auto password = kestro::userdb::readPassword(userId, problem);
    // An absent password means that reading failed, with the reason in problem. An empty one is a
    // separate case, caught after trimming, so a password made only of spaces is refused too.
    if (!password)
        throw Failure(problem);
    const QString trimmed = password->trimmed();
    if (trimmed.isEmpty())
        throw Failure(QStringLiteral("the password is empty (use --no-password for a user without one)"));
    if (trimmed.size() > maxPasswordLength)
        throw Failure(QStringLiteral("the password is longer than %1 characters, more than the login "
                                     "window accepts")
                          .arg(maxPasswordLength));
    return PasswordHasher::hashPassword(trimmed);
}

void say(const QString& text) { std::printf("%s\n", text.toLocal8Bit().constData()); }

int create(const Arguments& args)
{
    expectCount(args, 1);
    // The same rule as the console's: a target holding '=' is an ODBC connection string, whose
    // tables the database's own administrator creates.
    if (args.positional[0].contains(QLatin1Char('=')))
        throw Failure(QStringLiteral("create makes SQLite files only, and a file name with '=' would "
                                     "be read as an ODBC connection string"));
    kestro::access::createUserDatabase(args.positional[0]);
    say(QStringLiteral("Created %1.").arg(args.positional[0]));
    return exitOk;
}

int addInterface(const Arguments& args)
{
    expectCount(args, 3);
    const UserDatabase db(args.positional[0]);
    const QString name = requiredText(args.positional[1], "interface name");
    const QString location = requiredText(args.positional[2], "location");
    // Ignoring case keeps "Fidaware" from being added beside "fidaware". grant relies on this, as
    // it looks the name up without regard to case and must settle on one spelling.
    if (db.listInterfacesAtLocation(location).contains(name, Qt::CaseInsensitive))
        throw Failure(QStringLiteral("the interface %1 exists at %2 already").arg(name, location));
    db.insertInterface(name, location);
    say(QStringLiteral("Added the interface %1 at %2.").arg(name, location));
    return exitOk;
}

int addUser(const Arguments& args)
{
    expectCount(args, 2);
    const UserDatabase db(args.positional[0]);
    const QString userId = requiredText(args.positional[1], "user id");
    // Checked before the password is read, so that nobody types one twice only to learn that the
    // id is taken.
    if (db.findPasswordEntry(userId))
        throw Failure(QStringLiteral("the user %1 exists already").arg(userId));
    db.insertUser(userId, newPasswordEntry(userId, args.noPassword));
    say(QStringLiteral("Added the user %1.").arg(userId));
    return exitOk;
}

int setPassword(const Arguments& args)
{
    expectCount(args, 2);
    // parse accepts the option for any command, so it has to be turned down here; otherwise it
    // would be ignored and a password asked for.
    if (args.noPassword)
        throw UsageError("set-password takes no --no-password");
    const UserDatabase db(args.positional[0]);
    const QString userId = requiredText(args.positional[1], "user id");
    if (!db.findPasswordEntry(userId))
        throw Failure(QStringLiteral("there is no user %1").arg(userId));
    db.setPasswordEntry(userId, newPasswordEntry(userId, false));
    say(QStringLiteral("Set the password of %1.").arg(userId));
    return exitOk;
}

// Every check comes before the first write, so a refused request leaves no half-made right behind.
// Running it again for an existing right is allowed and is the way to change its server or port.
int grant(const Arguments& args)
{
    expectCount(args, 4);
    const UserDatabase db(args.positional[0]);
    const QString userId = requiredText(args.positional[1], "user id");
    const QString wanted = requiredText(args.positional[2], "interface name");
    const QString location = requiredText(args.positional[3], "location");
    if (args.port) {
        bool numeric = false;
        // The number serves the range check only; the trimmed text is what gets stored. "8080"
        // passes, while "0", "70000" and an empty value are refused.
        const int value = args.port->toInt(&numeric);
        if (!numeric || value < 1 || value > 65535)
            throw Failure(QStringLiteral("the port %1 is not a number from 1 to 65535").arg(*args.port));
    }
    if (location.compare(QLatin1String("both"), Qt::CaseInsensitive) == 0)
        throw Failure(QStringLiteral("a right holds at one location, not at \"both\""));
    if (!db.findPasswordEntry(userId))
        throw Failure(QStringLiteral("there is no user %1; add it first").arg(userId));
    // The right takes the interface's name as the interfaces table spells it, since the login
    // compares the two exactly.
    QString name;
    for (const QString& known : db.listLoginInterfaces(location)) {
        // From here on name is used instead of wanted: asking for "FIDAWARE" where the table holds
        // "fidaware" stores "fidaware".
        if (known.compare(wanted, Qt::CaseInsensitive) == 0)
            name = known;
    }
    if (name.isEmpty())
        throw Failure(QStringLiteral("there is no interface %1 at %2; add it first").arg(wanted, location));
    // Inserting only when the relation is missing avoids a second row for the same right, and lets
    // the broker step below run for old and new rights alike.
    if (!db.findRelation(userId, name, location)) {
        db.insertRelation(userId, name, location);
        say(QStringLiteral("Gave %1 the interface %2 at %3.").arg(userId, name, location));
    } else {
        say(QStringLiteral("%1 has the interface %2 at %3 already.").arg(userId, name, location));
    }
    if (args.server || args.port) {
        // An option left out keeps the value the right has.
        QString newServer, newPort;
        // saveBrokerDefaults takes both values at once, so the current ones are read first. For a
        // right with server "a" and port "5000", --port 6000 alone saves "a" and "6000".
        for (const auto& right : db.listUserRights(userId, location)) {
            if (right.interfaceName == name) {
                newServer = right.defaultServer;
                newPort = right.defaultPort;
                break;
            }
        }
        newServer = args.server.value_or(newServer);
        newPort = args.port.value_or(newPort);
        db.saveBrokerDefaults(name, location, userId, newServer, newPort);
        say(QStringLiteral("Broker server \"%1\", port \"%2\".").arg(newServer, newPort));
    }
    return exitOk;
}

} // namespace

// Runs one command per call: the first word picks a handler, parse sorts the rest, and the
// handler's return value or the exception it throws becomes the exit status.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments().mid(1);
    // Help wins wherever it stands, even after a command, and touches no database. Called without
    // words, the tool prints the same text but to stderr and with the usage status, as nothing was
    // asked for.
    if (words.isEmpty() || words.contains(QLatin1String("--help")) || words.contains(QLatin1String("-h"))) {
        std::fputs(usageText, words.isEmpty() ? stderr : stdout);
        return words.isEmpty() ? exitUsage : exitOk;
    }
    // A new command needs an entry here and a paragraph in usageText.
    const std::map<QString, std::function<int(const Arguments&)>> commands{
        {QStringLiteral("create"), create},
        {QStringLiteral("add-interface"), addInterface},
        {QStringLiteral("add-user"), addUser},
        {QStringLiteral("set-password"), setPassword},
        {QStringLiteral("grant"), grant},
    };
    // Removing the command is what makes the database positional[0]. The list cannot be empty
    // here, because that case has returned above.
    const QString command = words.takeFirst();
    const auto found = commands.find(command);
    try {
        if (found == commands.end())
            throw UsageError("unknown command " + command.toStdString());
        // Must come before the handler, which depends on the settings for the hash iterations and
        // an ODBC database's password. An unknown command is rejected without loading them.
        kestro::loadSettings();
        return found->second(parse(words));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "kestro-userdb: %s\nTry kestro-userdb --help.\n", error.what());
        return exitUsage;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "kestro-userdb: %s\n", failure.description().toLocal8Bit().constData());
        return exitFailed;
    }
}
