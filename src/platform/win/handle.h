// One RAII template for every Win32 handle kind, with a one-line alias per kind.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace ledg::win {

// Owns one handle: non-copyable, movable; closes it with Traits::close unless it is
// Traits::invalid().
template <typename Traits>
class UniqueHandle {
    using H = typename Traits::Handle;
    static H invalid() { return Traits::invalid(); }

  public:
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    // The source is left invalid, so its destructor closes nothing and the handle keeps a single
    // owner.
    UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        // Closes the handle held so far before taking over the one from o.
        if (this != &o) reset(o.release());
        return *this;
    }

    H get() const { return h_; }
    explicit operator bool() const { return h_ != invalid(); }
    // Gives up ownership without closing: whoever takes the result must close it.
    H release() { return std::exchange(h_, invalid()); }
    void reset(H h) {
        // The new value is stored before the old one is closed. h must not be the handle already
        // held, which would be closed and still kept.
        H old = std::exchange(h_, h);
        if (old != invalid()) Traits::close(old);
    }
    void reset() { reset(invalid()); }
    // For out-parameters of Win32 calls: frees the old handle first.
    H* put() {
        reset();
        // The callee writes straight into the member, so whatever it stores there is owned from
        // then on.
        return &h_;
    }

  private:
    H h_ = invalid();
};

namespace detail {
// For kinds whose creating calls report failure as null, so a failed call's result can be wrapped
// directly and tests false.
template <typename H, auto Close>
struct NullTraits {
    using Handle = H;
    static H invalid() { return H{}; }
    static void close(H h) { Close(h); }
};
// CreateFileW and FindFirstFileW report failure as INVALID_HANDLE_VALUE, not null. Choosing the
// wrong traits would make a failed open test true and be passed to the closing function.
template <auto Close>
struct InvalidValueTraits {
    using Handle = HANDLE;
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { Close(h); }
};
inline void close_handle(HANDLE h) { ::CloseHandle(h); }
inline void find_close(HANDLE h) { ::FindClose(h); }
inline void reg_close(HKEY h) { ::RegCloseKey(h); }
// Takes the general HGDIOBJ, to which HFONT, HBITMAP and HBRUSH convert, so one function serves
// all three aliases.
inline void delete_object(HGDIOBJ h) { ::DeleteObject(h); }
// For device contexts that were created, such as memory ones. Those got from GetDC must go back
// through ReleaseDC, which also needs the window, hence the separate WindowDc.
inline void delete_dc(HDC h) { ::DeleteDC(h); }
inline void destroy_menu(HMENU h) { ::DestroyMenu(h); }
inline void destroy_icon(HICON h) { ::DestroyIcon(h); }
inline void destroy_window(HWND h) { ::DestroyWindow(h); }
inline void image_list_destroy(HIMAGELIST h) { ::ImageList_Destroy(h); }
}  // namespace detail

using UniqueFile = UniqueHandle<detail::InvalidValueTraits<detail::close_handle>>;
using UniqueKernelHandle = UniqueHandle<detail::NullTraits<HANDLE, detail::close_handle>>;
using UniqueFind = UniqueHandle<detail::InvalidValueTraits<detail::find_close>>;
using UniqueHkey = UniqueHandle<detail::NullTraits<HKEY, detail::reg_close>>;
using UniqueHfont = UniqueHandle<detail::NullTraits<HFONT, detail::delete_object>>;
using UniqueHbitmap = UniqueHandle<detail::NullTraits<HBITMAP, detail::delete_object>>;
using UniqueHbrush = UniqueHandle<detail::NullTraits<HBRUSH, detail::delete_object>>;
using UniqueHmenu = UniqueHandle<detail::NullTraits<HMENU, detail::destroy_menu>>;
using UniqueHicon = UniqueHandle<detail::NullTraits<HICON, detail::destroy_icon>>;
using UniqueHwnd = UniqueHandle<detail::NullTraits<HWND, detail::destroy_window>>;
using UniqueImageList = UniqueHandle<detail::NullTraits<HIMAGELIST, detail::image_list_destroy>>;
using UniqueMemDc = UniqueHandle<detail::NullTraits<HDC, detail::delete_dc>>;

// A window's device context, released with its window.
class WindowDc {
  public:
    // The window is kept because ReleaseDC needs the same one that GetDC was given. A null wnd
    // gets the device context of the whole screen.
    explicit WindowDc(HWND wnd) : wnd_(wnd), dc_(::GetDC(wnd)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(wnd_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND wnd_;
    HDC dc_;
};

// BeginPaint / EndPaint with its PAINTSTRUCT.
class PaintDc {
  public:
    // BeginPaint also validates the update region, so this belongs in the handling of WM_PAINT,
    // one object per message. The destructor supplies the EndPaint that must follow each
    // BeginPaint.
    explicit PaintDc(HWND wnd) : wnd_(wnd) { ::BeginPaint(wnd_, &ps_); }
    ~PaintDc() { ::EndPaint(wnd_, &ps_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const { return ps_.hdc; }
    // The rectangle that needs painting, in client coordinates.
    const RECT& area() const { return ps_.rcPaint; }

  private:
    HWND wnd_;
    PAINTSTRUCT ps_{};
};

// Selects an object into a DC and puts the old one back.
class SelectObject {
  public:
    // The leading :: reaches the GDI function, since the class has the same name. A failed
    // selection returns null, and the destructor then restores nothing. Declare this object after
    // the owners of dc and obj: locals are destroyed in reverse order, so the old object is back
    // before obj is deleted or the DC goes away.
    SelectObject(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ~SelectObject() {
        if (old_) ::SelectObject(dc_, old_);
    }
    SelectObject(const SelectObject&) = delete;
    SelectObject& operator=(const SelectObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// Runs a clean-up at scope exit.
template <typename F>
class ScopeExit {
  public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    // Runs on return and on unwinding alike. Destructors are noexcept by default, so a clean-up
    // that throws ends the program.
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    F f_;
};

}  // namespace ledg::win
