#pragma once

class QApplication;

namespace kestro::gui {

// The program's start: splash, main window, login; then the event loop. Answers the exit code.
int Main(QApplication& app);

} // namespace kestro::gui
