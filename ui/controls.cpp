/*
 * Builds a window and its controls from a textual design, on top of the native widgets that do the
 * drawing. TForm::loadFromDesign reads the text and has the components created through the class
 * table; each one then takes its properties by name in setDesignProperty and passes unknown names
 * to its base class. Afterwards the form sets the tab order, scales fonts and layout to the
 * screen, binds the caller's fields and runs the OnCreate handler. Controls reach their form
 * through their owner, so a control can't be built without one.
 */
#include "ui/controls.h"

#include "core/exceptions.h"
#include "store/component_classes.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ui {

// Computes a * b / c rounded to nearest, with halves away from zero, using a 64-bit product so
// that a * b can't overflow. Half the divisor is moved in the direction of the result's sign: -11
// * 120 / 96 is (-1320 - 48) / 96, which gives -14. c must not be 0.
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
    // At least one character must follow the dot, so "Font." and "FontHeight" both fail for the
    // prefix "Font". rest is left untouched on failure.
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.')
        return false;
    rest = name.substr(prefix.size() + 1);
    return true;
}

// The layout divides by the design's density and text height.
int positive(const core::DesignValue& value, const char* what)
{
    // Checked at full width before the cast to int, so the message shows the number as the design
    // gave it.
    const long long number = value.asInteger();
    if (number <= 0)
        throw core::Exception("Invalid property value " + std::to_string(number) + ": " + what +
                              " must be greater than 0");
    return static_cast<int>(number);
}

// A null owner fails the cast just as an owner of another class does, so both end in the
// exception.
TForm& owningForm(core::TComponent* owner)
{
    auto* form = dynamic_cast<TForm*>(owner);
    if (form == nullptr)
        throw core::Exception("A control needs a window as its owner");
    return *form;
}

}  // namespace

// ---- TControl

TControl::TControl(core::TComponent* owner, std::string name, std::unique_ptr<native::Control> native)
    : TComponent(owner, std::move(name)), m_native(std::move(native))
{
    // Starts with the form's current font; later changes arrive through parentFontChanged.
    m_native->setFont(form().Font());
}

TControl::~TControl() = default;

// Takes the owner as an argument because derived constructors call it while preparing the base
// class's arguments, when Owner() can't be used yet.
native::Window& TControl::parentWindow(core::TComponent* owner)
{
    return owningForm(owner).nativeWindow();
}

TForm& TControl::form() const
{
    return owningForm(Owner());
}

void TControl::applyBounds()
{
    m_native->setBounds(m_left, m_top, m_width, m_height);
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
    // Reached only for the names handled above, since the last branch returns. TabOrder is merely
    // stored; the form reads it once the whole design is loaded.
    applyBounds();
}

void TControl::ScaleBy(int m, int d)
{
    m_left = mulDiv(m_left, m, d);
    m_top = mulDiv(m_top, m, d);
    m_width = mulDiv(m_width, m, d);
    m_height = mulDiv(m_height, m, d);
    applyBounds();
}

void TControl::parentFontChanged(const TFont& font)
{
    m_native->setFont(font);
}

// ---- TButton

TButton::TButton(core::TComponent* owner, std::string name)
    : TControl(owner, name, parentWindow(owner).addButton(name, [this] {
          // Tested at the click, not at construction, because the design assigns OnClick later. A
          // button without a handler ignores clicks.
          if (OnClick)
              form().dispatch(OnClick, this);
      }))
{
}

// The downcast holds because the constructor got this native control from addButton; box() and
// grid() rely on the same pairing.
native::Button& TButton::button() const
{
    return static_cast<native::Button&>(native());
}

void TButton::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    if (name == "Caption")
        button().setCaption(value.asString());
    else if (name == "OnClick")
        OnClick = Owner()->methodAddress(value.asIdentifier());
    else
        TControl::setDesignProperty(name, value);
}

// ---- TRichEdit

TRichEdit::TRichEdit(core::TComponent* owner, std::string name)
    : TControl(owner, name, parentWindow(owner).addTextBox(name))
{
}

native::TextBox& TRichEdit::box() const
{
    return static_cast<native::TextBox&>(native());
}

void TRichEdit::setText(std::string_view utf8)
{
    box().setText(utf8);
}

std::string TRichEdit::text() const
{
    return box().text();
}

std::size_t TRichEdit::longestText() const
{
    return box().longestText();
}

void TRichEdit::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    std::string fontProperty;
    // A font property that m_font does not accept falls through the other branches to TControl
    // under its full name.
    if (subProperty(name, "Font", fontProperty) && m_font.setDesignProperty(fontProperty, value)) {
        box().setFont(m_font);
    } else if (name == "ParentFont") {
        // Only recorded: it decides whether later form font changes reach the box and whether
        // ScaleBy scales the box's own font.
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
    // With ParentFont the new font has already come from the form, so scaling here would apply the
    // growth twice. Otherwise the box's own height follows the layout's ratio: -11 scaled by 16/13
    // becomes -14.
    if (!m_parentFont) {
        m_font.Height = mulDiv(m_font.Height, m, d);
        box().setFont(m_font);
    }
}

void TRichEdit::parentFontChanged(const TFont& font)
{
    if (m_parentFont)
        TControl::parentFontChanged(font);
}

// ---- TDBGrid

TDBGrid::TDBGrid(core::TComponent* owner, std::string name) : TControl(owner, name, parentWindow(owner).addGrid(name))
{
}

native::Grid& TDBGrid::grid() const
{
    return static_cast<native::Grid&>(native());
}

void TDBGrid::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    std::string fontProperty;
    if (subProperty(name, "TitleFont", fontProperty) && m_titleFont.setDesignProperty(fontProperty, value))
        grid().setTitleFont(m_titleFont);
    else
        TControl::setDesignProperty(name, value);
}

void TDBGrid::ScaleBy(int m, int d)
{
    TControl::ScaleBy(m, d);
    // The title font is separate from the form's font and parentFontChanged does not touch it, so
    // it is scaled here in every case.
    m_titleFont.Height = mulDiv(m_titleFont.Height, m, d);
    grid().setTitleFont(m_titleFont);
}

// ---- TForm

TForm::TForm(core::ExceptionHandler& errors, core::WaitIndicator* waits, std::string name)
    : TComponent(nullptr, std::move(name)),
      m_errors(errors),
      m_waits(waits),
      m_window(native::makeWindow(Name(), errors))
{
    m_window->setFont(m_font);
}

// The components must go here: the base class is destroyed after m_window, so controls left to it
// would outlive the window they sit on.
TForm::~TForm()
{
    // Controls first, then the other components (the table before the
    // connection), each the last-created first; the window last.
    destroyComponents([](const core::TComponent& c) { return dynamic_cast<const TControl*>(&c) != nullptr; });
    destroyComponents([](const core::TComponent&) { return true; });
}

void TForm::missingComponent(const std::string& name) const
{
    throw core::Exception("Error reading design: " + Name() + " has no component " + name);
}

// Offers the font to every control; a TRichEdit with a font of its own declines it in
// parentFontChanged.
void TForm::applyFont()
{
    m_window->setFont(m_font);
    for (const auto& c : components()) {
        if (auto* control = dynamic_cast<TControl*>(c.get()))
            control->parentFontChanged(m_font);
    }
}

void TForm::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    std::string fontProperty;
    if (subProperty(name, "Font", fontProperty) && m_font.setDesignProperty(fontProperty, value)) {
        applyFont();
    } else if (name == "Caption") {
        m_window->setCaption(value.asString());
    } else if (name == "ClientWidth") {
        m_clientWidth = static_cast<int>(value.asInteger());
        m_window->setClientSize(m_clientWidth, m_clientHeight);
    } else if (name == "ClientHeight") {
        m_clientHeight = static_cast<int>(value.asInteger());
        m_window->setClientSize(m_clientWidth, m_clientHeight);
    } else if (name == "Color") {
        m_window->setColor(systemColor(value));
    } else if (name == "PixelsPerInch") {
        m_pixelsPerInch = positive(value, "a pixel density");
    } else if (name == "TextHeight") {
        m_textHeight = positive(value, "a text height");
    } else if (name == "OnCreate") {
        // Only looked up and stored here; loadFromDesign calls it after the fields are bound.
        m_onCreate = methodAddress(value.asIdentifier());
    } else {
        TComponent::setDesignProperty(name, value);
    }
}

// Runs handlers under the error guard, for clicks and OnCreate alike, then reports the wait as
// over if an indicator was given.
void TForm::dispatch(const core::TNotifyEvent& handler, core::TComponent* sender)
{
    m_errors.guard([&] { handler(sender); });
    if (m_waits != nullptr)
        m_waits->waitOver();
}

void TForm::loadFromDesign(std::string_view designText, const std::string& className,
                           const std::function<void()>& bindFields)
{
    core::DesignObject design = core::readDesign(designText);
    // Compared before anything is created, so a design for another class leaves the form as it
    // was.
    if (design.className != className)
        throw core::Exception("Error reading design: it describes " + design.className + ", not " + className);
    core::loadDesign(*this, design, componentClasses());
    // The order matters from here on: tab order and scaling need the complete set of controls and
    // the design's metrics, and the OnCreate handler may use the fields that bindFields sets.
    applyTabOrder();
    applyDensity(m_window->screenDpi());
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
    // Stable, so controls with equal TabOrder keep their order in components().
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<native::Control*> order;
    for (TControl* control : controls)
        order.push_back(&control->native());
    m_window->setTabOrder(order);
}

// Meant to run once per load: m_pixelsPerInch keeps the design's value, so a second call would
// grow the font again.
void TForm::applyDensity(int screenDpi)
{
    if (screenDpi == m_pixelsPerInch || screenDpi <= 0)
        return;
    // The font follows the density; the layout follows the font's new text
    // height, measured against the design's font at the design density.
    const int designedHeight = m_window->textHeight(m_font);
    m_font.Height = mulDiv(m_font.Height, screenDpi, m_pixelsPerInch);
    applyFont();
    // Scales the design's text height by the measured growth, which also works when the font
    // measures differently here than in the design: 13 with a growth from 14 to 17 gives 16.
    const int newTextHeight = mulDiv(m_textHeight, m_window->textHeight(m_font), designedHeight);
    if (newTextHeight == m_textHeight)
        return;
    // With a text height going from 13 to 16, a client width of 688 becomes 847.
    m_clientWidth = mulDiv(m_clientWidth, newTextHeight, m_textHeight);
    m_clientHeight = mulDiv(m_clientHeight, newTextHeight, m_textHeight);
    m_window->setClientSize(m_clientWidth, m_clientHeight);
    for (const auto& c : components()) {
        if (auto* control = dynamic_cast<TControl*>(c.get()))
            control->ScaleBy(newTextHeight, m_textHeight);
    }
    // Updated only after the loop, because the sizes above are divided by the old height.
    m_textHeight = newTextHeight;
}

}  // namespace ui
