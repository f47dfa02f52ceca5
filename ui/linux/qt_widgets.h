// The window and its controls over Qt widgets. A control owns its widget, a
// child of the window's widget: destroying the control destroys the widget,
// and a widget the window took down first is noticed and left alone.
#pragma once

#include "ui/linux/qt_font.h"
#include "ui/native.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace ui {
class TControl;
class TForm;
}  // namespace ui

namespace ui::qt {

// The widget behind a control, and the window's: for the platform's own
// code (the application object) and for tests that look at the widgets.
QWidget* widgetOf(const TControl& control);
QWidget* windowOf(const TForm& form);

// What every control over a Qt widget shares: the widget, owned.
class WidgetOwner {
public:
    explicit WidgetOwner(QWidget* widget, const std::string& name);
    virtual ~WidgetOwner();
    WidgetOwner(const WidgetOwner&) = delete;
    WidgetOwner& operator=(const WidgetOwner&) = delete;

    QWidget* widget() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

// A native control of kind `Interface` over the widget.
template <class Interface>
class QtControl : public Interface, public WidgetOwner {
public:
    using WidgetOwner::WidgetOwner;

    void setBounds(int left, int top, int width, int height) override
    {
        widget()->setGeometry(left, top, width, height);
    }
    void setFont(const TFont& font) override { applyFont(widget(), font); }
};

class QtWindow final : public native::Window {
public:
    explicit QtWindow(const std::string& name);

    QWidget* widget() const { return m_window.get(); }

    void setCaption(std::string_view utf8) override;
    void setClientSize(int width, int height) override;
    void setColor(SystemColor color) override;
    void setFont(const TFont& font) override;
    int screenDpi() const override;
    int textHeight(const TFont& font) const override;
    void setTabOrder(const std::vector<native::Control*>& controls) override;
    std::unique_ptr<native::Button> addButton(const std::string& name, std::function<void()> onClick) override;
    std::unique_ptr<native::TextBox> addTextBox(const std::string& name) override;
    std::unique_ptr<native::Grid> addGrid(const std::string& name) override;

private:
    std::unique_ptr<QWidget> m_window;
};

}  // namespace ui::qt
