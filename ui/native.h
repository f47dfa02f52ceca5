// What the window and its controls ask of the platform's window kit: one
// native window with its child controls. The design's rules (properties,
// tab order, the density rule) live in ui/controls.cpp, written once; each
// platform folder (ui/linux, ui/win32) implements these few calls and
// makeWindow().
#pragma once

#include "core/exception_handler.h"
#include "ui/font.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui::native {

// A child control of the window.
class Control {
public:
    virtual ~Control() = default;

    // Position and size in pixels, relative to the window's client area.
    virtual void setBounds(int left, int top, int width, int height) = 0;
    virtual void setFont(const TFont& font) = 0;
};

// A push button; its click is handed to the function it was made with.
class Button : public Control {
public:
    virtual void setCaption(std::string_view utf8) = 0;
};

// The editable text box. Its text is always plain text: what it shows may
// come from other people's copies and is never read as markup.
class TextBox : public Control {
public:
    virtual void setText(std::string_view utf8) = 0;
    virtual std::string text() const = 0;
    // The longest text, in bytes, that the box lays out without keeping the
    // window shut: the window shows no more than this of a first message.
    virtual std::size_t longestText() const = 0;
};

// The data grid, bound to no data: it shows its empty frame only.
class Grid : public Control {
public:
    virtual void setTitleFont(const TFont& font) = 0;
};

class Window {
public:
    virtual ~Window() = default;

    virtual void setCaption(std::string_view utf8) = 0;
    virtual void setClientSize(int width, int height) = 0;
    virtual void setColor(SystemColor color) = 0;
    virtual void setFont(const TFont& font) = 0;

    // The screen's density, in dots per inch, for the density rule.
    virtual int screenDpi() const = 0;
    // The height of a line of text in that font, as the platform draws it.
    virtual int textHeight(const TFont& font) const = 0;

    // The controls in tab order; the first takes the keyboard focus.
    virtual void setTabOrder(const std::vector<Control*>& controls) = 0;

    // Child controls, named as the design names them.
    virtual std::unique_ptr<Button> addButton(const std::string& name, std::function<void()> onClick) = 0;
    virtual std::unique_ptr<TextBox> addTextBox(const std::string& name) = 0;
    virtual std::unique_ptr<Grid> addGrid(const std::string& name) = 0;
};

// A new, hidden top-level window named `name`. An error raised while the
// window kit hands the window an event goes to `errors`, where the kit has
// no such guard of its own.
std::unique_ptr<Window> makeWindow(const std::string& name, core::ExceptionHandler& errors);

}  // namespace ui::native
