// The desktop as a user meets it: windows found by their title, the mouse,
// the keyboard and the clipboard. Input goes through the X server as real
// input events (XTEST, by xdotool); what a window looks like to the window
// system (title, size, state, icon, owner) and the clipboard are read over
// one X connection held for the whole test.
//
// Why one connection: an X server started without -noreset resets whenever
// its last client leaves and drops the connections that arrive meanwhile.
// scripts/test starts it with -noreset; for servers started otherwise the
// tests poll over a connection they keep instead of starting a tool for every
// look, and retry a tool that could not reach the server (it then sent
// nothing) or a program that ended because it could not.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace e2e {

using WindowId = std::uint32_t;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct IconImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // ARGB, row by row from the top
};

class Desktop {
public:
    Desktop();  // on $DISPLAY
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The windows of process `pid` (0: of any process) titled exactly
    // `title`; only those on the screen (mapped) unless `mappedOnly` is false.
    std::vector<WindowId> windows(pid_t pid, const std::string& title, bool mappedOnly = true);

    // A real click with the left button at a point of a window's client area.
    void click(WindowId window, int x, int y);
    // Moves the pointer to a point of a window's client area, as a user does.
    void moveTo(WindowId window, int x, int y);
    // Real key presses, one after the other, in xdotool's names: "ctrl+c", "Return".
    void keys(const std::vector<std::string>& keys);
    void key(const std::string& key) { keys({key}); }
    // Types text as key presses.
    void type(const std::string& text);
    // Asks a window to close, as a window manager does when its close
    // button is clicked (WM_DELETE_WINDOW).
    void close(WindowId window);

    // The clipboard's text; empty when nobody holds the clipboard.
    std::string clipboard();
    // Leaves the clipboard to nobody, so that a copy can be told from what
    // was there before.
    void clearClipboard();

    std::string title(WindowId window);
    // The client area's place on the screen.
    Rect geometry(WindowId window);
    Rect screen();
    bool mapped(WindowId window);
    // _NET_WM_STATE, as atom names.
    std::vector<std::string> netWmState(WindowId window);
    // ICCCM WM_STATE: 1 normal, 3 iconic; nothing without a window manager.
    std::optional<std::uint32_t> wmState(WindowId window);
    // The images of _NET_WM_ICON.
    std::vector<IconImage> icons(WindowId window);
    std::optional<WindowId> transientFor(WindowId window);
    // Whether a window manager runs (_NET_SUPPORTING_WM_CHECK on the root).
    bool windowManagerRuns();

private:
    std::uint32_t atom(const std::string& name);
    std::string atomName(std::uint32_t atom);
    std::vector<std::uint32_t> property32(WindowId window, const std::string& name, std::uint32_t type);
    std::string property8(WindowId window, const std::string& name, std::uint32_t type);
    void collect(WindowId parent, pid_t pid, const std::string& title, bool mappedOnly, std::vector<WindowId>& found);
    // Runs xdotool, again when it could not reach the X server.
    void xdotool(const std::vector<std::string>& arguments);

    struct Disconnect {
        void operator()(xcb_connection_t* c) const;
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_x;
    WindowId m_root = 0;
    WindowId m_requestor = 0;  // an unmapped window of ours that receives clipboard contents
};

}  // namespace e2e
