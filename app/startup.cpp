#include "app/startup.h"

#include "ui/form1.h"

namespace app {

int runProgram(TApplication& Application)
{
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

}  // namespace app
