// The program's error box: its text is shown as written, at most as much of
// it as fits a screen, and Ctrl+C copies the whole box.
#include "app/linux/error_box.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include <ostream>
#include <string>

namespace {

TEST(ErrorBox, CtrlCCopiesTitleTextAndButtonsFramedByRules)
{
    app::qt::ErrorBox box(QStringLiteral("multiplayer"), QStringLiteral("no such table: Messages."));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("---------------------------\n"
                                                                   "multiplayer\n"
                                                                   "---------------------------\n"
                                                                   "no such table: Messages.\n"
                                                                   "---------------------------\n"
                                                                   "OK   \n"
                                                                   "---------------------------\n"));
}

TEST(ErrorBox, OtherKeysCopyNothing)
{
    app::qt::ErrorBox box(QStringLiteral("multiplayer"), QStringLiteral("x"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&box, Qt::Key_C);
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// What the database says can hold anything; markup in it is shown as it is.
TEST(ErrorBox, ShowsMarkupAsWritten)
{
    const QString text = QStringLiteral("<b>refused</b> by <i>trigger</i>");
    app::qt::ErrorBox box(QStringLiteral("multiplayer"), text);
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);

    QLabel plain(text);
    plain.setFont(label->font());
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(label->wordWrap());
    QLabel rich(text);
    rich.setFont(label->font());
    rich.setTextFormat(Qt::RichText);
    rich.setWordWrap(label->wordWrap());
    EXPECT_EQ(label->sizeHint().width(), plain.sizeHint().width());
    EXPECT_NE(label->sizeHint().width(), rich.sizeHint().width());
}

struct BoundCase {
    const char* name;
    QString message;
    QString shown;
};

void PrintTo(const BoundCase& c, std::ostream* out)
{
    *out << c.name;
}

class BoundedMessage : public testing::TestWithParam<BoundCase> {};

// A box shows at most a thousand characters and twenty lines of a message,
// then how many more there are; never half of a character.
TEST_P(BoundedMessage, FitsAScreen)
{
    EXPECT_EQ(app::qt::boundedMessage(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedMessage,
    testing::Values(
        BoundCase{"Short", QStringLiteral("no such table: Messages"), QStringLiteral("no such table: Messages")},
        BoundCase{"AThousandCharacters", QString(1000, u'x'), QString(1000, u'x')},
        BoundCase{"Longer", QString(5000, u'x'),
                  QString(1000, u'x') + QStringLiteral("… (4000 more characters not shown)")},
        BoundCase{"TwentyLines", QStringLiteral("line\n").repeated(19) + QStringLiteral("line"),
                  QStringLiteral("line\n").repeated(19) + QStringLiteral("line")},
        BoundCase{"MoreLines", QStringLiteral("line\n").repeated(30),
                  QStringLiteral("line\n").repeated(19) + QStringLiteral("line… (51 more characters not shown)")},
        BoundCase{"ACharacterOfTwoCodeUnitsAtTheCut",
                  QString(999, u'x') + QString::fromUtf16(u"\U0001F600") + QString(10, u'y'),
                  QString(999, u'x') + QStringLiteral("… (12 more characters not shown)")}),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

// An engine's message may repeat a value from the shared table, of any
// length.
TEST(ErrorBox, ShowsAMessageOfAnyLengthBounded)
{
    app::qt::ErrorBox box(QStringLiteral("multiplayer"), QString(100000, u'v'));
    EXPECT_EQ(box.text(), QString(1000, u'v') + QStringLiteral("… (99000 more characters not shown)"));
}

}  // namespace
