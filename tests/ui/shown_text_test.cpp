#include "ui/shown_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

struct ShownCase {
    const char* name;
    std::string text;     // what the store read
    std::uint64_t whole;  // the value's whole size
    std::size_t longest;  // what the box shows
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShownText : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, IsTheValueOrItsStartAndHowLongTheWholeIs)
{
    EXPECT_EQ(ui::shownText(GetParam().text, GetParam().whole, GetParam().longest), GetParam().shown);
}

const std::string kNote1 = "\n[The rest of this message is not shown: it is ";

INSTANTIATE_TEST_SUITE_P(
    Values, ShownText,
    testing::Values(ShownCase{"WholeValue", "Hello", 5, kAny, "Hello"}, ShownCase{"EmptyValue", "", 0, kAny, ""},
                    ShownCase{"AsLongAsTheBoxShows", "abcd", 4, 4, "abcd"},
                    ShownCase{"LongerThanTheBoxShows", "abcdef", 6, 4,
                              "abcd" + kNote1 + "6 bytes long, and the first 4 are shown.]"},
                    // A character the cut would split is left out whole: "é" is two bytes.
                    ShownCase{"CutInsideACharacter", "ab\xc3\xa9z", 5, 3,
                              "ab" + kNote1 + "5 bytes long, and the first 2 are shown.]"},
                    ShownCase{"CutInsideAFourByteCharacter", "a\xf0\x9f\x98\x80", 5, 4,
                              "a" + kNote1 + "5 bytes long, and the first 1 are shown.]"},
                    ShownCase{"CutAfterAWholeCharacter", "ab\xc3\xa9z", 5, 4,
                              "ab\xc3\xa9" + kNote1 + "5 bytes long, and the first 4 are shown.]"},
                    // Bytes that start no character are shown as they would be without the cut.
                    ShownCase{"CutAfterBytesThatAreNoUtf8", "a\xff\x80z", 4, 3,
                              "a\xff\x80" + kNote1 + "4 bytes long, and the first 3 are shown.]"},
                    // The store read only the start: the note gives the whole size.
                    ShownCase{"ReadInPart", "abc", 40'000'000, kAny,
                              "abc" + kNote1 + "40,000,000 bytes long, and the first 3 are shown.]"},
                    ShownCase{"ReadInPartAndLongerThanTheBoxShows", "abcdef", 1'234'567, 2,
                              "ab" + kNote1 + "1,234,567 bytes long, and the first 2 are shown.]"}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace
