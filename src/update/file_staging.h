// The steps of putting a new file in place without ever leaving a damaged one: is the old file
// replaceable, write the new bytes under a temporary name and flush them, read them back.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "platform/win/file_holds.h"
#include "platform/win/handle.h"
#include "platform/win/own_files.h"
#include "update/folder_names.h"

namespace ledg::update {

// The one rule for "can this file be replaced": the Win32 code of why Windows would refuse to
// replace or delete the file at path, 0 when it would not. Refused: a read-only file or a folder
// (tested by hand: Wine running as root writes read-only files anyway), or a file that another
// process holds open or runs from (opened for writing and deleting without sharing, which
// Windows refuses for a running program). A missing file is fine. A file that another program
// holds is waited for (events hear of it, within their budget); the code is then the last try's.
// A link, a device or a folder at path is refused as such (platform/win/own_files.h; root: the
// folder of the installation that path lies in).
std::uint32_t replace_refusal(const std::wstring& path, win::HoldEvents* events = nullptr,
                              const win::OwnRoot& root = {});
// Raises the create error of path when replace_refusal refuses it; a FileHeldError when the
// refusal is a hold that did not end, a FileInTheWayError for a link or a device.
void check_replaceable(const std::wstring& path, win::HoldEvents* events = nullptr,
                       const win::OwnRoot& root = {});

// One file to stage: its bytes go to staged, the temporary name beside target. sha256, when
// known, is the SHA-256 of bytes (recorded when the payload was embedded): the file is then
// checked by its length and the SHA-256 of what reads back, instead of byte for byte.
struct Staging {
    std::wstring target;
    std::wstring staged;
    std::span<const std::byte> bytes;
    std::optional<Sha256Digest> sha256 = std::nullopt;
    // The bytes lie in a file instead (a kept previous version brought back): copied from
    // source a piece at a time, source_size bytes, checked by sha256 (which must be given).
    std::wstring source = {};
    std::uint64_t source_size = 0;
    // The folder of the installation that target lies in (platform/win/own_files.h); empty: the
    // target's own folder.
    win::OwnRoot root = {};

    std::uint64_t size() const { return source.empty() ? bytes.size() : source_size; }
};

// Work that stage_files runs once every file is written and the small ones are checked, while
// the flushes and the checks of the large ones go on (the journal of a swap is written there);
// it is left out once a check has failed. When a flush or a check fails after it ran,
// withdraw undoes it before the staged files are removed, and says whether it could (when not,
// the staged files stay for the next start's repair).
struct WhileStaged {
    std::function<void()> run;
    std::function<bool()> withdraw;
};

// Writes each file to its staged name (created or truncated) and flushes it to the disk; each
// is read back and checked against its bytes. Returns the SHA-256 of each file as read back (the
// same as that of its bytes). A large set is flushed and its large files are checked on threads
// of their own, close behind the writes, while the rest is checked in line. written is called
// after each write, before the file is read back. A failure raises the create error of the file's
// target (a difference: ERROR_FILE_CORRUPT) after every staged file of the call was removed; a
// failed flush comes before a difference found, and both before a failure of meanwhile. A staged
// name that another program holds is waited for (events hear of the waits of this thread; the
// read-back on the second thread waits as long, silently).
std::vector<Sha256Digest> stage_files(std::span<const Staging> files,
                                      const std::function<void(const std::wstring&)>& written = {},
                                      win::HoldEvents* events = nullptr,
                                      const WhileStaged& meanwhile = {});

// Stages one file as stage_files does and renames it over its target: the target is the old
// file or the new one, never a part. A failure raises the create error of the target after the
// staged file was removed. Returns the SHA-256 of the file. Holds are waited for as in
// stage_files.
Sha256Digest put_in_place(const Staging& file, win::HoldEvents* events = nullptr);
// The rename of put_in_place, for a file staged before: its staged copy over its target, waited
// for while another program holds the target; a failure raises the create error of the target
// after the staged copy was removed.
void move_into_place(const Staging& file, win::HoldEvents* events = nullptr);

// Deletes a leftover (a temporary file, an obsolete file) as the system does (a read-only file is
// refused), waiting while another program holds it as long as events give a leftover; the Win32
// code of the failed deletion, else 0 (told to events as left when a hold keeps the file).
std::uint32_t remove_file(const std::wstring& path, win::HoldEvents* events = nullptr,
                          const win::OwnRoot& root = {});

// A file read from its start a piece of at most a quarter MiB at a time, through one buffer, so
// that memory stays small whatever the file's size. Shared for reading and writing (a staged file
// is read back while its writer still has it open) and, with share_delete, for renaming and
// deleting (an old file read while the update moves it). Only an own file is opened
// (platform/win/own_files.h; root: the folder of the installation it lies in). An open refused
// because another program holds the file is tried again within hold_budget (no events: this may
// run on a second thread), or as events allow (they hear of the wait).
class PieceReader {
  public:
    static constexpr std::size_t kPiece = 256 * 1024;

    PieceReader(const std::wstring& path, std::chrono::milliseconds hold_budget,
                bool share_delete = false, const win::OwnRoot& root = {});
    PieceReader(const std::wstring& path, win::HoldEvents* events, bool share_delete = false,
                const win::OwnRoot& root = {});
    // The Win32 code of a failed open, else 0.
    std::uint32_t opened() const { return opened_; }
    // The next bytes, at most n (and kPiece), none at the end of the file; valid until the next
    // call. The Win32 code of a failed read, else 0.
    std::uint32_t next(std::size_t n, std::span<const std::byte>& piece);
    // The open file (for its attributes).
    HANDLE handle() const { return file_.get(); }

  private:
    win::UniqueFile file_;
    std::uint32_t opened_ = 0;
    std::vector<std::byte> buffer_;
};

// Reads a file to its end (as PieceReader), giving each piece to take; the Win32 code of a
// failed open or read, else 0.
std::uint32_t read_pieces(const std::wstring& path,
                          const std::function<void(std::span<const std::byte>)>& take,
                          std::chrono::milliseconds hold_budget = win::kHoldBudget,
                          const win::OwnRoot& root = {});
std::uint32_t read_pieces(const std::wstring& path,
                          const std::function<void(std::span<const std::byte>)>& take,
                          win::HoldEvents* events, const win::OwnRoot& root = {});

struct FileFacts {
    std::uint64_t size = 0;
    Sha256Digest sha256{};
};
// Reads the file to its end (as read_pieces) for the size and SHA-256 of its content; the Win32
// code of a failed open or read, else 0.
std::uint32_t read_facts(const std::wstring& path, FileFacts& facts,
                         std::chrono::milliseconds hold_budget = win::kHoldBudget);
// The same with the waits told to events, for an own file of root.
std::uint32_t read_facts(const std::wstring& path, FileFacts& facts, win::HoldEvents* events,
                         const win::OwnRoot& root);
// The size and SHA-256 of a file's content; nothing when it cannot be read.
std::optional<FileFacts> file_facts(const std::wstring& path, const win::OwnRoot& root = {});

// A file's size and the time of its last write (as Windows keeps it): whether it changed. Of an
// open file also the time of its last change (FILE_BASIC_INFO.ChangeTime: any write, rename or
// change of its times or attributes), which no copy or editor sets back; the comparison leaves
// it out (a rename changes it).
struct FileStamp {
    std::uint64_t size = 0, written = 0, changed = 0;
    bool operator==(const FileStamp& o) const { return size == o.size && written == o.written; }
};
// Of the open file, or of the file at path (nothing for a folder or a file not there; no change
// time).
std::optional<FileStamp> stamp_of(HANDLE file);
std::optional<FileStamp> stamp_of(const std::wstring& path);

// A file of the update's own (a journal, a record) is a few hundred bytes; anything much larger
// is not one.
inline constexpr std::size_t kRecordLimit = 64 * 1024;

// Reads a small file of the update's own (a record) whole, as read_pieces; with stamp, its size
// and last write as it was read too. The Win32 code of a failed open or read, else 0; a file of
// more than kRecordLimit bytes is ERROR_FILE_TOO_LARGE.
std::uint32_t read_small_file(const std::wstring& path, std::string& text,
                              std::chrono::milliseconds hold_budget = win::kHoldBudget,
                              FileStamp* stamp = nullptr, const win::OwnRoot& root = {});
// The same with the waits told to events, for an own file of root.
std::uint32_t read_small_file(const std::wstring& path, std::string& text, win::HoldEvents* events,
                              const win::OwnRoot& root);

}  // namespace ledg::update
