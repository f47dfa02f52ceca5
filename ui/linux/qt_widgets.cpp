#include "ui/linux/qt_widgets.h"

#include "ui/controls.h"
#include "ui/linux/text_box/plain_text_box.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include <limits>
namespace ui::qt {

namespace {

QString fromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

class QtButton final : public QtControl<native::Button> {
public:
    QtButton(QWidget* parent, const std::string& name, std::function<void()> onClick)
        : QtControl(new QPushButton(parent), name)
    {
        // A focused button is pressed with Enter as well as with Space.
        button()->setAutoDefault(true);
        QObject::connect(button(), &QPushButton::clicked, button(), std::move(onClick));
    }

    void setCaption(std::string_view utf8) override { button()->setText(fromUtf8(utf8)); }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

// A box of our own (plain_text_box.h): Qt's text boxes take time that grows
// with the square of an unbroken run's length to lay it out, so that one long
// first message would keep every copy from starting.
class QtTextBox final : public QtControl<native::TextBox> {
public:
    QtTextBox(QWidget* parent, const std::string& name) : QtControl(new PlainTextBox(parent), name) {}

    void setText(std::string_view utf8) override { edit()->setPlainText(fromUtf8(utf8)); }
    std::string text() const override { return edit()->toPlainText().toStdString(); }
    // It lays out only the lines on the screen: any text the store reads.
    std::size_t longestText() const override { return std::numeric_limits<std::size_t>::max(); }

private:
    PlainTextBox* edit() const { return static_cast<PlainTextBox*>(widget()); }
};

class QtGrid final : public QtControl<native::Grid> {
public:
    // Bound to no data: the grid has no model and shows nothing.
    QtGrid(QWidget* parent, const std::string& name) : QtControl(new QTableView(parent), name) {}

    void setTitleFont(const TFont& font) override
    {
        static_cast<QTableView*>(widget())->horizontalHeader()->setFont(toQFont(font));
    }
};

}  // namespace

WidgetOwner::WidgetOwner(QWidget* widget, const std::string& name) : m_widget(widget)
{
    m_widget->setObjectName(QString::fromStdString(name));
}

WidgetOwner::~WidgetOwner()
{
    delete m_widget.data();
}

QWidget* widgetOf(const TControl& control)
{
    return dynamic_cast<const WidgetOwner&>(control.native()).widget();
}

QWidget* windowOf(const TForm& form)
{
    return static_cast<const QtWindow&>(form.nativeWindow()).widget();
}

QtWindow::QtWindow(const std::string& name) : m_window(std::make_unique<QWidget>())
{
    m_window->setObjectName(QString::fromStdString(name));
    m_window->setAutoFillBackground(true);
}

void QtWindow::setCaption(std::string_view utf8)
{
    m_window->setWindowTitle(fromUtf8(utf8));
}

void QtWindow::setClientSize(int width, int height)
{
    m_window->resize(width, height);
}

void QtWindow::setColor(SystemColor color)
{
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, palette.color(colorRole(color)));
    m_window->setPalette(palette);
}

void QtWindow::setFont(const TFont& font)
{
    applyFont(m_window.get(), font);
}

int QtWindow::screenDpi() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? static_cast<int>(screen->logicalDotsPerInch() + 0.5) : 0;
}

int QtWindow::textHeight(const TFont& font) const
{
    return QFontMetrics(toQFont(font)).height();
}

void QtWindow::setTabOrder(const std::vector<native::Control*>& controls)
{
    auto widget = [](native::Control* control) { return dynamic_cast<WidgetOwner&>(*control).widget(); };
    for (std::size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(widget(controls[i - 1]), widget(controls[i]));
    // The chain is a ring; left alone, Qt would give the window's first
    // focus to whichever control was created first, not to the first in
    // tab order.
    if (!controls.empty())
        widget(controls.front())->setFocus();
}

std::unique_ptr<native::Button> QtWindow::addButton(const std::string& name, std::function<void()> onClick)
{
    return std::make_unique<QtButton>(m_window.get(), name, std::move(onClick));
}

std::unique_ptr<native::TextBox> QtWindow::addTextBox(const std::string& name)
{
    return std::make_unique<QtTextBox>(m_window.get(), name);
}

std::unique_ptr<native::Grid> QtWindow::addGrid(const std::string& name)
{
    return std::make_unique<QtGrid>(m_window.get(), name);
}

}  // namespace ui::qt

namespace ui::native {

// Qt's application guards every event it hands out (app/linux), so the window
// needs no guard of its own.
std::unique_ptr<Window> makeWindow(const std::string& name, core::ExceptionHandler&)
{
    return std::make_unique<qt::QtWindow>(name);
}

}  // namespace ui::native
