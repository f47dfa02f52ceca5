// The keyboard on the shown window: Tab and Shift+Tab move along the tab
// order from every control, and a focused button is pressed with Space and
// with Enter. Keys reach the window through the window system's path (QTest
// on the QWindow) and go to whichever control has the focus.
#include "tests/support/form_fixture.h"

#include <QApplication>
#include <QTest>

#include <ostream>
#include <string>
#include <vector>

using testing_support::Cell;
using testing_support::click;
using testing_support::FormTest;
using testing_support::Row;
using testing_support::textBox;

namespace {

class Keyboard : public FormTest {
protected:
    void showActive()
    {
        QWidget* window = windowOf(*form);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(windowOf(*form)->windowHandle(), key, modifiers);
    }

    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(windowOf(*form)->windowHandle(), static_cast<char>(c.toLatin1()));
    }

    ui::TControl* control(const std::string& name) { return dynamic_cast<ui::TControl*>(form->FindComponent(name)); }
};

struct TabStep {
    const char* from;
    Qt::KeyboardModifiers modifiers;  // Shift for Shift+Tab
    const char* to;
};

void PrintTo(const TabStep& step, std::ostream* out)
{
    *out << step.from << (step.modifiers == Qt::ShiftModifier ? " Shift+Tab" : " Tab");
}

class TabKey : public Keyboard, public testing::WithParamInterface<TabStep> {};

TEST_P(TabKey, MovesAlongTheTabOrderFromEveryControl)
{
    createMessages({{Cell("a"), Cell("first")}});
    createForm();
    showActive();
    widgetOf(*control(GetParam().from))->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), widgetOf(*control(GetParam().from)));
    press(GetParam().modifiers == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, GetParam().modifiers);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus != nullptr ? focus->objectName().toStdString() : "nothing", GetParam().to);
    EXPECT_EQ(textBox(*form)->toPlainText(), QStringLiteral("first")) << "the key was typed into the text box";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TabKey,
    testing::Values(TabStep{"DBGrid1", Qt::NoModifier, "RichEdit1"}, TabStep{"RichEdit1", Qt::NoModifier, "Button1"},
                    TabStep{"Button1", Qt::NoModifier, "Refresh"}, TabStep{"Refresh", Qt::NoModifier, "DBGrid1"},
                    TabStep{"DBGrid1", Qt::ShiftModifier, "Refresh"},
                    TabStep{"RichEdit1", Qt::ShiftModifier, "DBGrid1"},
                    TabStep{"Button1", Qt::ShiftModifier, "RichEdit1"},
                    TabStep{"Refresh", Qt::ShiftModifier, "Button1"}),
    [](const testing::TestParamInfo<TabStep>& info) {
        return std::string(info.param.from) + (info.param.modifiers == Qt::ShiftModifier ? "ShiftTab" : "Tab");
    });

// A user who clicked into the text box leaves it with the keyboard alone:
// Tab, then Space presses Button1; Shift+Tab comes back and typing lands in
// the box again.
TEST_F(Keyboard, FromTheTextBoxTheButtonsAreReachedWithoutTheMouse)
{
    createMessages();
    createForm();
    showActive();
    QTest::mouseClick(widgetOf(*form->RichEdit1), Qt::LeftButton);
    type(QStringLiteral("ab"));
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    type(QStringLiteral("c"));
    EXPECT_EQ(textBox(*form)->toPlainText(), QStringLiteral("abc"));
    EXPECT_TRUE(errors.messages.empty());
}

struct ButtonKey {
    const char* button;
    Qt::Key key;
    const char* keyName;
};

void PrintTo(const ButtonKey& c, std::ostream* out)
{
    *out << c.button << " " << c.keyName;
}

class PressedButton : public Keyboard, public testing::WithParamInterface<ButtonKey> {};

// Button1 adds a row. Refresh shows its effect on a record a refused add left
// pending: re-reading writes it first.
TEST_P(PressedButton, RunsItsHandler)
{
    createMessages();
    db->refuseInserts("Messages", "refused");
    createForm();
    showActive();
    click(form->Button1);
    ASSERT_EQ(errors.messages.size(), 1u);
    db->allowInserts("Messages");

    widgetOf(*control(GetParam().button))->setFocus(Qt::OtherFocusReason);
    press(GetParam().key);
    const std::size_t expected = std::string(GetParam().button) == "Button1" ? 2 : 1;
    EXPECT_EQ(messages(), std::vector<Row>(expected, Row{Cell("Test"), Cell("Hello")}));
    EXPECT_EQ(errors.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PressedButton,
    testing::Values(ButtonKey{"Button1", Qt::Key_Space, "Space"}, ButtonKey{"Button1", Qt::Key_Return, "Return"},
                    ButtonKey{"Button1", Qt::Key_Enter, "KeypadEnter"}, ButtonKey{"Refresh", Qt::Key_Space, "Space"},
                    ButtonKey{"Refresh", Qt::Key_Return, "Return"}, ButtonKey{"Refresh", Qt::Key_Enter, "KeypadEnter"}),
    [](const testing::TestParamInfo<ButtonKey>& info) { return std::string(info.param.button) + info.param.keyName; });

}  // namespace
