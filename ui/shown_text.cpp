#include "ui/shown_text.h"

#include "core/utf8.h"

#include <cstdint>

namespace ui {

namespace {

// 1234567 as "1,234,567".
std::string grouped(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

// Drops a character that the cut split, so that the cut adds no replacement
// character of its own. A split character starts at most three bytes from
// the end, at the last byte that is no continuation byte.
void endOnWholeCharacter(std::string& text)
{
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0 && core::utf8Step(text, start - 1).truncated)
        text.resize(start - 1);
}

}  // namespace

std::string shownText(std::string text, std::uint64_t whole, std::size_t longest)
{
    if (text.size() == whole && text.size() <= longest)
        return text;
    if (text.size() > longest)
        text.resize(longest);
    endOnWholeCharacter(text);
    const std::size_t shown = text.size();
    text += "\n[The rest of this message is not shown: it is " + grouped(whole) + " bytes long, and the first " +
            grouped(shown) + " are shown.]";
    return text;
}

std::string shownText(const store::TField& field, std::size_t longest)
{
    return shownText(field.AsString(), field.StoredSize(), longest);
}

}  // namespace ui
