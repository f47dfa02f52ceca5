#include "ui/controls.h"

#include "core/exceptions.h"
#include "store/component_classes.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace ui {

int mulDiv(int a, int b, int c)
{
    long long product = static_cast<long long>(a) * b;
    long long half = std::llabs(c) / 2;
    long long rounded = ((product < 0) != (c < 0)) ? (product - half) / c : (product + half) / c;
    return static_cast<int>(rounded);
}

namespace {

// The window's controls and the store's components.
const core::ComponentClasses& componentClasses()
{
    static const core::ComponentClasses classes = [] {
        core::ComponentClasses all{
            {"TButton", core::componentFactory<TButton>()},
            {"TRichEdit", core::componentFactory<TRichEdit>()},
            {"TDBGrid", core::componentFactory<TDBGrid>()},
        };
        all.insert(store::componentClasses().begin(), store::componentClasses().end());
        return all;
    }();
    return classes;
}

// "Font.Height" → "Height" when the property belongs to `prefix`.
bool subProperty(const std::string& name, std::string_view prefix, std::string& rest)
{
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.')
        return false;
    rest = name.substr(prefix.size() + 1);
    return true;
}

// The layout divides by the design's density and text height.
int positive(const core::DesignValue& value, const char* what)
{
    const long long number = value.asInteger();
    if (number <= 0)
        throw core::Exception("Invalid property value " + std::to_string(number) + ": " + what +
                              " must be greater than 0");
    return static_cast<int>(number);
}

void applyFont(QWidget* widget, const TFont& font)
{
    widget->setFont(font.toQFont());
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, palette.color(colorRole(font.Color)));
    palette.setColor(QPalette::WindowText, palette.color(colorRole(font.Color)));
    widget->setPalette(palette);
}

}  // namespace

// ---- TControl

TControl::TControl(core::TComponent* owner, std::string name, QWidget* widget)
    : TComponent(owner, std::move(name)), m_widget(widget)
{
    m_widget->setObjectName(QString::fromStdString(Name()));
}

QWidget* TControl::parentWindow(core::TComponent* owner)
{
    auto* form = dynamic_cast<TForm*>(owner);
    if (form == nullptr)
        throw core::Exception("A control needs a window as its owner");
    return form->window();
}

TControl::~TControl()
{
    delete m_widget.data();
}

TForm& TControl::form() const
{
    auto* form = dynamic_cast<TForm*>(Owner());
    if (form == nullptr)
        throw core::Exception("Control " + Name() + " has no parent window");
    return *form;
}

void TControl::applyGeometry()
{
    m_widget->setGeometry(m_left, m_top, m_width, m_height);
}

void TControl::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    if (name == "Left")
        m_left = static_cast<int>(value.asInteger());
    else if (name == "Top")
        m_top = static_cast<int>(value.asInteger());
    else if (name == "Width")
        m_width = static_cast<int>(value.asInteger());
    else if (name == "Height")
        m_height = static_cast<int>(value.asInteger());
    else if (name == "TabOrder")
        m_tabOrder = static_cast<int>(value.asInteger());
    else
        return TComponent::setDesignProperty(name, value);
    applyGeometry();
}

void TControl::ScaleBy(int m, int d)
{
    m_left = mulDiv(m_left, m, d);
    m_top = mulDiv(m_top, m, d);
    m_width = mulDiv(m_width, m, d);
    m_height = mulDiv(m_height, m, d);
    applyGeometry();
}

// ---- TButton

TButton::TButton(core::TComponent* owner, std::string name)
    : TControl(owner, std::move(name), std::in_place_type<QPushButton>)
{
    // A focused button is pressed with Enter as well as with Space.
    button()->setAutoDefault(true);
    QObject::connect(button(), &QPushButton::clicked, button(), [this] {
        if (OnClick)
            form().dispatch(OnClick, this);
    });
}

QPushButton* TButton::button() const
{
    return static_cast<QPushButton*>(widget());
}

void TButton::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    if (name == "Caption")
        button()->setText(QString::fromStdString(value.asString()));
    else if (name == "OnClick")
        OnClick = Owner()->methodAddress(value.asIdentifier());
    else
        TControl::setDesignProperty(name, value);
}

// ---- TRichEdit

TRichEdit::TRichEdit(core::TComponent* owner, std::string name)
    : TControl(owner, std::move(name), std::in_place_type<QTextEdit>)
{
    // Tab moves the focus on, as in any other control; the box takes no tab
    // characters from the keyboard.
    edit()->setTabChangesFocus(true);
    edit()->setAcceptRichText(false);
    edit()->setLineWrapMode(QTextEdit::WidgetWidth);
}

QTextEdit* TRichEdit::edit() const
{
    return static_cast<QTextEdit*>(widget());
}

void TRichEdit::setText(std::string_view utf8)
{
    edit()->setPlainText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string TRichEdit::text() const
{
    return edit()->toPlainText().toStdString();
}

void TRichEdit::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    std::string fontProperty;
    if (subProperty(name, "Font", fontProperty) && m_font.setDesignProperty(fontProperty, value)) {
        applyFont(widget(), m_font);
    } else if (name == "ParentFont") {
        m_parentFont = value.asBoolean();
    } else if (name == "Lines.Strings") {
        std::string text;
        for (const std::string& line : value.asList())
            text += (text.empty() ? "" : "\n") + line;
        setText(text);
    } else {
        TControl::setDesignProperty(name, value);
    }
}

void TRichEdit::ScaleBy(int m, int d)
{
    TControl::ScaleBy(m, d);
    if (!m_parentFont) {
        m_font.Height = mulDiv(m_font.Height, m, d);
        applyFont(widget(), m_font);
    }
}

// ---- TDBGrid

TDBGrid::TDBGrid(core::TComponent* owner, std::string name)
    : TControl(owner, std::move(name), std::in_place_type<QTableView>)
{
    // Bound to no data: the grid has no model and shows nothing.
}

QTableView* TDBGrid::grid() const
{
    return static_cast<QTableView*>(widget());
}

void TDBGrid::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    std::string fontProperty;
    if (subProperty(name, "TitleFont", fontProperty) && m_titleFont.setDesignProperty(fontProperty, value))
        grid()->horizontalHeader()->setFont(m_titleFont.toQFont());
    else
        TControl::setDesignProperty(name, value);
}

void TDBGrid::ScaleBy(int m, int d)
{
    TControl::ScaleBy(m, d);
    m_titleFont.Height = mulDiv(m_titleFont.Height, m, d);
    grid()->horizontalHeader()->setFont(m_titleFont.toQFont());
}

// ---- TForm

TForm::TForm(core::ExceptionHandler& errors, std::string name)
    : TComponent(nullptr, std::move(name)), m_errors(errors), m_window(std::make_unique<QWidget>())
{
    m_window->setObjectName(QString::fromStdString(Name()));
    m_window->setAutoFillBackground(true);
}

TForm::~TForm()
{
    // Controls first, then the other components (the table before the
    // connection), each the last-created first.
    destroyComponents([](const core::TComponent& c) { return dynamic_cast<const TControl*>(&c) != nullptr; });
    destroyComponents([](const core::TComponent&) { return true; });
}

void TForm::missingComponent(const std::string& name) const
{
    throw core::Exception("Error reading design: " + Name() + " has no component " + name);
}

void TForm::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    std::string fontProperty;
    if (subProperty(name, "Font", fontProperty) && m_font.setDesignProperty(fontProperty, value)) {
        applyFont(m_window.get(), m_font);
    } else if (name == "Caption") {
        m_window->setWindowTitle(QString::fromStdString(value.asString()));
    } else if (name == "ClientWidth") {
        m_clientWidth = static_cast<int>(value.asInteger());
        m_window->resize(m_clientWidth, m_clientHeight);
    } else if (name == "ClientHeight") {
        m_clientHeight = static_cast<int>(value.asInteger());
        m_window->resize(m_clientWidth, m_clientHeight);
    } else if (name == "Color") {
        m_colorName = value.asIdentifier();
        QPalette palette = m_window->palette();
        palette.setColor(QPalette::Window, palette.color(colorRole(m_colorName)));
        m_window->setPalette(palette);
    } else if (name == "PixelsPerInch") {
        m_pixelsPerInch = positive(value, "a pixel density");
    } else if (name == "TextHeight") {
        m_textHeight = positive(value, "a text height");
    } else if (name == "OnCreate") {
        m_onCreate = methodAddress(value.asIdentifier());
    } else {
        TComponent::setDesignProperty(name, value);
    }
}

void TForm::dispatch(const core::TNotifyEvent& handler, core::TComponent* sender)
{
    m_errors.guard([&] { handler(sender); });
}

void TForm::loadFromDesign(std::string_view designText, const std::string& className,
                           const std::function<void()>& bindFields)
{
    core::DesignObject design = core::readDesign(designText);
    if (design.className != className)
        throw core::Exception("Error reading design: it describes " + design.className + ", not " + className);
    core::loadDesign(*this, design, componentClasses());
    applyTabOrder();
    const QScreen* screen = QGuiApplication::primaryScreen();
    applyDensity(screen != nullptr ? static_cast<int>(screen->logicalDotsPerInch() + 0.5) : m_pixelsPerInch);
    bindFields();
    if (m_onCreate)
        dispatch(m_onCreate, this);
}

void TForm::applyTabOrder()
{
    std::vector<TControl*> controls;
    for (const auto& c : components()) {
        if (auto* control = dynamic_cast<TControl*>(c.get()))
            controls.push_back(control);
    }
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1]->widget(), controls[i]->widget());
    // The chain is a ring; left alone, Qt would give the window's first
    // focus to whichever control was created first, not to the first in
    // tab order.
    if (!controls.empty())
        controls.front()->widget()->setFocus();
}

void TForm::applyDensity(int screenDpi)
{
    if (screenDpi == m_pixelsPerInch || screenDpi <= 0)
        return;
    // The font follows the density; the layout follows the font's new text
    // height, measured against the design's font at the design density.
    const QFont designed = m_font.toQFont();
    m_font.Height = mulDiv(m_font.Height, screenDpi, m_pixelsPerInch);
    applyFont(m_window.get(), m_font);
    const int newTextHeight =
        mulDiv(m_textHeight, QFontMetrics(m_font.toQFont()).height(), QFontMetrics(designed).height());
    if (newTextHeight == m_textHeight)
        return;
    m_clientWidth = mulDiv(m_clientWidth, newTextHeight, m_textHeight);
    m_clientHeight = mulDiv(m_clientHeight, newTextHeight, m_textHeight);
    m_window->resize(m_clientWidth, m_clientHeight);
    for (const auto& c : components()) {
        if (auto* control = dynamic_cast<TControl*>(c.get()))
            control->ScaleBy(newTextHeight, m_textHeight);
    }
    m_textHeight = newTextHeight;
}

}  // namespace ui
