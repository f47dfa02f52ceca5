/*
 * Turns the design template into the text a test window is created from. The template is read
 * again for each call, its placeholders are replaced with the test database's values and the
 * timeouts, and a placeholder left over stops the test. The finished text can then be passed
 * through setDesignProperty, which returns a changed copy.
 */
#include "tests/support/test_design.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// Inside a design string a quote is written twice.
std::string designQuoted(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on after the inserted text, so a value that contains the placeholder itself
    // cannot loop forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string designFor(const TestDatabase& db, DesignTimeouts timeouts)
{
    std::ifstream file(MULTIPLAYER_DESIGN_TEMPLATE);
    if (!file)
        throw std::runtime_error("cannot read " MULTIPLAYER_DESIGN_TEMPLATE);
    std::stringstream content;
    content << file.rdbuf();
    std::string design = content.str();
    replaceAll(design, "@DESIGN_CONNECTION_STRING@", designQuoted(db.connectionString()));
    replaceAll(design, "@DESIGN_PROVIDER@", designQuoted(db.provider()));
    replaceAll(design, "@STORE_CONNECTION_TIMEOUT@", std::to_string(timeouts.connectionSeconds));
    replaceAll(design, "@STORE_COMMAND_TIMEOUT@", std::to_string(timeouts.commandSeconds));
    // A setting the build fills in that this helper does not know yet: @NAME@.
    for (std::size_t at = design.find('@'); at != std::string::npos; at = design.find('@', at + 1)) {
        // Only a non-empty run of capitals and underscores closed by a second @ counts. In a@b the
        // run is empty, so that @ is passed over.
        const std::size_t end = design.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", at + 1);
        if (end != std::string::npos && end > at + 1 && design[end] == '@')
            throw std::runtime_error("the design template has a setting tests do not fill: " +
                                     design.substr(at, end - at + 1));
    }
    return design;
}

std::string setDesignProperty(std::string design, const std::string& component, const std::string& property,
                              const std::string& value)
{
    const std::size_t object = design.find("object " + component + ":");
    if (object == std::string::npos)
        throw std::runtime_error("the design has no component " + component);
    const std::size_t at = design.find(property + " = ", object);
    // The first line with "end" indented by two spaces closes the component, which keeps a missing
    // property from being found in a later one.
    const std::size_t end = design.find("\n  end", object);
    if (at == std::string::npos || at > end)
        throw std::runtime_error(component + " has no property " + property + " in the design");
    // The 3 is the length of " = ". The value is taken to run to the end of its line.
    const std::size_t valueAt = at + property.size() + 3;
    design.replace(valueAt, design.find('\n', valueAt) - valueAt, value);
    return design;
}

}  // namespace testing_support
