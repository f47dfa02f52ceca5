// The texts of the two error reports: the one shown while the program runs
// and the "Application Error" report at start-up.
#include "app/error_text.h"
#include "core/exceptions.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

struct FullStopCase {
    const char16_t* message;
    const char16_t* shown;
};

void PrintTo(const FullStopCase& c, std::ostream* out)
{
    *out << '"' << QString::fromUtf16(c.message).replace(u'\n', QStringLiteral("\\n")).toStdString() << '"';
}

class EventLoopText : public testing::TestWithParam<FullStopCase> {};

// A full stop is added only after a character whose code is above the full
// stop's own (46); any character beyond ASCII is.
TEST_P(EventLoopText, AddsAFullStopOnlyAfterACodeAboveFortySix)
{
    EXPECT_EQ(app::eventLoopText(QString::fromUtf16(GetParam().message).toStdString()),
              QString::fromUtf16(GetParam().shown).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, EventLoopText,
                         testing::Values(FullStopCase{u"x", u"x."}, FullStopCase{u"x.", u"x."},
                                         FullStopCase{u"x)", u"x)"}, FullStopCase{u"x!", u"x!"}, FullStopCase{u"", u""},
                                         FullStopCase{u"ends with é", u"ends with é."},
                                         FullStopCase{u"x/", u"x/."},  // '/' is 47
                                         FullStopCase{u"x-", u"x-"},   // '-' is 45
                                         FullStopCase{u"x ", u"x "}, FullStopCase{u"x\n", u"x\n"},
                                         FullStopCase{u"x'", u"x'"}, FullStopCase{u"x0", u"x0."},
                                         FullStopCase{u"x?", u"x?."},  // '?' is 63
                                         FullStopCase{u"emoji 😀", u"emoji 😀."}));

struct StartupCase {
    const char* message;
    const char* text;
};

void PrintTo(const StartupCase& c, std::ostream* out)
{
    *out << '"' << c.message << '"';
}

class StartupErrorText : public testing::TestWithParam<StartupCase> {};

// Unlike the report while running, the start-up report adds a full stop to
// every message that is not empty and does not already end in one.
TEST_P(StartupErrorText, NamesClassModuleAndAddressThenTheMessage)
{
    const auto* address = reinterpret_cast<const void*>(static_cast<quintptr>(0x4A1B2C));
    EXPECT_EQ(app::startupErrorText("EOleException", "multiplayer", address, GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupErrorText,
    testing::Values(
        StartupCase{"message", "Exception EOleException in module multiplayer at 00000000004A1B2C.\nmessage.\n"},
        StartupCase{"", "Exception EOleException in module multiplayer at 00000000004A1B2C.\n\n"},
        StartupCase{"message.", "Exception EOleException in module multiplayer at 00000000004A1B2C.\nmessage.\n"},
        StartupCase{"x)", "Exception EOleException in module multiplayer at 00000000004A1B2C.\nx).\n"},
        StartupCase{"x!", "Exception EOleException in module multiplayer at 00000000004A1B2C.\nx!.\n"}));

TEST(StartupErrorText, WritesTheAddressInUpperCaseHexWithAllItsDigits)
{
    const auto* high = reinterpret_cast<const void*>(static_cast<quintptr>(0x7FFFDEADBEEFULL));
    EXPECT_EQ(app::startupErrorText("Exception", "m", high, "x"),
              "Exception Exception in module m at 00007FFFDEADBEEF.\nx.\n");
    EXPECT_EQ(app::startupErrorText("Exception", "m", nullptr, "x"),
              "Exception Exception in module m at 0000000000000000.\nx.\n");
}

struct BoundedCase {
    const char* name;
    std::string message;
    std::string shown;
};

void PrintTo(const BoundedCase& c, std::ostream* out)
{
    *out << c.name;
}

class BoundedMessageText : public testing::TestWithParam<BoundedCase> {};

// The same rule on every platform, on the UTF-8 the engines give: at most a
// thousand characters (UTF-16 code units, as the boxes count) and twenty
// lines, whole characters only, then how many more there are.
TEST_P(BoundedMessageText, FitsAScreen)
{
    EXPECT_EQ(app::boundedMessage(GetParam().message), GetParam().shown);
}

const std::string kMore = "\u2026 (";

INSTANTIATE_TEST_SUITE_P(
    Utf8, BoundedMessageText,
    testing::Values(BoundedCase{"Short", "no such table: Messages", "no such table: Messages"},
                    BoundedCase{"AThousandCharacters", std::string(1000, 'x'), std::string(1000, 'x')},
                    BoundedCase{"Longer", std::string(5000, 'x'),
                                std::string(1000, 'x') + kMore + "4000 more characters not shown)"},
                    BoundedCase{"ThreeByteCharacterIsOne", std::string(999, 'x') + "\u20ac" + "yyyyy",
                                std::string(999, 'x') + "\u20ac" + kMore + "5 more characters not shown)"},
                    BoundedCase{"FourByteCharacterIsTwoAndNeverSplit", std::string(999, 'x') + "\U0001F600" + "yy",
                                std::string(999, 'x') + kMore + "4 more characters not shown)"},
                    BoundedCase{"BytesThatAreNoUtf8CountOneEach", std::string(999, 'x') + "\xff\xfey",
                                std::string(999, 'x') + "\xff" + kMore + "2 more characters not shown)"},
                    // The start of a character that is cut short is one, and what follows is not part of it.
                    BoundedCase{"CharacterCutShortIsOne", std::string(999, 'x') + "\xe2\x82yy",
                                std::string(999, 'x') + "\xe2\x82" + kMore + "2 more characters not shown)"},
                    BoundedCase{"MoreLines", std::string(30, '\n'),
                                std::string(19, '\n') + kMore + "11 more characters not shown)"}),
    [](const testing::TestParamInfo<BoundedCase>& info) { return std::string(info.param.name); });

template <class E>
std::exception_ptr raised(const E& error)
{
    try {
        throw error;
    } catch (...) {
        return std::current_exception();
    }
}

// An error raised while handling another one, the way a caller wraps what a
// lower layer raised.
std::exception_ptr chain(std::initializer_list<const char*> messages)
{
    std::exception_ptr error;
    for (const char* message : messages) {
        try {
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (...) {
                    std::throw_with_nested(core::Exception(message));
                }
            }
            throw core::EOleException(message);
        } catch (...) {
            error = std::current_exception();
        }
    }
    return error;
}

TEST(InnermostMessage, IsTheMessageOfTheDeepestNestedError)
{
    EXPECT_EQ(app::innermostMessage(raised(core::EOleException("alone"))), "alone");
    EXPECT_EQ(app::innermostMessage(chain({"inner", "outer"})), "inner");
    EXPECT_EQ(app::innermostMessage(chain({"deepest", "middle", "outer"})), "deepest");
    EXPECT_EQ(app::innermostMessage(raised(std::runtime_error("plain"))), "plain");
}

TEST(InnermostMessage, KeepsTextBeyondAscii)
{
    EXPECT_EQ(app::innermostMessage(raised(core::EOleException("Tabelle „Nachrichten“ fehlt"))),
              "Tabelle „Nachrichten“ fehlt");
}

TEST(ErrorClassName, IsTheProgramsOwnClassNameOrTheLanguagesOne)
{
    EXPECT_EQ(app::errorClassName(raised(core::EOleException("x"))), "EOleException");
    EXPECT_EQ(app::errorClassName(raised(core::EDatabaseError("x"))), "EDatabaseError");
    EXPECT_EQ(app::errorClassName(raised(core::EAbort())), "EAbort");
    EXPECT_EQ(app::errorClassName(raised(core::Exception("x"))), "Exception");
    EXPECT_EQ(app::errorClassName(raised(std::runtime_error("x"))), "std::runtime_error");
    EXPECT_EQ(app::errorClassName(raised(std::bad_alloc())), "std::bad_alloc");
    EXPECT_EQ(app::errorClassName(raised(42)), "Exception");
    // A wrapping error keeps its own class name.
    EXPECT_EQ(app::errorClassName(chain({"inner", "outer"})), "Exception");
}

}  // namespace
