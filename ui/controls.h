// The window and its controls over Qt widgets: TForm, TButton, TRichEdit,
// TDBGrid. Each is a component whose settings come from the stored design.
// A control owns its widget, a child of the window's widget: destroying the
// control destroys the widget, and a widget the window took down first is
// noticed and left alone.
#pragma once

#include "core/component.h"
#include "core/exception_handler.h"
#include "ui/font.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class QPushButton;
class QTableView;
class QTextEdit;

namespace ui {

class TForm;

// MulDiv: a * b / c, rounded to the nearest whole number.
int mulDiv(int a, int b, int c);

class TControl : public core::TComponent {
public:
    ~TControl() override;

    QWidget* widget() const { return m_widget; }
    int TabOrder() const { return m_tabOrder; }

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;

    // Scales position and size by m/d, and the control's own fonts with them.
    virtual void ScaleBy(int m, int d);

protected:
    // Creates the control's widget, of type W, on the owning window.
    template <class W>
    TControl(core::TComponent* owner, std::string name, std::in_place_type_t<W>)
        : TControl(owner, std::move(name), new W(parentWindow(owner)))
    {
    }

    TForm& form() const;
    void applyGeometry();

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    int m_tabOrder = -1;

private:
    TControl(core::TComponent* owner, std::string name, QWidget* widget);
    static QWidget* parentWindow(core::TComponent* owner);

    QPointer<QWidget> m_widget;
};

class TButton : public TControl {
public:
    TButton(core::TComponent* owner, std::string name);

    core::TNotifyEvent OnClick;

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;

private:
    QPushButton* button() const;
};

class TRichEdit : public TControl {
public:
    TRichEdit(core::TComponent* owner, std::string name);

    // The whole text, always as plain text: what the box shows may come from
    // other people's copies and is never read as markup.
    void setText(std::string_view utf8);
    std::string text() const;

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;
    void ScaleBy(int m, int d) override;

private:
    QTextEdit* edit() const;
    TFont m_font;
    bool m_parentFont = true;
};

class TDBGrid : public TControl {
public:
    TDBGrid(core::TComponent* owner, std::string name);

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;
    void ScaleBy(int m, int d) override;

private:
    QTableView* grid() const;
    TFont m_titleFont;
};

// A window read from its stored design. Destroying it destroys its controls
// first, then its other components, each group the last-created first.
class TForm : public core::TComponent {
public:
    TForm(core::ExceptionHandler& errors, std::string name);
    ~TForm() override;

    QWidget* window() const { return m_window.get(); }
    core::ExceptionHandler& errors() const { return m_errors; }

    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    const TFont& Font() const { return m_font; }

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;

    // Runs an event handler; an error it raises goes to the application.
    void dispatch(const core::TNotifyEvent& handler, core::TComponent* sender);

    // The application's: its busy cursor.
    core::WaitIndicator* waitIndicator() const override { return m_errors.waitIndicator(); }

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

    core::ExceptionHandler& m_errors;
    std::unique_ptr<QWidget> m_window;
    TFont m_font;
    std::string m_colorName = "clBtnFace";
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_pixelsPerInch = 96, m_textHeight = 13;
    core::TNotifyEvent m_onCreate;
};

}  // namespace ui
