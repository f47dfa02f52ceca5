// The entry of the test programs that need a QApplication. It runs on the
// test run's X server at a fixed screen density (MULTIPLAYER_TEST_DPI), set
// before the application exists, and with the toolkit's own scaling off, as
// the program has it.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases happens at build time, where there may be no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", QByteArray::number(MULTIPLAYER_TEST_DPI));
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
