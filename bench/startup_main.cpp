// The program's start-up sequence exactly as app/main.cpp runs it, ending as
// soon as the main window has first been shown: what the start-up benchmark
// times.
#include "app/application.h"
#include "bench/quit_after_first_show.h"
#include "ui/form1.h"

int main(int argc, char* argv[])
{
    app::TApplication Application(argc, argv);
    bench::QuitAfterFirstShow quit;
    try {
        Application.Initialize();
        Application.MainFormOnTaskBar = true;
        Application.CreateForm<ui::TForm1>();
        Application.Run();
    } catch (...) {
        return Application.ShowStartupError(std::current_exception());
    }
    return 0;
}
