#include "shell/gui/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return kestro::gui::Main(app);
}
