// OLE DB style connection strings: "Key=Value" pairs joined by ';'. A value
// that holds ';' or begins with a quote is written in double or single
// quotes, the quote doubled inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

class ConnectionString {
public:
    // Raises core::Exception for a pair without '=' or an unterminated quote.
    static ConnectionString parse(std::string_view text);

    // The value of a key (keys compare without regard to case).
    std::optional<std::string> value(std::string_view key) const;

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

}  // namespace store
