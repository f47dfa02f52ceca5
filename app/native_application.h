// What the application object asks of the platform: the event loop, the
// message boxes, the busy cursor, how the desktop asked the window to show,
// and the executable's name. The rules (title, error texts, which errors
// are reported how) live in app/application.cpp, written once; each platform
// folder (app/linux, app/win32) implements this and makeNativeApplication().
#pragma once

#include "core/exception_handler.h"
#include "core/wait_indicator.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui {
class TForm;
}

namespace app {

// How the desktop asked the main window to show when the program started.
enum class ShowRequest { Normal, Maximized, Minimized };

class NativeApplication {
public:
    virtual ~NativeApplication() = default;

    // The platform's start-up hook, run by the application's Initialize
    // before the database engines are readied; none by default.
    virtual void initialize() {}

    // The executable's path, UTF-8.
    virtual std::string executablePath() const = 0;
    virtual ShowRequest showRequest() const = 0;

    // The busy cursor over the program's windows.
    virtual core::WaitIndicator& busyCursor() = 0;

    // Shows the main window as asked, then handles events until it is
    // closed. With `ownTaskbarButton` the window is the one the taskbar
    // shows; otherwise the application's own hidden window stands there.
    virtual void run(ui::TForm& mainForm, ShowRequest show, bool ownTaskbarButton) = 0;

    // An error box owned by the program's active window, or the main form's
    // when none is active and it is shown.
    virtual void showErrorBox(const std::string& title, const std::string& text, ui::TForm* mainForm) = 0;
    // The box of a failed start-up: task-modal, owned by no window.
    virtual void showStartupErrorBox(const std::string& title, const std::string& text) = 0;
};

// The platform's application, made before anything else; errors raised while
// it dispatches an event go to `errors`.
std::unique_ptr<NativeApplication> makeNativeApplication(int& argc, char** argv, core::ExceptionHandler& errors);

// Every letter in lower case, as the platform's own text rules have it.
std::string lowerCase(std::string_view utf8);

}  // namespace app
