#pragma once

#include <QApplication>

namespace kestro::gui {

// The application object. A failure that no handler expected must not escape into Qt's event
// loop (which would end the program): it ends that handler with a message box showing its
// description, and the window stays open.
class ConsoleApplication : public QApplication {
public:
    ConsoleApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kestro::gui
