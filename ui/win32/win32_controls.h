// The controls over the system's own window classes: a push button
// ("BUTTON"), the rich edit control ("RICHEDIT50W") holding plain text, and
// a report-view list view standing for the unbound grid. Each control owns
// its child window and the fonts it was given.
#pragma once

#include "ui/native.h"
#include "ui/win32/handles.h"

#include <functional>
#include <string>

namespace ui::win32 {

// What every child control shares: its window, owned, and its font.
class ChildControl {
public:
    ChildControl(HWND parent, const wchar_t* windowClass, DWORD style, DWORD extendedStyle, int id);
    virtual ~ChildControl() = default;
    ChildControl(const ChildControl&) = delete;
    ChildControl& operator=(const ChildControl&) = delete;

    HWND hwnd() const { return m_window.get(); }

    // The control's notification (WM_COMMAND) reached the window.
    virtual void command(WORD code);

    // The control behind a child window the program made; nullptr for any other.
    static ChildControl* of(HWND child);

protected:
    void place(int left, int top, int width, int height);
    void applyFont(const TFont& font);

private:
    FontHandle m_font;  // outlives the window that draws with it
    WindowHandle m_window;
};

// A native control of kind `Interface` over a child window.
template <class Interface>
class Win32Control : public Interface, public ChildControl {
public:
    using ChildControl::ChildControl;

    void setBounds(int left, int top, int width, int height) override { place(left, top, width, height); }
    void setFont(const TFont& font) override { applyFont(font); }
};

class Win32Button final : public Win32Control<native::Button> {
public:
    Win32Button(HWND parent, int id, std::function<void()> onClick);
    ~Win32Button() override;

    void setCaption(std::string_view utf8) override;
    void command(WORD code) override;

private:
    std::function<void()> m_onClick;
};

class Win32TextBox final : public Win32Control<native::TextBox> {
public:
    Win32TextBox(HWND parent, int id);
    ~Win32TextBox() override;

    void setText(std::string_view utf8) override;
    std::size_t longestText() const override;
    std::string text() const override;
    void setFont(const TFont& font) override;
};

class Win32Grid final : public Win32Control<native::Grid> {
public:
    Win32Grid(HWND parent, int id);

    void setFont(const TFont& font) override;
    void setTitleFont(const TFont& font) override;

private:
    void applyTitleFont();

    FontHandle m_titleFont;
};

}  // namespace ui::win32
