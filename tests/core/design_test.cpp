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
    EXPECT_EQ(design.properties[0].second.asString(), "It's a form");
    EXPECT_EQ(design.properties[1].first, "Font.Height");
    EXPECT_EQ(design.properties[1].second.asInteger(), -11);
    EXPECT_EQ(design.properties[2].second.asSet(), (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(design.properties[3].second.asIdentifier(), "FormCreate");
    ASSERT_EQ(design.children.size(), 2u);
    EXPECT_EQ(design.children[0].properties[0].second.asList(), (std::vector<std::string>{"one", "twothree"}));
    EXPECT_TRUE(design.children[0].properties[1].second.asBoolean());
    EXPECT_EQ(design.children[1].name, "C");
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
              "Error reading Root.Colour: Property Colour does not exist");
}

}  // namespace

namespace {

enum class Shade { Light, Dark };
constexpr std::array<std::pair<const char*, Shade>, 2> kShades{{{"shLight", Shade::Light}, {"shDark", Shade::Dark}}};

TEST(Design, EnumerationsAreReadByNameAndOtherNamesAreErrors)
{
    EXPECT_EQ(core::enumValue(DesignValue::identifier("shDark"), kShades, "A.Shade"), Shade::Dark);
    EXPECT_EQ(errorOf<core::Exception>([] { core::enumValue(DesignValue::identifier("shdark"), kShades, "A.Shade"); }),
              "Error reading A.Shade: Invalid property value shdark");
    EXPECT_THROW(core::enumValue(DesignValue::string("shDark"), kShades, "A.Shade"), core::Exception);
}

}  // namespace
