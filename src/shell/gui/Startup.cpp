#include "shell/gui/Startup.h"

#include "shell/Settings.h"
#include "shell/gui/Modal.h"
#include "shell/gui/WidgetPrompter.h"

#include <QApplication>
#include <QMainWindow>

namespace kestro::gui {

int Main(QApplication& app)
{
    loadSettings();
    static WidgetPrompter widgets;
    setPrompter(&widgets);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestro"));
    window.resize(800, 533);
    setMainWindow(&window);
    window.show();
    return app.exec();
}

} // namespace kestro::gui
