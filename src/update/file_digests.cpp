#include "update/file_digests.h"

#include <windows.h>

#include <chrono>

namespace ledg::update {

namespace {

struct Stamp {
    std::uint64_t size = 0, written = 0;
    bool operator==(const Stamp&) const = default;
};

std::uint64_t join(DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; }

std::optional<Stamp> stamp_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    return Stamp{join(info.nFileSizeHigh, info.nFileSizeLow),
                 join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

std::optional<Stamp> stamp_of(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d) ||
        (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return Stamp{join(d.nFileSizeHigh, d.nFileSizeLow),
                 join(d.ftLastWriteTime.dwHighDateTime, d.ftLastWriteTime.dwLowDateTime)};
}

}  // namespace

FileDigests::FileDigests(std::vector<std::pair<std::wstring, std::wstring>> files) {
    for (auto& [name, path] : files) files_.push_back({std::move(name), std::move(path), {}, 0});
    if (!files_.empty()) thread_ = std::thread([this] { run(); });
}

void FileDigests::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

std::optional<FileFacts> FileDigests::unchanged(const std::wstring& name,
                                                const std::wstring& path) {
    if (thread_.joinable()) thread_.join();
    for (const auto& f : files_) {
        if (f.name != name || !f.facts) continue;
        if (stamp_of(path) != Stamp{f.facts->size, f.written}) return std::nullopt;
        return f.facts;
    }
    return std::nullopt;
}

// Shared with everyone (the update renames the files meanwhile); a file that another program
// holds is not waited for.
void FileDigests::run() {
    for (auto& f : files_) {
        if (stopping_) return;
        PieceReader reader(f.path, std::chrono::milliseconds(0), true);
        if (reader.opened() != ERROR_SUCCESS) continue;
        const auto before = stamp_of(reader.handle());
        if (!before) continue;
        Sha256 hash;
        std::uint64_t size = 0;
        bool whole = false;
        while (!stopping_) {
            std::span<const std::byte> piece;
            if (reader.next(PieceReader::kPiece, piece) != ERROR_SUCCESS) break;
            if (piece.empty()) {
                whole = true;
                break;
            }
            hash.update(piece);
            size += piece.size();
        }
        // Changed while it was read: no digest.
        if (!whole || size != before->size || stamp_of(reader.handle()) != before) continue;
        f.facts = FileFacts{size, hash.finish()};
        f.written = before->written;
    }
}

}  // namespace ledg::update
