#include "app/busy_cursor.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QCursor>
#include <QGuiApplication>

namespace app {

namespace {

// Qt sends the change to the X server only when its queue is next flushed,
// which the event loop would do; the loop does not run while a click waits.
void flushToWindowSystem()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        xcb_flush(x11->connection());
}

}  // namespace

BusyCursor::~BusyCursor()
{
    waitOver();
}

void BusyCursor::waitNoticed()
{
    if (m_shown)
        return;
    m_shown = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    flushToWindowSystem();
}

void BusyCursor::waitOver()
{
    if (!m_shown)
        return;
    m_shown = false;
    QGuiApplication::restoreOverrideCursor();
    flushToWindowSystem();
}

}  // namespace app
