#pragma once

#include <QApplication>

namespace kestro::gui {

// The application object. A failure that no handler expected must not escape into Qt's event
// loop (which would end the program): it ends that handler with a message box showing its
// description, and the window stays open.
class ConsoleApplication : public QApplication {
public:
    ConsoleApplication(int& argc, char** argv) : QApplication(argc, argv)
    {
        // The desktop entry's id: Wayland's app id, and how the desktop finds the program's icon.
        setDesktopFileName(QStringLiteral("com.corvane.Kestro"));
    }
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kestro::gui
