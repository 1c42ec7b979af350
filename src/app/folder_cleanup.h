// Emptying a folder of the files that lie directly in it (the temporary folder after an
// update), and making a folder path ready for appending a name.
#pragma once

#include <functional>
#include <string>

#include "platform/win/file_holds.h"

namespace ledg::app {

// The path ready for appending a name: unchanged when empty or ending in ":" or "\"; one ASCII
// letter becomes a drive root (C -> C:\); anything else gets "\" appended.
std::wstring folder_prefix(const std::wstring& path);

// Deletes the files directly in folder, read-only ones included; subfolders, their contents
// and names beginning with "." stay. True when the folder existed and every deletion
// succeeded; removed hears of each file deleted. A file that another program holds is waited
// for (events hear of the waits) and left when the hold does not end. A path of more than 255
// characters raises ledg::RangeError.
bool clean_folder(const std::wstring& folder,
                  const std::function<void(const std::wstring&)>& removed = {},
                  win::HoldEvents* events = nullptr);

}  // namespace ledg::app
