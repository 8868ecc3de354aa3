#pragma once

#include "base/Prompter.h"

#include <functional>

namespace kestro::gui {

// The real prompts: message boxes and input boxes over the main window, each shown through
// showModal. The connection parameters window is opened by a factory, since it lives with the
// broker windows.
class WidgetPrompter final : public Prompter {
public:
    MessageAnswer message(const QString& text, const QString& title, MessageButtons buttons,
                          MessageIcon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& initial) override;
    bool showConnectionParameters() override;
    void setBusy(bool busy) override;
};

} // namespace kestro::gui
