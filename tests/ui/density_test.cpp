// The window on a screen of 144 dots per inch, where the design was made at
// 96: the font's height follows the ratio of the densities, and the client
// area and the controls follow the ratio of the font's new text height to the
// designed 13.
#include "tests/support/form_fixture.h"
#include "tests/support/qt_print.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

#include <cmath>
#include <map>
#include <string>

using testing_support::FormTest;

namespace {

// -11 × 144 / 96 = -16.5, which rounds away from zero.
constexpr int kScaledFontHeight = -17;

// Worked by hand for the font this machine draws "Tahoma" with, DejaVu Sans
// (fonts-dejavu-core, which scripts/install-deps installs): its ascent is
// 1901 and its descent 483 of 2048 units, so a line at 11 pixels is
// round(10.21) + round(2.59) = 10 + 3 = 13 high, and at 17 pixels
// round(15.78) + round(4.01) = 16 + 4 = 20. The new text height is then
// 13 × 20 / 13 = 20.
constexpr const char* kDrawnWith = "DejaVu Sans";

// Each designed figure × 20 / 13, rounded half away from zero.
const QSize kClientArea(1058, 686);  // 688 → 1058.46, 446 → 686.15
const std::map<std::string, QRect> kControls{
    {"DBGrid1", QRect(369, 489, 691, 185)},   // 240, 318, 449, 120 → 369.23, 489.23, 690.77, 184.62
    {"RichEdit1", QRect(83, 222, 285, 137)},  // 54, 144, 185, 89 → 83.08, 221.54, 284.62, 136.92
    {"Button1", QRect(603, 222, 115, 38)},    // 392, 144, 75, 25 → 603.08, 221.54, 115.38, 38.46
    {"Refresh", QRect(603, 320, 115, 38)},    // 392, 208, 75, 25 → 603.08, 320.00, 115.38, 38.46
};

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
    EXPECT_EQ(windowOf(form)->font().pixelSize(), -kScaledFontHeight);
    // The text box and the grid's titles carry fonts of their own, which grow with the controls.
    EXPECT_EQ(widgetOf(*form.RichEdit1)->font().pixelSize(), -kScaledFontHeight);
    EXPECT_EQ(qobject_cast<QTableView*>(widgetOf(*form.DBGrid1))->horizontalHeader()->font().pixelSize(),
              -kScaledFontHeight);
}

TEST_F(Density, ClientAreaAndControlsFollowTheNewTextHeight)
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    ASSERT_EQ(QFontInfo(tahoma).family().toStdString(), kDrawnWith)
        << "the figures below are worked for the font scripts/install-deps installs";

    createMessages();
    const ui::TForm1& form = createForm();
    EXPECT_EQ(windowOf(form)->size(), kClientArea);
    EXPECT_EQ(form.ClientWidth(), kClientArea.width());
    EXPECT_EQ(form.ClientHeight(), kClientArea.height());
    const std::map<std::string, const ui::TControl*> controls{
        {"DBGrid1", form.DBGrid1}, {"RichEdit1", form.RichEdit1}, {"Button1", form.Button1}, {"Refresh", form.Refresh}};
    for (const auto& [name, rect] : kControls)
        EXPECT_EQ(widgetOf(*controls.at(name))->geometry(), rect) << name;
}

}  // namespace
