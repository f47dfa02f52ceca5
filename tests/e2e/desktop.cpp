#include "tests/e2e/desktop.h"

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace e2e {

namespace {

using testing_support::eventually;

// Far longer than any key presses the tests ask for take.
constexpr std::chrono::seconds kToolLimit{60};

// How long a connection to the X server may be refused while it resets
// (see desktop.h) before that counts as a failure.
constexpr std::chrono::seconds kServerResets{1};

// xcb hands out replies that the caller frees.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

}  // namespace

void Desktop::Disconnect::operator()(xcb_connection_t* c) const
{
    xcb_disconnect(c);
}

Desktop::Desktop()
{
    int screenNumber = 0;
    eventually(
        [&] {
            m_x.reset(xcb_connect(nullptr, &screenNumber));
            return !xcb_connection_has_error(m_x.get());
        },
        kServerResets, std::chrono::milliseconds(100));
    if (int error = xcb_connection_has_error(m_x.get()))
        throw std::runtime_error("cannot reach the X server named by DISPLAY (xcb error " + std::to_string(error) +
                                 ")");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x.get()));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;

    m_requestor = xcb_generate_id(m_x.get());
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, m_requestor, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_x.get());
}

Desktop::~Desktop() = default;

std::uint32_t Desktop::atom(const std::string& name)
{
    auto r = reply(xcb_intern_atom_reply(
        m_x.get(), xcb_intern_atom(m_x.get(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    if (!r)
        throw std::runtime_error("cannot intern atom " + name);
    return r->atom;
}

std::string Desktop::atomName(std::uint32_t atom)
{
    auto r = reply(xcb_get_atom_name_reply(m_x.get(), xcb_get_atom_name(m_x.get(), atom), nullptr));
    if (!r)
        return {};
    return std::string(xcb_get_atom_name_name(r.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
}

std::vector<std::uint32_t> Desktop::property32(WindowId window, const std::string& name, std::uint32_t type)
{
    auto r = reply(xcb_get_property_reply(
        m_x.get(), xcb_get_property(m_x.get(), 0, window, atom(name), type, 0, 1u << 20), nullptr));
    if (!r || r->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(r.get()) / 4);
}

std::string Desktop::property8(WindowId window, const std::string& name, std::uint32_t type)
{
    auto r = reply(xcb_get_property_reply(
        m_x.get(), xcb_get_property(m_x.get(), 0, window, atom(name), type, 0, 1u << 20), nullptr));
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

void Desktop::collect(WindowId parent, pid_t pid, const std::string& title, bool mappedOnly,
                      std::vector<WindowId>& found)
{
    auto tree = reply(xcb_query_tree_reply(m_x.get(), xcb_query_tree(m_x.get(), parent), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const WindowId child = children[i];
        const std::vector<std::uint32_t> owner = property32(child, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (!owner.empty() && (pid == 0 || owner.front() == static_cast<std::uint32_t>(pid)) &&
            this->title(child) == title && (!mappedOnly || mapped(child)))
            found.push_back(child);
        // A window manager puts each window inside a frame of its own.
        collect(child, pid, title, mappedOnly, found);
    }
}

std::vector<WindowId> Desktop::windows(pid_t pid, const std::string& title, bool mappedOnly)
{
    std::vector<WindowId> found;
    collect(m_root, pid, title, mappedOnly, found);
    return found;
}

void Desktop::xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const bool done = eventually(
        [&] {
            const testing_support::CommandResult result = testing_support::runCommand(argv, kToolLimit);
            if (!result.exitCode)
                throw std::runtime_error("xdotool did not finish: " + result.output);
            if (!result.succeeded() && result.output.find("Can't open display") == std::string::npos)
                throw std::runtime_error("xdotool failed: " + result.output);
            return result.succeeded();
        },
        kServerResets, std::chrono::milliseconds(100));
    if (!done)
        throw std::runtime_error("xdotool could not reach the X server");
}

void Desktop::click(WindowId window, int x, int y)
{
    // The server handles the move and the press in the order they are sent,
    // so the click lands where the pointer went.
    xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
}

void Desktop::moveTo(WindowId window, int x, int y)
{
    xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)});
}

void Desktop::keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> arguments{"key", "--delay", "30"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    xdotool(arguments);
}

void Desktop::type(const std::string& text)
{
    xdotool({"type", "--delay", "30", text});
}

void Desktop::close(WindowId window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(m_x.get());
}

std::string Desktop::clipboard()
{
    const std::uint32_t clipboard = atom("CLIPBOARD");
    const std::uint32_t target = atom("UTF8_STRING");
    const std::uint32_t into = atom("MULTIPLAYER_E2E_CLIPBOARD");
    xcb_convert_selection(m_x.get(), m_requestor, clipboard, target, into, XCB_CURRENT_TIME);
    xcb_flush(m_x.get());

    // The owner answers with SelectionNotify; without an owner the server
    // does. Between events the wait is on the connection itself.
    std::string text;
    eventually(
        [&] {
            Reply<xcb_generic_event_t> event = reply(xcb_poll_for_event(m_x.get()));
            if (!event) {
                pollfd wait{xcb_get_file_descriptor(m_x.get()), POLLIN, 0};
                ::poll(&wait, 1, 50);
                return false;
            }
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->requestor != m_requestor || notify->selection != clipboard)
                return false;
            if (notify->property != XCB_ATOM_NONE) {
                text = property8(m_requestor, "MULTIPLAYER_E2E_CLIPBOARD", target);
                xcb_delete_property(m_x.get(), m_requestor, into);
                xcb_flush(m_x.get());
            }
            return true;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(0));
    return text;
}

void Desktop::clearClipboard()
{
    xcb_set_selection_owner(m_x.get(), XCB_NONE, atom("CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(m_x.get());
}

std::string Desktop::title(WindowId window)
{
    std::string name = property8(window, "_NET_WM_NAME", atom("UTF8_STRING"));
    return name.empty() ? property8(window, "WM_NAME", XCB_ATOM_STRING) : name;
}

Rect Desktop::geometry(WindowId window)
{
    auto size = reply(xcb_get_geometry_reply(m_x.get(), xcb_get_geometry(m_x.get(), window), nullptr));
    auto place = reply(xcb_translate_coordinates_reply(
        m_x.get(), xcb_translate_coordinates(m_x.get(), window, m_root, 0, 0), nullptr));
    if (!size || !place)
        return {};
    return Rect{place->dst_x, place->dst_y, size->width, size->height};
}

Rect Desktop::screen()
{
    return geometry(m_root);
}

bool Desktop::mapped(WindowId window)
{
    auto r = reply(xcb_get_window_attributes_reply(m_x.get(), xcb_get_window_attributes(m_x.get(), window), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<std::string> Desktop::netWmState(WindowId window)
{
    std::vector<std::string> names;
    for (std::uint32_t a : property32(window, "_NET_WM_STATE", XCB_ATOM_ATOM))
        names.push_back(atomName(a));
    return names;
}

std::optional<std::uint32_t> Desktop::wmState(WindowId window)
{
    std::vector<std::uint32_t> state = property32(window, "WM_STATE", atom("WM_STATE"));
    if (state.empty())
        return std::nullopt;
    return state.front();
}

std::vector<IconImage> Desktop::icons(WindowId window)
{
    std::vector<std::uint32_t> data = property32(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
    std::vector<IconImage> images;
    for (std::size_t at = 0; at + 2 <= data.size();) {
        IconImage image{static_cast<int>(data[at]), static_cast<int>(data[at + 1]), {}};
        std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
        if (image.width <= 0 || image.height <= 0 || at + 2 + pixels > data.size())
            break;
        const auto first = data.begin() + static_cast<std::ptrdiff_t>(at + 2);
        image.pixels.assign(first, first + static_cast<std::ptrdiff_t>(pixels));
        images.push_back(std::move(image));
        at += 2 + pixels;
    }
    return images;
}

std::optional<WindowId> Desktop::transientFor(WindowId window)
{
    std::vector<std::uint32_t> owner = property32(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    if (owner.empty() || owner.front() == 0)
        return std::nullopt;
    return owner.front();
}

bool Desktop::windowManagerRuns()
{
    std::vector<std::uint32_t> check = property32(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    return !check.empty() && property32(check.front(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) == check;
}

}  // namespace e2e
