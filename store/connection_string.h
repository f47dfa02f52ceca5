// OLE DB style connection strings: "Key=Value" pairs joined by ';'. A value
// that holds ';' or begins with a quote is written in double or single
// quotes, the quote doubled inside. Read with parse(), written with write().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

class ConnectionString {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Raises core::Exception for a pair without '=' or an unterminated quote.
    static ConnectionString parse(std::string_view text);

    // The value of a key (keys compare without regard to case).
    std::optional<std::string> value(std::string_view key) const;

    // The text parse() reads back as these pairs. A value that holds ';' or a
    // quote, or begins or ends with a blank, is written in double quotes,
    // those inside doubled. Raises core::Exception for a key parse() would
    // read otherwise: one holding '=' or ';', or beginning or ending with a
    // blank.
    static std::string write(const Pairs& pairs);

private:
    Pairs m_pairs;
};

}  // namespace store
