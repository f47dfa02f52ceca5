// Stepping through UTF-8 text one character at a time, and converting it to
// and from the UTF-16 that Windows takes. Text read from the shared database
// need not be UTF-8: a byte that starts no character, or the part of one
// that is cut short, is one step and one U+FFFD of its own (the "maximal
// subparts" the Unicode standard advises, as Windows converts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct Utf8Step {
    char32_t codePoint;      // kReplacementCharacter for bytes that are no character
    std::size_t size;        // in bytes, at least 1
    bool truncated = false;  // a character's valid start that the text's end cuts short

    std::size_t utf16Units() const { return codePoint > 0xFFFF ? 2 : 1; }
};

// The character that starts at byte `at` (before the text's end).
Utf8Step utf8Step(std::string_view text, std::size_t at);

// The character's UTF-8 added to the end of `text`.
void appendUtf8(std::string& text, char32_t codePoint);

// The text as UTF-16, in any string of 16-bit units (std::u16string, or
// std::wstring on Windows).
template <class String>
String utf16FromUtf8(std::string_view utf8)
{
    using Unit = typename String::value_type;
    static_assert(sizeof(Unit) == 2);
    // Never more units than bytes: sized once, written in place, cut to fit.
    String text(utf8.size(), Unit{});
    std::size_t out = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {  // most text: no need to decode
            text[out++] = static_cast<Unit>(byte);
            ++at;
            continue;
        }
        const Utf8Step step = utf8Step(utf8, at);
        if (step.codePoint > 0xFFFF) {
            text[out++] = static_cast<Unit>(0xD800 + ((step.codePoint - 0x10000) >> 10));
            text[out++] = static_cast<Unit>(0xDC00 + ((step.codePoint - 0x10000) & 0x3FF));
        } else {
            text[out++] = static_cast<Unit>(step.codePoint);
        }
        at += step.size;
    }
    text.resize(out);
    return text;
}

// UTF-16 as UTF-8; a surrogate without its other half becomes U+FFFD.
template <class Unit>
std::string utf8FromUtf16(std::basic_string_view<Unit> utf16)
{
    static_assert(sizeof(Unit) == 2);
    std::string text;
    text.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        char32_t unit = static_cast<char16_t>(utf16[at]);
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const char32_t next = at + 1 < utf16.size() ? static_cast<char16_t>(utf16[at + 1]) : 0;
            if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++at;
            } else {
                unit = kReplacementCharacter;
            }
        }
        appendUtf8(text, unit);
    }
    return text;
}

}  // namespace core
