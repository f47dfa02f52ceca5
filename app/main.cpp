// The program's entry: the application object first, then the start-up
// sequence (app/startup.cpp).
#include "app/application.h"
#include "app/startup.h"

int main(int argc, char* argv[])
{
    app::TApplication Application(argc, argv);
    return app::runProgram(Application);
}
