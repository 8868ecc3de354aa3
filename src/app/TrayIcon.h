#pragma once

#include <QSystemTrayIcon>

namespace kestro::gui {

// The program's icon in the desktop's tray, marked with the session watcher's state (nothing
// new, all new records succeeded, errors) and its counts as the tooltip. A click calls
// `activated`. Made only where the desktop has a tray.
class TrayIcon : public QSystemTrayIcon {
public:
    explicit TrayIcon(QObject* parent);
    void refresh();
};

} // namespace kestro::gui
