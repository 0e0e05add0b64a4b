/*
 * Runs the message loop shared by every window backend. PeekMessage pumps system events into the
 * posted queue and hands them out in order, with a posted quit only after the queue is empty.
 * SendMessage and DispatchMessage call the installed procedure, or DefaultProcedure when none is
 * set. DefaultProcedure turns Alt+F4 into SC_CLOSE, then WM_CLOSE, then Destroy.
 */
#include "platform/Window.h"

namespace OstrinEngine::platform {

bool IWindow::PeekMessage(WindowMessage& out) {
    // Pumping first means events the backend has just translated are already queued when the queue
    // is checked.
    PumpSystemEvents();
    if (!posted_.empty()) {
        out = posted_.front();
        posted_.pop_front();
        return true;
    }
    // As on Windows, the quit message comes once the queue holds nothing else.
    if (quitPosted_) {
        // Clearing the flag makes one PostQuitMessage yield exactly one WM_QUIT.
        quitPosted_ = false;
        out = WindowMessage{WM_QUIT, static_cast<uintptr_t>(quitCode_), 0};
        return true;
    }
    return false;
}

intptr_t IWindow::DispatchMessage(const WindowMessage& message) {
    return procedure_ ? procedure_(message) : DefaultProcedure(message);
}

intptr_t IWindow::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DispatchMessage(WindowMessage{message, wParam, lParam});
}

void IWindow::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    posted_.push_back(WindowMessage{message, wParam, lParam});
}

void IWindow::PostQuitMessage(int exitCode) {
    quitPosted_ = true;
    quitCode_ = exitCode;
}

intptr_t IWindow::DefaultProcedure(const WindowMessage& message) {
    switch (message.message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 becomes the close command; no other key opens anything (there is no system menu).
        if (message.wParam == static_cast<uintptr_t>(VK_F4) && (message.lParam & (1 << 29)))
            return SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Masking with 0xFFF0 ignores the low four bits, so SC_CLOSE | 3 still closes.
        if ((message.wParam & 0xFFF0) == SC_CLOSE) return SendMessage(WM_CLOSE);
        if ((message.wParam & 0xFFF0) == SC_MINIMIZE) Minimize();
        return 0;
    case WM_CLOSE:
        if (Exists()) Destroy();
        return 0;
    default:
        return 0;
    }
}

}  // namespace OstrinEngine::platform
