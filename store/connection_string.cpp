#include "store/connection_string.h"

#include "core/component.h"
#include "core/exceptions.h"

namespace store {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

ConnectionString ConnectionString::parse(std::string_view text)
{
    ConnectionString result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eq = text.find('=', pos);
        std::size_t semi = text.find(';', pos);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            std::string_view rest = trim(text.substr(pos, semi == std::string_view::npos ? text.npos : semi - pos));
            if (!rest.empty())
                throw core::Exception("Invalid connection string: '" + std::string(rest) + "' has no value");
            pos = semi == std::string_view::npos ? text.size() : semi + 1;
            continue;
        }
        std::string key(trim(text.substr(pos, eq - pos)));
        pos = eq + 1;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        std::string value;
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            char quote = text[pos++];
            for (;;) {
                if (pos >= text.size())
                    throw core::Exception("Invalid connection string: unterminated quote in the value of " + key);
                char c = text[pos++];
                if (c == quote) {
                    if (pos < text.size() && text[pos] == quote) {
                        value += quote;
                        ++pos;
                        continue;
                    }
                    break;
                }
                value += c;
            }
            while (pos < text.size() && text[pos] != ';') {
                if (text[pos] != ' ' && text[pos] != '\t')
                    throw core::Exception("Invalid connection string: text after the quoted value of " + key);
                ++pos;
            }
        } else {
            std::size_t end = text.find(';', pos);
            value = std::string(trim(text.substr(pos, end == std::string_view::npos ? text.npos : end - pos)));
            pos = end == std::string_view::npos ? text.size() : end;
        }
        if (pos < text.size())
            ++pos;  // the ';'
        result.m_pairs.emplace_back(std::move(key), std::move(value));
    }
    return result;
}

std::optional<std::string> ConnectionString::value(std::string_view key) const
{
    // The last occurrence wins, as with OLE DB.
    for (auto it = m_pairs.rbegin(); it != m_pairs.rend(); ++it) {
        if (core::sameName(it->first, key))
            return it->second;
    }
    return std::nullopt;
}

}  // namespace store
