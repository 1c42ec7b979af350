// A main window in a fresh application, a sample installation in a temporary folder, and the
// registry value that points at it, for the tests of the window, the locator and the update.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/U_conv.h"
#include "install/settings.h"
#include "platform/gui/application.h"
#include "support/temp_folder.h"

namespace ledg::test {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window with these command-line parameters (not shown).
    app::TAbl_konv& make_window(std::vector<std::wstring> params = {});
    // Shows the window without its show handler (which locates the installation).
    void show_window();
    // The registry value "Utvonal" (nullptr deletes it).
    static void set_utvonal(const wchar_t* value);
    // A folder (and its parents) under the test folder; returns its path.
    std::wstring folder(const std::wstring& relative) const;
    // An INI file with lines "key=value" under [section].
    static void write_ini(const std::wstring& path, const std::wstring& section,
                          const std::vector<std::wstring>& lines);

    TempFolder temp;
    std::unique_ptr<gui::Application> app;
    app::TAbl_konv* window = nullptr;
    std::vector<std::string> errors;
};

}  // namespace ledg::test
