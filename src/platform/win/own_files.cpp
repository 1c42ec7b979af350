#include "platform/win/own_files.h"

#include <vector>

#include "platform/win/file_holds.h"

namespace ledg::win {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring without_backslash(const std::wstring& path) {
    return path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':'
               ? path.substr(0, path.size() - 1)
               : path;
}

// The final path of an open file as a DOS path ("\\?\" taken off, "\\?\UNC\" back to "\\");
// empty when the system cannot tell.
std::wstring final_path(HANDLE file) {
    std::vector<wchar_t> buffer(MAX_PATH + 8);
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (n == 0) return {};
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
            if (path.starts_with(L"\\\\?\\")) return path.substr(4);
            return path;
        }
        buffer.resize(n + 1);
    }
    return {};
}

// The final path of a folder, reached as the system reaches it.
std::wstring folder_final_path(const std::wstring& folder) {
    UniqueFile base(::CreateFileW(folder.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return base ? final_path(base.get()) : std::wstring();
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The folder that path is looked at from and the rest of path below it.
std::pair<std::wstring, std::wstring> split(const std::wstring& path, const OwnRoot& root) {
    const std::wstring p = without_backslash(path);
    if (!root.empty()) {
        const std::wstring base = without_backslash(root.path());
        if (p.size() > base.size() && same_path(p.substr(0, base.size()), base)) {
            std::wstring rest = p.substr(base.size());
            if (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
            if (!rest.empty()) return {base, rest};
        }
    }
    const auto slash = p.find_last_of(L'\\');
    if (slash == std::wstring::npos) return {L".", p};
    // "C:\name": the folder is the drive's root, with its backslash.
    const std::wstring folder = slash == 2 && p[1] == L':' ? p.substr(0, 3) : p.substr(0, slash);
    return {folder, p.substr(slash + 1)};
}

// Whether the open file is reached at its own name: its final path is the final path of the
// folder it is looked at from, and the rest of path. True when the system cannot tell.
bool at_own_name(HANDLE file, const std::wstring& path, const OwnRoot& root, std::wstring& final) {
    final = final_path(file);
    if (final.empty()) return true;
    const auto [folder, rest] = split(path, root);
    // The root's final path once for all its paths; a folder of its own looked up each time.
    const bool in_root = !root.empty() && without_backslash(root.path()) == folder;
    std::wstring expected = in_root ? root.final_path() : folder_final_path(folder);
    if (expected.empty()) return true;
    if (expected.back() != L'\\') expected += L'\\';
    return same_path(final, expected + rest);
}

bool creates(DWORD disposition) {
    return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

DWORD open_flags(const OwnOpen& how) {
    return how.flags | FILE_FLAG_OPEN_REPARSE_POINT |
           (how.shape == Shape::Folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
}

// The open file when it is an own entry of shape at path; closed otherwise. The code.
DWORD kept_if_own(UniqueFile& file, const std::wstring& path, Shape shape, const OwnRoot& root) {
    const DWORD code = check_own(file.get(), path, shape, root);
    if (code != ERROR_SUCCESS) file.reset();
    return code;
}

DWORD open_existing(const std::wstring& path, const OwnOpen& how, UniqueFile& file,
                    const OwnRoot& root) {
    file.reset(::CreateFileW(path.c_str(), how.access, how.share, nullptr, OPEN_EXISTING,
                             open_flags(how), nullptr));
    if (!file) {
        const DWORD code = ::GetLastError();
        // A folder opened as a file is refused as access denied: it is no hold, and no right.
        if (code == ERROR_ACCESS_DENIED && how.shape == Shape::File &&
            look_at(path, root).kind == Entry::Kind::Folder)
            return kFolderInTheWay;
        return code;
    }
    return kept_if_own(file, path, how.shape, root);
}

// The folder that path is made in must be ours too, unless it is the root itself.
DWORD check_folder_of(const std::wstring& path, const OwnRoot& root) {
    const auto [folder, rest] = split(path, root);
    if (rest.find(L'\\') == std::wstring::npos) return ERROR_SUCCESS;
    const std::wstring parent = folder + L"\\" + rest.substr(0, rest.find_last_of(L'\\'));
    const DWORD code = refusal_of(look_at(parent, root), Shape::Folder);
    return code == ERROR_FILE_NOT_FOUND ? DWORD(ERROR_PATH_NOT_FOUND) : code;
}

DWORD set_disposition(HANDLE file) {
    FILE_DISPOSITION_INFO info{TRUE};
    return result_of(::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info));
}

// A path as the kernel names it: "\??\C:\..." or "\??\UNC\server\share\...".
std::wstring nt_path(const std::wstring& path) {
    std::wstring full = path;
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n > 0) {
        std::wstring out(n, L'\0');
        const DWORD got = ::GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
        if (got > 0 && got < n) full.assign(out.data(), got);
    }
    if (full.starts_with(L"\\\\?\\")) return L"\\??\\" + full.substr(4);
    if (full.starts_with(L"\\\\")) return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

// Renames the open file (opened with DELETE) to to, over what is there with replace.
DWORD rename_to(HANDLE file, const std::wstring& to, bool replace) {
    const std::wstring name = nt_path(to);
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    name.copy(info->FileName, name.size());
    return result_of(::SetFileInformationByHandle(file, FileRenameInfo, info,
                                                  static_cast<DWORD>(buffer.size())));
}

}  // namespace

const std::wstring& OwnRoot::final_path() const {
    if (!final_) final_ = folder_final_path(without_backslash(path_));
    return *final_;
}

bool in_the_way(DWORD code) {
    return code == kLinkInTheWay || code == kDeviceInTheWay || code == kFolderInTheWay ||
           code == kFileInTheWay;
}

DWORD check_own(HANDLE file, const std::wstring& path, Shape shape, const OwnRoot& root) {
    if (::GetFileType(file) != FILE_TYPE_DISK) return kDeviceInTheWay;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
        return ::GetLastError();
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return kLinkInTheWay;
    std::wstring final;
    if (!at_own_name(file, path, root, final)) return kLinkInTheWay;
    const bool folder = tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (shape == Shape::File && folder) return kFolderInTheWay;
    if (shape == Shape::Folder && !folder) return kFileInTheWay;
    return ERROR_SUCCESS;
}

Entry look_at(const std::wstring& path, const OwnRoot& root) {
    Entry e;
    UniqueFile file(
        ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            e.kind = Entry::Kind::Unknown;
            e.code = code;
        }
        return e;
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        e.kind = Entry::Kind::Device;
        return e;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        e.kind = Entry::Kind::Unknown;
        e.code = ::GetLastError();
        return e;
    }
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Windows opened the link itself: where it leads is what an open that follows reaches.
        e.kind = Entry::Kind::Link;
        UniqueFile target(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (target) e.leads_to = final_path(target.get());
        return e;
    }
    std::wstring final;
    if (!at_own_name(file.get(), path, root, final)) {
        e.kind = Entry::Kind::Link;
        e.leads_to = final;
        return e;
    }
    e.kind =
        tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Entry::Kind::Folder : Entry::Kind::File;
    return e;
}

DWORD refusal_of(const Entry& entry, Shape shape) {
    switch (entry.kind) {
        case Entry::Kind::Missing:
            return ERROR_FILE_NOT_FOUND;
        case Entry::Kind::File:
            return shape == Shape::File ? DWORD(ERROR_SUCCESS) : kFileInTheWay;
        case Entry::Kind::Folder:
            return shape == Shape::Folder ? DWORD(ERROR_SUCCESS) : kFolderInTheWay;
        case Entry::Kind::Link:
            return kLinkInTheWay;
        case Entry::Kind::Device:
            return kDeviceInTheWay;
        case Entry::Kind::Unknown:
            break;
    }
    return entry.code;
}

std::wstring describe_entry(const std::wstring& path, const OwnRoot& root) {
    const Entry e = look_at(path, root);
    switch (e.kind) {
        case Entry::Kind::Missing:
            return L"nincs ott semmi";
        case Entry::Kind::File:
            return L"fájl";
        case Entry::Kind::Folder:
            return L"mappa";
        case Entry::Kind::Link:
            return e.leads_to.empty() ? L"hivatkozás, amely nem mutat létező helyre"
                                      : L"hivatkozás, ide mutat: " + e.leads_to;
        case Entry::Kind::Device:
            return L"eszköz, nem lemezen lévő fájl";
        case Entry::Kind::Unknown:
            break;
    }
    return L"nem vizsgálható (hibakód " + std::to_wstring(e.code) + L")";
}

DWORD open_own(const std::wstring& path, const OwnOpen& how, UniqueFile& file,
               const OwnRoot& root) {
    file.reset();
    if (!creates(how.disposition)) return open_existing(path, how, file, root);
    if (how.disposition != CREATE_NEW) {
        // What is there is opened only as an own plain file; nothing there is created below.
        const DWORD code = open_existing(path, how, file, root);
        if (code == ERROR_SUCCESS) {
            if (how.disposition == CREATE_ALWAYS && !::SetEndOfFile(file.get())) {
                const DWORD failed = ::GetLastError();
                file.reset();
                return failed;
            }
            return ERROR_SUCCESS;
        }
        if (code != ERROR_FILE_NOT_FOUND) return code;
    }
    if (const DWORD code = check_folder_of(path, root); code != ERROR_SUCCESS) return code;
    // Created only where no name is taken: a dangling link is a name taken, never followed.
    file.reset(::CreateFileW(path.c_str(), how.access, how.share, nullptr, CREATE_NEW,
                             open_flags(how), nullptr));
    if (!file) {
        const DWORD code = ::GetLastError();
        if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) &&
            look_at(path, root).kind == Entry::Kind::Missing)
            return kLinkInTheWay;
        return code;
    }
    return kept_if_own(file, path, how.shape, root);
}

DWORD delete_own_file(const std::wstring& path, const OwnRoot& root, bool even_read_only) {
    if (even_read_only) {
        // Archive alone also clears hidden and system; an open for the attributes alone goes
        // through where another program's hold refuses a deleter.
        UniqueFile file;
        OwnOpen how;
        how.access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
        if (const DWORD code = open_own(path, how, file, root); in_the_way(code)) return code;
        FILE_BASIC_INFO basic{};
        if (file &&
            ::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
            (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
            FILE_BASIC_INFO plain{};
            plain.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
            ::SetFileInformationByHandle(file.get(), FileBasicInfo, &plain, sizeof plain);
        }
    }
    UniqueFile file;
    OwnOpen how;
    how.access = DELETE | FILE_READ_ATTRIBUTES;
    if (const DWORD code = open_own(path, how, file, root); code != ERROR_SUCCESS) return code;
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic))
        return ::GetLastError();
    if (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    return set_disposition(file.get());
}

DWORD remove_own_folder(const std::wstring& path, const OwnRoot& root) {
    UniqueFile folder;
    OwnOpen how;
    how.access = DELETE | FILE_READ_ATTRIBUTES;
    how.shape = Shape::Folder;
    if (const DWORD code = open_own(path, how, folder, root); code != ERROR_SUCCESS) return code;
    return set_disposition(folder.get());
}

DWORD move_own_file(const std::wstring& from, const std::wstring& to, bool replace,
                    const OwnRoot& root) {
    UniqueFile file;
    OwnOpen how;
    how.access = DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES;
    if (const DWORD code = open_own(from, how, file, root); code != ERROR_SUCCESS) return code;
    const DWORD at_target = refusal_of(look_at(to, root), Shape::File);
    if (at_target == ERROR_SUCCESS && !replace) return ERROR_ALREADY_EXISTS;
    if (at_target != ERROR_SUCCESS && at_target != ERROR_FILE_NOT_FOUND) return at_target;
    // An own file there was reached at its own name, its folders with it; a new name needs its
    // folder looked at.
    if (at_target == ERROR_FILE_NOT_FOUND)
        if (const DWORD code = check_folder_of(to, root); code != ERROR_SUCCESS) return code;
    // Windows refuses to replace a read-only file (Wine, running as root, would not).
    if (at_target == ERROR_SUCCESS) {
        const DWORD attributes = ::GetFileAttributesW(to.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return ERROR_ACCESS_DENIED;
    }
    return rename_to(file.get(), to, replace);
}

DWORD make_own_folder(const std::wstring& path, const OwnRoot& root) {
    const DWORD there = refusal_of(look_at(path, root), Shape::Folder);
    if (there != ERROR_FILE_NOT_FOUND) return there;
    if (const DWORD code = check_folder_of(path, root); code != ERROR_SUCCESS) return code;
    if (::CreateDirectoryW(without_backslash(path).c_str(), nullptr)) {
        // Made just now, and still ours.
        return refusal_of(look_at(path, root), Shape::Folder);
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_ALREADY_EXISTS) return code;
    const Entry now = look_at(path, root);
    // A name taken that no look finds: a link that leads nowhere.
    return now.kind == Entry::Kind::Missing ? kLinkInTheWay : refusal_of(now, Shape::Folder);
}

DWORD remove_link(const std::wstring& path, const OwnRoot& root) {
    const Entry e = look_at(path, root);
    if (e.kind == Entry::Kind::Missing) return ERROR_FILE_NOT_FOUND;
    if (e.kind != Entry::Kind::Link) return ERROR_NOT_A_REPARSE_POINT;
    // Windows opens the link itself, and deleting that handle removes only the link.
    {
        UniqueFile link(::CreateFileW(
            path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (link &&
            ::GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return set_disposition(link.get());
    }
    // Wine follows every open: a file of ours renamed over the name replaces the link's own entry
    // (a rename never follows its target's name), and then goes itself.
    const std::wstring scratch = without_backslash(path) + L".~del";
    UniqueFile own;
    OwnOpen how;
    how.access = DELETE | FILE_READ_ATTRIBUTES;
    how.disposition = CREATE_NEW;
    if (open_own(scratch, how, own, root) != ERROR_SUCCESS) return kLinkInTheWay;
    const bool renamed = rename_to(own.get(), path, true) == ERROR_SUCCESS;
    set_disposition(own.get());
    return renamed ? DWORD(ERROR_SUCCESS) : kLinkInTheWay;
}

}  // namespace ledg::win
