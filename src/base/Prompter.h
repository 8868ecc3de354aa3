#pragma once

#include <QString>

#include <optional>

namespace kestro {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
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
};

Prompter& prompter();
// Installs the prompter (not owned); nullptr restores the default, which answers nothing.
void setPrompter(Prompter* p);

// The usual report: title "Velk", OK only.
inline MessageAnswer showMessage(const QString& text, const QString& title = QStringLiteral("Velk"),
                                 MessageButtons buttons = MessageButtons::Ok,
                                 MessageIcon icon = MessageIcon::None)
{
    return prompter().message(text, title, buttons, icon);
}

} // namespace kestro
