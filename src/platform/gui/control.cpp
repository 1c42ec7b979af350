#include "platform/gui/control.h"

#include <windowsx.h>

#include <algorithm>

#include "platform/gui/application.h"
#include "platform/gui/popup_menu.h"
#include "platform/win/win32_error.h"

namespace ledg::gui {

namespace {

constexpr wchar_t kControlProp[] = L"LedgControl";

ATOM register_control_class() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    // create_window replaces this procedure in each window, so it is what default_message reaches
    // for this class.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"LedgControl";
    const ATOM atom = ::RegisterClassExW(&wc);
    if (!atom) win::throw_last_error(L"RegisterClassEx LedgControl");
    return atom;
}

}  // namespace

const wchar_t* Control::control_class() {
    // The static registers the class once, at first use; registering the same name again would
    // fail.
    static const ATOM atom = register_control_class();
    (void)atom;
    return L"LedgControl";
}

Control::Control(Component* owner, Control* parent)
    : Component(owner), parent_(parent), color_(CLR_INVALID) {
    if (parent_) {
        font_ = parent_->font_;
        parent_->children_.push_back(this);
    }
}

Control::~Control() {
    // Owner and parent can be different objects, so parent and child may be freed in either order.
    // Both directions of the link are cut, or realign and background_color would follow a dead
    // pointer.
    for (Control* c : children_) c->parent_ = nullptr;
    if (parent_) std::erase(parent_->children_, this);
    // The window is destroyed without this object: its messages go to its class again.
    if (wnd_) unhook();
}

Form* Control::form() {
    for (Control* c = this; c; c = c->parent_)
        if (Form* f = c->as_form()) return f;
    return nullptr;
}

Control* Control::from_handle(HWND wnd) {
    // A window without the property gives null, so this can be asked of a foreign window, whose
    // user data could hold anything.
    return wnd ? static_cast<Control*>(::GetPropW(wnd, kControlProp)) : nullptr;
}

void Control::create_window(const wchar_t* class_name, DWORD style, DWORD ex_style) {
    own_class_ = class_name == control_class();
    HWND parent_wnd = parent_ ? parent_->handle() : nullptr;
    if (parent_) style |= WS_CHILD;
    if (visible_ && parent_) style |= WS_VISIBLE;
    // The constructor has already added this control to children_, so a parent's first child gets
    // 101 if its window is created at once.
    const auto id = parent_ ? static_cast<UINT_PTR>(100 + parent_->children_.size()) : 0;
    HWND w = ::CreateWindowExW(ex_style, class_name, L"", style, left_, top_, width_, height_,
                               parent_wnd, reinterpret_cast<HMENU>(id), ::GetModuleHandleW(nullptr),
                               nullptr);
    if (!w) win::throw_last_error(std::wstring(L"CreateWindowEx ") + class_name);
    wnd_.reset(w);
    // Every window of a control is subclassed by hand (the window procedure replaced, the
    // class's kept for default_message): the common controls' subclassing would load their
    // DLL before the first window is on screen.
    ::SetPropW(w, kControlProp, this);
    ::SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The object is stored before the swap because window_proc looks it up at once. Messages sent
    // during CreateWindowExW have gone to the class's procedure, so handle_message does not see
    // WM_CREATE.
    base_proc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::window_proc)));
    hfont_ = make_font(font_);
    ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_.get()), FALSE);
}

// The procedure goes back first, so that window_proc gets no message after the user data is
// cleared. wnd_ must still hold the window when this is called.
void Control::unhook() {
    HWND w = wnd_.get();
    ::SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_proc_));
    ::SetWindowLongPtrW(w, GWLP_USERDATA, 0);
    ::RemovePropW(w, kControlProp);
}

LRESULT CALLBACK Control::window_proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Control*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(wnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        // The window goes with its parent; the control object may live on without it.
        const WNDPROC base = self->base_proc_;
        self->unhook();
        // Released, not destroyed, because the window is already going away. The former procedure,
        // saved above, still gets this last message for its own cleanup.
        self->wnd_.release();
        return ::CallWindowProcW(base, wnd, msg, wp, lp);
    }
    try {
        return self->handle_message(msg, wp, lp);
    } catch (...) {
        // An exception must not pass through the system code that called this procedure, so it is
        // reported here and the message counts as handled.
        Application::report_exception(std::current_exception());
        return 0;
    }
}

LRESULT Control::default_message(UINT msg, WPARAM wp, LPARAM lp) {
    return ::CallWindowProcW(base_proc_, handle(), msg, wp, lp);
}

LRESULT Control::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            if (own_class_) return 1;
            break;
        case WM_PAINT:
            if (own_class_) {
                win::PaintDc dc(handle());
                paint(dc.get(), dc.area());
                return 0;
            }
            break;
        case WM_COMMAND:
            if (lp) {
                if (Control* c = from_handle(reinterpret_cast<HWND>(lp)); c && c != this) {
                    c->command(HIWORD(wp));
                    return 0;
                }
            }
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (Control* c = from_handle(item->hwndItem)) {
                c->draw_item(*item);
                return TRUE;
            }
            break;
        }
        case WM_SIZE:
            realign();
            break;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT && set_cursor_for_client()) return TRUE;
            break;
        case WM_CONTEXTMENU:
            if (open_context_menu(lp)) return 0;
            break;
        default:
            break;
    }
    return default_message(msg, wp, lp);
}

bool Control::open_context_menu(LPARAM lp) {
    // Standard controls without their own menu keep the system's (the edit box's cut and
    // paste); everything else opens the nearest menu up the parent chain.
    for (Control* c = this; c; c = c->parent_) {
        if (!own_class_ && c != this) return false;
        PopupMenu* menu = c->popup_menu_;
        if (!menu) continue;
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (pt.x == -1 && pt.y == -1) {  // the menu key: at the control's corner
            RECT r;
            ::GetWindowRect(handle(), &r);
            pt = {r.left + 4, r.top + 4};
        }
        if (menu->auto_popup) menu->popup(pt.x, pt.y, handle());
        return true;
    }
    return false;
}

// The screen-wide cursor goes before the control's own. With neither set, false leaves
// WM_SETCURSOR to the default handling.
bool Control::set_cursor_for_client() {
    Cursor c = Cursor::Default;
    if (Application* app = Application::current()) c = app->screen_cursor();
    if (c == Cursor::Default) c = client_cursor();
    if (c == Cursor::Default) return false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

void Control::paint(HDC dc, const RECT&) {
    RECT r;
    ::GetClientRect(handle(), &r);
    fill_background(dc, r);
}

void Control::command(WORD) {}
void Control::draw_item(const DRAWITEMSTRUCT&) {}

void Control::fill_background(HDC dc, const RECT& area) {
    win::UniqueHbrush brush(::CreateSolidBrush(background_color()));
    ::FillRect(dc, &area, brush.get());
}

void Control::set_bounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Records the distance that realign keeps for a control anchored right but not left. In a
    // parent 400 wide, left 300 and width 80 give a margin of 20; at 500 wide, left becomes 500 -
    // 20 - 80 = 400.
    if (parent_ && anchors_.right) right_margin_ = parent_->client_width() - left_ - width_;
    if (parent_ && anchors_.bottom) bottom_margin_ = parent_->client_height() - top_ - height_;
    apply_bounds();
}

// Before the window exists the stored bounds wait for create_window, which passes them on.
void Control::apply_bounds() {
    if (handle())
        ::SetWindowPos(handle(), nullptr, left_, top_, width_, height_,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

int Control::client_width() const {
    RECT r{};
    if (handle()) ::GetClientRect(handle(), &r);
    return r.right;
}

int Control::client_height() const {
    RECT r{};
    if (handle()) ::GetClientRect(handle(), &r);
    return r.bottom;
}

void Control::set_visible(bool visible) {
    visible_ = visible;
    if (handle()) ::ShowWindow(handle(), visible ? SW_SHOWNA : SW_HIDE);
}

bool Control::enabled() const { return handle() && ::IsWindowEnabled(handle()); }

void Control::set_enabled(bool enabled) {
    if (handle()) ::EnableWindow(handle(), enabled);
}

void Control::set_font(const Font& font) {
    font_ = font;
    hfont_ = make_font(font_);
    if (handle())
        ::SendMessageW(handle(), WM_SETFONT, reinterpret_cast<WPARAM>(hfont_.get()), TRUE);
    font_changed();
    invalidate();
}

std::wstring Control::text() const {
    if (!handle()) return {};
    const int n = ::GetWindowTextLengthW(handle());
    // The extra character is room for the terminating null. The reported length can be larger than
    // the text, so the string is cut below to the count really copied.
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = ::GetWindowTextW(handle(), s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(got, 0)));
    return s;
}

void Control::set_text(const std::wstring& text) {
    if (handle()) ::SetWindowTextW(handle(), text.c_str());
    invalidate();
}

void Control::set_color(COLORREF color) {
    color_ = color;
    invalidate();
}

// CLR_INVALID marks a control with no colour of its own; the nearest ancestor that has one
// decides, and the button face colour if none has.
COLORREF Control::background_color() const {
    for (const Control* c = this; c; c = c->parent_)
        if (c->color_ != CLR_INVALID) return c->color_;
    return button_face_color();
}

void Control::set_parent_background(bool on) {
    parent_background_ = on;
    invalidate();
}

void Control::set_align(Align align) {
    align_ = align;
    if (parent_) parent_->realign();
}

// Margins are measured from the present bounds; a later set_bounds measures them again for the
// anchored sides.
void Control::set_anchors(const Anchors& anchors) {
    anchors_ = anchors;
    if (parent_) {
        right_margin_ = parent_->client_width() - left_ - width_;
        bottom_margin_ = parent_->client_height() - top_ - height_;
    }
}

// Top children go first, in creation order, each taking a strip off the free rectangle; Client
// children then get what is left. With 300 x 200 free, a Top child 30 high leaves 300 x 170 at y =
// 30. Children without alignment only move with their right or bottom anchor.
void Control::realign() {
    // The flag stops a nested pass on the same control, for example from set_align on a child,
    // while children are being moved.
    if (aligning_ || !handle()) return;
    aligning_ = true;
    RECT r{0, 0, client_width(), client_height()};
    r = align_rect_of(r);
    for (Control* c : children_) {
        if (c->align_ != Align::Top) continue;
        c->left_ = r.left;
        c->top_ = r.top;
        c->width_ = r.right - r.left;
        c->apply_bounds();
        r.top += c->height_;
    }
    for (Control* c : children_) {
        if (c->align_ == Align::Client) {
            c->left_ = r.left;
            c->top_ = r.top;
            c->width_ = std::max<int>(r.right - r.left, 0);
            // Top strips can use up more than the whole height, hence the lower limit of 0.
            c->height_ = std::max<int>(r.bottom - r.top, 0);
            c->apply_bounds();
        } else if (c->align_ == Align::None) {
            bool moved = false;
            if (c->anchors_.right && !c->anchors_.left) {
                c->left_ = client_width() - c->right_margin_ - c->width_;
                moved = true;
            }
            if (c->anchors_.bottom && !c->anchors_.top) {
                c->top_ = client_height() - c->bottom_margin_ - c->height_;
                moved = true;
            }
            if (moved) c->apply_bounds();
        }
    }
    aligning_ = false;
}

RECT Control::align_rect_of(RECT client) const { return client; }

void Control::set_focus() {
    // Called even when the window is hidden and cannot take the focus yet.
    control_focused(*this);
    if (handle() && ::IsWindowVisible(handle())) ::SetFocus(handle());
}

bool Control::focused() const { return handle() && ::GetFocus() == handle(); }

bool Control::can_focus() const {
    return handle() && ::IsWindowVisible(handle()) && ::IsWindowEnabled(handle());
}

void Control::repaint() {
    if (handle())
        ::RedrawWindow(handle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Control::invalidate() {
    if (handle()) ::InvalidateRect(handle(), nullptr, TRUE);
}

void Control::scale_by(int multiplier, int divisor) {
    // Children first keep their own margins; the parent's new size then re-lays them out.
    left_ = ::MulDiv(left_, multiplier, divisor);
    top_ = ::MulDiv(top_, multiplier, divisor);
    // MulDiv rounds to the nearest whole number: scale_by(120, 96) turns a width of 75 into 93.75
    // and so 94.
    width_ = ::MulDiv(width_, multiplier, divisor);
    height_ = ::MulDiv(height_, multiplier, divisor);
    // apply_bounds does not measure the margins as set_bounds does, so they are scaled here too.
    right_margin_ = ::MulDiv(right_margin_, multiplier, divisor);
    bottom_margin_ = ::MulDiv(bottom_margin_, multiplier, divisor);
    Font f = font_;
    f.height = ::MulDiv(f.height, multiplier, divisor);
    set_font(f);
    apply_bounds();
    for (Control* c : children_) c->scale_by(multiplier, divisor);
}

win::UniqueHfont make_font(const Font& font) {
    LOGFONTW lf{};
    lf.lfHeight = font.height;
    lf.lfWeight = font.style.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.style.italic;
    lf.lfUnderline = font.style.underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    // copy adds no terminating null; the zeroed structure supplies it, and names are cut to 31
    // characters to leave room for it.
    font.name.copy(lf.lfFaceName, LF_FACESIZE - 1);
    win::UniqueHfont f(::CreateFontIndirectW(&lf));
    if (!f) win::throw_last_error(L"CreateFontIndirect " + font.name);
    return f;
}

SIZE measure_text(const Font& font, const std::wstring& text, bool show_accel_char) {
    // An empty caption (or a lone "&") still measures one line, as a label shows it.
    std::wstring t = text;
    if (t.empty() || (show_accel_char && t == L"&")) t += L' ';
    // The screen's device context serves here, so text can be measured before any window exists.
    win::WindowDc screen(nullptr);
    const auto hfont = make_font(font);
    win::SelectObject sel(screen.get(), hfont.get());
    RECT r{0, 0, 0, 0};
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | DT_LEFT;
    // With DT_NOPREFIX an "&" is measured as a character; without it, it marks the accelerator and
    // takes no width.
    if (!show_accel_char) flags |= DT_NOPREFIX;
    ::DrawTextW(screen.get(), t.c_str(), static_cast<int>(t.size()), &r, flags);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace ledg::gui
