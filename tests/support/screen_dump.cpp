#include "support/screen_dump.h"

#include "platform/win/win32_error.h"
#include "support/windows.h"

namespace ledg::test {
namespace {

// Read without a message to the window's thread, which may be the one that is stuck.
std::string describe(HWND w) {
    std::string out =
        "\"" + win::to_utf8(kept_caption(w)) + "\" (" + win::to_utf8(class_name(w)) + ")";
    if (!::IsWindowVisible(w)) out += " hidden";
    if (!::IsWindowEnabled(w)) out += " disabled";
    return out;
}

}  // namespace

std::string describe_windows(DWORD pid) {
    std::string out;
    for (HWND w : process_windows(pid)) {
        const DWORD thread = ::GetWindowThreadProcessId(w, nullptr);
        out.append("  window ").append(describe(w)).append(" of thread ");
        out.append(std::to_string(thread)).append("\n");
        for (HWND c : child_windows(w))
            if (::IsWindowVisible(c)) out.append("    ").append(describe(c)).append("\n");
    }
    return out.empty() ? "  (no window)\n" : out;
}

}  // namespace ledg::test
