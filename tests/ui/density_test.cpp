// The window on a screen of 144 dots per inch, where the design was made at
// 96: the font's height follows the ratio of the densities, and the client
// area and the controls follow the ratio of the font's new text height to the
// designed 13.
#include "tests/support/qt_print.h"
#include "tests/ui/form_fixture.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

#include <cmath>
#include <iostream>
#include <map>

using testing_support::FormTest;

namespace {

// The design's numbers.
constexpr int kDesignDpi = 96;
constexpr int kDesignTextHeight = 13;
constexpr int kDesignFontHeight = -11;

// -11 × 144 / 96 = -16.5, which rounds away from zero.
constexpr int kScaledFontHeight = -17;

// The height of a line of text in the window's font at a character height,
// as this machine's fonts draw it.
int lineHeight(int pixelSize)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).height();
}

// The font's new text height: the designed 13, grown as this machine's
// lines grow from the designed character height to the scaled one.
int newTextHeight()
{
    return static_cast<int>(std::lround(kDesignTextHeight * static_cast<double>(lineHeight(-kScaledFontHeight)) /
                                        lineHeight(-kDesignFontHeight)));
}

int scaled(int designed, int textHeight)
{
    return static_cast<int>(std::lround(static_cast<double>(designed) * textHeight / kDesignTextHeight));
}

QRect scaled(const QRect& designed, int textHeight)
{
    return QRect(scaled(designed.x(), textHeight), scaled(designed.y(), textHeight),
                 scaled(designed.width(), textHeight), scaled(designed.height(), textHeight));
}

using Density = FormTest;

TEST_F(Density, TheTestRunsAtOneHundredFortyFourDotsPerInch)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()), 144);
}

TEST_F(Density, TheFontHeightFollowsTheRatioOfTheDensities)
{
    createMessages();
    const ui::TForm1& form = createForm();
    EXPECT_EQ(form.Font().Height, kScaledFontHeight);
    EXPECT_EQ(form.window()->font().pixelSize(), -kScaledFontHeight);
    // The text box and the grid's titles carry fonts of their own, which grow with the controls.
    EXPECT_EQ(form.RichEdit1->widget()->font().pixelSize(), -kScaledFontHeight);
    EXPECT_EQ(qobject_cast<QTableView*>(form.DBGrid1->widget())->horizontalHeader()->font().pixelSize(),
              -kScaledFontHeight);
}

TEST_F(Density, ClientAreaAndControlsFollowTheNewTextHeight)
{
    createMessages();
    const ui::TForm1& form = createForm();
    const int textHeight = newTextHeight();
    // Whatever fonts the machine has, a text height that follows 1.5 times the density.
    EXPECT_NEAR(textHeight, kDesignTextHeight * 144.0 / kDesignDpi, 2.0);

    const QSize client = form.window()->size();
    std::cout << "text height " << textHeight << ", client area " << client.width() << "x" << client.height()
              << std::endl;
    EXPECT_EQ(client, QSize(scaled(688, textHeight), scaled(446, textHeight)));
    EXPECT_EQ(form.ClientWidth(), client.width());
    EXPECT_EQ(form.ClientHeight(), client.height());

    const std::map<std::string, std::pair<const ui::TControl*, QRect>> designed{
        {"DBGrid1", {form.DBGrid1, QRect(240, 318, 449, 120)}},
        {"RichEdit1", {form.RichEdit1, QRect(54, 144, 185, 89)}},
        {"Button1", {form.Button1, QRect(392, 144, 75, 25)}},
        {"Refresh", {form.Refresh, QRect(392, 208, 75, 25)}},
    };
    for (const auto& [name, control] : designed) {
        const QRect geometry = control.first->widget()->geometry();
        std::cout << name << " " << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x"
                  << geometry.height() << std::endl;
        EXPECT_EQ(geometry, scaled(control.second, textHeight)) << name;
    }
}

}  // namespace
