/*
 * Wraps the system's EDIT window class for one or several lines. Memo turns its options into
 * window styles before the shared Edit constructor creates the window. Its lines are not stored:
 * they are split from, and joined into, the window's text.
 */
#include "platform/gui/edit.h"

namespace ledg::gui {

namespace {

DWORD memo_style(const MemoOptions& o) {
    DWORD style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_LEFT;
    if (o.read_only) style |= ES_READONLY;
    // A multi-line edit control wraps words unless it may scroll sideways.
    if (!o.word_wrap) style |= ES_AUTOHSCROLL;
    if (o.scroll_bars == ScrollBars::Vertical || o.scroll_bars == ScrollBars::Both)
        style |= WS_VSCROLL;
    if (o.scroll_bars == ScrollBars::Horizontal || o.scroll_bars == ScrollBars::Both)
        style |= WS_HSCROLL;
    return style;
}

}  // namespace

Edit::Edit(Component* owner, Control* parent)
    : Edit(owner, parent, WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT) {}

Edit::Edit(Component* owner, Control* parent, DWORD style) : Control(owner, parent) {
    set_color(::GetSysColor(COLOR_WINDOW));
    create_window(L"EDIT", style, WS_EX_CLIENTEDGE);
}

// An end of -1 stretches the selection to the end of the text.
void Edit::select_all() { ::SendMessageW(handle(), EM_SETSEL, 0, -1); }

Memo::Memo(Component* owner, Control* parent, const MemoOptions& options)
    : Edit(owner, parent, memo_style(options)), options_(options) {}

std::vector<std::wstring> Memo::lines() const {
    std::vector<std::wstring> result;
    const std::wstring t = text();
    std::size_t start = 0;
    // A final CR LF adds no empty line, but one in the middle does: a, CR LF, CR LF, b, CR LF
    // gives "a", "" and "b". Empty text gives no lines.
    while (start <= t.size()) {
        const std::size_t end = t.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            if (start < t.size()) result.push_back(t.substr(start));
            break;
        }
        result.push_back(t.substr(start, end - start));
        start = end + 2;
    }
    return result;
}

void Memo::set_lines(const std::vector<std::wstring>& lines) {
    std::wstring t;
    for (const auto& line : lines) {
        t += line;
        t += L"\r\n";
    }
    set_text(t);
}

}  // namespace ledg::gui
