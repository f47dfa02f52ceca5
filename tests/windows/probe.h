// What the window probe (tests/windows/programs/window_probe.cpp) reads of
// the Windows program's windows through the system's own window API, run
// under wine beside it, and parsed here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace windows {

// One line of the probe: its kind ("window", "control", "font", ...) and
// its values by key.
struct ProbeLine {
    std::string kind;
    std::map<std::string, std::string> values;

    // The value of a key; empty when the line has none.
    std::string operator[](const std::string& key) const;
    long long number(const std::string& key) const;
};

// Every line the probe printed for one command, or nothing when it found
// nothing (exit code 2) or did not end in time.
std::optional<std::vector<ProbeLine>> runProbe(const std::vector<std::string>& arguments);

// The top-level window titled `title`: the window, its children in z-order
// (the order Tab goes through them), and the focus.
struct WindowReport {
    ProbeLine window;
    std::vector<ProbeLine> controls;
    ProbeLine focus;

    // The first child of that window class, and with that text when given.
    const ProbeLine* control(const std::string& windowClass, const std::string& text = {}) const;
};
std::optional<WindowReport> probeWindow(const std::string& title);

// A message box titled `title`: the box, its parts, and its icon.
struct BoxReport {
    ProbeLine box;
    std::vector<ProbeLine> parts;
    // Which of the system's icons the box shows, as its own process reads
    // it: "error", "warning", "information", "question", "other"; empty for
    // none.
    std::string icon;

    // The box's message: the text of its static text part.
    std::string message() const;
    std::vector<std::string> buttons() const;
};
std::optional<BoxReport> probeBox(const std::string& title);

// Who holds the clipboard ("owner": class/title of the window, and
// "ownerProcess") and its "sequence" number, which each change raises;
// nothing on it is rendered.
std::optional<ProbeLine> probeClipboard();
// The clipboard's text as a Windows program that pastes reads it; nothing
// when it holds no text.
std::optional<std::string> probePaste();

// The Windows program's icon MAINICON at `size` pixels, as the X server
// shows a window's icon (ARGB, row by row from the top); empty when the
// program has none.
std::vector<std::uint32_t> probeMainIcon(const std::string& program, int size);

// The font of each window of the program showing `title`, read inside it:
// its description and, where the window has a font of the system's, its
// "textHeight" as the system measures it; and for a picture, the "icon"
// it shows (BoxReport::icon).
std::vector<ProbeLine> probeFonts(const std::string& title);

}  // namespace windows
