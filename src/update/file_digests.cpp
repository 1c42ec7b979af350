#include "update/file_digests.h"

#include <windows.h>

#include <chrono>

#include "platform/win/own_files.h"

namespace ledg::update {

FileDigests::FileDigests(std::vector<std::pair<std::wstring, std::wstring>> files,
                         std::optional<InstalledRecord> installed)
    : installed_(std::move(installed)) {
    for (auto& [name, path] : files)
        files_.push_back({std::move(name), std::move(path), {}, 0, 0, false});
    // Sizes as they are now, only to share the files out: the reading goes by what it reads.
    std::vector<Read*> small;
    for (auto& f : files_) {
        // Decided now, before the file is renamed (a rename is a change too); shared with
        // everyone, as the update shares the old files while it reads them.
        if (installed_) {
            win::UniqueFile file;
            if (win::open_own(f.path, {}, file) == ERROR_SUCCESS) {
                f.facts = installed_->facts_of(f.name, file.get());
                if (const auto stamp = stamp_of(file.get()); f.facts && stamp) {
                    f.recorded = true;
                    f.written = stamp->written;
                    continue;
                }
                f.facts.reset();
            }
        }
        const auto now = stamp_of(f.path);
        if (now && now->size >= kWorthAThread)
            f.job = workers_.start([this, &f] { read(f); });
        else
            small.push_back(&f);
    }
    if (small.empty()) return;
    const std::size_t job = workers_.start([this, small] {
        for (Read* f : small) read(*f);
    });
    for (Read* f : small) f->job = job;
}

void FileDigests::stop() { workers_.stop(); }

std::optional<FileFacts> FileDigests::unchanged(const std::wstring& name,
                                                const std::wstring& path) {
    for (const auto& f : files_) {
        if (f.name != name) continue;
        if (!f.recorded) workers_.wait(f.job);
        // Still the file read (or recorded): a file of another size or time of its last write in
        // its place is another file, or this one written since.
        if (!f.facts || stamp_of(path) != FileStamp{f.facts->size, f.written, 0})
            return std::nullopt;
        return f.facts;
    }
    return std::nullopt;
}

// Shared with everyone (the update renames the files meanwhile); a file that another program
// holds is not waited for.
void FileDigests::read(Read& f) {
    if (workers_.stopping()) return;
    PieceReader reader(f.path, std::chrono::milliseconds(0), true);
    if (reader.opened() != ERROR_SUCCESS) return;
    const auto before = stamp_of(reader.handle());
    if (!before) return;
    Sha256 hash;
    std::uint64_t size = 0;
    bool whole = false;
    while (!workers_.stopping()) {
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
    if (!whole || size != before->size || stamp_of(reader.handle()) != before) return;
    f.facts = FileFacts{size, hash.finish()};
    f.written = before->written;
}

}  // namespace ledg::update
