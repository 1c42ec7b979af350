/*
 * Collects the handles of all top-level windows first, then keeps those whose owner is the asked
 * process. The same callback fills the list of top-level windows and the list of each kept
 * window's controls. One formatter words both, so a control's line reads like its window's, only
 * indented.
 */
#include "support/screen_dump.h"

#include <vector>

#include "platform/win/win32_error.h"

namespace ledg::test {
namespace {

// lp carries the address of the caller's vector. Returning FALSE would stop the enumeration at its
// first window.
BOOL CALLBACK collect(HWND w, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    return TRUE;
}

// InternalGetWindowText reads the caption without sending WM_GETTEXT to the window's thread.
std::string describe(HWND w) {
    // Zeroed, so a call that fails leaves an empty text; a caption is cut after 255 characters.
    wchar_t cls[128] = {};
    wchar_t text[256] = {};
    ::GetClassNameW(w, cls, static_cast<int>(std::size(cls)));
    ::InternalGetWindowText(w, text, static_cast<int>(std::size(text)));
    std::string out;
    out.append("\"")
        .append(win::to_utf8(text))
        .append("\" (")
        .append(win::to_utf8(cls))
        .append(")");
    if (!::IsWindowVisible(w)) out += " hidden";
    if (!::IsWindowEnabled(w)) out += " disabled";
    return out;
}

}  // namespace

std::string describe_windows(DWORD pid) {
    if (pid == 0) pid = ::GetCurrentProcessId();
    std::vector<HWND> all;
    ::EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
    std::string out;
    for (HWND w : all) {
        DWORD owner = 0;
        const DWORD thread = ::GetWindowThreadProcessId(w, &owner);
        if (owner != pid) continue;
        out.append("  window ").append(describe(w)).append(" of thread ");
        out.append(std::to_string(thread)).append("\n");
        std::vector<HWND> children;
        ::EnumChildWindows(w, collect, reinterpret_cast<LPARAM>(&children));
        for (HWND c : children)
            if (::IsWindowVisible(c)) out.append("    ").append(describe(c)).append("\n");
    }
    return out.empty() ? "  (no window)\n" : out;
}

}  // namespace ledg::test
