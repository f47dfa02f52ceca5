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
#include <variant>
#include <vector>

namespace core {

// The kinds of value a design holds besides integers and strings.
struct DesignIdentifier {
    std::string name;
};
struct DesignSet {
    std::vector<std::string> members;
};
struct DesignList {
    std::vector<std::string> strings;
};

// One value of the design: an integer, a string, an identifier, a set of
// names or a list of strings.
class DesignValue : public std::variant<long long, std::string, DesignIdentifier, DesignSet, DesignList> {
public:
    using variant::variant;

    static DesignValue integer(long long value) { return DesignValue(value); }
    static DesignValue string(std::string text) { return DesignValue(std::move(text)); }
    static DesignValue identifier(std::string name) { return DesignValue(DesignIdentifier{std::move(name)}); }
    static DesignValue set(std::vector<std::string> members) { return DesignValue(DesignSet{std::move(members)}); }
    static DesignValue list(std::vector<std::string> strings) { return DesignValue(DesignList{std::move(strings)}); }

    // Each accessor raises a clear error when the value is of another kind.
    long long asInteger() const;
    const std::string& asString() const;
    const std::string& asIdentifier() const;
    bool asBoolean() const;  // the identifiers True and False
    const std::vector<std::string>& asSet() const;
    const std::vector<std::string>& asList() const;

private:
    template <class T>
    const T& as(const char* expected) const;
};

struct DesignProperty {
    std::string name;  // a dotted path such as Font.Height
    DesignValue value;
    int line = 0;  // where the design sets it
};

struct DesignObject {
    std::string name;
    std::string className;
    std::vector<DesignProperty> properties;  // in stored order
    std::vector<DesignObject> children;      // in design order
};

// The value of an enumeration that an identifier names, from a table of the
// names; any other name is an error.
template <class E, std::size_t N>
E enumValue(const DesignValue& value, const std::array<std::pair<const char*, E>, N>& names)
{
    const std::string& name = value.asIdentifier();
    for (const auto& [text, item] : names) {
        if (name == text)
            return item;
    }
    throw Exception("Invalid property value " + name);
}

// Reads a design text; raises core::Exception naming the line of a fault.
DesignObject readDesign(std::string_view text);

}  // namespace core
