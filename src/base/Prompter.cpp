#include "base/Prompter.h"

#include <QDebug>

namespace kestro {

namespace {
// Used before the GUI installs its own: a message goes to the error stream, questions are declined.
class StderrPrompter final : public Prompter {
public:
    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon) override
    {
        qWarning().noquote() << title << ":" << text;
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool showConnectionParameters() override { return false; }
};

StderrPrompter fallback;
Prompter* current = &fallback;
} // namespace

Prompter& prompter() { return *current; }
void setPrompter(Prompter* p) { current = p ? p : &fallback; }

BusyScope::BusyScope() { prompter().setBusy(true); }
BusyScope::~BusyScope() { prompter().setBusy(false); }

} // namespace kestro
