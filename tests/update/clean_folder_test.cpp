// Emptying a folder of its files, on real folders.
#include "update/folder_cleanup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/checked.h"
#include "platform/win/handle.h"
#include "support/temp_folder.h"

namespace ledg::update {
namespace {

using test::file_exists;
using test::write_file;

class CleanFolder : public testing::Test {
  protected:
    void SetUp() override {
        write_file(temp / L"a.txt");
        ASSERT_TRUE(::SetFileAttributesW((temp / L"a.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        write_file(temp / L"hidden.dat");
        ASSERT_TRUE(::SetFileAttributesW((temp / L"hidden.dat").c_str(),
                                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        write_file(temp / L".keep");
        ASSERT_TRUE(::CreateDirectoryW((temp / L"sub").c_str(), nullptr));
        write_file(temp / L"sub\\inner.txt");
    }
    void expect_only_kept_entries_left() {
        EXPECT_FALSE(file_exists(temp / L"a.txt"));
        EXPECT_FALSE(file_exists(temp / L"hidden.dat"));
        EXPECT_TRUE(file_exists(temp / L".keep"));
        EXPECT_TRUE(file_exists(temp / L"sub\\inner.txt"));
    }
    test::TempFolder temp;
};

TEST_F(CleanFolder, DeletesFilesAndLeavesDotNamesAndSubfolders) {
    EXPECT_TRUE(clean_folder(temp.path()));
    expect_only_kept_entries_left();
    EXPECT_TRUE(file_exists(temp.path()));
}

TEST_F(CleanFolder, TrailingBackslashMakesNoDifference) {
    EXPECT_TRUE(clean_folder(temp.path() + L"\\"));
    expect_only_kept_entries_left();
}

TEST_F(CleanFolder, FileThatCannotBeDeletedMakesTheResultFalse) {
    // Held open without delete sharing, as a running program holds its files. Whether a file
    // system refuses read-only files or not, the attribute left behind shows that read-only
    // (and hidden) were cleared before the deletion was tried.
    const std::wstring busy = temp / L"busy.dll";
    write_file(busy);
    ASSERT_TRUE(
        ::SetFileAttributesW(busy.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    win::UniqueFile holder(::CreateFileW(busy.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    ASSERT_TRUE(holder);

    // The hold does not end: it is waited for a short while here.
    struct ShortWait : update::SwapEvents {
        std::chrono::milliseconds hold_budget() const override {
            return std::chrono::milliseconds(300);
        }
    } short_wait;
    EXPECT_FALSE(clean_folder(temp.path(), {}, &short_wait));
    EXPECT_TRUE(file_exists(busy));
    EXPECT_EQ(::GetFileAttributesW(busy.c_str()), DWORD{FILE_ATTRIBUTE_ARCHIVE});
    expect_only_kept_entries_left();  // the other files are still deleted
}

TEST(CleanFolderMissing, MissingFolderGivesFalseAndIsNotCreated) {
    test::TempFolder temp;
    EXPECT_FALSE(clean_folder(temp / L"missing"));
    EXPECT_FALSE(file_exists(temp / L"missing"));
}

TEST(CleanFolderMissing, EmptyFolderGivesTrue) {
    test::TempFolder temp;
    EXPECT_TRUE(clean_folder(temp.path()));
}

TEST(CleanFolderMissing, PathBeyond255CharactersRaisesTheRangeError) {
    EXPECT_THROW(clean_folder(L"C:\\" + std::wstring(253, L'x')), RangeError);
}

}  // namespace
}  // namespace ledg::update
