#pragma once

#include <QString>

#include <optional>

namespace kestro {

// YesNoDefaultNo: Yes and No with No the default, for a question whose Yes loses data.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// Everything core code needs from the operator. The GUI implements it with real windows;
// tests replace it with a scripted one that records every message.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                                  MessageIcon icon) = 0;
    // An input box; nullopt when the operator cancels.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& initial) = 0;
    // Shows the connection parameters window modally; answers its blnSetParms.
    virtual bool showConnectionParameters() = 0;
    // The operator waits for a peer (on) or no longer (off); the GUI shows the wait pointer.
    // Calls nest: every on is followed by one off.
    virtual void setBusy(bool busy) { (void)busy; }
};

Prompter& prompter();
// Installs the prompter (not owned); nullptr restores the default, which answers nothing.
void setPrompter(Prompter* p);

// The wait pointer for as long as the scope lives, also when what it guards fails.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// The usual report: title "Velk", OK only.
inline MessageAnswer showMessage(const QString& text, const QString& title = QStringLiteral("Velk"),
                                 MessageButtons buttons = MessageButtons::Ok,
                                 MessageIcon icon = MessageIcon::None)
{
    return prompter().message(text, title, buttons, icon);
}

} // namespace kestro
