// The window and its controls as the stored design describes them: TForm,
// TButton, TRichEdit, TDBGrid. Each is a component whose settings come from
// the design; each control drives one native control of the platform's
// window kit (ui/native.h). Destroying a control destroys its native
// control; the window goes last.
#pragma once

#include "core/component.h"
#include "core/exception_handler.h"
#include "core/wait_indicator.h"
#include "ui/font.h"
#include "ui/native.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

class TForm;

// MulDiv: a * b / c, rounded to the nearest whole number.
int mulDiv(int a, int b, int c);

class TControl : public core::TComponent {
public:
    ~TControl() override;

    native::Control& native() const { return *m_native; }
    int TabOrder() const { return m_tabOrder; }

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;

    // Scales position and size by m/d, and the control's own fonts with them.
    virtual void ScaleBy(int m, int d);
    // The window's font changed; a control without a font of its own takes it.
    virtual void parentFontChanged(const TFont& font);

protected:
    TControl(core::TComponent* owner, std::string name, std::unique_ptr<native::Control> native);

    // The native window of the window that owns a control being made.
    static native::Window& parentWindow(core::TComponent* owner);
    TForm& form() const;

private:
    void applyBounds();

    std::unique_ptr<native::Control> m_native;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    int m_tabOrder = -1;
};

class TButton : public TControl {
public:
    TButton(core::TComponent* owner, std::string name);

    core::TNotifyEvent OnClick;

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;

private:
    native::Button& button() const;
};

class TRichEdit : public TControl {
public:
    TRichEdit(core::TComponent* owner, std::string name);

    // The whole text, always as plain text: what the box shows may come from
    // other people's copies and is never read as markup.
    void setText(std::string_view utf8);
    std::string text() const;
    // The longest text the box shows (see native::TextBox).
    std::size_t longestText() const;

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;
    void ScaleBy(int m, int d) override;
    void parentFontChanged(const TFont& font) override;

private:
    native::TextBox& box() const;
    TFont m_font;
    bool m_parentFont = true;
};

class TDBGrid : public TControl {
public:
    TDBGrid(core::TComponent* owner, std::string name);

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;
    void ScaleBy(int m, int d) override;

private:
    native::Grid& grid() const;
    TFont m_titleFont;
};

// A window read from its stored design. Destroying it destroys its controls
// first, then its other components, each group the last-created first.
class TForm : public core::TComponent {
public:
    // `errors` reports what a handler raises; `waits`, when given, shows a
    // long wait inside a handler until the handler ends.
    TForm(core::ExceptionHandler& errors, core::WaitIndicator* waits, std::string name);
    ~TForm() override;

    native::Window& nativeWindow() const { return *m_window; }

    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    const TFont& Font() const { return m_font; }

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;

    // Runs an event handler; an error it raises goes to the application,
    // and a wait it showed is over when it ends.
    void dispatch(const core::TNotifyEvent& handler, core::TComponent* sender);

    core::WaitIndicator* waitIndicator() const override { return m_waits; }

protected:
    // Reads the design: creates the components in design order, sets their
    // properties, opens what the design says is open, lays the window out for
    // the screen's density, lets the window bind its fields to its
    // components, then runs OnCreate.
    void loadFromDesign(std::string_view designText, const std::string& className,
                        const std::function<void()>& bindFields);

    // A component of the design, by name and class; an error when missing.
    template <class T>
    T* component(const std::string& name) const
    {
        T* found = dynamic_cast<T*>(FindComponent(name));
        if (found == nullptr)
            missingComponent(name);
        return found;
    }

private:
    [[noreturn]] void missingComponent(const std::string& name) const;
    void applyDensity(int screenDpi);
    void applyTabOrder();
    void applyFont();

    core::ExceptionHandler& m_errors;
    core::WaitIndicator* m_waits;
    std::unique_ptr<native::Window> m_window;
    TFont m_font;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_pixelsPerInch = 96, m_textHeight = 13;
    core::TNotifyEvent m_onCreate;
};

}  // namespace ui
