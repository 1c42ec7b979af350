#include "platform/gui/dialogs.h"

#include <objbase.h>
#include <shlobj.h>

namespace ledg::gui {

bool BrowseForFolderDialog::execute(HWND owner) {
    // The dialog needs COM on this thread.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct Uninit {
        HRESULT hr;
        ~Uninit() {
            if (SUCCEEDED(hr)) ::CoUninitialize();
        }
    } uninit{init};
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.lpszTitle = title.empty() ? nullptr : title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&bi);
    if (!pidl) return false;
    struct FreePidl {
        PIDLIST_ABSOLUTE p;
        ~FreePidl() { ::CoTaskMemFree(p); }
    } free_pidl{pidl};
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListW(pidl, path)) return false;
    directory_ = path;
    return true;
}

int message_box(const std::wstring& text, const std::wstring& caption, UINT flags) {
    HWND owner = ::GetActiveWindow();
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

}  // namespace ledg::gui
