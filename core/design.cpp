/*
 * Turns the text of a design into a tree of DesignObject and gives typed access to the values in
 * it. One Reader walks the text once: readObject collects properties and calls itself for nested
 * objects, while readValue tells the kind of a value by its first character. The reading methods
 * share a position and a line number, and each leaves the position just past what it took.
 * Malformed text raises an exception that names the line.
 */
#include "core/design.h"

#include "core/exceptions.h"

#include <cctype>
#include <charconv>

namespace core {

namespace {

// The names are picked by variant index, so they must stand in the order of DesignValue's
// alternatives, and a new alternative needs an entry here.
const char* kindName(const DesignValue& value)
{
    static constexpr const char* kNames[] = {"an integer", "a string", "an identifier", "a set", "a list"};
    return kNames[value.index()];
}

}  // namespace

// Nothing is converted: asking the string '5' for an integer raises "expected an integer, found a
// string". The reference returned points into this value and lives no longer than it does.
template <class T>
const T& DesignValue::as(const char* expected) const
{
    if (const T* value = std::get_if<T>(this))
        return *value;
    throw Exception(std::string("Invalid property value: expected ") + expected + ", found " + kindName(*this));
}

long long DesignValue::asInteger() const
{
    return as<long long>("an integer");
}

const std::string& DesignValue::asString() const
{
    return as<std::string>("a string");
}

const std::string& DesignValue::asIdentifier() const
{
    return as<DesignIdentifier>("an identifier").name;
}

bool DesignValue::asBoolean() const
{
    const std::string& name = asIdentifier();
    // The case must match: true is refused, and so is the quoted string 'True', which is not an
    // identifier.
    if (name == "True")
        return true;
    if (name == "False")
        return false;
    throw Exception("Invalid property value: expected True or False, found " + name);
}

const std::vector<std::string>& DesignValue::asSet() const
{
    return as<DesignSet>("a set").members;
}

const std::vector<std::string>& DesignValue::asList() const
{
    return as<DesignList>("a list").strings;
}

namespace {

// A small hand-written scanner: the format is line-oriented but lists may
// span lines, so it works on the whole text with a line counter.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    DesignObject readRoot()
    {
        skipSpace();
        DesignObject root = readObject();
        skipSpace();
        if (!atEnd())
            fail("text after the last 'end'");
        return root;
    }

private:
    // Names the line the scanner has reached. After skipSpace() that is the line of the next
    // token, which may lie below the incomplete one.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw Exception("Error reading design: line " + std::to_string(m_line) + ": " + what);
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The '\0' at the end matches no token, so callers can test peek() without checking for the
    // end first.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipSpace()
    {
        // Newlines are counted only here, which is enough because names, numbers and quoted
        // strings cannot contain one. The cast is needed because isspace is undefined for negative
        // char values.
        while (!atEnd() && std::isspace(static_cast<unsigned char>(peek()))) {
            if (peek() == '\n')
                ++m_line;
            ++m_pos;
        }
    }

    static bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    std::string readName()
    {
        std::size_t start = m_pos;
        while (!atEnd() && isNameChar(peek()))
            ++m_pos;
        if (start == m_pos)
            fail("a name was expected");
        return std::string(m_text.substr(start, m_pos - start));
    }

    // A dotted property path such as Font.Height.
    std::string readPath()
    {
        std::string path = readName();
        while (peek() == '.') {
            ++m_pos;
            path += '.';
            path += readName();
        }
        return path;
    }

    void expect(char c)
    {
        skipSpace();
        if (peek() != c)
            fail(std::string("'") + c + "' was expected");
        ++m_pos;
    }

    // 'text' with '' standing for one quote; adjacent pieces joined by +.
    std::string readString()
    {
        std::string text;
        for (;;) {
            // Each pass starts on an opening quote, which the callers and the check after '+' have
            // already seen.
            ++m_pos;  // opening quote
            for (;;) {
                if (atEnd() || peek() == '\n')
                    fail("unterminated string");
                char c = m_text[m_pos++];
                if (c == '\'') {
                    // A second quote right after the first is text, not the end: 'it''s' reads as
                    // it's.
                    if (peek() == '\'') {
                        text += '\'';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                text += c;
            }
            // Looks ahead for a '+', perhaps on a later line. Without one, both position and line
            // go back to just after the closing quote; restoring only the position would count the
            // same newlines twice.
            std::size_t save = m_pos;
            int saveLine = m_line;
            skipSpace();
            if (peek() == '+') {
                ++m_pos;
                skipSpace();
                if (peek() == '\'')
                    continue;
                fail("a string was expected after '+'");
            }
            m_pos = save;
            m_line = saveLine;
            return text;
        }
    }

    DesignValue readValue()
    {
        skipSpace();
        char c = peek();
        if (c == '\'')
            return DesignValue::string(readString());
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t start = m_pos;
            ++m_pos;
            while (std::isdigit(static_cast<unsigned char>(peek())))
                ++m_pos;
            long long value = 0;
            // A lone '-' and a number too large for long long both fail here. For 12.5 only 12 is
            // taken, and the '.' then fails as the start of the next property.
            auto [end, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_pos, value);
            if (ec != std::errc() || end != m_text.data() + m_pos)
                fail("invalid number");
            return DesignValue::integer(value);
        }
        if (c == '[') {
            ++m_pos;
            std::vector<std::string> members;
            skipSpace();
            // A comma is required before every member but the first, so [] is an empty set and
            // [a,] fails. If the text ends early, expect() or readName() raises the error that
            // stops the loop.
            while (peek() != ']') {
                if (!members.empty()) {
                    expect(',');
                    skipSpace();
                }
                members.push_back(readName());
                skipSpace();
            }
            ++m_pos;
            return DesignValue::set(std::move(members));
        }
        if (c == '(') {
            ++m_pos;
            std::vector<std::string> strings;
            skipSpace();
            // List items are separated by space alone, and '+' still joins: ('a' 'b' + 'c') holds
            // a and bc.
            while (peek() != ')') {
                if (peek() != '\'')
                    fail("a string was expected in the list");
                strings.push_back(readString());
                skipSpace();
            }
            ++m_pos;
            return DesignValue::list(std::move(strings));
        }
        // Tested after the numbers, because digits are name characters too.
        if (isNameChar(c))
            return DesignValue::identifier(readPath());
        fail("a value was expected");
    }

    bool atKeyword(std::string_view word) const
    {
        // Matches whole words only, so a property called endpoint is not taken for end.
        return m_text.substr(m_pos, word.size()) == word &&
               (m_pos + word.size() >= m_text.size() || !isNameChar(m_text[m_pos + word.size()]));
    }

    DesignObject readObject()
    {
        if (!atKeyword("object"))
            fail("'object' was expected");
        m_pos += 6;
        skipSpace();
        DesignObject object;
        object.name = readName();
        expect(':');
        skipSpace();
        object.className = readName();
        for (;;) {
            skipSpace();
            if (atEnd())
                fail("'end' was expected");
            if (atKeyword("end")) {
                m_pos += 3;
                return object;
            }
            // Keywords are tried before property names. Children and properties go to separate
            // lists, so their order relative to each other is not kept.
            if (atKeyword("object")) {
                object.children.push_back(readObject());
                continue;
            }
            const int line = m_line;
            std::string path = readPath();
            expect('=');
            object.properties.push_back({std::move(path), readValue(), line});
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

}  // namespace

DesignObject readDesign(std::string_view text)
{
    return Reader(text).readRoot();
}

}  // namespace core
