// What the mouse does that the differential table cannot give both boxes
// the same way: scrolling on while the button is held still past the edge
// (a timer's work), and dragging the selection to move it, which runs Qt's
// drag and drop on the X server's own pointer (moved with xdotool).
#include "tests/text_box/as_in_the_window.h"
#include "ui/linux/text_box/plain_text_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

namespace {

class Mouse : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(text_box_tests::showAsInTheWindow(box)); }

    QPoint onLine(int x, int line) const
    {
        const int height = QFontMetrics(box.font()).lineSpacing();
        return {4 + x, 4 + line * height + height / 2};
    }

    ui::qt::PlainTextBox box;
};

TEST_F(Mouse, ADragHeldStillBelowTheBoxScrollsOn)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    box.setPlainText(text);
    QWidget* area = box.viewport();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, onLine(10, 0));
    const qsizetype pressed = box.cursorPosition();
    QTest::mouseMove(area, QPoint(20, area->height() + 10));
    const int after = box.verticalScrollBar()->value();
    // No more moves: the box scrolls on by itself, and selects as it goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.verticalScrollBar()->value() >= after + 3; }, 10'000));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(20, area->height() + 10));
    const int released = box.verticalScrollBar()->value();
    EXPECT_EQ(box.anchorPosition(), pressed);
    EXPECT_GT(box.cursorPosition(), box.lineStart(released));
    QTest::qWait(400);
    EXPECT_EQ(box.verticalScrollBar()->value(), released) << "it scrolled on after the button was let go";
}

TEST_F(Mouse, DraggingTheSelectionMovesIt)
{
    box.setPlainText(QStringLiteral("alpha beta gamma"));
    box.setSelection(0, 5);
    const QPoint from = box.viewport()->mapToGlobal(box.characterRect(2).center().toPoint());
    const QPoint to = box.viewport()->mapToGlobal(box.characterRect(16).center().toPoint() + QPoint(2, 0));
    const auto at = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    QStringList script = QStringList{QStringLiteral("mousemove")} + at(from);
    script << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int step = 1; step <= 5; ++step) {
        script << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove");
        script += at(from + (to - from) * step / 5);
    }
    script << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess pointer;
    pointer.start(QStringLiteral("xdotool"), script);
    ASSERT_TRUE(pointer.waitForStarted()) << "xdotool did not start";
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.toPlainText() == QStringLiteral(" beta gammaalpha"); }, 10'000))
        << box.toPlainText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 10'000));
    EXPECT_EQ(pointer.exitCode(), 0) << pointer.readAllStandardError().toStdString();
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("alpha beta gamma")) << "the move is one step to undo";
}

}  // namespace
