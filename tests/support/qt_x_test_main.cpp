// The entry of the test programs whose widgets go on the test run's X
// server (DISPLAY; multiplayer_add_test's QT_X): the mouse, drag and drop and
// the clipboard then take Qt's own way, on the platform users have, at 96
// dots per inch and with the toolkit's own scaling off, as the program runs.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases happens at build time, where there may be no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (std::getenv("DISPLAY") == nullptr) {
        std::cerr << "These tests need an X server: set DISPLAY (scripts/test starts Xvfb).\n";
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
