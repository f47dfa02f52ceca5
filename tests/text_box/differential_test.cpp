// The same keys and clicks given to our box and to Qt's own QPlainTextEdit,
// of the same size and font, on the X server, leave the same text, cursor and
// selection: the widget users know is the yardstick. The texts are short
// enough for Qt's box to be quick.
#include "tests/support/qt_print.h"
#include "tests/text_box/as_in_the_window.h"
#include "ui/linux/text_box/plain_text_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// Where the mouse acts: a pixel from the text's left edge, on a line in view.
struct At {
    int x = 0;
    int line = 0;
};

struct Step {
    enum Kind {
        Key,
        Type,
        Click,
        DoubleClick,
        TripleClick,
        Drag,
        DoubleClickDrag,
        MiddleClick,
        Wheel,
        Preedit,
        Commit,
        ContextMenu
    } kind;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr;
    At at{}, to{};
};

Step key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Key, key, modifiers};
}
Step type(const char* text)
{
    return {Step::Type, Qt::Key_unknown, Qt::NoModifier, text};
}
Step click(At at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Click, Qt::Key_unknown, modifiers, nullptr, at};
}
Step doubleClick(At at)
{
    return {Step::DoubleClick, Qt::Key_unknown, Qt::NoModifier, nullptr, at};
}
Step tripleClick(At at)
{
    return {Step::TripleClick, Qt::Key_unknown, Qt::NoModifier, nullptr, at};
}
Step drag(At from, At to)
{
    return {Step::Drag, Qt::Key_unknown, Qt::NoModifier, nullptr, from, to};
}
Step doubleClickDrag(At from, At to)
{
    return {Step::DoubleClickDrag, Qt::Key_unknown, Qt::NoModifier, nullptr, from, to};
}
Step middleClick(At at)
{
    return {Step::MiddleClick, Qt::Key_unknown, Qt::NoModifier, nullptr, at};
}
// Notches of the wheel, down.
Step wheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Wheel, Qt::Key_unknown, modifiers, nullptr, {notches, 0}};
}
// An input method's text not yet given, and text it gives (replacing
// `at.x` code units from `at.line` before the cursor).
Step preedit(const char* text)
{
    return {Step::Preedit, Qt::Key_unknown, Qt::NoModifier, text};
}
Step commit(const char* text, At replacing = {})
{
    return {Step::Commit, Qt::Key_unknown, Qt::NoModifier, text, replacing};
}
Step contextMenu()
{
    return {Step::ContextMenu};
}
std::vector<Step> repeat(int times, std::vector<Step> steps)
{
    std::vector<Step> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), steps.begin(), steps.end());
    return all;
}
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    QString text;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
const QString kWords = QStringLiteral("The quick brown fox jumps over the lazy dog and runs far away into the woods");
const QString kLines = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven\ntwelve");

QString many(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// Either box, driven the same way.
class Driven {
public:
    virtual ~Driven() = default;
    virtual QAbstractScrollArea* widget() = 0;
    virtual QString text() = 0;
    virtual int cursor() = 0;
    virtual int anchor() = 0;
    virtual int lineHeight() = 0;

    // The entries of the context menu last opened: text, shortcut, whether
    // they can be chosen.
    QStringList menu;

    QPoint point(At at) { return {4 + at.x, 4 + at.line * lineHeight() + lineHeight() / 2}; }

    void run(const Step& step)
    {
        QWidget* area = widget()->viewport();
        switch (step.kind) {
        case Step::Key:
            QTest::keyClick(widget(), step.key, step.modifiers);
            break;
        case Step::Type:
            QTest::keyClicks(widget(), QString::fromUtf8(step.text));
            break;
        case Step::Click:
            QTest::mouseClick(area, Qt::LeftButton, step.modifiers, point(step.at));
            break;
        case Step::DoubleClick:
        case Step::TripleClick:
        case Step::DoubleClickDrag:
            QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, point(step.at));
            QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, point(step.at));
            QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, point(step.at));
            QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, point(step.at));
            if (step.kind == Step::DoubleClickDrag)
                QTest::mouseMove(area, point(step.to));
            QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier,
                                point(step.kind == Step::DoubleClickDrag ? step.to : step.at));
            if (step.kind == Step::TripleClick)
                QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, point(step.at));
            break;
        case Step::MiddleClick:
            QTest::mouseClick(area, Qt::MiddleButton, Qt::NoModifier, point(step.at));
            break;
        case Step::Wheel: {
            const QPoint at = point({10, 1});
            QWheelEvent event(at, area->mapToGlobal(at), QPoint(), QPoint(0, -120 * step.at.x), Qt::NoButton,
                              step.modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &event);
            break;
        }
        case Step::Preedit: {
            QInputMethodEvent event(QString::fromUtf8(step.text), {});
            QApplication::sendEvent(widget(), &event);
            break;
        }
        case Step::Commit: {
            QInputMethodEvent event;
            event.setCommitString(QString::fromUtf8(step.text), -step.at.line, step.at.x);
            QApplication::sendEvent(widget(), &event);
            break;
        }
        case Step::ContextMenu: {
            menu.clear();
            QTimer::singleShot(0, [this] {
                QWidget* popup = QApplication::activePopupWidget();
                if (popup == nullptr)
                    return;
                for (QAction* action : popup->actions()) {
                    const QString text = action->text();
                    const QString shortcut = text.contains(u'\t')
                                                 ? text.section(u'\t', 1)
                                                 : action->shortcut().toString(QKeySequence::NativeText);
                    menu.append(action->isSeparator() ? QStringLiteral("-")
                                                      : text.section(u'\t', 0, 0) + u'|' + shortcut + u'|' +
                                                            (action->isEnabled() ? u'+' : u'-'));
                }
                popup->close();
            });
            const QPoint at = point({10, 0});
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
            QApplication::sendEvent(area, &event);
            QTest::qWait(0);  // a menu opened as a popup is read and closed
            break;
        }
        case Step::Drag:
            QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, point(step.at));
            QTest::mouseMove(area, point({(step.at.x + step.to.x) / 2, step.at.line}));
            QTest::mouseMove(area, point(step.to));
            QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, point(step.to));
            break;
        }
    }
};

class Ours final : public Driven {
public:
    ui::qt::PlainTextBox box;
    QAbstractScrollArea* widget() override { return &box; }
    QString text() override { return box.toPlainText(); }
    int cursor() override { return static_cast<int>(box.cursorPosition()); }
    int anchor() override { return static_cast<int>(box.anchorPosition()); }
    int lineHeight() override { return QFontMetrics(box.font()).lineSpacing(); }
};

class Qts final : public Driven {
public:
    QPlainTextEdit box;
    QAbstractScrollArea* widget() override { return &box; }
    QString text() override { return box.toPlainText(); }
    int cursor() override { return box.textCursor().position(); }
    int anchor() override { return box.textCursor().anchor(); }
    int lineHeight() override { return static_cast<int>(box.cursorRect(QTextCursor(box.document())).height()); }
};

class AsQtsOwn : public testing::TestWithParam<Case> {};

TEST_P(AsQtsOwn, TextCursorAndSelection)
{
    Ours ours;
    Qts qts;
    for (Driven* driven : std::initializer_list<Driven*>{&ours, &qts})
        ASSERT_TRUE(text_box_tests::showAsInTheWindow(*driven->widget()));
    ASSERT_EQ(ours.lineHeight(), qts.lineHeight()) << "the boxes' lines differ in height";
    // A third click counts as a triple-click for as long on a loaded machine
    // as on a quiet one, in both boxes.
    QApplication::setDoubleClickInterval(2000);
    ours.box.setPlainText(GetParam().text);
    qts.box.setPlainText(GetParam().text);
    QApplication::clipboard()->clear();
    int number = 0;
    for (const Step& step : GetParam().steps) {
        ++number;
        for (Driven* driven : std::initializer_list<Driven*>{&ours, &qts}) {
            driven->widget()->activateWindow();
            driven->widget()->setFocus();
            driven->run(step);
        }
        ASSERT_EQ(ours.text(), qts.text()) << "after step " << number;
        ASSERT_EQ(ours.cursor(), qts.cursor()) << "after step " << number;
        ASSERT_EQ(ours.anchor(), qts.anchor()) << "after step " << number;
        ASSERT_EQ(ours.menu, qts.menu) << "after step " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AsQtsOwn,
    testing::Values(
        Case{"ArrowsAndShift", kWords, {key(Qt::Key_Right), key(Qt::Key_Right, Shift), key(Qt::Key_Left)}},
        Case{"CtrlArrowsByWords",
             kWords,
             {key(Qt::Key_Right, Ctrl), key(Qt::Key_Right, Ctrl), key(Qt::Key_Right, Ctrl | Shift),
              key(Qt::Key_Left, Ctrl), key(Qt::Key_End, Ctrl), key(Qt::Key_Left, Ctrl | Shift)}},
        Case{"EndOnAWrappedLineStopsBeforeItsSpace", kWords, {key(Qt::Key_End), type("X")}},
        Case{"ShiftEndOnAWrappedLine", kWords, {key(Qt::Key_Right), key(Qt::Key_End, Shift)}},
        Case{"HomeOnAWrappedLine", kWords, {key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Home, Shift)}},
        Case{"ShiftUpAndDownAtTheFirstAndLastLines",
             kWords,
             {key(Qt::Key_Right), key(Qt::Key_Up, Shift), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Down),
              key(Qt::Key_Down), key(Qt::Key_Down, Shift), key(Qt::Key_Up)}},
        Case{"UpAndDownKeepTheColumn",
             QStringLiteral("a long first line here\nab\nanother long line"),
             {key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Up, Shift)}},
        Case{"DownAlongWrappedWords", kWords, repeat(6, {key(Qt::Key_Right)}) + repeat(4, {key(Qt::Key_Down)})},
        Case{"PageDownAndUp", many(40), {key(Qt::Key_PageDown), key(Qt::Key_PageDown), key(Qt::Key_PageUp, Shift)}},
        Case{"CtrlHomeAndEnd", many(20), {key(Qt::Key_End, Ctrl), key(Qt::Key_Home, Ctrl | Shift)}},
        Case{"SelectAllAndType", kWords, {key(Qt::Key_A, Ctrl), type("new")}},
        Case{"BackspaceAndDelete",
             kWords,
             {key(Qt::Key_Right, Ctrl), key(Qt::Key_Backspace), key(Qt::Key_Delete), key(Qt::Key_Backspace, Ctrl),
              key(Qt::Key_Delete, Ctrl)}},
        Case{"UndoTakesBackTheTypedRunWhole", kWords, {type("abc def"), key(Qt::Key_Z, Ctrl)}},
        Case{"UndoTakesBackTheBackspacesWhole",
             kWords,
             {key(Qt::Key_End, Ctrl), key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
              key(Qt::Key_Z, Ctrl)}},
        Case{"UndoTakesBackTheDeletesWhole",
             kWords,
             {key(Qt::Key_Delete), key(Qt::Key_Delete), key(Qt::Key_Delete), key(Qt::Key_Z, Ctrl)}},
        Case{"UndoSeparatesTypingFromDeleting",
             kWords,
             {type("xy"), key(Qt::Key_Backspace), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl)}},
        Case{"UndoKeepsEveryStep", QString(),
             repeat(150, {type("a"), key(Qt::Key_Return)}) + repeat(300, {key(Qt::Key_Z, Ctrl)})},
        Case{"UndoAfterPastingAmidTyping",
             kWords,
             {key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_C, Ctrl), key(Qt::Key_End, Ctrl), type("ab"),
              key(Qt::Key_V, Ctrl), type("cd"), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl)}},
        Case{"UndoAfterTypingOverASelection",
             kWords,
             {key(Qt::Key_Right, Ctrl | Shift), type("xyz"), key(Qt::Key_Backspace), key(Qt::Key_Z, Ctrl),
              key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl)}},
        Case{"BackspacesThenDeletesAreOneStep",
             kWords,
             {key(Qt::Key_Right, Ctrl), key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Delete),
              key(Qt::Key_Delete), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl)}},
        Case{"TypingAfterMovingAwayAndBack",
             kWords,
             {type("ab"), key(Qt::Key_Left), key(Qt::Key_Right), type("c"), key(Qt::Key_Left), type("d"),
              key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl)}},
        Case{"RedoIsGoneAfterAnEdit",
             kWords,
             {type("ab"), key(Qt::Key_Z, Ctrl), type("c"), key(Qt::Key_Z, Ctrl | Shift), key(Qt::Key_Z, Ctrl),
              key(Qt::Key_Z, Ctrl | Shift)}},
        Case{"RedoAfterUndo",
             kWords,
             {type("ab"), key(Qt::Key_Return), type("cd"), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl),
              key(Qt::Key_Z, Ctrl | Shift)}},
        Case{"CutAndPaste",
             kWords,
             {key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_X, Ctrl), key(Qt::Key_End, Ctrl), key(Qt::Key_V, Ctrl)}},
        Case{"CopyAndPaste", kWords, {key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_C, Ctrl), key(Qt::Key_V, Ctrl)}},
        Case{"Click", kWords, {click({40, 1}), click({10, 0}, Shift)}},
        Case{"ClickPastALineEnd", kLines, {click({150, 2})}},
        Case{"DoubleClickSelectsAWord", kWords, {doubleClick({40, 0})}},
        Case{"TripleClickSelectsTheLine", kWords, {tripleClick({40, 1})}},
        Case{"DragSelects", kWords, {drag({10, 0}, {60, 1})}},
        Case{"DragSelectsBackwards", kWords, {drag({60, 2}, {5, 0})}},
        Case{"WordsAndPunctuation", QStringLiteral("foo.bar, baz(qux) -- end's \"q\" a+b=c"),
             repeat(9, {key(Qt::Key_Right, Ctrl)}) + repeat(4, {key(Qt::Key_Left, Ctrl)}) +
                 std::vector<Step>{key(Qt::Key_Backspace, Ctrl), key(Qt::Key_Delete, Ctrl)}},
        Case{"DoubleClickOnPunctuation", QStringLiteral("foo.bar, baz(qux)"), {doubleClick({20, 0})}},
        Case{"DoubleClickOnASpace", QStringLiteral("one   two three"), {doubleClick({27, 0})}},
        Case{"ShiftClickAfterADoubleClick", kWords, {doubleClick({40, 0}), click({30, 2}, Shift)}},
        Case{"ShiftClickAfterAClickAfterADoubleClick",
             kWords,
             {doubleClick({40, 0}), click({20, 1}), click({30, 2}, Shift)}},
        Case{"ShiftClickAfterATripleClick", kLines, {tripleClick({10, 2}), click({10, 4}, Shift)}},
        Case{"ShiftClickOnAWordAfterADoubleClick", kWords, {doubleClick({10, 0}), click({52, 1}, Shift)}},
        Case{"ClickBelowTheText", kLines, {click({20, 5}), click({20, 6}, Shift)}},
        Case{"TripleClickInAParagraphOfMany", kLines, {tripleClick({10, 2}), type("x")}},
        Case{"ClickInTheSelectionPutsTheCursorThere", kWords, {key(Qt::Key_A, Ctrl), click({40, 1})}},
        Case{"DoubleClickThenDragExtendsByWords", kWords, {doubleClickDrag({10, 0}, {60, 1})}},
        Case{"TabsNearTheRightEdge",
             QStringLiteral("abcdefghij\tk\tl\tm\tn\to"),
             {key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Down)}},
        Case{"TabsThatReachTheEdge",
             QStringLiteral("a\tb\tc\td\te\tf\tg\th\ti\tj"),
             {key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_End),
              key(Qt::Key_Home, Ctrl), key(Qt::Key_Down), key(Qt::Key_Down)}},
        Case{"ATabBeforeALongWord",
             QStringLiteral("abc\t\tabcdefghijklmnopqrstuvwxyz\tend of it"),
             {key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_Home), key(Qt::Key_Up, Shift)}},
        Case{"AnUnbrokenRun", QString(120, u'x'), {key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_End)}},
        Case{"RightToLeftArrows",
             QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
             {key(Qt::Key_Left), key(Qt::Key_Left), key(Qt::Key_Left, Ctrl), key(Qt::Key_Right, Shift)}},
        Case{"RightToLeftLinesWrapAndMove",
             QString::fromUtf16(u"\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D6\u05D7\u05D8 \u05D9\u05DA\u05DB "
                                u"\u05DC\u05DD\u05DE \u05DF\u05E0\u05E1 \u05E2\u05E3\u05E4 \u05E5\u05E6\u05E7 "
                                u"\u05E8\u05E9\u05EA \u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D6\u05D7\u05D8"),
             {key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_Home, Shift), key(Qt::Key_Right, Ctrl),
              key(Qt::Key_Left, Ctrl | Shift), click({100, 1}), doubleClick({60, 0})}},
        Case{"ArabicJoinedLetters",
             QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                                u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                                u"\u0645\u0631\u062D\u0628\u0627"),
             {key(Qt::Key_Left), key(Qt::Key_Left), key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_Backspace)}},
        Case{"MixedDirections",
             QString::fromUtf16(u"abc \u05D0\u05D1\u05D2 def"),
             {key(Qt::Key_Right, Ctrl), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right, Shift),
              key(Qt::Key_End), key(Qt::Key_Left, Ctrl)}},
        Case{"IdeographsWrapBetweenThem",
             QString::fromUtf16(u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u4E00\u4E8C\u4E09"
                                u"\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u4E00\u4E8C\u4E09\u56DB\u4E94"),
             {key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Right, Ctrl), key(Qt::Key_Home, Ctrl),
              key(Qt::Key_Down, Shift)}},
        Case{"EmojiAndFlags",
             QString::fromUtf16(
                 u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FDc"),
             {key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right),
              key(Qt::Key_Right), key(Qt::Key_Backspace), key(Qt::Key_Delete)}},
        Case{"KerningAtTheEdge",
             QStringLiteral("AVAVAVAVAV To Ty Tw AVAVAV WAVE Yo Ta AV AV AV"),
             {key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_End), key(Qt::Key_Down), key(Qt::Key_End)}},
        Case{"CombiningMarks",
             QString::fromUtf16(u"e\u0301a\u0308o"),
             {key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Backspace), key(Qt::Key_Delete)}},
        Case{"MiddleClickPastesTheSelection",
             kWords,
             {key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_End, Ctrl), middleClick({30, 1})}},
        Case{"TheWheelScrolls", many(40), {wheel(1), click({10, 0}), wheel(2), click({10, 2}, Shift)}},
        Case{"CtrlAndTheWheel", many(40), {wheel(1, Ctrl), click({10, 3}), wheel(-1, Ctrl), click({10, 4})}},
        Case{"AnInputMethodsText",
             kWords,
             {key(Qt::Key_Right, Ctrl), preedit("ka"), preedit("kan"), commit("\xE6\xBC\xA2"), preedit("ji"),
              commit("\xE5\xAD\x97"), key(Qt::Key_Z, Ctrl), type("ab"), commit("c"), key(Qt::Key_Z, Ctrl),
              key(Qt::Key_Z, Ctrl)}},
        Case{"AnInputMethodReplacesWhatWasTyped", kWords, {type("ab"), commit("X", {1, 2}), key(Qt::Key_Z, Ctrl)}},
        Case{"TheContextMenu",
             kWords,
             {contextMenu(), key(Qt::Key_Right, Shift), contextMenu(), key(Qt::Key_C, Ctrl), type("x"), contextMenu(),
              key(Qt::Key_A, Ctrl), key(Qt::Key_Delete), contextMenu()}},
        Case{"ShiftInsertAndCtrlInsert",
             kWords,
             {key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_Insert, Ctrl), key(Qt::Key_End, Ctrl),
              key(Qt::Key_Insert, Shift), key(Qt::Key_Home, Shift), key(Qt::Key_Delete, Shift)}},
        Case{"CtrlKTakesTheRestOfTheLine",
             kLines,
             {key(Qt::Key_Right), key(Qt::Key_K, Ctrl), key(Qt::Key_Z, Ctrl), key(Qt::Key_End), key(Qt::Key_K, Ctrl),
              key(Qt::Key_Left), key(Qt::Key_K, Ctrl), key(Qt::Key_Home, Shift), key(Qt::Key_Down, Shift),
              key(Qt::Key_K, Ctrl)}},
        Case{"CtrlUpAndDown", many(30), {key(Qt::Key_Down, Ctrl), key(Qt::Key_Down), key(Qt::Key_Up, Ctrl)}},
        Case{"ShiftHomeAndEndOnWrappedLines",
             kWords,
             {key(Qt::Key_Down), key(Qt::Key_Right), key(Qt::Key_End, Shift), key(Qt::Key_Home, Shift),
              key(Qt::Key_Home, Shift)}},
        Case{"ReturnAndBackspaceAcrossLines", kLines, {key(Qt::Key_End), key(Qt::Key_Delete), key(Qt::Key_Return)}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
