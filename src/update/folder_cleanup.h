// Emptying a folder of the files that lie directly in it (the temporary folder after an
// update).
#pragma once

#include <functional>
#include <string>

#include "platform/win/own_files.h"
#include "update/file_swap.h"

namespace ledg::update {

// Deletes the files directly in folder, read-only ones included; subfolders, their contents
// and names beginning with "." stay. A link in it is removed as a link, never what it leads to
// (one that cannot be removed here is told to events and stays); a folder that is itself a link
// or a device is not emptied (told to events). root: the folder of the installation that folder
// lies in (platform/win/own_files.h). True when the folder existed and every deletion succeeded;
// removed hears of each file deleted. A file that another program holds is waited for as a
// leftover (events hear of the waits) and told to events as left when the hold does not end. A
// path of more than 255 characters raises ledg::RangeError.
bool clean_folder(const std::wstring& folder,
                  const std::function<void(const std::wstring&)>& removed = {},
                  SwapEvents* events = nullptr, const win::OwnRoot& root = {});

}  // namespace ledg::update
