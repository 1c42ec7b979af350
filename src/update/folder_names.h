// Every name the update gives a file in a program folder besides the program files themselves:
// a new file staged beside its target, an old file kept aside until the swap is done, the
// journal of a swap under way, the lock of a run updating the folder, the folder of the
// previous version kept, and the records in it. Recovery, the check of an installation and the
// clean-up of leftovers know the folder's files by these.
#pragma once

namespace ledg::update {

// A new file is staged as <target> + kStagedSuffix beside its target (same volume, so the swap
// is a rename); an old file is kept aside as <target> + kSideSuffix until the swap is done.
inline constexpr wchar_t kStagedSuffix[] = L".~tmp";
inline constexpr wchar_t kSideSuffix[] = L".~old";

// The journal of a replacement under way (update/swap_journal.h).
inline constexpr wchar_t kJournalName[] = L"javit.~upd";

// The lock file of the run that updates the folder now (update/folder_lock.h).
inline constexpr wchar_t kLockName[] = L"javit.~lck";

// The previous version of the program files, kept by the last update that replaced them (or by
// the last /restore), in this subfolder, with its record (update/kept_version.h).
inline constexpr wchar_t kKeptFolder[] = L"elozo";
inline constexpr wchar_t kKeptRecordName[] = L"elozo.txt";
// The record of the version installed in the folder, in elozo beside the kept one's: the journal
// of the swap that put it in place (update/installed_record.h).
inline constexpr wchar_t kInstalledRecordName[] = L"telepitett.~upd";

}  // namespace ledg::update
