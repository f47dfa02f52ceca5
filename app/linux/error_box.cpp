#include "app/linux/error_box.h"

#include "app/error_text.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace app::qt {

QString boundedMessage(const QString& message)
{
    return QString::fromStdString(app::boundedMessage(message.toStdString()));
}

ErrorBox::ErrorBox(const QString& title, const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::Critical, title, boundedMessage(text), QMessageBox::Ok, parent)
{
    setTextFormat(Qt::PlainText);
}

QString ErrorBox::copyText() const
{
    const QString rule = QStringLiteral("---------------------------\n");
    QString buttonRow;
    for (const QAbstractButton* button : buttons())
        buttonRow += button->text().remove(u'&') + QStringLiteral("   ");
    return rule + windowTitle() + u'\n' + rule + text() + u'\n' + rule + buttonRow + u'\n' + rule;
}

void ErrorBox::keyPressEvent(QKeyEvent* event)
{
    // Qt copies a message box only on Windows; the program does it everywhere.
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(copyText());
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

}  // namespace app::qt
