#include "app/linux/busy_cursor.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QCursor>
#include <QGuiApplication>

namespace app::qt {

namespace {

// The change must reach the X server now: the event loop, which would flush
// Qt's queue, does not run while a click waits. (Qt's xcb backend flushes
// after a cursor change today; this does not rest on that.)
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

}  // namespace app::qt
