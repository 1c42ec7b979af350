// Which refusals are another program's hold, and the wait for them: a hold is tried again with
// growing pauses until it ends or the budget runs out; anything else is answered at once.
#include "platform/win/file_holds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/handle.h"
#include "support/temp_folder.h"

namespace ledg {
namespace {

using namespace std::chrono_literals;

TEST(IsHold, SharingAndLockViolationsAndAccessDeniedOnAPlainFile) {
    test::TempFolder temp;
    const std::wstring plain = temp / L"plain.txt", read_only = temp / L"ro.txt";
    test::write_file(plain);
    test::write_file(read_only);
    ASSERT_TRUE(::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
    const struct {
        DWORD code;
        std::wstring path;
        bool hold;
    } cases[] = {
        {ERROR_SHARING_VIOLATION, plain, true},
        {ERROR_LOCK_VIOLATION, plain, true},
        {ERROR_ACCESS_DENIED, plain, true},
        {ERROR_ACCESS_DENIED, read_only, false},    // read-only: no wait makes it writable
        {ERROR_ACCESS_DENIED, temp.path(), false},  // a folder where a file should be
        {ERROR_ACCESS_DENIED, temp / L"missing.txt", false},
        {ERROR_PATH_NOT_FOUND, temp / L"gone\\x.txt", false},
        {ERROR_DISK_FULL, plain, false},
        {ERROR_HANDLE_DISK_FULL, plain, false},
        {ERROR_BAD_NETPATH, plain, false},  // the share went away
        {ERROR_FILE_NOT_FOUND, plain, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::is_hold(c.code, c.path), c.hold)
            << c.code << " " << std::string(c.path.begin(), c.path.end());
    ::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// What refuses a writer, as the opens that share everything tell it: nothing, a handle opened
// without sharing, a running program's image (this test program's own). A refusal of rights
// needs another account: the other-account end-to-end case shows it.
TEST(FileUse, FreeHeldAndRunningFilesAreToldApart) {
    test::TempFolder temp;
    const std::wstring plain = temp / L"plain.txt", held = temp / L"held.txt";
    test::write_file(plain);
    test::write_file(held);
    win::UniqueFile holder(::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    EXPECT_EQ(win::file_use(plain), win::FileUse::Free);
    EXPECT_EQ(win::file_use(held), win::FileUse::Held);
    EXPECT_EQ(win::file_use(self), win::FileUse::Running);
    EXPECT_EQ(win::file_use(temp / L"missing.txt"), win::FileUse::Other);
    // Access denied on any of them is something to wait for, never a refusal of rights.
    for (const std::wstring& path : {plain, held, std::wstring(self)}) {
        EXPECT_TRUE(win::is_hold(ERROR_ACCESS_DENIED, path))
            << std::string(path.begin(), path.end());
        EXPECT_FALSE(win::is_refusal_of_rights(ERROR_ACCESS_DENIED, path));
    }
}

struct Recorder : win::HoldEvents {
    std::chrono::milliseconds budget;
    explicit Recorder(std::chrono::milliseconds b) : budget(b) {}
    std::chrono::milliseconds hold_budget() const override { return budget; }
    void holding(const std::wstring& path) override { held.push_back(path); }
    void hold_ended(const std::wstring& path, std::chrono::milliseconds w, bool r) override {
        ended.push_back(path);
        waited = w;
        released = r;
    }
    std::vector<std::wstring> held, ended;
    std::chrono::milliseconds waited{-1};
    bool released = false;
};

// An operation refused as held a given number of times, then done.
struct Refusals {
    int left;
    DWORD code = ERROR_SHARING_VIOLATION;
    int calls = 0;
    DWORD operator()() {
        ++calls;
        return left-- > 0 ? code : ERROR_SUCCESS;
    }
};

TEST(RetryWhileHeld, NothingHeldCostsOneCallAndNoEvents) {
    Recorder events(1000ms);
    Refusals op{0};
    EXPECT_EQ(win::retry_while_held(std::ref(op), L"C:\\x", &events), ERROR_SUCCESS);
    EXPECT_EQ(op.calls, 1);
    EXPECT_TRUE(events.held.empty());
    EXPECT_TRUE(events.ended.empty());
}

TEST(RetryWhileHeld, AHoldOfAMomentIsWaitedOut) {
    Recorder events(5000ms);
    Refusals op{5};
    EXPECT_EQ(win::retry_while_held(std::ref(op), L"C:\\x", &events), ERROR_SUCCESS);
    EXPECT_EQ(op.calls, 6);
    EXPECT_EQ(events.held.size(), 5u);
    ASSERT_EQ(events.ended.size(), 1u);
    EXPECT_TRUE(events.released);
    EXPECT_LT(events.waited, 5000ms);
}

TEST(RetryWhileHeld, AHoldThatDoesNotEndStopsAtTheBudget) {
    Recorder events(600ms);
    Refusals op{1 << 30};
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(win::retry_while_held(std::ref(op), L"C:\\x", &events),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 600ms + 3s);
    EXPECT_GE(events.waited, 600ms);
    EXPECT_FALSE(events.released);
    EXPECT_GT(op.calls, 3);
}

TEST(RetryWhileHeld, OtherFailuresAreAnsweredAtOnce) {
    test::TempFolder temp;
    for (const DWORD code :
         {DWORD(ERROR_PATH_NOT_FOUND), DWORD(ERROR_DISK_FULL), DWORD(ERROR_ACCESS_DENIED)}) {
        Recorder events(5000ms);
        Refusals op{1 << 30, code};
        // Access denied on a name that is not there (a folder without the right to write).
        EXPECT_EQ(win::retry_while_held(std::ref(op), temp / L"none.txt", &events), code);
        EXPECT_EQ(op.calls, 1);
        EXPECT_TRUE(events.ended.empty());
    }
}

// A real file held open without delete sharing by this process: a delete waits and goes
// through as soon as the handle is closed (from the events, as another program would).
TEST(RetryWhileHeld, DeleteOfAnOpenFileGoesThroughOnceItIsClosed) {
    test::TempFolder temp;
    const std::wstring path = temp / L"held.chm";
    test::write_file(path);
    struct Closer : Recorder {
        win::UniqueFile file;
        Closer() : Recorder(5000ms) {}
        void holding(const std::wstring& p) override {
            Recorder::holding(p);
            if (held.size() == 3) file.reset();
        }
    } events;
    events.file.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(events.file);
    EXPECT_EQ(win::retry_while_held([&] { return win::result_of(::DeleteFileW(path.c_str())); },
                                    path, &events),
              ERROR_SUCCESS);
    EXPECT_EQ(events.held.size(), 3u);
    EXPECT_TRUE(events.released);
    EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace ledg
