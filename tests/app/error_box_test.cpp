// The program's error box: its text is shown as written, and Ctrl+C copies
// the whole box.
#include "app/qt/error_box.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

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

}  // namespace
