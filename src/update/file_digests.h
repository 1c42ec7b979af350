// The size and SHA-256 of files that nothing changes for a while, read on threads of their own
// while the caller goes on: the old program files, hashed while their successors are written and
// checked, for the record of the previous version that keeps them. Each large file is read on a
// thread of its own and the small ones together on one more, so that the program's 25 MB do not
// hold up the others. A file that cannot be read at once, or that changed since it was read, has
// no digest here: its reader then reads it itself.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "update/file_staging.h"
#include "update/workers.h"

namespace ledg::update {

class FileDigests {
  public:
    // files: a name and the path to read it at now.
    explicit FileDigests(std::vector<std::pair<std::wstring, std::wstring>> files);
    ~FileDigests() { stop(); }
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    // The size and SHA-256 of the file of that name, once read, when the file now at path (it
    // may have been renamed since) still has the size and the time of its last write that it
    // had while it was read; nothing otherwise. Waits for the reading of that file.
    std::optional<FileFacts> unchanged(const std::wstring& name, const std::wstring& path);
    // Ends the reading at once (what is not read has no digest) and waits for the threads.
    void stop();

  private:
    struct Read {
        std::wstring name, path;
        std::optional<FileFacts> facts;
        std::uint64_t written = 0;  // the time of the last write, as Windows keeps it
        std::size_t job = 0;        // the job of workers_ that reads it
    };
    void read(Read& f);

    std::vector<Read> files_;
    Workers workers_;  // last: its jobs use the files
};

}  // namespace ledg::update
