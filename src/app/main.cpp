/*
 * Creates the application object first, then returns the start-up's exit code.
 */
#include "app/ConsoleApplication.h"
#include "app/Startup.h"

int main(int argc, char* argv[])
{
    kestro::gui::ConsoleApplication app(argc, argv);
    return kestro::gui::Main(app);
}
