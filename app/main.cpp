// The start-up sequence, in order. Exit code 0 after the main window is
// closed; 1 when start-up fails.
#include "app/application.h"
#include "ui/form1.h"

int main(int argc, char* argv[])
{
    app::TApplication Application(argc, argv);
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
