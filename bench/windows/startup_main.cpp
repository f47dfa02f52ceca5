// The program's own start-up (app/startup.cpp), ending as soon as the main
// window has first been shown: what the start-up benchmark times under wine.
#include "app/application.h"
#include "app/startup.h"
#include "bench/windows/first_show.h"

int main(int argc, char* argv[])
{
    app::TApplication Application(argc, argv);
    bench::QuitAfterFirstShow quit;
    return app::runProgram(Application);
}
