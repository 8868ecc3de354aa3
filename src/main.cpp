#include "shell/gui/ConsoleApplication.h"
#include "shell/gui/Startup.h"

int main(int argc, char* argv[])
{
    kestro::gui::ConsoleApplication app(argc, argv);
    return kestro::gui::Main(app);
}
