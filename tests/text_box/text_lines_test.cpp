// Where a text box's lines begin: the wrapping rules on characters of fixed
// widths, and lines found again after changes to the text, which must be the
// lines of the changed text found from scratch.
#include "ui/linux/text_box/text_lines.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>
#include <random>
#include <vector>

namespace {

// Every character one unit wide, an emoji two, marks and joiners nothing;
// lines ten units wide.
qreal fixedWidth(const QString& text)
{
    qreal width = 0;
    for (const char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (category != QChar::Mark_NonSpacing && category != QChar::Other_Format)
            width += c >= 0x1F000 ? 2 : 1;
    }
    return width;
}

QStringList linesOf(const QString& text, qreal width = 10, qreal tabDistance = 4)
{
    ui::qt::TextLines lines(text, fixedWidth);
    lines.setWidth(width);
    lines.setTabDistance(tabDistance);
    QStringList found;
    for (qsizetype line = 0; line < lines.count(); ++line)
        found.append(text.mid(lines.start(line), lines.end(line) - lines.start(line)));
    return found;
}

struct Wrapping {
    const char* name;
    const char16_t* text;
    std::vector<const char16_t*> lines;
};

void PrintTo(const Wrapping& wrapping, std::ostream* out)
{
    *out << wrapping.name;
}

class Wraps : public testing::TestWithParam<Wrapping> {};

TEST_P(Wraps, AsATextBoxDoes)
{
    QStringList expected;
    for (const char16_t* line : GetParam().lines)
        expected.append(QString::fromUtf16(line));
    EXPECT_EQ(linesOf(QString::fromUtf16(GetParam().text)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Wraps,
    testing::Values(
        Wrapping{"Empty", u"", {u""}}, Wrapping{"BetweenWords", u"one two three four", {u"one two ", u"three four"}},
        Wrapping{
            "AnUnbrokenRunWhereTheLineIsFull", u"abcdefghijklmnopqrstuvwxy", {u"abcdefghij", u"klmnopqrst", u"uvwxy"}},
        Wrapping{"ALongWordStartsTheNextLineThenBreaks", u"ab cdefghijklmno", {u"ab ", u"cdefghijkl", u"mno"}},
        Wrapping{"SpacesReachPastTheEnd", u"abcdefghij   k", {u"abcdefghij   ", u"k"}},
        Wrapping{"AtEveryKindOfLineBreak",
                 u"a\nb\r\nc\rd\u2028e\u2029f",
                 {u"a\n", u"b\r\n", u"c\r", u"d\u2028", u"e\u2029", u"f"}},
        Wrapping{"AFinalLineBreakEndsAnEmptyLine", u"a\n", {u"a\n", u""}},
        Wrapping{"EmptyLines", u"\n\n", {u"\n", u"\n", u""}},
        Wrapping{"AfterAHyphen", u"abcdef-ghijkl", {u"abcdef-", u"ghijkl"}},
        Wrapping{"NotBetweenAMinusAndItsNumber", u"abcdefg-123", {u"abcdefg-12", u"3"}},
        Wrapping{"AMarkStaysWithItsLetter", u"aaaaaaaaae\u0301b", {u"aaaaaaaaae\u0301", u"b"}},
        Wrapping{"ALetterAndItsMarkGoTogether", u"aaaaaaaaaae\u0301", {u"aaaaaaaaaa", u"e\u0301"}},
        Wrapping{"NotInsideASurrogatePair", u"aaaaaaaaa\U0001F600", {u"aaaaaaaaa", u"\U0001F600"}},
        Wrapping{"NotInsideJoinedEmoji",
                 u"aaaaaaaa\U0001F468\u200D\U0001F469\u200D\U0001F467",
                 {u"aaaaaaaa", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"}},
        Wrapping{"BetweenIdeographs", u"abcdefgh \u4E00\u4E8C\u4E09", {u"abcdefgh \u4E00", u"\u4E8C\u4E09"}},
        Wrapping{"NotAtANoBreakSpace", u"abcdefgh\u00A0ij", {u"abcdefgh\u00A0i", u"j"}},
        Wrapping{"AtTabStops", u"a\tbcdefgh", {u"a\t", u"bcdefgh"}}),
    [](const testing::TestParamInfo<Wrapping>& info) { return std::string(info.param.name); });

TEST(TextLines, ACharacterWiderThanTheBoxHasALineOfItsOwn)
{
    EXPECT_EQ(linesOf(QString::fromUtf16(u"\U0001F600\U0001F600a"), 1),
              (QStringList{u"\U0001F600"_qs, u"\U0001F600"_qs, u"a"_qs}));
}

// Characters that take no room (here one letter under five thousand marks)
// still make lines of a bounded length.
TEST(TextLines, ALineHoldsABoundedNumberOfCodeUnits)
{
    const QString text = u'e' + QString(5000, QChar(0x0301));
    const QStringList lines = linesOf(text);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), ui::qt::TextLines::kLongestLine);
    EXPECT_EQ(lines[0] + lines[1], text);
}

// Text of words, unbroken runs, line breaks and marks, changed at random
// places (twenty fixed sequences, the same every run), some changes coming
// before the lines of the last one were all found: the lines found are those
// of the changed text found from scratch.
TEST(TextLines, LinesFoundAgainAfterAChangeAreTheChangedTextsLines)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const QStringList pieces{
            u"word "_qs, u"unbrokenrunofletters"_qs, u"\n"_qs, u"e\u0301"_qs, u"\U0001F600"_qs, u"  "_qs, u"\r\n"_qs,
            u"a-b"_qs};
        // Some pieces, more when the text has grown short, so that it keeps
        // shrinking and growing.
        auto somePieces = [&](int count) {
            QString text;
            for (int i = 0; i < count; ++i)
                text += pieces[static_cast<qsizetype>(random() % pieces.size())];
            return text;
        };
        QString text = somePieces(100);
        ui::qt::TextLines lines(text, fixedWidth);
        lines.setWidth(10);

        for (int change = 0; change < 1000; ++change) {
            // Sometimes before every line is found, sometimes after.
            lines.findMore(static_cast<qsizetype>(random() % 2000));
            const auto from = static_cast<qsizetype>(random() % (text.size() + 1));
            const auto removed = std::min<qsizetype>(static_cast<qsizetype>(random() % 30), text.size() - from);
            const QString added = text.size() < 50 ? somePieces(20) : random() % 3 == 0 ? QString() : somePieces(1);
            text.replace(from, removed, added);
            lines.textChanged(from, removed, added.size());

            if (random() % 4 != 0 && change != 999)
                continue;  // more changes before these lines are all found
            ui::qt::TextLines fresh(text, fixedWidth);
            fresh.setWidth(10);
            ASSERT_EQ(lines.count(), fresh.count()) << "after change " << change;
            for (qsizetype line = 0; line < fresh.count(); ++line)
                ASSERT_EQ(lines.start(line), fresh.start(line)) << "line " << line << " after change " << change;
        }
    }
}

TEST(TextLines, TheCountIsEstimatedUntilEveryLineIsFound)
{
    const QString text(100000, u'x');
    ui::qt::TextLines lines(text, fixedWidth);
    lines.setWidth(10);
    EXPECT_TRUE(lines.exists(5));
    EXPECT_FALSE(lines.complete());
    EXPECT_NEAR(static_cast<double>(lines.estimatedCount()), 10000.0, 100.0);
    while (!lines.findMore(1000)) {
    }
    EXPECT_EQ(lines.estimatedCount(), 10000);
    EXPECT_EQ(lines.lineOf(99999), 9999);
    EXPECT_EQ(lines.lineOf(100000), 9999);
}

}  // namespace
