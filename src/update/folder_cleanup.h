// Emptying a folder of the files that lie directly in it (the temporary folder after an
// update).
#pragma once

#include <functional>
#include <string>

#include "platform/win/file_holds.h"

namespace ledg::update {

// Deletes the files directly in folder, read-only ones included; subfolders, their contents
// and names beginning with "." stay. True when the folder existed and every deletion
// succeeded; removed hears of each file deleted. A file that another program holds is waited
// for as a leftover (events hear of the waits) and told to events as left when the hold does not
// end. A path of more than 255
// characters raises ledg::RangeError.
bool clean_folder(const std::wstring& folder,
                  const std::function<void(const std::wstring&)>& removed = {},
                  win::HoldEvents* events = nullptr);

}  // namespace ledg::update
