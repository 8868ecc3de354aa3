#include "monitor/details/DocumentOpener.h"

namespace kestro::monitor {

namespace {
// Without a desktop there is nothing to hand a document to.
class NoDesktopOpener final : public DocumentOpener {
public:
    bool openDocument(const QString&) override { return false; }
};

NoDesktopOpener fallback;
DocumentOpener* current = &fallback;
} // namespace

DocumentOpener& documentOpener()
{
    return *current;
}
void setDocumentOpener(DocumentOpener* opener)
{
    current = opener ? opener : &fallback;
}
bool documentOpenerInstalled()
{
    return current != &fallback;
}

} // namespace kestro::monitor
