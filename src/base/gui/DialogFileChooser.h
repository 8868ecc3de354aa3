#pragma once

#include "base/FileChooser.h"

namespace kestro::gui {

// Asks for a file name in Qt's save dialog, shown through showModal over the main window.
class DialogFileChooser final : public FileChooser {
public:
    std::optional<QString> saveFileName(const QString& title, const QString& suggested,
                                        const QString& filter) override;
    std::optional<Chosen> saveFile(const QString& title, const QString& suggested,
                                   const QStringList& filters) override;
};

// Installs the dialog chooser unless one (a test's, say) is installed already.
void installDialogFileChooser();

} // namespace kestro::gui
