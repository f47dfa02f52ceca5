// The application object's platform side on Linux: Qt's application, its
// event loop and message boxes, the busy cursor, and the X toolkit options
// that ask for the window's first state.
#include "app/linux/busy_cursor.h"
#include "app/linux/error_box.h"
#include "app/native_application.h"
#include "ui/controls.h"
#include "ui/linux/qt_widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace app {

namespace {

// Qt's application with one addition: an error raised while an event is
// dispatched stops here and is reported, so none crosses the event loop.
class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int& argc, char** argv, core::ExceptionHandler& handler)
        : QApplication(argc, argv), m_handler(handler)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            m_handler.HandleException(std::current_exception());
            return false;
        }
    }

private:
    core::ExceptionHandler& m_handler;
};

// Qt ends the process (abort, exit code 134) when it cannot reach a display,
// after advice to reinstall the program. While it connects, its messages are
// held back; a fatal one becomes one clear line on standard error and exit
// code 1, as any other failed start-up. The handler is a plain function, so
// the one check under way is known through a pointer that lives as long as
// the check.
class DisplayCheck {
public:
    explicit DisplayCheck(const char* argv0) : m_module(QFileInfo(QString::fromLocal8Bit(argv0)).fileName())
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&DisplayCheck::handle);
    }

    ~DisplayCheck()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
        for (const Held& message : m_held)
            m_previous(message.type, QMessageLogContext(), message.text);
    }

    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

private:
    struct Held {
        QtMsgType type;
        QString text;
    };

    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtFatalMsg) {
            s_current->m_held.push_back({type, text});
            return;
        }
        const QByteArray display = qgetenv("DISPLAY");
        const QString why = display.isEmpty()
                                ? QStringLiteral("DISPLAY is not set")
                                : QStringLiteral("cannot reach DISPLAY=") + QString::fromLocal8Bit(display);
        std::fprintf(stderr, "%s: no display to show the window on (%s)\n", qPrintable(s_current->m_module),
                     qPrintable(why));
        std::fflush(stderr);
        std::_Exit(1);
    }

    static inline DisplayCheck* s_current = nullptr;
    QString m_module;
    QtMessageHandler m_previous = nullptr;
    std::vector<Held> m_held;
};

// Screen readers announce a top-level window by its role; Qt gives a plain
// QWidget window the role of a filler inside something else.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget") || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

class QtApplication final : public NativeApplication {
public:
    QtApplication(int& argc, char** argv, core::ExceptionHandler& errors)
    {
        // The window follows the design's own density rule, so the toolkit
        // must not scale it a second time.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        {
            DisplayCheck display(argc > 0 ? argv[0] : "multiplayer");
            m_qt = std::make_unique<GuardedApplication>(argc, argv, errors);
        }
        QAccessible::installFactory(&windowAccessible);

        // The show request comes the way X toolkits take it: -iconic starts
        // the window minimised; -maximized starts it maximised. Qt has
        // already taken its own options (-geometry, -display, ...) out of argv.
        for (const QString& argument : QApplication::arguments().mid(1)) {
            if (argument == QLatin1String("-iconic"))
                m_show = ShowRequest::Minimized;
            else if (argument == QLatin1String("-maximized"))
                m_show = ShowRequest::Maximized;
        }

        // Read by the built-in PNG reader alone: left to guess the format, Qt
        // loads every image format plugin to ask each whether it can read the
        // file, which costs start-up time and memory.
        QImageReader icon(QStringLiteral(":/mainicon.png"), "png");
        icon.setAutoDetectImageFormat(false);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    }

    ~QtApplication() override { QAccessible::removeFactory(&windowAccessible); }

    std::string executablePath() const override { return QApplication::applicationFilePath().toStdString(); }
    ShowRequest showRequest() const override { return m_show; }
    core::WaitIndicator& busyCursor() override { return m_busy; }

    // Every top-level window of an X desktop has its taskbar entry; there is
    // no hidden application window to stand there instead, so
    // `ownTaskbarButton` changes nothing here.
    void run(ui::TForm& mainForm, ShowRequest show, bool /*ownTaskbarButton*/) override
    {
        QWidget* window = ui::qt::windowOf(mainForm);
        switch (show) {
        case ShowRequest::Maximized:
            window->showMaximized();
            break;
        case ShowRequest::Minimized:
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            window->showMinimized();
            break;
        case ShowRequest::Normal:
            window->show();
            break;
        }
        QApplication::exec();
    }

    void showErrorBox(const std::string& title, const std::string& text, ui::TForm* mainForm) override
    {
        // A click reaches the window before the window system has made it the
        // active one; the box then still belongs to the program's window, so
        // that it cannot end up behind it.
        QWidget* owner = QApplication::activeWindow();
        if (owner == nullptr && mainForm != nullptr && ui::qt::windowOf(*mainForm)->isVisible())
            owner = ui::qt::windowOf(*mainForm);
        qt::ErrorBox box(QString::fromStdString(title), QString::fromStdString(text), owner);
        box.exec();
    }

    void showStartupErrorBox(const std::string& title, const std::string& text) override
    {
        qt::ErrorBox box(QString::fromStdString(title), QString::fromStdString(text));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

private:
    std::unique_ptr<QApplication> m_qt;
    qt::BusyCursor m_busy;  // gone before the application it draws on
    ShowRequest m_show = ShowRequest::Normal;
};

}  // namespace

std::unique_ptr<NativeApplication> makeNativeApplication(int& argc, char** argv, core::ExceptionHandler& errors)
{
    return std::make_unique<QtApplication>(argc, argv, errors);
}

std::string lowerCase(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower().toStdString();
}

}  // namespace app
