#pragma once

#include "base/Prompter.h"
#include "base/gui/WaitProgress.h"

#include <functional>

namespace kestro::gui {

// The real prompts: message boxes and input boxes over the main window, each shown through
// showModal. The connection parameters window is opened by a factory, since it lives with the
// broker windows.
class WidgetPrompter final : public Prompter {
public:
    // Also shows every wait for a peer or for long work (WaitProgress) while it is installed.
    WidgetPrompter();
    ~WidgetPrompter() override;
    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& initial) override;
    bool showConnectionParameters() override;
    void setBusy(bool busy) override;

private:
    WaitProgress m_waits;
};

} // namespace kestro::gui
