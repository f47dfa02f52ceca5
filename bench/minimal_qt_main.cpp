// The least Qt Widgets program with the window's four controls in the same
// places: the toolkit's own start-up cost, which the program's is measured
// against. It quits after its first show, as the program's start-up copy does.
#include "bench/quit_after_first_show.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    bench::QuitAfterFirstShow quit;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.resize(688, 446);
    QTableView grid(&window);
    grid.setGeometry(240, 318, 449, 120);
    QTextEdit edit(&window);
    edit.setGeometry(54, 144, 185, 89);
    edit.setPlainText(QStringLiteral("RichEdit1"));
    QPushButton button1(QStringLiteral("Button1"), &window);
    button1.setGeometry(392, 144, 75, 25);
    QPushButton refresh(QStringLiteral("Refresh"), &window);
    refresh.setGeometry(392, 208, 75, 25);

    window.show();
    return QApplication::exec();
}
