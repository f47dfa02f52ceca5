// The program's error boxes. The text is shown as it is, never read as
// markup: it often carries what the database said, which may hold anything
// another copy wrote. Ctrl+C copies the box to the clipboard in the layout
// users of the original platform paste into their reports. A message of any
// length fits the screen: the box shows its start.
#pragma once

#include <QMessageBox>

namespace app::qt {

// app::boundedMessage (app/error_text.h) for Qt's text.
QString boundedMessage(const QString& message);

class ErrorBox final : public QMessageBox {
public:
    ErrorBox(const QString& title, const QString& text, QWidget* parent = nullptr);

    // What Ctrl+C puts on the clipboard: title, text and buttons, each
    // framed by a line of dashes.
    QString copyText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace app::qt
