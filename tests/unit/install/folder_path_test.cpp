// Trailing backslash of folder paths and folder creation, on real folders.
#include "install/path_utils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/checked.h"
#include "platform/win/files.h"
#include "support/temp_folder.h"

namespace ledg::install {
namespace {

// Asks Windows directly instead of folder_exists, so what make_folder did is checked by other
// means. A missing path returns INVALID_FILE_ATTRIBUTES, which has all bits set, so it is ruled
// out before the directory bit is tested.
bool is_folder(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Backslash, AddsAndRemovesOneTrailingBackslash) {
    struct Case {
        const wchar_t* path;
        const wchar_t* added;
        const wchar_t* removed;
    } cases[] = {
        {L"C:\\LEDGPRG", L"C:\\LEDGPRG\\", L"C:\\LEDGPRG"},
        {L"C:\\LEDGPRG\\2026\\", L"C:\\LEDGPRG\\2026\\", L"C:\\LEDGPRG\\2026"},
        {L"C:\\", L"C:\\", L"C:"},
        {L"\\\\", L"\\\\", L"\\"},
        {L"", L"", L""},
    };
    // At most one backslash changes: two backslashes stay two when adding and become one when
    // removing. A drive root is no exception, so "C:\" becomes "C:".
    for (const auto& c : cases) {
        EXPECT_EQ(add_backslash(c.path), c.added) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(remove_backslash(c.path), c.removed)
            << testing::PrintToString(std::wstring(c.path));
    }
}

TEST(FolderPrefix, MakesThePathReadyForAName) {
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"", L""},
        {L"D:", L"D:"},
        {L"D", L"D:\\"},
        {L"d", L"d:\\"},
        {L"1", L"1\\"},
        {L"C:\\TEMP", L"C:\\TEMP\\"},
        {L"C:\\", L"C:\\"},
        {L"C:\\TEMP\\", L"C:\\TEMP\\"},
        {L"\u00c9", L"\u00c9\\"},
    };
    // "D:" stays without a backslash, so a name put after it is relative to the current folder of
    // that drive. A lone "D" counts as a folder name and becomes "D:\\" only by way of its own
    // backslash: "D\".
    for (const auto& c : cases) {
        EXPECT_EQ(folder_prefix(c.path), c.expected)
            << testing::PrintToString(std::wstring(c.path));
    }
}

TEST(Backslash, PathsBeyond255CharactersRaiseTheRangeError) {
    const std::wstring ok(255, L'a');
    // The limit is on the text passed in, not on the result: 255 characters may grow to 256, while
    // 256 are refused even where removing the backslash would bring them back to 255.
    EXPECT_EQ(add_backslash(ok).size(), 256u);
    EXPECT_EQ(remove_backslash(ok).size(), 255u);
    EXPECT_THROW(add_backslash(ok + L'a'), RangeError);
    EXPECT_THROW(remove_backslash(ok + L'\\'), RangeError);
}

class MakeFolder : public testing::Test {
  protected:
    test::TempFolder temp;
};

TEST_F(MakeFolder, ExistingFolderWithOrWithoutBackslash) {
    EXPECT_TRUE(make_folder(temp.path(), false));
    EXPECT_TRUE(make_folder(temp.path() + L"\\", false));
    EXPECT_TRUE(make_folder(temp.path() + L"\\", true));
    EXPECT_TRUE(folder_exists(temp.path()));
    EXPECT_TRUE(folder_exists(temp.path() + L"\\"));
}

TEST_F(MakeFolder, MissingFolderWithoutCreateIsNotMade) {
    EXPECT_FALSE(folder_exists(temp / L"missing"));
    EXPECT_FALSE(make_folder(temp / L"missing", false));
    EXPECT_FALSE(is_folder(temp / L"missing"));
}

TEST_F(MakeFolder, AFileIsNoFolder) {
    test::write_file(temp / L"file");
    EXPECT_FALSE(folder_exists(temp / L"file"));
    EXPECT_FALSE(make_folder(temp / L"file", false));
    // Asking for creation does not help when a file already has the name.
    EXPECT_FALSE(make_folder(temp / L"file", true));
}

TEST_F(MakeFolder, CreatesMissingParentsInTurn) {
    const std::wstring deep = temp / L"A\\B\\C";
    // The backslash at the end must not count as a further, nameless level below C.
    EXPECT_TRUE(make_folder(deep + L"\\", true));
    EXPECT_TRUE(is_folder(temp / L"A"));
    EXPECT_TRUE(is_folder(temp / L"A\\B"));
    EXPECT_TRUE(is_folder(deep));
}

TEST_F(MakeFolder, ParentThatCannotBeMadeGivesFalse) {
    test::write_file(temp / L"file");
    EXPECT_FALSE(make_folder(temp / L"file\\sub\\leaf", true));
    // The folders of the logs and the error reports are made the same way; the reason stays.
    EXPECT_FALSE(win::create_folders(temp / L"file\\sub\\leaf"));
    // Read straight after create_folders, since a later Win32 call may overwrite the thread's last
    // error. The expected code tells of a name already taken, by the file, and not of a missing
    // path.
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(win::create_folders(temp / L"file"));
}

TEST_F(MakeFolder, LongPathsRaiseTheRangeError) {
    // One folder name so long that the whole path passes 255 characters.
    const std::wstring name(255 - temp.path().size(), L'x');
    // With a temporary path of 40 characters the name has 215, and the joining backslash makes
    // 256, one too many.
    EXPECT_THROW(make_folder(temp / name, true), RangeError);
}

}  // namespace
}  // namespace ledg::install
