#include "app/qt/error_box.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace app::qt {

namespace {

// A box this long fits a screen: a message box wraps a line at about 130
// characters and grows as tall as its text, its OK button below.
constexpr qsizetype kLongestMessage = 1000;
constexpr int kMostLines = 20;

}  // namespace

QString boundedMessage(const QString& message)
{
    qsizetype end = std::min(message.size(), kLongestMessage);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (message[i] == u'\n' && ++lines > kMostLines)
            end = i;
    }
    if (end == message.size())
        return message;
    if (end > 0 && message[end - 1].isHighSurrogate())
        --end;
    return message.left(end) + QStringLiteral("… (%1 more characters not shown)").arg(message.size() - end);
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
