#include "tests/reliability/foreign_values.h"

namespace reliability {

namespace {

std::string tenMegabytes()
{
    const std::string piece = "Grüße, 世界! 0123456789 <b>x</b>\n";
    std::string text;
    text.reserve(10 * 1024 * 1024 + piece.size());
    while (text.size() < 10 * 1024 * 1024)
        text += piece;
    return text;
}

}  // namespace

const std::vector<ForeignText>& foreignTexts()
{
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
    };
    return texts;
}

const std::vector<ForeignValue>& foreignValues()
{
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
    };
    return values;
}

}  // namespace reliability
