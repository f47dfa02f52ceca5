#include "app/application.h"

#include "app/error_box.h"
#include "app/error_text.h"
#include "core/exceptions.h"
#include "store/engines.h"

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
// held back; a fatal one becomes one clear line and exit code 1, as any other
// failed start-up. The handler is a plain function, so the one check under
// way is known through a pointer that lives as long as the check.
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

}  // namespace

QString titleFromExecutable(const QString& filePath)
{
    QString name = QFileInfo(filePath).fileName();
    int dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

TApplication::TApplication(int& argc, char** argv)
{
    // The window follows the design's own density rule, so the toolkit must
    // not scale it a second time.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    {
        DisplayCheck display(argc > 0 ? argv[0] : "multiplayer");
        m_qt = std::make_unique<GuardedApplication>(argc, argv, *this);
    }
    QAccessible::installFactory(&windowAccessible);

    // The show request comes the way X toolkits take it: -iconic starts the
    // window minimised; -maximized starts it maximised. Qt has already taken
    // its own options (-geometry, -display, ...) out of argv.
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (argument == QLatin1String("-iconic"))
            m_show = ShowRequest::Minimized;
        else if (argument == QLatin1String("-maximized"))
            m_show = ShowRequest::Maximized;
    }

    const QString executable = QApplication::applicationFilePath();
    m_module = QFileInfo(executable).fileName();
    m_title = titleFromExecutable(executable);
    // Read by the built-in PNG reader alone: left to guess the format, Qt
    // loads every image format plugin to ask each whether it can read the
    // file, which costs start-up time and memory.
    QImageReader icon(QStringLiteral(":/mainicon.png"), "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
}

TApplication::~TApplication()
{
    // The windows go first, each closing its table and then its connection.
    m_mainForm = nullptr;
    while (!m_forms.empty())
        m_forms.pop_back();
    QAccessible::removeFactory(&windowAccessible);
}

void TApplication::Initialize()
{
    store::initializeEngines();
}

void TApplication::Run()
{
    // A wait while the store opened is over before the window shows.
    m_busy.waitOver();
    if (m_mainForm == nullptr)
        return;
    QWidget* window = m_mainForm->window();
    // With MainFormOnTaskBar the main window is an ordinary top-level window,
    // which gets its own taskbar entry.
    switch (m_show) {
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

void TApplication::HandleException(std::exception_ptr error)
{
    m_busy.waitOver();
    try {
        std::rethrow_exception(error);
    } catch (const core::EAbort&) {
        return;
    } catch (...) {
    }
    // A click reaches the window before the window system has made it the
    // active one; the box then still belongs to the program's window, so
    // that it cannot end up behind it.
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr && m_mainForm != nullptr && m_mainForm->window()->isVisible())
        owner = m_mainForm->window();
    ErrorBox box(m_title, eventLoopText(innermostMessage(error)), owner);
    box.exec();
}

int TApplication::ShowStartupError(std::exception_ptr error)
{
    m_busy.waitOver();
    const void* address = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const core::Exception& e) {
        address = e.address();
    } catch (...) {
    }
    ErrorBox box(QStringLiteral("Application Error"),
                 startupErrorText(errorClassName(error), m_module, address, innermostMessage(error)));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return 1;
}

}  // namespace app
