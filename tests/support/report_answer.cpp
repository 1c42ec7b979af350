#include "support/report_answer.h"

#include <windows.h>

#include <chrono>
#include <utility>

#include "support/windows.h"

namespace ledg::test {

namespace {

// The error report of this process, once it is on the screen.
HWND shown_report() {
    for (HWND w : process_windows())
        if (::IsWindowVisible(w) && kept_caption(w) == L"Ledgora frissítés - hiba") return w;
    return nullptr;
}

}  // namespace

ReportAnswer::ReportAnswer(std::wstring button)
    : button_(std::move(button)), thread_([this] { run(); }) {}

ReportAnswer::~ReportAnswer() { thread_.join(); }

std::wstring ReportAnswer::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void ReportAnswer::run() {
    for (int i = 0; i < 200; ++i) {
        HWND w = shown_report();
        if (!w) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        std::wstring texts = window_text(w);
        HWND button = nullptr;
        for (HWND c : child_windows(w)) {
            const std::wstring text = window_text(c);
            texts += L"|" + text;
            if (text == button_) button = c;
        }
        // A window whose buttons are not made yet is looked at again: a press of no button
        // would be lost.
        if (!button) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        {
            // Noted before the press: the report returns as soon as it is pressed.
            std::lock_guard lock(mutex_);
            shown_ = texts;
        }
        ::PostMessageW(button, BM_CLICK, 0, 0);
        return;
    }
}

}  // namespace ledg::test
