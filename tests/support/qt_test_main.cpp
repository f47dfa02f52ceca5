// The entry of the test programs that need a QApplication. It runs on Qt's
// offscreen platform at a fixed screen density (MULTIPLAYER_TEST_DPI), set
// before the application exists, and with the toolkit's own scaling off, as
// the program has it. What these programs check (controls, focus, keys,
// clipboard, fonts as fontconfig finds them, density) is the program's and
// Qt's own work, the same on every platform, so they need no X server; the
// real one is the whole-program tests' (tests/e2e).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases happens at build time, where there may be no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", QByteArray::number(MULTIPLAYER_TEST_DPI));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
