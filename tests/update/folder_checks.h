// What the update tests look at in a program folder besides the files themselves: a copy of the
// folder as a kill leaves it (with elozo), and whether the record of the installed version tells
// the truth about the folder's files.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/sha256.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "update/folder_names.h"
#include "update/installed_record.h"
#include "update/swap_journal.h"

namespace ledg::test {

// Copies folder from (without a backslash) to to, with its subfolders one level deep.
inline void copy_tree(const std::wstring& from, const std::wstring& to) {
    ASSERT_TRUE(::CreateDirectoryW(to.c_str(), nullptr));
    for (const auto& name : folder_entries(from)) {
        const std::wstring path = from + L"\\" + name;
        if (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
            ASSERT_TRUE(::CreateDirectoryW((to + L"\\" + name).c_str(), nullptr));
            for (const auto& inner : folder_entries(path))
                ASSERT_TRUE(::CopyFileW((path + L"\\" + inner).c_str(),
                                        (to + L"\\" + name + L"\\" + inner).c_str(), TRUE));
        } else {
            ASSERT_TRUE(::CopyFileW(path.c_str(), (to + L"\\" + name).c_str(), TRUE));
        }
    }
}

// Empty when folder (with a backslash) has no record of its installed version, or when the
// record says what each of its files is; else what it gets wrong.
inline std::string installed_record_lies(const std::wstring& folder) {
    const std::wstring path = update::installed_record_path(folder);
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return "";
    const auto record = update::parse_journal(read_all(path));
    if (!record) return "record unreadable";
    for (const auto& e : record->entries) {
        const std::wstring file = folder + e.name;
        const bool there = ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (e.dropped) {
            if (there) return "record says not there: " + win::to_utf8(e.name);
            continue;
        }
        const std::string content = there ? read_all(file) : std::string();
        if (!there || content.size() != e.size ||
            sha256(std::as_bytes(std::span(content))) != e.sha256)
            return "record wrong for " + win::to_utf8(e.name);
    }
    return "";
}

}  // namespace ledg::test
