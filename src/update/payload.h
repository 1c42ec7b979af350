// The files that the updater carries as RCDATA resources of its own module, and writing one of
// them to a file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "update/file_staging.h"

namespace ledg::update {

// The bytes of the named RCDATA resource where the module is mapped (no copy). Names are found
// without regard to case. Raises win::Win32Error "Resource <name> not found".
std::span<const std::byte> resource_data(const std::wstring& resource_name);

// The SHA-256 recorded for the named resource when the payload was embedded (names without
// regard to case); nothing when none was recorded.
std::optional<Sha256Digest> recorded_sha256(const std::wstring& resource_name);

// The SHA-256 that the named resource's file must have: the recorded one, or that of the
// resource's bytes when none was recorded.
Sha256Digest expected_sha256(const std::wstring& resource_name);

// Writes the named resource, byte for byte, to file_name (a full path), replacing an existing
// file; the folder must exist. The file is written beside the target under a temporary name,
// read back, and moved over it only when complete, so a failed write leaves the old file as it
// was. Returns the size and SHA-256 of what is on disk. Raises
// win::Win32Error: "Resource <name> not found", or "Cannot create file "<path>". <system text>"
// for every failure to put the file in place (missing folder, read-only or locked target, no
// access, disk full). A target or temporary file that another program holds is waited for
// (events hear of the waits); a FileHeldError when the hold does not end.
FileFacts save_resource(const std::wstring& resource_name, const std::wstring& file_name,
                        win::HoldEvents* events = nullptr);

}  // namespace ledg::update
