// The text box as a user edits it: keys, the clipboard and undo, moving along
// wrapped lines; and as a screen reader reads and changes it.
#include "ui/linux/text_box/plain_text_box.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>
#include <ostream>
#include <vector>

namespace {

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr;  // typed instead of the key, when given
};

struct Editing {
    const char* name;
    const char16_t* before;
    std::vector<Key> keys;  // from the cursor at the text's end
    const char16_t* after;
};

void PrintTo(const Editing& editing, std::ostream* out)
{
    *out << editing.name;
}

class Box : public testing::Test {
protected:
    void SetUp() override
    {
        box = std::make_unique<ui::qt::PlainTextBox>();
        box->resize(185, 89);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    }

    void press(const Key& key)
    {
        if (key.text != nullptr)
            QTest::keyClicks(box.get(), QString::fromUtf8(key.text));
        else
            QTest::keyClick(box.get(), key.key, key.modifiers);
    }

    std::unique_ptr<ui::qt::PlainTextBox> box;
};

class Edits : public Box, public testing::WithParamInterface<Editing> {};

TEST_P(Edits, AsInAnyTextBox)
{
    box->setPlainText(QString::fromUtf16(GetParam().before));
    QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
    for (const Key& key : GetParam().keys)
        press(key);
    EXPECT_EQ(box->toPlainText(), QString::fromUtf16(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Edits,
    testing::Values(Editing{"Typing", u"one", {{Qt::Key_unknown, Qt::NoModifier, " two"}}, u"one two"},
                    Editing{"ReturnBreaksTheLine",
                            u"one",
                            {{Qt::Key_Return}, {Qt::Key_unknown, Qt::NoModifier, "two"}},
                            u"one\ntwo"},
                    Editing{"BackspaceTakesOneCodePoint", u"e\u0301", {{Qt::Key_Backspace}}, u"e"},
                    Editing{"DeleteTakesAWholeCharacter", u"e\u0301x", {{Qt::Key_Home}, {Qt::Key_Delete}}, u"x"},
                    Editing{"BackspaceTakesASurrogatePairWhole", u"a\U0001F600", {{Qt::Key_Backspace}}, u"a"},
                    Editing{"TypingReplacesTheSelection",
                            u"one two",
                            {{Qt::Key_Left, Qt::ShiftModifier},
                             {Qt::Key_Left, Qt::ShiftModifier},
                             {Qt::Key_unknown, Qt::NoModifier, "X"}},
                            u"one tX"},
                    Editing{"UndoTakesBackWhatWasTyped",
                            u"one",
                            {{Qt::Key_unknown, Qt::NoModifier, " two"}, {Qt::Key_Z, Qt::ControlModifier}},
                            u"one"},
                    Editing{"RedoTypesItAgain",
                            u"one",
                            {{Qt::Key_unknown, Qt::NoModifier, " two"},
                             {Qt::Key_Z, Qt::ControlModifier},
                             {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
                            u"one two"},
                    Editing{"UndoBringsBackWhatWasDeleted",
                            u"one two",
                            {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete}, {Qt::Key_Z, Qt::ControlModifier}},
                            u"one two"},
                    Editing{"CutAndPaste",
                            u"one two",
                            {{Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
                             {Qt::Key_X, Qt::ControlModifier},
                             {Qt::Key_Home},
                             {Qt::Key_V, Qt::ControlModifier}},
                            u"twoone "},
                    Editing{"CtrlBackspaceTakesAWord", u"one two", {{Qt::Key_Backspace, Qt::ControlModifier}}, u"one "},
                    Editing{"TabIsNotTyped", u"one", {{Qt::Key_Tab}}, u"one"}),
    [](const testing::TestParamInfo<Editing>& info) { return std::string(info.param.name); });

TEST_F(Box, CopyGivesTheSelectedTextAsItIs)
{
    const QString text = QString::fromUtf16(u"<b>one</b>\ttwo\r\n\u05E9\u05DC\u05D5\u05DD \U0001F600");
    box->setPlainText(text);
    QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

// Up and Down keep to the column they started in; End stays on its line
// even where the line wrapped, not at the next line's start.
TEST_F(Box, TheCursorMovesAlongWrappedLines)
{
    box->setPlainText(QString(200, u'x'));
    ASSERT_GT(box->lineCount(), 3);
    QTest::keyClick(box.get(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box.get(), Qt::Key_Right);
    QTest::keyClick(box.get(), Qt::Key_Down);
    EXPECT_EQ(box->cursorPosition(), box->lineStart(1) + 1);
    QTest::keyClick(box.get(), Qt::Key_End);
    EXPECT_EQ(box->cursorPosition(), box->lineEnd(1));
    const QRectF secondLine = box->characterRect(box->lineStart(1));
    EXPECT_EQ(box->characterRect(box->cursorPosition()).top(), secondLine.top()) << "End went to the next line";
    QTest::keyClick(box.get(), Qt::Key_Up);
    EXPECT_EQ(box->cursorPosition(), box->lineEnd(0));
    EXPECT_EQ(box->characterRect(box->cursorPosition()).top(), box->characterRect(0).top());
}

TEST_F(Box, AScreenReaderReadsLinesAndChangesTheText)
{
    box->setPlainText(QString(40, u'x') + QStringLiteral(" end"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().editable);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 44);
    EXPECT_EQ(text->text(0, 44), box->toPlainText());
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), box->lineText(0));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, box->lineEnd(0));
    EXPECT_EQ(text->textAtOffset(42, QAccessible::WordBoundary, &start, &end), QStringLiteral("end"));
    const QRectF third = box->characterRect(3);
    EXPECT_EQ(
        text->offsetAtPoint(box->viewport()->mapToGlobal(QPointF(third.left() + 1, third.center().y()).toPoint())), 3);

    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    editable->replaceText(41, 44, QStringLiteral("start"));
    EXPECT_EQ(box->toPlainText(), QString(40, u'x') + QStringLiteral(" start"));
}

}  // namespace
