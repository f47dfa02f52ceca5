#include "core/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr char32_t kBad = core::kReplacementCharacter;

struct Step {
    std::size_t size;
    char32_t codePoint;
    bool truncated = false;

    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& step, std::ostream* out)
{
    *out << "{" << step.size << ", U+" << std::hex << static_cast<unsigned long>(step.codePoint) << std::dec
         << (step.truncated ? ", truncated}" : "}");
}

struct StepCase {
    const char* name;
    std::string utf8;
    std::vector<Step> steps;
    std::u16string utf16;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Step> stepsOf(const std::string& text)
{
    std::vector<Step> steps;
    for (std::size_t at = 0; at < text.size();) {
        const core::Utf8Step step = core::utf8Step(text, at);
        steps.push_back({step.size, step.codePoint, step.truncated});
        at += step.size;
    }
    return steps;
}

class Utf8Steps : public testing::TestWithParam<StepCase> {};

// Whole characters are one step each; anything else steps the way Windows
// converts it, one U+FFFD for each part that can start no character.
TEST_P(Utf8Steps, StepOneCharacterOrOneFaultyPartAtATime)
{
    EXPECT_EQ(stepsOf(GetParam().utf8), GetParam().steps);
    EXPECT_EQ(core::utf16FromUtf8<std::u16string>(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8Steps,
    testing::Values(
        StepCase{"Empty", "", {}, u""}, StepCase{"OneByte", "a\x7f", {{1, U'a'}, {1, 0x7F}}, u"a\x7f"},
        StepCase{"TwoBytes", "\xc3\xa9\xdf\xbf", {{2, 0xE9}, {2, 0x7FF}}, u"\u00e9\u07ff"},
        StepCase{"ThreeBytes",
                 "\xe2\x82\xac\xe0\xa0\x80\xef\xbf\xbe",
                 {{3, 0x20AC}, {3, 0x800}, {3, 0xFFFE}},
                 u"\u20ac\u0800\ufffe"},
        StepCase{"FourBytesAreTwoUnits",
                 "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
                 {{4, 0x1F600}, {4, 0x10FFFF}},
                 u"\U0001F600\U0010FFFF"},
        StepCase{"TruncatedByTheEnd", "\xc3", {{1, kBad, true}}, u"\ufffd"},
        StepCase{"ThreeBytesTruncated", "a\xe2\x82", {{1, U'a'}, {2, kBad, true}}, u"a\ufffd"},
        StepCase{"FourBytesTruncated", "\xf0\x9f\x98", {{3, kBad, true}}, u"\ufffd"},
        StepCase{"CutShortInside", "\xe2\x82z\xc3(", {{2, kBad}, {1, U'z'}, {1, kBad}, {1, U'('}}, u"\ufffdz\ufffd("},
        StepCase{"ContinuationBytesAlone", "\x80\xbf", {{1, kBad}, {1, kBad}}, u"\ufffd\ufffd"},
        StepCase{"OneContinuationTooMany", "\xc3\xa9\xa9", {{2, 0xE9}, {1, kBad}}, u"\u00e9\ufffd"},
        StepCase{"BytesThatStartNothing",
                 "\xff\xfe\xf5\x80\xf8",
                 {{1, kBad}, {1, kBad}, {1, kBad}, {1, kBad}, {1, kBad}},
                 u"\ufffd\ufffd\ufffd\ufffd\ufffd"},
        StepCase{"OverlongForms",
                 "\xc0\x80\xc1\xbf\xe0\x9f\xbf\xf0\x8f\xbf\xbf",
                 {{1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad},
                  {1, kBad}},
                 std::u16string(11, u'\ufffd')},
        StepCase{"Surrogates",
                 "\xed\xa0\x80\xed\x9f\xbf",
                 {{1, kBad}, {1, kBad}, {1, kBad}, {3, 0xD7FF}},
                 u"\ufffd\ufffd\ufffd\ud7ff"},
        StepCase{"PastTheLastCodePoint",
                 "\xf4\x90\x80\x80",
                 {{1, kBad}, {1, kBad}, {1, kBad}, {1, kBad}},
                 u"\ufffd\ufffd\ufffd\ufffd"}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(Utf8, EveryCodePointMakesTheStepItIsReadAs)
{
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        std::string text;
        core::appendUtf8(text, code);
        const core::Utf8Step step = core::utf8Step(text, 0);
        ASSERT_EQ(step.codePoint, code);
        ASSERT_EQ(step.size, text.size());
        ASSERT_FALSE(step.truncated);
        ASSERT_EQ(core::utf8FromUtf16(std::u16string_view(core::utf16FromUtf8<std::u16string>(text))), text);
    }
}

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

void PrintTo(const Utf16Case& c, std::ostream* out)
{
    *out << c.name;
}

class FromUtf16 : public testing::TestWithParam<Utf16Case> {};

TEST_P(FromUtf16, AnUnpairedSurrogateIsReplaced)
{
    EXPECT_EQ(core::utf8FromUtf16(std::u16string_view(GetParam().utf16)), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Utf16, FromUtf16,
                         testing::Values(Utf16Case{"Empty", u"", ""},
                                         Utf16Case{"Text", u"Gr\u00fc\u00df \u20ac", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},
                                         Utf16Case{"Pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
                                         Utf16Case{"HighAtTheEnd", std::u16string(u"a") + char16_t(0xD83D),
                                                   "a\xef\xbf\xbd"},
                                         Utf16Case{"HighBeforeALetter", std::u16string(1, char16_t(0xD83D)) + u"a",
                                                   "\xef\xbf\xbd"
                                                   "a"},
                                         Utf16Case{"LowAlone", std::u16string(1, char16_t(0xDE00)), "\xef\xbf\xbd"},
                                         Utf16Case{"LowThenHigh", std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
                                                   "\xef\xbf\xbd\xef\xbf\xbd"}),
                         [](const testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

}  // namespace
