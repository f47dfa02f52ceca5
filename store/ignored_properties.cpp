#include "store/ignored_properties.h"

#include "core/exceptions.h"

#include <algorithm>
#include <span>

namespace store {

namespace {

struct IgnoredProperty {
    std::string_view component;
    std::string_view name;
    std::span<const std::string_view> values;  // the identifiers it takes; none: True or False
};

constexpr std::string_view kConnectModes[] = {
    "cmUnknown",       "cmRead",           "cmWrite",          "cmReadWrite",
    "cmShareDenyRead", "cmShareDenyWrite", "cmShareExclusive", "cmShareDenyNone",
};
constexpr std::string_view kCursorTypes[] = {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"};

constexpr IgnoredProperty kIgnored[] = {
    // Every copy shares the database with the others whatever the mode
    // asks: the engines share it deny-none anyway, each copy holding the
    // engine's own locks only while a statement needs them.
    {"TADOConnection", "Mode", kConnectModes},
    // No login dialog is ever shown: a server's credentials come from
    // libpq's own sources (a password file, a service file, the
    // environment), and the program keeps none.
    {"TADOConnection", "LoginPrompt", {}},
    // The dataset holds only the current record, so how a cursor would move
    // through the others changes nothing.
    {"TADOTable", "CursorType", kCursorTypes},
};

}  // namespace

bool readIgnoredProperty(std::string_view component, std::string_view name, const core::DesignValue& value)
{
    const auto* property = std::find_if(std::begin(kIgnored), std::end(kIgnored), [&](const IgnoredProperty& p) {
        return p.component == component && p.name == name;
    });
    if (property == std::end(kIgnored))
        return false;
    if (property->values.empty()) {
        static_cast<void>(value.asBoolean());  // checked, not kept
    } else if (std::find(property->values.begin(), property->values.end(), value.asIdentifier()) ==
               property->values.end()) {
        throw core::Exception("Invalid property value " + value.asIdentifier());
    }
    return true;
}

}  // namespace store
