// Ends the event loop right after the first window is first shown on the
// screen, so that a run measures start-up up to the first shown window and
// nothing after it. Both start-up programs quit this same way.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace bench {

class QuitAfterFirstShow final : public QObject {
public:
    // Needs the application object to exist already.
    QuitAfterFirstShow() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window paints while it handles its expose event; the zero
        // timer runs once that is done.
        if (!m_shown && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed()) {
                m_shown = true;
                QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    bool m_shown = false;
};

}  // namespace bench
