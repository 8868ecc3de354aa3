#pragma once

#include "base/Prompter.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace kestro::test {

struct RecordedMessage {
    QString text;
    QString title;
    MessageButtons buttons;
    MessageIcon icon;
};

// Records every message and answers from queues. Installed as the prompter for its lifetime.
// With nothing queued, a message answers OK (or No / Cancel), an input box is cancelled and the
// connection parameters window runs onConnectionParameters (default: declined).
class ScriptedPrompter final : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& initial) override;
    bool showConnectionParameters() override;
    void setBusy(bool busy) override;

    void queueAnswer(MessageAnswer answer) { answers.push_back(answer); }
    void queueInput(std::optional<QString> text) { inputs.push_back(std::move(text)); }
    void clear();

    QList<RecordedMessage> messages;
    QStringList inputPrompts;
    int connectionParameterWindows = 0;
    std::deque<MessageAnswer> answers;
    std::deque<std::optional<QString>> inputs;
    std::function<bool()> onConnectionParameters;
    // Wait pointer: how many busy stretches began, and how many are open now.
    int busyStretches = 0;
    int busyDepth = 0;

    // The texts of the recorded messages, for compact comparisons.
    QStringList texts() const;
};

} // namespace kestro::test
