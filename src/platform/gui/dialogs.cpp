#include "platform/gui/dialogs.h"

#include <objbase.h>
#include <shlobj.h>

#include <iterator>

#include "platform/gui/application.h"

namespace ledg::gui {

bool BrowseForFolderDialog::execute(HWND owner) {
    // The dialog needs COM on this thread.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE (COM was already initialised) also counts as success and needs its own
    // CoUninitialize; a failed call must not be balanced. Being declared before free_pidl, this
    // runs after the list is freed.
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
    // Failure here, like a cancelled dialog, leaves the earlier directory_ in place.
    if (!::SHGetPathFromIDListW(pidl, path)) return false;
    directory_ = path;
    return true;
}

namespace {

// The button that Enter presses in a message box of these flags.
int default_answer(UINT flags) {
    // Rows follow the MB_ type values from MB_OK (0) to MB_RETRYCANCEL (5); 0 marks a button that
    // the box lacks.
    static constexpr int kButtons[][3] = {
        {IDOK, 0, 0},
        {IDOK, IDCANCEL, 0},
        {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0},
        {IDRETRY, IDCANCEL, 0},
    };
    const UINT type = flags & MB_TYPEMASK;
    if (type >= std::size(kButtons)) return IDOK;
    // MB_YESNO | MB_DEFBUTTON2 gives type 4 and which 1, so IDNO. MB_OK with the same flag finds 0
    // and falls back to IDOK.
    const UINT which = (flags & MB_DEFMASK) >> 8;  // MB_DEFBUTTON1 to 3
    const int answer = which < 3 ? kButtons[type][which] : 0;
    return answer ? answer : kButtons[type][0];
}

const wchar_t* answer_name(int answer) {
    switch (answer) {
        case IDOK:
            return L"OK";
        case IDCANCEL:
            return L"Mégse";
        case IDABORT:
            return L"Megszakítás";
        case IDRETRY:
            return L"Ismét";
        case IDIGNORE:
            return L"Kihagyás";
        case IDYES:
            return L"Igen";
        case IDNO:
            return L"Nem";
        default:
            return L"-";
    }
}

}  // namespace

int message_box(const std::wstring& text, const std::wstring& caption, UINT flags) {
    // Unattended, the button that Enter would press answers.
    return ask_operator(
        text, default_answer(flags),
        [&] { return ::MessageBoxW(::GetActiveWindow(), text.c_str(), caption.c_str(), flags); },
        [](int answer) { return std::wstring(answer_name(answer)); });
}

}  // namespace ledg::gui
