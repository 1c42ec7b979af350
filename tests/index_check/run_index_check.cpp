// Runs the main window's index check ("Index ellenőrzés", or with "full" the "Teljes index
// ellenőrzés") once, as the operator's menu click does, on the server named by LEDG_PG_*
// (scripts/pg-env.sh):
//   run_index_check PROGRAM_FOLDER DB_NAME [full]
// e.g. C:\LEDGPRG\2015 data2026 checks data2015. With LEDG_UPDATE_LOG naming a file, the
// run's update log goes there. Nobody waits at the screen: a message (the one of tables damaged
// beyond a rebuild) is printed and answered at once. Prints the caption at the end and the error
// that ended the run, if any; exit code 0 when the run reached "Kész!". With LEDG_COUNT_REQUESTS
// set, the session goes through a relay that counts the requests sent to the server. The session
// is connected before the click, as the program's start leaves it (LEDG_SESSION_CLOSED: not).
#include <windows.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/U_conv.h"
#include "app/update_log.h"
#include "db/pg_relay.h"
#include "data/U_Data.h"
#include "install/settings.h"
#include "platform/error_text.h"
#include "platform/gui/application.h"
#include "platform/win/win32_error.h"

namespace {

std::wstring env(const wchar_t* name) {
    const wchar_t* v = _wgetenv(name);
    return v ? v : L"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace ledg;
    const bool full = argc == 4 && std::wstring(argv[3]) == L"full";
    if ((argc != 3 && !full) || env(L"LEDG_PG_HOST").empty()) {
        std::fputs("usage: run_index_check PROGRAM_FOLDER DB_NAME [full] (with LEDG_PG_* set)\n",
                   stderr);
        return 2;
    }
    gui::Application app;
    app.set_title(L"Ledgora frissítés");
    // Unattended, the error report too is answered at once ("Bezárás") and told as a message.
    std::string error;
    std::vector<std::string> messages;
    app.set_unattended(true);
    app.on_message = [&error, &messages](const std::wstring& text, const std::wstring& answer) {
        (answer == L"Bezárás" ? error : messages.emplace_back()) = win::to_utf8(text);
    };

    auto& window = app.create<app::TAbl_konv>(std::vector<std::wstring>{});
    data::TData_Fo data;
    window.set_data_module(&data);
    app::UpdateLog log(env(L"LEDG_UPDATE_LOG"));
    window.set_log(&log);
    auto& s = install::settings();
    s.current_year = L"2026";
    s.db_name = argv[2];
    s.server_name = env(L"LEDG_PG_HOST");
    s.server_port = _wtoi(env(L"LEDG_PG_PORT").c_str());
    std::unique_ptr<testing_db::PgRelay> relay;
    if (!env(L"LEDG_COUNT_REQUESTS").empty()) {
        relay = std::make_unique<testing_db::PgRelay>(win::to_utf8(s.server_name), s.server_port);
        s.server_port = relay->port();
    }
    s.session_name = data.EDBSession1.SessionName();
    data.EDBSession1.SetLoginUser(env(L"LEDG_PG_USER"));
    data.EDBSession1.SetLoginPassword(env(L"LEDG_PG_PASSWORD"));
    data.EDBSession1.SetRemoteHost(s.server_name);
    data.EDBSession1.SetRemotePort(s.server_port);
    data.EDBSession1.SetCharacterSet(edb::CharacterSet::Unicode);
    window.utprg.set_text(argv[1]);
    // The installation is given here: the show handler's locator is not run. It would have
    // connected the session (open_session), as the operator's click finds it; with
    // LEDG_SESSION_CLOSED set, the click finds it not connected.
    window.on_show = nullptr;
    window.show();
    try {
        if (env(L"LEDG_SESSION_CLOSED").empty()) data.EDBSession1.Open();
    } catch (...) {
        gui::Application::report_exception(std::current_exception());
    }

    // The processor time of this process (every thread) over the check: what the program takes
    // from a machine whose cores the server needs too.
    const auto cpu = [] {
        FILETIME created, exited, kernel, user;
        ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
        const auto ticks = [](const FILETIME& t) {
            return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
    };
    const double cpu_start = cpu();
    const auto start = std::chrono::steady_clock::now();
    try {
        if (full)
            window.Teljesindexellenrzs1Click();
        else
            window.Indexellenrzs1Click();
    } catch (...) {
        // The menu's window procedure hands the error to the error report the same way.
        gui::Application::report_exception(std::current_exception());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu_seconds = cpu() - cpu_start;
    std::printf("database: %s\ncaption: %s\ntime: %.3f s\ncpu: %.3f s\n",
                win::to_utf8(window.index_check_database).c_str(),
                win::to_utf8(window.caption()).c_str(), seconds, cpu_seconds);
    for (const auto& message : messages) std::printf("message: %s\n", message.c_str());
    if (!error.empty()) std::printf("error report: %s\n", error.c_str());
    if (relay) std::printf("requests: %lld\n", relay->requests());
    return window.caption().rfind(L"Kész!", 0) == 0 ? 0 : 1;
}
