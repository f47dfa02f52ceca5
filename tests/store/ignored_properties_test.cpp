// Design properties the store reads and ignores: a design may set them to
// any value they take, and any other value is still an error.
#include "core/component.h"
#include "core/design.h"
#include "core/exceptions.h"
#include "store/component_classes.h"
#include "tests/support/expect_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The window's connection and table, with one property set.
std::string designWith(const std::string& component, const std::string& property, const std::string& value)
{
    auto object = [&](const std::string& name, const std::string& className) {
        std::string text = "  object " + name + ": " + className + "\n";
        if (name == component)
            text += "    " + property + " = " + value + "\n";
        return text + "  end\n";
    };
    return "object Form1: TForm\n" + object("ADOConnection1", "TADOConnection") + object("ADOTable1", "TADOTable") +
           "end\n";
}

void load(const std::string& design)
{
    core::TComponent form(nullptr, "Form1");
    core::loadDesign(form, core::readDesign(design), store::componentClasses());
}

// Each value a design may give them loads; any other value, or the property
// on the other class, stops the design with an error that says where.
TEST(IgnoredProperties, TakeTheirValuesOnTheirOwnClassOnly)
{
    struct Case {
        const char* component;
        const char* property;
        const char* value;
        const char* error;  // nullptr: the design loads
    };
    const Case cases[] = {
        {"ADOConnection1", "Mode", "cmShareDenyNone", nullptr},
        {"ADOConnection1", "Mode", "cmUnknown", nullptr},
        {"ADOConnection1", "Mode", "cmShareExclusive", nullptr},
        {"ADOConnection1", "LoginPrompt", "False", nullptr},
        {"ADOConnection1", "LoginPrompt", "True", nullptr},
        {"ADOTable1", "CursorType", "ctStatic", nullptr},
        {"ADOTable1", "CursorType", "ctUnspecified", nullptr},
        {"ADOTable1", "CursorType", "ctDynamic", nullptr},
        {"ADOConnection1", "Mode", "cmShareDenyAll",
         "Error reading ADOConnection1.Mode (line 3): Invalid property value cmShareDenyAll"},
        {"ADOConnection1", "Mode", "'cmShareDenyNone'",
         "Error reading ADOConnection1.Mode (line 3): Invalid property value: expected an identifier, found a "
         "string"},
        {"ADOConnection1", "LoginPrompt", "No",
         "Error reading ADOConnection1.LoginPrompt (line 3): Invalid property value: expected True or False, found "
         "No"},
        {"ADOTable1", "CursorType", "ctKeySet",
         "Error reading ADOTable1.CursorType (line 5): Invalid property value ctKeySet"},
        {"ADOTable1", "Mode", "cmShareDenyNone", "Error reading ADOTable1.Mode (line 5): Property Mode does not exist"},
        {"ADOConnection1", "CursorType", "ctStatic",
         "Error reading ADOConnection1.CursorType (line 3): Property CursorType does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + "." + c.property + " = " + c.value);
        const std::string design = designWith(c.component, c.property, c.value);
        if (c.error == nullptr)
            EXPECT_NO_THROW(load(design));
        else
            EXPECT_EQ(testing_support::errorOf<core::EReadError>([&] { load(design); }), c.error);
    }
}

}  // namespace
