#pragma once

#include <QString>

namespace kestro::monitor {

// Hands a document to the program the desktop has registered for its type. The windows install
// the desktop's own; tests install one that records what would have been opened.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // True when the desktop took the document over.
    virtual bool openDocument(const QString& path) = 0;
};

DocumentOpener& documentOpener();
// Installs the opener (not owned); nullptr restores the default, which opens nothing.
void setDocumentOpener(DocumentOpener* opener);
// False while only the default is installed.
bool documentOpenerInstalled();

} // namespace kestro::monitor
