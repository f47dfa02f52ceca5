// One run of a copy of the program, started as a separate process and used
// the way a person uses it: through its window, the mouse, the keyboard and
// the clipboard. The process is killed when the session ends, whatever
// happened.
#pragma once

#include "tests/e2e/desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_dir.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using testing_support::ChildProcess;
using testing_support::eventually;
using testing_support::kPatience;

// The application's title: the executable's name, lower case after its
// first letter.
inline constexpr const char* kAppTitle = "multiplayer";

class Session {
public:
    Session(Desktop& desktop, const std::string& program, const std::vector<std::string>& arguments = {});

    ChildProcess& process() { return *m_process; }
    // What the program wrote to its standard output and error, for failure reports.
    std::string output() const { return m_process->output(); }

    // The main window, once it is on the screen (or made at all, when
    // `mappedOnly` is false).
    std::optional<WindowId> waitForForm(bool mappedOnly = true);
    // An error box of this program with that title, once it is on the screen.
    std::optional<WindowId> waitForBox(const std::string& title);

    // Real clicks on the window's controls, at their designed places.
    void clickButton1(WindowId form);
    void clickRefresh(WindowId form);
    void clickTextBox(WindowId form);
    // Moves the pointer over Button1, without a click.
    void pointAtButton1(WindowId form);

    // The text box's whole text, as selecting it all and copying it gives.
    std::optional<std::string> textBoxText(WindowId form);
    // What Ctrl+C on a box puts on the clipboard.
    std::optional<std::string> copyBox(WindowId box);
    // Presses the box's default button (OK) with the Return key; true once
    // the box is gone.
    bool dismissBox(WindowId box);

    // Closes the window as its close button would; the exit code once the
    // program has ended.
    std::optional<int> close(WindowId form);

private:
    void start();
    std::optional<WindowId> waitForWindow(const std::string& title, bool mappedOnly);
    bool restartIfTheServerRefusedIt();
    std::optional<std::string> copied();

    Desktop& m_desktop;
    std::vector<std::string> m_argv;
    testing_support::TempDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
    int m_restarts = 0;
};

// The parts of a copied box: title, text and buttons, framed by rules.
struct CopiedBox {
    std::string title, text, buttons;
};
std::optional<CopiedBox> parseCopiedBox(const std::string& copied);

// The message of a start-up report, "Exception EOleException in module
// multiplayer at <16 hex digits>.\n<message>\n"; nothing when the text has
// another form.
std::optional<std::string> startupErrorMessage(const std::string& text);

}  // namespace e2e
