/*
 * Hands a local file to the desktop as a file URL, through one static opener that stays valid
 * until the program exits.
 */
#include "monitor/gui/DesktopDocumentOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestro::gui {

bool DesktopDocumentOpener::openDocument(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void installDesktopDocumentOpener()
{
    static DesktopDocumentOpener desktop;
    if (!monitor::documentOpenerInstalled())
        monitor::setDocumentOpener(&desktop);
}

} // namespace kestro::gui
