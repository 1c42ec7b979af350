// The size and SHA-256 of files that nothing changes for a while, for the record of the previous
// version that keeps them: the old program files. What the record of the installed version says
// of a file (update/installed_record.h) is taken when the file has not changed since the record
// (its change time, looked at before the update renames it); the others are
// read on threads of their own while the caller goes on, hashed while their successors are
// written and checked. Each large file is read on a thread of its own and the small ones
// together on one more, so that the program's 25 MB do not hold up the others. A file that
// cannot be read at once, or that changed since it was read, has no digest here: its reader then
// reads it itself.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "update/file_staging.h"
#include "update/installed_record.h"
#include "update/workers.h"

namespace ledg::update {

class FileDigests {
  public:
    // files: a name and the path to read it at now; installed: the record of the version they
    // are, when there is one.
    explicit FileDigests(std::vector<std::pair<std::wstring, std::wstring>> files,
                         std::optional<InstalledRecord> installed = std::nullopt);
    ~FileDigests() { stop(); }
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    // The size and SHA-256 of the file of that name, once read or taken from the record, when
    // the file now at path (it may have been renamed since) still has the size and the time of
    // its last write that it had then; nothing otherwise. Waits for the reading of that file.
    std::optional<FileFacts> unchanged(const std::wstring& name, const std::wstring& path);
    // Ends the reading at once (what is not read has no digest) and waits for the threads.
    void stop();

  private:
    struct Read {
        std::wstring name, path;
        std::optional<FileFacts> facts;
        std::uint64_t written = 0;  // the time of the last write, as Windows keeps it
        std::size_t job = 0;        // the job of workers_ that reads it
        bool recorded = false;      // taken from the record of the installed version, not read
    };
    void read(Read& f);

    std::vector<Read> files_;
    std::optional<InstalledRecord> installed_;
    Workers workers_;  // last: its jobs use the files
};

}  // namespace ledg::update
