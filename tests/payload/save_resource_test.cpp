// save_resource against the real embedded payload: every file byte for byte, names in any case,
// and the refusals (missing resource, missing folder, read-only, held open, running program)
// that leave the old file and no temporary file behind.
#include "app/file_swap.h"
#include "app/payload.h"
#include "app/program_files.h"
#include "app/payload_error.h"
#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ledg::app {
namespace {

using test::folder_entries;
using test::Holder;
using test::read_all;
using test::this_folder;

struct PayloadFile {
    const wchar_t* resource;
    const wchar_t* file;  // in the payload folder, also the name it is written as
};
constexpr PayloadFile kPayload[] = {
    {L"LEDGPRG", L"ledgprg.exe"},     {L"LEDGCHM", L"ledgprg.chm"},
    {L"UZEMCHM", L"uzem.chm"},        {L"INITXT", L"ini.txt"},
    {L"INIDATATXT", L"ini_data.txt"}, {L"GYSE2026ZIP", L"GYSE2026.ZIP"},
    {L"TCSOPZIP", L"TCSOP.ZIP"},
};

std::wstring payload_path(const std::wstring& file) { return LEDG_PAYLOAD_FOLDER L"\\" + file; }

class SaveResource : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::wstring(temp) + L"ledg_payload_" + std::to_wstring(::GetCurrentProcessId()) +
                  L"_" + win::from_utf8(test->name());
        ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    }
    void TearDown() override {
        for (const auto& name : folder_entries(folder_)) {
            ::SetFileAttributesW(in_folder(name).c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(in_folder(name).c_str());
        }
        ::RemoveDirectoryW(folder_.c_str());
    }
    std::wstring in_folder(const std::wstring& name) const { return folder_ + L"\\" + name; }

    // save_resource must fail with the create error of code and change nothing in the folder
    // (the tests compare the old file's content once nothing holds it any more).
    void expect_refused(const std::wstring& resource, const std::wstring& target, DWORD code) {
        const auto before = folder_entries(folder_);
        try {
            // A hold that does not end is waited for a short while here.
            win::SilentHoldWait short_wait(std::chrono::milliseconds(300));
            save_resource(resource, target, &short_wait);
            ADD_FAILURE() << "no error for " << win::to_utf8(target);
        } catch (const PayloadError& e) {
            EXPECT_EQ(e.code(), code);
            EXPECT_EQ(e.text(),
                      L"Cannot create file \"" + target + L"\". " + win::system_message(code));
        }
        EXPECT_EQ(folder_entries(folder_), before);
    }

    std::wstring folder_;
};

TEST_F(SaveResource, WritesEveryResourceByteForByte) {
    std::vector<std::wstring> expected;
    for (const auto& p : kPayload) {
        const FileFacts facts = save_resource(p.resource, in_folder(p.file));
        // The SHA-256 recorded when the payload was embedded is that of the resource, and is
        // what the update reports for the file it compared with the resource.
        const Sha256Digest digest = sha256(resource_data(p.resource));
        EXPECT_EQ(recorded_sha256(p.resource), digest) << win::to_utf8(p.resource);
        EXPECT_EQ(facts.sha256, digest);
        const std::string want = read_all(payload_path(p.file));
        const std::string got = read_all(in_folder(p.file));
        EXPECT_EQ(got.size(), want.size()) << win::to_utf8(p.file);
        EXPECT_TRUE(got == want) << win::to_utf8(p.file) << " differs from the payload file";
        EXPECT_EQ(resource_data(p.resource).size(), want.size());
        EXPECT_NE(::FindResourceExW(nullptr, RT_RCDATA, p.resource,
                                    MAKELANGID(LANG_HUNGARIAN, SUBLANG_DEFAULT)),
                  nullptr)
            << win::to_utf8(p.resource) << " is not Hungarian";
        expected.push_back(p.file);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_entries(folder_), expected);  // no temporary file is left
}

TEST_F(SaveResource, FindsNamesWithoutRegardToCase) {
    EXPECT_EQ(recorded_sha256(L"gyse2026zip"), recorded_sha256(L"GYSE2026ZIP"));
    EXPECT_FALSE(recorded_sha256(L"gyse2027zip"));
    const wchar_t* names[] = {L"initxt", L"IniTxt", L"INITXT"};
    const std::string want = read_all(payload_path(L"ini.txt"));
    for (const auto* name : names) {
        save_resource(name, in_folder(L"ini.txt"));
        EXPECT_TRUE(read_all(in_folder(L"ini.txt")) == want) << win::to_utf8(name);
    }
    save_resource(L"gyse2026zip", in_folder(L"GYSE2026.ZIP"));
    EXPECT_TRUE(read_all(in_folder(L"GYSE2026.ZIP")) == read_all(payload_path(L"GYSE2026.ZIP")));
}

TEST_F(SaveResource, ReplacesALongerFileAndAnEarlierCopy) {
    const std::wstring target = in_folder(L"ini_data.txt");
    test::write_file(target, std::string(100000, 'x'));
    save_resource(L"INIDATATXT", target);
    save_resource(L"inidatatxt", target);
    EXPECT_TRUE(read_all(target) == read_all(payload_path(L"ini_data.txt")));
    EXPECT_EQ(folder_entries(folder_), std::vector<std::wstring>{L"ini_data.txt"});
}

TEST_F(SaveResource, MissingResourceIsReportedByName) {
    try {
        save_resource(L"gyse2027zip", in_folder(L"GYSE2027.ZIP"));
        ADD_FAILURE() << "no error";
    } catch (const PayloadError& e) {
        EXPECT_EQ(e.text(), L"Resource gyse2027zip not found");
        EXPECT_STREQ(e.what(), "Resource gyse2027zip not found");
    }
    EXPECT_TRUE(folder_entries(folder_).empty());
}

TEST_F(SaveResource, MissingFolderIsNotCreated) {
    const std::wstring missing = in_folder(L"nincs");
    expect_refused(L"INITXT", missing + L"\\ini.txt", ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(::GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SaveResource, ReadOnlyTargetKeepsTheOldFile) {
    const std::wstring target = in_folder(L"uzem.chm");
    test::write_file(target, "old help");
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    expect_refused(L"UZEMCHM", target, ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_all(target), "old help");
}

TEST_F(SaveResource, TargetHeldOpenByAnotherProcessKeepsTheOldFile) {
    const std::wstring target = in_folder(L"ledgprg.chm");
    test::write_file(target, "old help, open in a viewer");
    {
        Holder viewer(this_folder() + L"\\payload_holder.exe", target);
        expect_refused(L"LEDGCHM", target, ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(read_all(target), "old help, open in a viewer");
}

TEST_F(SaveResource, RunningProgramIsNotReplaced) {
    // A copy of the helper in the target folder, running, stands for the running program.
    const std::wstring target = in_folder(L"ledgprg.exe");
    ASSERT_TRUE(
        ::CopyFileW((this_folder() + L"\\payload_holder.exe").c_str(), target.c_str(), FALSE));
    const std::string old = read_all(target);
    {
        Holder program(target, L"");
        expect_refused(L"LEDGPRG", target, ERROR_SHARING_VIOLATION);
    }
    EXPECT_TRUE(read_all(target) == old) << "the program was changed";
}

// A small RAM disk prepared by the test run (see tests/CMakeLists.txt) runs out of space in
// the middle of the 25 MB write.
// The small disk of the test run, when there is one.
std::wstring small_disk() {
    wchar_t folder[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableW(L"LEDG_SMALL_DISK", folder, MAX_PATH);
    ULARGE_INTEGER total{};
    if (n == 0 || n >= MAX_PATH || !::GetDiskFreeSpaceExW(folder, nullptr, &total, nullptr) ||
        total.QuadPart >= resource_data(L"LEDGPRG").size())
        return {};
    return folder;
}

TEST(SaveResourceDiskFull, KeepsTheOldFileAndNoPart) {
    const std::wstring folder = small_disk();
    if (folder.empty()) GTEST_SKIP() << "no small disk prepared";
    const std::wstring target = folder + L"\\ledgprg.exe";
    test::write_file(target, "the program of last year");
    const auto before = folder_entries(folder);
    try {
        save_resource(L"LEDGPRG", target);
        ADD_FAILURE() << "no error";
    } catch (const PayloadError& e) {
        // Wine reports a full disk as ERROR_HANDLE_DISK_FULL, Windows as ERROR_DISK_FULL.
        EXPECT_TRUE(e.code() == ERROR_DISK_FULL || e.code() == ERROR_HANDLE_DISK_FULL) << e.code();
        EXPECT_EQ(e.text(),
                  L"Cannot create file \"" + target + L"\". " + win::system_message(e.code()));
    }
    EXPECT_EQ(read_all(target), "the program of last year");
    EXPECT_EQ(folder_entries(folder), before);
    ::DeleteFileW(target.c_str());
}

// The five program files on a disk too small for the new program: the old ones stay, nothing
// else is left.
TEST(SaveResourceDiskFull, ProgramFilesKeepTheOldOnes) {
    const std::wstring folder = small_disk();
    if (folder.empty()) GTEST_SKIP() << "no small disk prepared";
    std::vector<NewFile> files;
    for (const auto& f : kProgramFiles) {
        test::write_file(folder + L"\\" + f.target, "old");
        files.push_back({f.target, resource_data(f.local_resource)});
    }
    const auto before = folder_entries(folder);
    try {
        replace_files(folder + L"\\", files);
        ADD_FAILURE() << "no error";
    } catch (const PayloadError& e) {
        EXPECT_NE(e.text().find(L"ledgprg.exe"), std::wstring::npos);
    }
    EXPECT_EQ(folder_entries(folder), before);
    for (const auto& f : kProgramFiles) {
        EXPECT_EQ(read_all(folder + L"\\" + f.target), "old");
        ::DeleteFileW((folder + L"\\" + f.target).c_str());
    }
}

}  // namespace
}  // namespace ledg::app
