// What stands at one of the program's own names, looked at without following it, and the one way
// to open, rename and remove such a name: a link (made as Wine makes one, a symbolic link under
// the prefix), a device or a folder where a file should be is refused, and nothing is deleted,
// moved or written through it.
#include "platform/win/own_files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/links.h"
#include "support/temp_folder.h"

namespace ledg {
namespace {

using Kind = win::Entry::Kind;

class OwnFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        root = temp.path() + L"\\";
        other = root + L"other\\";
        ASSERT_TRUE(::CreateDirectoryW(other.c_str(), nullptr));
        test::write_file(other + L"victim.txt", "victim");
        ASSERT_TRUE(::CreateDirectoryW((root + L"elozo").c_str(), nullptr));
        test::write_file(root + L"own.txt", "own");
    }
    // Nothing of what the links lead to changed.
    void expect_untouched() {
        EXPECT_EQ(test::read_all(other + L"victim.txt"), "victim");
        EXPECT_EQ(test::folder_entries(install_less(other)),
                  std::vector<std::wstring>{L"victim.txt"});
    }
    static std::wstring install_less(const std::wstring& folder) {
        return folder.substr(0, folder.size() - 1);
    }

    test::TempFolder temp;
    std::wstring root, other;
};

TEST_F(OwnFiles, WhatStandsAtANameIsToldWithoutFollowingIt) {
    const test::PlantedLink l1(root + L"file_link", other + L"victim.txt");
    const test::PlantedLink l2(root + L"folder_link", install_less(other));
    const test::PlantedLink l3(root + L"dangling", other + L"nothing.txt");
    const test::PlantedLink l4(root + L"self", install_less(root));
    const struct {
        std::wstring path;
        Kind kind;
        std::wstring leads_to;
    } cases[] = {
        {root + L"own.txt", Kind::File, {}},
        {root + L"elozo", Kind::Folder, {}},
        {root + L"missing.txt", Kind::Missing, {}},
        {root + L"file_link", Kind::Link, other + L"victim.txt"},
        {root + L"folder_link", Kind::Link, install_less(other)},
        {root + L"dangling", Kind::Missing, {}},  // Wine finds nothing there
        {root + L"self", Kind::Link, install_less(root)},
        {root + L"self\\own.txt", Kind::Link, root + L"own.txt"},  // reached through a link
        {root + L"NUL", Kind::Device, {}},
        {root + L"nul.log", Kind::Device, {}},
        {root + L"COM1", Kind::Device, {}},
        {root + L"aux", Kind::Device, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win::to_utf8(c.path));
        const auto e = win::look_at(c.path, root);
        EXPECT_EQ(e.kind, c.kind);
        if (!c.leads_to.empty()) {
            EXPECT_EQ(::CompareStringOrdinal(e.leads_to.c_str(), -1, c.leads_to.c_str(), -1, TRUE),
                      CSTR_EQUAL)
                << win::to_utf8(e.leads_to);
        }
    }
}

// Every way of the helper refuses a link, a dangling link or a device at the name, and what the
// link leads to stays as it was.
TEST_F(OwnFiles, NothingIsDeletedMovedOrWrittenThroughALink) {
    const test::PlantedLink l5(root + L"file_link", other + L"victim.txt");
    const test::PlantedLink l6(root + L"folder_link", install_less(other));
    const test::PlantedLink l7(root + L"dangling", other + L"new.txt");
    const test::PlantedLink l8(root + L"elozo\\inner_link", other + L"victim.txt");
    const test::PlantedLink l9(root + L"linked_elozo", install_less(other));
    for (const std::wstring name : {L"file_link", L"folder_link", L"dangling", L"elozo\\inner_link",
                                    L"linked_elozo\\victim.txt", L"NUL"}) {
        SCOPED_TRACE(win::to_utf8(name));
        const std::wstring path = root + name;
        EXPECT_NE(win::delete_own_file(path, root), ERROR_SUCCESS);
        EXPECT_NE(win::delete_own_file(path, root, true), ERROR_SUCCESS);
        EXPECT_NE(win::remove_own_folder(path, root), ERROR_SUCCESS);
        EXPECT_NE(win::move_own_file(path, root + L"moved.txt", false, root), ERROR_SUCCESS);
        for (const DWORD disposition : {CREATE_ALWAYS, OPEN_ALWAYS, CREATE_NEW, OPEN_EXISTING}) {
            win::UniqueFile file;
            win::OwnOpen how;
            how.access = GENERIC_WRITE;
            how.disposition = disposition;
            EXPECT_NE(win::open_own(path, how, file, root), ERROR_SUCCESS) << disposition;
            EXPECT_FALSE(file);
        }
        EXPECT_NE(win::make_own_folder(path + L"\\sub", root), ERROR_SUCCESS);
        expect_untouched();
    }
    // Nor is anything renamed over a link (a dangling one looks like no file at all to Wine: a
    // rename over it would replace the link itself).
    test::write_file(root + L"mine.txt", "mine");
    for (const std::wstring name : {L"file_link", L"folder_link", L"elozo\\inner_link"})
        EXPECT_EQ(win::move_own_file(root + L"mine.txt", root + name, true, root),
                  win::kLinkInTheWay)
            << win::to_utf8(name);
    expect_untouched();
    EXPECT_EQ(win::make_own_folder(root + L"folder_link", root), win::kLinkInTheWay);
    EXPECT_EQ(win::make_own_folder(root + L"dangling", root), win::kLinkInTheWay);
    EXPECT_FALSE(test::file_exists(other + L"new.txt"));
    EXPECT_FALSE(test::file_exists(root + L"moved.txt"));
}

TEST_F(OwnFiles, OwnFilesAndFoldersAreOpenedRenamedAndRemoved) {
    EXPECT_EQ(win::move_own_file(root + L"own.txt", root + L"elozo\\own.txt", false, root),
              ERROR_SUCCESS);
    EXPECT_EQ(test::read_all(root + L"elozo\\own.txt"), "own");
    test::write_file(root + L"next.txt", "next");
    EXPECT_EQ(win::move_own_file(root + L"next.txt", root + L"elozo\\own.txt", false, root),
              ERROR_ALREADY_EXISTS);
    EXPECT_EQ(win::move_own_file(root + L"next.txt", root + L"elozo\\own.txt", true, root),
              ERROR_SUCCESS);
    EXPECT_EQ(test::read_all(root + L"elozo\\own.txt"), "next");
    // A folder where a file should be is no file, and a file where a folder should be no folder.
    EXPECT_EQ(win::delete_own_file(root + L"elozo", root), win::kFolderInTheWay);
    EXPECT_EQ(win::make_own_folder(root + L"elozo\\own.txt", root), win::kFileInTheWay);
    EXPECT_EQ(win::remove_own_folder(root + L"elozo", root), ERROR_DIR_NOT_EMPTY);
    ASSERT_TRUE(::SetFileAttributesW((root + L"elozo\\own.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(win::delete_own_file(root + L"elozo\\own.txt", root), ERROR_ACCESS_DENIED);
    EXPECT_EQ(win::delete_own_file(root + L"elozo\\own.txt", root, true), ERROR_SUCCESS);
    EXPECT_EQ(win::remove_own_folder(root + L"elozo", root), ERROR_SUCCESS);
    EXPECT_EQ(win::make_own_folder(root + L"elozo", root), ERROR_SUCCESS);
    EXPECT_EQ(win::make_own_folder(root + L"elozo", root), ERROR_SUCCESS);
    win::UniqueFile file;
    win::OwnOpen how;
    how.access = GENERIC_WRITE;
    how.disposition = CREATE_ALWAYS;
    ASSERT_EQ(win::open_own(root + L"elozo\\new.txt", how, file, root), ERROR_SUCCESS);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.get(), "abc", 3, &written, nullptr));
    file.reset();
    ASSERT_EQ(win::open_own(root + L"elozo\\new.txt", how, file, root), ERROR_SUCCESS);
    file.reset();
    EXPECT_EQ(test::read_all(root + L"elozo\\new.txt"), "");  // truncated, as CREATE_ALWAYS does
}

// A link is removed as a link: what it leads to stays. Wine removes no link to a folder.
TEST_F(OwnFiles, ALinkIsRemovedAsALink) {
    const test::PlantedLink l10(root + L"file_link", other + L"victim.txt");
    const test::PlantedLink l11(root + L"folder_link", install_less(other));
    EXPECT_EQ(win::remove_link(root + L"file_link", root), ERROR_SUCCESS);
    EXPECT_EQ(win::look_at(root + L"file_link", root).kind, Kind::Missing);
    const DWORD folder = win::remove_link(root + L"folder_link", root);
    EXPECT_TRUE(folder == ERROR_SUCCESS || folder == win::kLinkInTheWay) << folder;
    EXPECT_EQ(win::remove_link(root + L"own.txt", root), DWORD(ERROR_NOT_A_REPARSE_POINT));
    EXPECT_EQ(test::read_all(root + L"own.txt"), "own");
    expect_untouched();
}

}  // namespace
}  // namespace ledg
