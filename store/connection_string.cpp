/*
 * Reads connection strings into ordered pairs, looks up values in them, and writes pairs back as
 * text. parse() moves a single position through the text and takes one pair per turn. write() does
 * the reverse and uses the same trim(), so both agree on what an outer blank is. Repeated keys are
 * all kept by parse(); value() chooses between them.
 */
#include "store/connection_string.h"

#include "core/exceptions.h"
#include "core/names.h"

namespace store {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Whether parse() would read the text back as something else when it stands
// unquoted: it would be cut at ';', lose its outer blanks, or be taken as
// quoted.
bool needsQuotes(std::string_view value)
{
    // A quote anywhere in the value counts, though parse() gives meaning only to a leading one.
    // trim() can only shorten, so a different size means an outer blank.
    return value.find_first_of(";\"'") != std::string_view::npos || trim(value).size() != value.size();
}

}  // namespace

ConnectionString ConnectionString::parse(std::string_view text)
{
    ConnectionString result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eq = text.find('=', pos);
        std::size_t semi = text.find(';', pos);
        // Without a '=' before the next ';' this stretch holds no pair. Empty stretches, as in
        // "A=1;;B=2", are skipped, while the B in "A=1;B" raises the error.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            std::string_view rest = trim(text.substr(pos, semi == std::string_view::npos ? text.npos : semi - pos));
            if (!rest.empty())
                throw core::Exception("Invalid connection string: '" + std::string(rest) + "' has no value");
            pos = semi == std::string_view::npos ? text.size() : semi + 1;
            continue;
        }
        std::string key(trim(text.substr(pos, eq - pos)));
        pos = eq + 1;
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        std::string value;
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            char quote = text[pos++];
            for (;;) {
                if (pos >= text.size())
                    throw core::Exception("Invalid connection string: unterminated quote in the value of " + key);
                char c = text[pos++];
                if (c == quote) {
                    // A doubled quote stands for one and a single quote ends the value:
                    // A="x;""y";B=2 gives x;"y for A, with the inner ';' kept.
                    if (pos < text.size() && text[pos] == quote) {
                        value += quote;
                        ++pos;
                        continue;
                    }
                    break;
                }
                value += c;
            }
            // Blanks between the closing quote and the ';' are dropped; those inside the quotes
            // were kept, as a quoted value is never trimmed.
            while (pos < text.size() && text[pos] != ';') {
                if (!isBlank(text[pos]))
                    throw core::Exception("Invalid connection string: text after the quoted value of " + key);
                ++pos;
            }
        } else {
            // Only the first '=' ends the key, so a later one belongs to the value: A=b=c gives
            // b=c.
            std::size_t end = text.find(';', pos);
            value = std::string(trim(text.substr(pos, end == std::string_view::npos ? text.npos : end - pos)));
            pos = end == std::string_view::npos ? text.size() : end;
        }
        // Both branches stop on the ';' or at the end of the text, so the next pair starts just
        // past it.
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

std::string ConnectionString::write(const Pairs& pairs)
{
    std::string text;
    for (const auto& [key, value] : pairs) {
        // Keys have no quoted form, so one that parse() would split or trim is refused.
        if (key.find_first_of("=;") != std::string::npos || trim(key).size() != key.size())
            throw core::Exception("Invalid connection string: the key '" + key + "' cannot be written");
        if (!text.empty())
            text += ';';
        text += key;
        text += '=';
        if (!needsQuotes(value)) {
            text += value;
            continue;
        }
        text += '"';
        // Doubling the inner quotes turns a;"b into "a;""b".
        for (char c : value) {
            text += c;
            if (c == '"')
                text += '"';
        }
        text += '"';
    }
    return text;
}

}  // namespace store
