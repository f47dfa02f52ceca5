#include "core/design.h"
#include "core/component.h"
#include "core/exceptions.h"
#include "tests/support/expect_error.h"

#include <gtest/gtest.h>

using core::DesignValue;
using testing_support::errorOf;

namespace {

TEST(Design, ReadsPropertiesAndComponentsInOrder)
{
    auto design = core::readDesign(R"(object Form1: TForm1
  Caption = 'It''s a form'
  Font.Height = -11
  Font.Style = [fsBold, fsItalic]
  OnCreate = FormCreate
  object B: TButton
    Lines.Strings = (
      'one'
      'two' + 'three')
    Visible = True
  end
  object C: TOther
  end
end
)");
    EXPECT_EQ(design.name, "Form1");
    EXPECT_EQ(design.className, "TForm1");
    ASSERT_EQ(design.properties.size(), 4u);
    EXPECT_EQ(design.properties[0].value.asString(), "It's a form");
    EXPECT_EQ(design.properties[1].name, "Font.Height");
    EXPECT_EQ(design.properties[1].value.asInteger(), -11);
    EXPECT_EQ(design.properties[2].value.asSet(), (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(design.properties[3].value.asIdentifier(), "FormCreate");
    ASSERT_EQ(design.children.size(), 2u);
    EXPECT_EQ(design.children[0].properties[0].value.asList(), (std::vector<std::string>{"one", "twothree"}));
    EXPECT_TRUE(design.children[0].properties[1].value.asBoolean());
    EXPECT_EQ(design.children[1].name, "C");
    EXPECT_EQ(design.properties[0].line, 2);
    EXPECT_EQ(design.properties[3].line, 5);
    EXPECT_EQ(design.children[0].properties[0].line, 7);  // where the list starts
    EXPECT_EQ(design.children[0].properties[1].line, 10);
}

TEST(Design, FaultsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"object A: T\n  X = 'open\nend", "line 2: unterminated string"},
        {"object A: T\n  X = 1\n", "line 3: 'end' was expected"},
        {"object A: T\n  X 1\nend", "line 2: '=' was expected"},
        {"object A: T\nend\nmore", "line 3: text after the last 'end'"},
        {"thing", "line 1: 'object' was expected"},
    };
    for (const Case& c : cases) {
        std::string error = errorOf<core::Exception>([&] { core::readDesign(c.text); });
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
}

TEST(Design, ValuesRefuseTheWrongKind)
{
    EXPECT_THROW(DesignValue::integer(1).asString(), core::Exception);
    EXPECT_THROW(DesignValue::identifier("Maybe").asBoolean(), core::Exception);
    EXPECT_THROW(DesignValue::string("x").asInteger(), core::Exception);
}

// Records the order in which components are loaded and destroyed.
struct Recorder : core::TComponent {
    Recorder(core::TComponent* owner, std::string name, std::vector<std::string>& log)
        : TComponent(owner, std::move(name)), m_log(log)
    {
    }
    ~Recorder() override { m_log.push_back("destroy " + Name()); }
    void setDesignProperty(const std::string& name, const DesignValue& value) override
    {
        if (name == "Value")
            m_log.push_back("set " + Name() + " " + std::to_string(value.asInteger()));
        else
            TComponent::setDesignProperty(name, value);
    }
    void Loaded() override { m_log.push_back("loaded " + Name()); }
    std::vector<std::string>& m_log;
};

TEST(Components, AreLoadedInDesignOrderAndDestroyedLastCreatedFirst)
{
    std::vector<std::string> log;
    core::ComponentClasses classes{{"TRecorder", [&](core::TComponent& owner, const std::string& name) {
                                        return std::make_unique<Recorder>(&owner, name, log);
                                    }}};
    {
        core::TComponent root(nullptr, "Root");
        core::loadDesign(root,
                         core::readDesign("object Root: TRoot\n object A: TRecorder\n Value = 1\n end\n"
                                          " object B: TRecorder\n Value = 2\n end\nend"),
                         classes);
        EXPECT_EQ(root.FindComponent("b")->Name(), "B");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"set A 1", "set B 2", "loaded A", "loaded B", "destroy B", "destroy A"}));
}

TEST(Components, UnknownClassesAndPropertiesAreErrors)
{
    core::TComponent root(nullptr, "Root");
    EXPECT_EQ(errorOf<core::Exception>(
                  [&] { core::loadDesign(root, core::readDesign("object R: T\n object A: TNothing\n end\nend"), {}); }),
              "Class TNothing not found");
    EXPECT_EQ(errorOf<core::Exception>(
                  [&] { core::loadDesign(root, core::readDesign("object R: T\n Colour = 1\nend"), {}); }),
              "Error reading Root.Colour (line 2): Property Colour does not exist");
}

// Whatever a component refuses, the error names the component, the property
// and the line of the design that sets it.
TEST(Components, ErrorsInValuesSayWhereTheyAre)
{
    std::vector<std::string> log;
    core::ComponentClasses classes{{"TRecorder", [&](core::TComponent& owner, const std::string& name) {
                                        return std::make_unique<Recorder>(&owner, name, log);
                                    }}};
    struct Case {
        const char* design;
        const char* error;
    };
    const Case cases[] = {
        {"object R: T\n object A: TRecorder\n  Value = 1\n  Value = 'x'\n end\nend",
         "Error reading A.Value (line 4): Invalid property value: expected an integer, found a string"},
        {"object R: T\n object A: TRecorder\n end\n object B: TRecorder\n\n  Shade = 1\n end\nend",
         "Error reading B.Shade (line 6): Property Shade does not exist"},
        {"object R: T\n Value = 1\nend", "Error reading Root.Value (line 2): Property Value does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        core::TComponent root(nullptr, "Root");
        EXPECT_EQ(errorOf<core::EReadError>([&] { core::loadDesign(root, core::readDesign(c.design), classes); }),
                  c.error);
    }
}

// Looks up a sibling while it is destroyed, as a component that detaches
// itself from another on the way out does.
struct SiblingSeeker : core::TComponent {
    SiblingSeeker(core::TComponent* owner, std::string name, std::vector<std::string>& seen)
        : TComponent(owner, std::move(name)), m_seen(seen)
    {
    }
    ~SiblingSeeker() override
    {
        for (const char* name : {"First", "Seeker", "Last"}) {
            const core::TComponent* found = Owner()->FindComponent(name);
            m_seen.push_back(std::string(name) + (found != nullptr ? " " + found->Name() : " gone"));
        }
    }
    std::vector<std::string>& m_seen;
};

struct Removing : core::TComponent {
    Removing() : TComponent(nullptr, "Owner") {}
    using TComponent::destroyComponents;
};

TEST(Components, ALeavingComponentIsNoLongerListedAndItsSiblingsStillAre)
{
    std::vector<std::string> seen;
    Removing owner;
    owner.create<core::TComponent>("First");
    owner.create<SiblingSeeker>("Seeker", seen);
    owner.create<core::TComponent>("Last");
    owner.destroyComponents([](const core::TComponent& c) { return c.Name() == "Seeker"; });
    EXPECT_EQ(seen, (std::vector<std::string>{"First First", "Seeker gone", "Last Last"}));
    EXPECT_EQ(owner.FindComponent("Seeker"), nullptr);
    EXPECT_NE(owner.FindComponent("Last"), nullptr);
}

}  // namespace

namespace {

enum class Shade { Light, Dark };
constexpr std::array<std::pair<const char*, Shade>, 2> kShades{{{"shLight", Shade::Light}, {"shDark", Shade::Dark}}};

TEST(Design, EnumerationsAreReadByNameAndOtherNamesAreErrors)
{
    EXPECT_EQ(core::enumValue(DesignValue::identifier("shDark"), kShades), Shade::Dark);
    EXPECT_EQ(errorOf<core::Exception>([] { core::enumValue(DesignValue::identifier("shdark"), kShades); }),
              "Invalid property value shdark");
    EXPECT_THROW(core::enumValue(DesignValue::string("shDark"), kShades), core::Exception);
}

}  // namespace
