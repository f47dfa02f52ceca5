// The stored design of a window: a readable text that lists the window's
// properties, then its components in design order with their properties and
// event bindings:
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     OnCreate = FormCreate
//     object Button1: TButton
//       Left = 392
//       Font.Style = []
//       Lines.Strings = (
//         'first line')
//     end
//   end
#pragma once

#include "core/exceptions.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

class DesignValue {
public:
    enum class Kind { Integer, String, Identifier, Set, List };

    static DesignValue integer(long long value);
    static DesignValue string(std::string text);
    static DesignValue identifier(std::string name);
    static DesignValue set(std::vector<std::string> members);
    static DesignValue list(std::vector<std::string> strings);

    Kind kind() const { return m_kind; }

    // Each accessor raises a clear error when the value is of another kind.
    long long asInteger() const;
    const std::string& asString() const;
    const std::string& asIdentifier() const;
    bool asBoolean() const;  // the identifiers True and False
    const std::vector<std::string>& asSet() const;
    const std::vector<std::string>& asList() const;

private:
    DesignValue(Kind kind) : m_kind(kind) {}
    const char* kindName() const;

    Kind m_kind;
    long long m_integer = 0;
    std::string m_text;
    std::vector<std::string> m_items;
};

struct DesignObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, DesignValue>> properties;  // in stored order
    std::vector<DesignObject> children;                           // in design order
};

// The value of an enumeration that an identifier names, from a table of the
// names; `where` ("Component.Property") goes into the error for any other name.
template <class E, std::size_t N>
E enumValue(const DesignValue& value, const std::array<std::pair<const char*, E>, N>& names, const std::string& where)
{
    const std::string& name = value.asIdentifier();
    for (const auto& [text, item] : names) {
        if (name == text)
            return item;
    }
    throw Exception("Error reading " + where + ": Invalid property value " + name);
}

// Reads a design text; raises core::Exception naming the line of a fault.
DesignObject readDesign(std::string_view text);

}  // namespace core
