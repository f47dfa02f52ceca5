// What Qt's own box cannot be compared on: once a message is shown, the box
// does nothing until someone touches it (no drawing, no resizing, no timers:
// a box that kept finding its lines or showing and hiding its scroll bar
// would use a core for as long as the program runs), and a message of a few
// short lines scrolls to its end like a long one.
#include "tests/text_box/as_in_the_window.h"
#include "ui/linux/text_box/plain_text_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <map>
#include <ostream>

namespace {

// Counts what the box and its parts are given to do.
class Work final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Timer:
        case QEvent::UpdateRequest:
        case QEvent::Show:
        case QEvent::Hide:
            ++counts[event->type()];
            break;
        default:
            break;
        }
        return false;
    }
    int total() const
    {
        int sum = 0;
        for (const auto& [type, count] : counts)
            sum += count;
        return sum;
    }
    std::map<QEvent::Type, int> counts;
};

struct Message {
    const char* name;
    QString text;
};

void PrintTo(const Message& message, std::ostream* out)
{
    *out << message.name;
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class Shown : public testing::TestWithParam<Message> {
protected:
    void SetUp() override
    {
        box.setPlainText(GetParam().text);
        ASSERT_TRUE(text_box_tests::showAsInTheWindow(box));
        for (QObject* part : watched())
            part->installEventFilter(&work);
    }

    std::vector<QObject*> watched()
    {
        return {&box, box.viewport(), box.verticalScrollBar(), box.verticalScrollBar()->parent()};
    }

    // Runs the event loop until a quiet spell in which the box was given
    // nothing to do; false if it never came within a bound far beyond any
    // finding of lines.
    bool becomesIdle()
    {
        constexpr int kQuietMilliseconds = 300;
        QElapsedTimer overall;
        overall.start();
        while (overall.elapsed() < 10'000) {
            work.counts.clear();
            QTest::qWait(kQuietMilliseconds);
            if (work.total() == 0)
                return true;
        }
        return false;
    }

    ui::qt::PlainTextBox box;
    Work work;
};

TEST_P(Shown, TheBoxBecomesIdle)
{
    EXPECT_TRUE(becomesIdle()) << "paints " << work.counts[QEvent::Paint] << ", resizes " << work.counts[QEvent::Resize]
                               << ", timers " << work.counts[QEvent::Timer] << ", shows and hides of parts "
                               << work.counts[QEvent::Show] + work.counts[QEvent::Hide] << " in the last spell";
}

TEST_P(Shown, CtrlEndScrollsToTheLastLine)
{
    // Unfocused, so that the caret does not blink: the box is then idle once
    // it has scrolled.
    box.clearFocus();
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(becomesIdle());
    const QRectF caret = box.characterRect(box.cursorPosition());
    EXPECT_EQ(box.cursorPosition(), box.toPlainText().size());
    EXPECT_TRUE(QRectF(box.viewport()->rect()).contains(caret)) << "the end is not in view";
    if (box.lineCount() > 6) {
        EXPECT_GT(box.verticalScrollBar()->value(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Shown,
    testing::Values(Message{"TwelveShortLines", QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12")},
                    Message{"SevenShortLines", QStringLiteral("a\nb\nc\nd\ne\nf\ng")},
                    Message{"OneLine", QStringLiteral("Lunch at noon?")},
                    Message{"ManyLines", repeated(QStringLiteral("a line of its own\n"), 20'000)},
                    Message{"LongWords",
                            repeated(QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän "), 2'000)},
                    Message{"AnUnbrokenRun", QString(256 * 1024, u'x')}),
    [](const testing::TestParamInfo<Message>& info) { return std::string(info.param.name); });

}  // namespace
