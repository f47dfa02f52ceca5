#include "tests/e2e/session.h"

namespace e2e {

namespace {

// The controls' centres in the design, relative to the client area. The
// tests run at the design's density of 96 dots per inch.
constexpr int kButton1X = 392 + 75 / 2, kButton1Y = 144 + 25 / 2;
constexpr int kRefreshX = 392 + 75 / 2, kRefreshY = 208 + 25 / 2;
constexpr int kTextBoxX = 54 + 185 / 2, kTextBoxY = 144 + 89 / 2;

}  // namespace

Session::Session(Desktop& desktop, const std::string& program, const std::vector<std::string>& arguments)
    : m_desktop(desktop), m_argv{program}
{
    m_argv.insert(m_argv.end(), arguments.begin(), arguments.end());
    start();
}

void Session::start()
{
    m_process = std::make_unique<ChildProcess>(m_argv, m_dir.path() + "/output.log");
}

bool Session::restartIfTheServerRefusedIt()
{
    // See desktop.h: an X server that resets may drop the program's
    // connection; it then ends before doing anything, and starting it again
    // is what a user would do.
    if (m_restarts >= 3 || m_process->running() ||
        m_process->output().find("could not connect to display") == std::string::npos)
        return false;
    ++m_restarts;
    start();
    return true;
}

std::optional<WindowId> Session::waitForWindow(const std::string& title, bool mappedOnly)
{
    std::vector<WindowId> found;
    if (!eventually([&] {
            restartIfTheServerRefusedIt();
            return (found = m_desktop.windows(m_process->pid(), title, mappedOnly)).size() == 1;
        }))
        return std::nullopt;
    return found.front();
}

std::optional<WindowId> Session::waitForForm(bool mappedOnly)
{
    return waitForWindow("Form1", mappedOnly);
}

std::optional<WindowId> Session::waitForBox(const std::string& title)
{
    return waitForWindow(title, true);
}

void Session::clickButton1(WindowId form)
{
    m_desktop.click(form, kButton1X, kButton1Y);
}

void Session::pointAtButton1(WindowId form)
{
    m_desktop.moveTo(form, kButton1X, kButton1Y);
}

void Session::clickRefresh(WindowId form)
{
    m_desktop.click(form, kRefreshX, kRefreshY);
}

void Session::clickTextBox(WindowId form)
{
    m_desktop.click(form, kTextBoxX, kTextBoxY);
}

std::optional<std::string> Session::copied()
{
    std::string text;
    if (!eventually([&] { return !(text = m_desktop.clipboard()).empty(); }))
        return std::nullopt;
    return text;
}

std::optional<std::string> Session::textBoxText(WindowId form)
{
    m_desktop.clearClipboard();
    clickTextBox(form);
    m_desktop.keys({"ctrl+a", "ctrl+c"});
    return copied();
}

std::optional<std::string> Session::copyBox(WindowId box)
{
    m_desktop.clearClipboard();
    m_desktop.click(box, 8, 8);  // a user first brings the box to the front
    m_desktop.key("ctrl+c");
    return copied();
}

bool Session::dismissBox(WindowId box)
{
    m_desktop.click(box, 8, 8);
    m_desktop.key("Return");
    return eventually([&] { return !m_desktop.mapped(box); });
}

std::optional<int> Session::close(WindowId form)
{
    m_desktop.close(form);
    return m_process->waitForExit(kPatience);
}

std::optional<CopiedBox> parseCopiedBox(const std::string& copied)
{
    const std::string rule = "---------------------------\n";
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = copied.find(rule, at)) != std::string::npos; at = next + rule.size())
        parts.push_back(copied.substr(at, next - at));
    // "", title, text, buttons, and nothing after the last rule.
    if (parts.size() != 4 || !parts[0].empty() || at != copied.size())
        return std::nullopt;
    auto withoutNewline = [](std::string part) {
        if (!part.empty() && part.back() == '\n')
            part.pop_back();
        return part;
    };
    return CopiedBox{withoutNewline(parts[1]), withoutNewline(parts[2]), withoutNewline(parts[3])};
}

std::optional<std::string> startupErrorMessage(const std::string& text)
{
    const std::string head = "Exception EOleException in module multiplayer at ";
    const std::size_t digits = 16;
    if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + digits + 3)
        return std::nullopt;
    const std::string address = text.substr(head.size(), digits);
    if (address.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return std::nullopt;
    std::size_t at = head.size() + digits;
    if (text.compare(at, 2, ".\n") != 0 || text.back() != '\n')
        return std::nullopt;
    at += 2;
    std::string message = text.substr(at, text.size() - at - 1);
    if (message.empty() || message.find('\n') != std::string::npos)
        return std::nullopt;
    return message;
}

}  // namespace e2e
