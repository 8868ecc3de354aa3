/*
 * Stands in for the user: each request is recorded, then answered from a queue or with a fallback,
 * so no window opens and no test blocks. Tests fill the queues beforehand and read the public
 * records afterwards.
 */
#include "support/ScriptedPrompter.h"

namespace kestro::test {

ScriptedPrompter::ScriptedPrompter() { setPrompter(this); }
// Leaves no prompter installed; one that was set before this fixture does not come back.
ScriptedPrompter::~ScriptedPrompter() { setPrompter(nullptr); }

MessageAnswer ScriptedPrompter::message(const QString& text, const QString& title,
                                        MessageButtons buttons, MessageIcon icon)
{
    messages.append({text, title, buttons, icon});
    if (!answers.empty()) {
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With an empty queue, a question gets the declining answer, so a test has to queue a Yes on
    // purpose.
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoDefaultNo: return MessageAnswer::No;
    default: return MessageAnswer::Cancel;
    }
}

std::optional<QString> ScriptedPrompter::input(const QString& prompt, const QString&, const QString&)
{
    inputPrompts.append(prompt);
    // A queued nullopt also cancels, which allows a cancel between two texts.
    if (inputs.empty())
        return std::nullopt;
    std::optional<QString> text = std::move(inputs.front());
    inputs.pop_front();
    return text;
}

bool ScriptedPrompter::showConnectionParameters()
{
    ++connectionParameterWindows;
    return onConnectionParameters ? onConnectionParameters() : false;
}

void ScriptedPrompter::clear()
{
    messages.clear();
    inputPrompts.clear();
    connectionParameterWindows = 0;
    answers.clear();
    inputs.clear();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList list;
    for (const RecordedMessage& m : messages)
        list.append(m.text);
    return list;
}

void ScriptedPrompter::setBusy(bool busy)
{
    // Nested calls count too: true, true, false, false gives two stretches and a depth of 0.
    if (busy)
        ++busyStretches;
    busyDepth += busy ? 1 : -1;
}

} // namespace kestro::test
