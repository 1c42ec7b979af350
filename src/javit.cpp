// The updater's entry: the start-up sequence and the process's exit code.
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "app/U_conv.h"
#include "app/exit_codes.h"
#include "install/U_Data.h"
#include "platform/gui/application.h"
#include "platform/gui/screen.h"

namespace {

// The command-line parameters after the program's name.
std::vector<std::wstring> command_line_params() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> params;
    for (int i = 1; argv && i < argc; ++i) params.emplace_back(argv[i]);
    if (argv) ::LocalFree(argv);
    return params;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace ledg;
    gui::compute_screen_scale();
    // The data module outlives the windows that use its session.
    std::optional<install::TData_Fo> data_module;
    gui::Application app;
    app.set_title(L"Ledgora frissítés");
    auto& main_window = app.create<app::TAbl_konv>(command_line_params());
    data_module.emplace();
    main_window.set_data_module(&*data_module);
    app.run();
    return app::exit_code(main_window, app);
}
