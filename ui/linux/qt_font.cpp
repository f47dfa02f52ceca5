#include "ui/linux/qt_font.h"

#include <QWidget>

namespace ui::qt {

QFont toQFont(const TFont& font)
{
    QFont qfont(QString::fromStdString(font.Name));
    qfont.setPixelSize(font.pixelSize());
    qfont.setBold(font.hasStyle("fsBold"));
    qfont.setItalic(font.hasStyle("fsItalic"));
    qfont.setUnderline(font.hasStyle("fsUnderline"));
    qfont.setStrikeOut(font.hasStyle("fsStrikeOut"));
    return qfont;
}

QPalette::ColorRole colorRole(SystemColor color)
{
    switch (color) {
    case SystemColor::BtnFace:
        return QPalette::Button;
    case SystemColor::WindowText:
        return QPalette::WindowText;
    case SystemColor::Window:
        return QPalette::Base;
    case SystemColor::BtnText:
        return QPalette::ButtonText;
    }
    return QPalette::WindowText;
}

void applyFont(QWidget* widget, const TFont& font)
{
    widget->setFont(toQFont(font));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, palette.color(colorRole(font.Color)));
    palette.setColor(QPalette::WindowText, palette.color(colorRole(font.Color)));
    widget->setPalette(palette);
}

}  // namespace ui::qt
