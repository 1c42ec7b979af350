/*
 * Prepares and clears the surroundings of a window test. SetUp makes a new application and resets
 * the install settings, which are global and would otherwise carry over from the test before. A
 * test then lays out folders and INI files, points the registry at them and calls make_window,
 * which must come before show_window because that uses the stored pointer. TearDown undoes what
 * outlives the test object.
 */
#include "app/main_window_fixture.h"

#include <shlobj.h>

#include "platform/error_text.h"
#include "platform/win/registry.h"
#include "platform/win/win32_error.h"

namespace ledg::test {

void MainWindowTest::SetUp() {
    app = std::make_unique<gui::Application>();
    app->set_title(L"Ledgora frissítés");
    // Collects the errors as text for the test to check; a test that needs another reaction
    // replaces this handler.
    app->on_exception = [this](std::exception_ptr e) {
        errors.push_back(win::to_utf8(describe_error(e)));
    };
    install::settings() = {};
    install::settings().current_year = L"2026";
}

void MainWindowTest::TearDown() {
    // The application goes before the queue is emptied, so that messages posted while it closes
    // are removed too.
    app.reset();
    // A closed main window leaves the program's end in the queue: not for the next test.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    set_utvonal(nullptr);
}

app::TAbl_konv& MainWindowTest::make_window(std::vector<std::wstring> params) {
    window = &app->create<app::TAbl_konv>(std::move(params));
    return *window;
}

void MainWindowTest::show_window() {
    window->on_show = nullptr;
    window->show();
}

void MainWindowTest::set_utvonal(const wchar_t* value) {
    auto key = win::RegistryKey::create(HKEY_CURRENT_USER, L"Software\\Ledgora+");
    ASSERT_TRUE(key.has_value());
    if (value)
        key->write_string(L"Utvonal", value);
    else
        key->delete_value(L"Utvonal");
}

std::wstring MainWindowTest::folder(const std::wstring& relative) const {
    const std::wstring path = temp / relative;
    ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return path;
}

void MainWindowTest::write_ini(const std::wstring& path, const std::wstring& section,
                               const std::vector<std::wstring>& lines) {
    std::wstring text = L"[" + section + L"]\r\n";
    for (const auto& l : lines) text += l + L"\r\n";
    write_file(path, win::to_utf8(text));
}

}  // namespace ledg::test
