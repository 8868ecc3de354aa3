#pragma once

#include "monitor/details/DocumentOpener.h"

namespace kestro::gui {

// Opens a document with the desktop's program for its type (QDesktopServices).
class DesktopDocumentOpener final : public monitor::DocumentOpener {
public:
    bool openDocument(const QString& path) override;
};

// Installs the desktop opener unless one (a test's, say) is installed already.
void installDesktopDocumentOpener();

} // namespace kestro::gui
