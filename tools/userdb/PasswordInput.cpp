/*
 * Reads a password from standard input: one line when it is a pipe or file, two matching hidden
 * entries when it is a terminal. For each hidden entry NoEcho saves the terminal settings,
 * installs the signal handlers and only then turns echo off; its destructor undoes this. The
 * handler shares the saved settings and the echoOff flag with it, so only one NoEcho may exist at
 * a time.
 */
#include "PasswordInput.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace kestro::userdb {

namespace {

termios savedTerminal;
volatile std::sig_atomic_t echoOff = 0;

// _exit() runs no destructors, so the handler restores the terminal itself. The status follows the
// shell's custom: 130 for SIGINT, which is signal 2.
extern "C" void restoreTerminalAndExit(int signal)
{
    if (echoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    _exit(128 + signal);
}

// Echo is off for the lifetime of the object, and back on after Ctrl-C as well.
class NoEcho {
public:
    NoEcho()
    {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        std::signal(SIGINT, restoreTerminalAndExit);
        std::signal(SIGTERM, restoreTerminalAndExit);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The Enter key still shows, so the next prompt starts on its own line.
        quiet.c_lflag |= ECHONL;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0)
            echoOff = 1;
    }
    ~NoEcho()
    {
        if (echoOff)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        echoOff = 0;
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;
};

std::optional<QString> readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // Input with Windows line ends would otherwise leave "\r" in the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

std::optional<QString> promptHidden(const QString& prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    const NoEcho quiet;
    return readLine();
}

} // namespace

std::optional<QString> readPassword(const QString& userId, QString& problem)
{
    if (!isatty(STDIN_FILENO)) {
        auto password = readLine();
        if (!password)
            problem = QStringLiteral("no password on standard input");
        return password;
    }
    const auto first = promptHidden(QStringLiteral("Password for %1: ").arg(userId));
    if (!first) {
        problem = QStringLiteral("no password was typed");
        return std::nullopt;
    }
    const auto second = promptHidden(QStringLiteral("Type it again: "));
    if (!second || *second != *first) {
        problem = QStringLiteral("the two passwords differ");
        return std::nullopt;
    }
    return first;
}

} // namespace kestro::userdb
