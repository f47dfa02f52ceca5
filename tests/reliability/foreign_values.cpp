/*
 * Builds two tables of awkward values for tests to loop over: plain texts, and SQL literals paired
 * with the text expected back. Each table is made on its first call and kept until the process
 * ends, so the large strings are built once but stay in memory. Those strings are made by rule, so
 * every run gets the same bytes.
 */
#include "tests/reliability/foreign_values.h"

#include "store/engine.h"

namespace reliability {

namespace {

constexpr std::size_t kMebibyte = 1024 * 1024;

// One unbroken run of characters, as an image pasted in base64 or a long
// address is.
std::string unbroken(std::size_t size)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text(size, '=');
    // As 7 and 64 share no factor, each block of 64 holds the whole alphabet once, and i / 64
    // shifts the next block by one: index 0 gives 'A', 1 gives 'H', 64 gives (448 + 1) % 64 = 1,
    // 'B'.
    for (std::size_t i = 0; i < size; ++i)
        text[i] = alphabet[(i * 7 + i / 64) % alphabet.size()];
    return text;
}

// One letter under a million combining acute accents: a single character
// as a reader sees it, two mebibytes long.
std::string oneCharacterOfMarks()
{
    std::string text = "e";
    for (int i = 0; i < 1024 * 1024; ++i)
        text += "\xcc\x81";
    return text;
}

std::string tenMegabytes()
{
    const std::string piece = "Grüße, 世界! 0123456789 <b>x</b>\n";
    std::string text;
    text.reserve(10 * 1024 * 1024 + piece.size());
    // Only whole pieces are added, so the text never ends inside a multi-byte character; the
    // reserve leaves room for the last piece passing the mark.
    while (text.size() < 10 * 1024 * 1024)
        text += piece;
    return text;
}

}  // namespace

const std::vector<ForeignText>& foreignTexts()
{
    // "before\0after" needs its length, 6 + 1 + 5 = 12, or it would end at the NUL. Some literals
    // are split after a hex escape because the next letter, such as the f of "five", would be read
    // as one more hex digit.
    static const std::vector<ForeignText> texts{
        {"Empty", ""},
        {"TenMegabytes", tenMegabytes()},
        {"InvalidUtf8", "ab\xff\xfe c\xc3( d\xe2\x82 e\xed\xa0\x80", true},
        {"EmbeddedNul", std::string("before\0after", 12), true},
        {"Html", "<b>bold</b> <script>alert('x')</script> <img src=x onerror=alert(1)> &amp; &lt;"},
        {"Rtf", "{\\rtf1\\ansi{\\b bold}}"},
        {"ControlCharacters", "a\x01\x02\x07\tb\x0b\x0c\x1b[31mred\x1b[0m\x7f end"},
        {"LineBreaks",
         "one\ntwo\r\nthree\rfour\xe2\x80\xa8"
         "five"},
        {"RightToLeft",
         "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xe2\x80\xae"
         "evil.txt"},
        {"Emoji", "😀 👍🏽 👨‍👩‍👧 🏳️‍🌈"},
        {"SqlLooking", "'); DROP TABLE \"Messages\"; --"},
        {"FormatLooking", "%s%s%n %d {0} ${HOME} $(id)"},
        {"UnbrokenSixteenMebibytes", unbroken(16 * kMebibyte)},
        {"SixteenMebibytesOfLineBreaks", std::string(16 * kMebibyte, '\n')},
        {"OneCharacterOfAMillionMarks", oneCharacterOfMarks()},
        {"LongerThanTheReadLimit", unbroken(store::kValueReadLimit + 8 * kMebibyte)},
    };
    return texts;
}

const std::vector<ForeignValue>& foreignValues()
{
    // The last two cases need kValueReadLimit to stay below 41943040. The JSON text has a quote at
    // each end, hence 41943042, and what is read of it is the opening quote and limit - 1 times x.
    static const std::vector<ForeignValue> values{
        {"Null", "NULL", "text", "NULL", std::nullopt},
        {"Integer", "42", "integer", "42", "42"},
        {"NegativeInteger", "-7", "integer", "-7", "-7"},
        {"LargestInteger", "9223372036854775807", "bigint", "9223372036854775807", "9223372036854775807"},
        {"Real", "1.5", "double precision", "1.5", "1.5"},
        {"RealWithoutExactBinaryForm", "0.1", "double precision", "0.1", "0.1"},
        {"Blob", "X'48656C6C6F'", nullptr, nullptr, "Hello"},
        {"BlobWithZeroBytes", "X'00FF41'", nullptr, nullptr,
         std::string("\0\xff"
                     "A",
                     3)},
        {"EmptyBlob", "X''", nullptr, nullptr, ""},
        {"Boolean", nullptr, "boolean", "true", "t"},
        {"BlobLongerThanTheReadLimit", "zeroblob(41943040)", nullptr, nullptr,
         std::string(store::kValueReadLimit, '\0'), 41943040},
        {"JsonLongerThanTheReadLimit", nullptr, "json", "to_json(repeat('x', 41943040))",
         '"' + std::string(store::kValueReadLimit - 1, 'x'), 41943042},
    };
    return values;
}

}  // namespace reliability
