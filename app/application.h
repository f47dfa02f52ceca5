// TApplication: the application object. It is created first, names the
// program after its executable, carries the icon, runs the one event loop,
// and reports every error that reaches it.
#pragma once

#include "app/busy_cursor.h"
#include "core/exception_handler.h"
#include "ui/controls.h"

#include <QString>
#include <memory>
#include <vector>

class QApplication;

namespace app {

class TApplication final : public core::ExceptionHandler {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The executable's file name without folder and extension, every letter
    // after the first in lower case.
    const QString& Title() const { return m_title; }

    // Readies the database engines for the main thread.
    void Initialize();

    // The main window gets its own taskbar entry.
    bool MainFormOnTaskBar = false;

    // Creates a window, owned by the application; the first becomes the main window.
    template <class T>
    T* CreateForm()
    {
        auto form = std::make_unique<T>(*this);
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

    // The busy cursor, shown while a click waits long.
    core::WaitIndicator* waitIndicator() override { return &m_busy; }

    // Reports an error that ended start-up in the "Application Error" box;
    // returns the process's exit code.
    int ShowStartupError(std::exception_ptr error);

private:
    enum class ShowRequest { Normal, Maximized, Minimized };

    std::unique_ptr<QApplication> m_qt;
    BusyCursor m_busy;  // gone before the application it draws on
    QString m_title;
    QString m_module;
    ShowRequest m_show = ShowRequest::Normal;
    std::vector<std::unique_ptr<ui::TForm>> m_forms;
    ui::TForm* m_mainForm = nullptr;
};

// The title rule, on its own for tests.
QString titleFromExecutable(const QString& filePath);

}  // namespace app
