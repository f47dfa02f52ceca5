// The text box as the window shows it: its design's font (Tahoma, a
// character height of 11 pixels) and size (185 by 89), shown and exposed on
// the test's X server. Our box and Qt's are both set up by this, so that the
// same keys and clicks land on the same lines.
#pragma once

#include <QFont>
#include <QTest>
#include <QWidget>

namespace text_box_tests {

// False when the window system never exposed the widget.
inline bool showAsInTheWindow(QWidget& box)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    box.setFont(font);
    box.resize(185, 89);
    box.show();
    return QTest::qWaitForWindowExposed(&box);
}

}  // namespace text_box_tests
