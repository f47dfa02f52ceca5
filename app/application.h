// TApplication: the application object. It is created first, names the
// program after its executable, runs the one event loop, and reports every
// error that reaches it. What the platform does for it is behind
// app/native_application.h.
#pragma once

#include "app/native_application.h"
#include "core/exception_handler.h"
#include "ui/controls.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class TApplication final : public core::ExceptionHandler {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The executable's file name without folder and extension, every letter
    // after the first in lower case.
    const std::string& Title() const { return m_title; }

    // Runs the platform's start-up hook, then readies the database engines
    // for the main thread.
    void Initialize();

    // The main window gets its own taskbar button, instead of the
    // application's hidden window (where the platform has one).
    bool MainFormOnTaskBar = false;

    // Creates a window, owned by the application; the first becomes the main window.
    template <class T>
    T* CreateForm()
    {
        auto form = std::make_unique<T>(*this, &m_native->busyCursor());
        T* raw = form.get();
        m_forms.push_back(std::move(form));
        if (m_mainForm == nullptr)
            m_mainForm = raw;
        return raw;
    }

    ui::TForm* MainForm() const { return m_mainForm; }

    // Shows the main window as the desktop asked, then handles events until
    // it is closed.
    void Run();

    // Reports an error raised while an event was handled; EAbort is silent.
    void HandleException(std::exception_ptr error) override;

    // Reports an error that ended start-up in the "Application Error" box;
    // returns the process's exit code.
    int ShowStartupError(std::exception_ptr error);

    // The platform's side, for what the platform's own code adds to it.
    NativeApplication& native() const { return *m_native; }

private:
    std::unique_ptr<NativeApplication> m_native;
    std::string m_title;
    std::string m_module;
    std::vector<std::unique_ptr<ui::TForm>> m_forms;
    ui::TForm* m_mainForm = nullptr;
};

// The title rule, on its own for tests.
std::string titleFromExecutable(std::string_view path);

}  // namespace app
