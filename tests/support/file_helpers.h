// Reading whole files and listing folders in tests, and a helper process that holds a file open
// or runs from a folder as another user's program would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/handle.h"

namespace ledg::test {

// The whole content of a file; raises when it cannot be read.
std::string read_all(const std::wstring& path);
// The size of a file in bytes; 0 when it cannot be looked at.
std::uint64_t size_of(const std::wstring& path);
// The names in a folder (files and folders, without "." and ".."), sorted.
std::vector<std::wstring> folder_entries(const std::wstring& folder);
// The folder of the running test program (where the helper programs are built).
std::wstring this_folder();

// Starts a helper program (command: its whole command line) and waits until it sets ready;
// raises when it cannot start or ends first. The process handle.
win::UniqueKernelHandle start_helper(const std::wstring& exe, std::wstring command, HANDLE ready);

// The helper process payload_holder.exe: run from exe (it stands for the program when exe sits
// in the target folder) and, unless held is empty, holding that file open without sharing. It
// ends with the object.
class Holder {
  public:
    Holder(const std::wstring& exe, const std::wstring& held);
    // payload_holder.exe from the test programs' folder.
    explicit Holder(const std::wstring& held);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

  private:
    win::UniqueKernelHandle ready_, quit_, process_;
};

}  // namespace ledg::test
