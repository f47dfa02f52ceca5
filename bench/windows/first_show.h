// Ends the message loop once the first shown window has been painted whole,
// so that a run measures start-up up to the first shown window and nothing
// after it. Both start-up programs under wine quit this same way.
#pragma once

#include <windows.h>

namespace bench {

class QuitAfterFirstShow {
public:
    QuitAfterFirstShow()
        : m_hook(SetWindowsHookExW(WH_GETMESSAGE, &QuitAfterFirstShow::watch, nullptr, GetCurrentThreadId()))
    {
        // Taken by the first look at the queue, which the message loop makes
        // once the window is shown (showing it paints it at once).
        PostThreadMessageW(GetCurrentThreadId(), lookMessage(), 0, 0);
    }
    ~QuitAfterFirstShow()
    {
        if (m_hook != nullptr)
            UnhookWindowsHookEx(m_hook);
    }
    QuitAfterFirstShow(const QuitAfterFirstShow&) = delete;
    QuitAfterFirstShow& operator=(const QuitAfterFirstShow&) = delete;

private:
    static UINT lookMessage()
    {
        static const UINT look = RegisterWindowMessageW(L"multiplayer.bench.LookAtTheWindows");
        return look;
    }

    static BOOL CALLBACK findShown(HWND window, LPARAM shown)
    {
        if (IsWindowVisible(window))
            *reinterpret_cast<bool*>(shown) = true;
        return TRUE;
    }

    // Once a window of this thread is shown and nothing is left to paint,
    // the loop ends; a paint still to come looks again after it (posted
    // messages are taken before paints).
    static LRESULT CALLBACK watch(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE) {
            if (message->message == WM_PAINT) {
                PostThreadMessageW(GetCurrentThreadId(), lookMessage(), 0, 0);
            } else if (message->message == lookMessage()) {
                bool shown = false;
                EnumThreadWindows(GetCurrentThreadId(), &findShown, reinterpret_cast<LPARAM>(&shown));
                if (shown && (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) == 0)
                    PostQuitMessage(0);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK m_hook;
};

}  // namespace bench
