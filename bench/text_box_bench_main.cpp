// The text box's answer to one action on a 16 MiB text: Ctrl+End, a typed
// key at the end, Ctrl+A and Ctrl+C, each from the key's press until the box
// has drawn what it changed, on a freshly shown box each run (so Ctrl+End
// is the first time the end is asked for). Printed as the median of each,
// in milliseconds, one "name ms" per line.
//
//   multiplayer_text_box_bench [runs]
#include "ui/linux/text_box/plain_text_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// 16 MiB of hexadecimal digits, as the first-message benchmark writes them:
// no space at all, or a space for every 0.
QString message(bool words)
{
    QString text(16 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (QChar& c : text) {
        const int digit = static_cast<int>(random.bounded(16));
        c = digit == 0 && words ? QChar(u' ') : QChar(u"0123456789ABCDEF"[digit]);
    }
    return text;
}

double timed(QWidget& box, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    QElapsedTimer elapsed;
    elapsed.start();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&box, &release);
    box.repaint();
    QApplication::processEvents();
    return static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 7;
    std::map<std::string, std::vector<double>> times;
    for (const bool words : {false, true}) {
        const QString text = message(words);
        const std::string kind = words ? "words" : "unbroken";
        for (int run = 0; run < runs; ++run) {
            ui::qt::PlainTextBox box;
            box.resize(185, 89);
            box.setPlainText(text);
            box.show();
            box.activateWindow();
            box.setFocus();
            QApplication::processEvents();
            times[kind + " ctrl+end"].push_back(timed(box, Qt::Key_End, Qt::ControlModifier));
            times[kind + " key"].push_back(timed(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
            times[kind + " ctrl+a"].push_back(timed(box, Qt::Key_A, Qt::ControlModifier));
            times[kind + " ctrl+c"].push_back(timed(box, Qt::Key_C, Qt::ControlModifier));
        }
    }
    for (auto& [name, values] : times) {
        std::sort(values.begin(), values.end());
        std::printf("%s %.2f\n", name.c_str(), values[values.size() / 2]);
    }
    return 0;
}
