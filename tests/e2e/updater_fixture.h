// The updater as scripts run it: the real program in a sample installation, with the test run's
// PostgreSQL as the installation's server; messages are answered as an operator would.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/handle.h"
#include "support/temp_folder.h"

namespace ledg::test {

std::wstring env(const wchar_t* name);

struct RunResult {
    DWORD exit_code = 0;
    DWORD process_id = 0;
    std::vector<std::wstring> messages;  // the message windows answered
    double seconds = 0;                  // from the start to the end of the process
    bool closed = false;  // the program waited in its main window and the test closed it
};

class SilentUpdate : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

    // Starts the updater with args in the test folder; the process handle.
    win::UniqueKernelHandle launch(const std::wstring& args);
    // Starts the updater with args and kills it as soon as path appears (a moment of its file
    // work); true when it was killed, false when the run ended first. Returns once it ended.
    bool kill_when_present(const std::wstring& args, const std::wstring& path);
    // Runs the updater; after messages answered, closes its main window when it is still open.
    RunResult run(const std::wstring& args, std::size_t close_after_messages = 0,
                  std::chrono::milliseconds close_after = std::chrono::milliseconds(0));

    // A file that the update writes, as the updater carries it: the bytes of that resource of
    // its module (a build with another payload folder carries other files).
    static const std::string& payload(const wchar_t* resource);
    // Whether the file at path is that file of the payload, byte for byte.
    static ::testing::AssertionResult holds_payload(const std::wstring& path,
                                                    const wchar_t* resource);

    // Last year's program: each program file holds "old <its name>".
    static std::string old_content(const std::wstring& name) { return "old " + narrow(name); }
    static void write_old_program(const std::wstring& folder);
    // "old" or "new" when the program folder holds one version of every program file and
    // nothing else (the kept previous version aside); otherwise what is wrong.
    std::string version();

    static bool shown(const RunResult& r, const std::wstring& text);
    // The update log's lines of one run, without their time and process.
    // The lines of one run in the log at path (the default log when empty).
    static std::vector<std::wstring> log_of(const RunResult& r, const std::wstring& path = {});
    static bool has(const std::vector<std::wstring>& lines, const std::wstring& part);
    static std::string all(const std::vector<std::wstring>& lines);

    TempFolder temp;
    std::wstring prg;  // the program folder, with a backslash
};

}  // namespace ledg::test
