// Names as SQL engines and stored designs compare them.
#pragma once

#include <algorithm>
#include <string_view>

namespace core {

// Compares two names letter case aside, the way SQL engines compare
// identifiers (ASCII letters only).
inline bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace core
