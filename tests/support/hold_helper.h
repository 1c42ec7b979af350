// Another program that holds files for a while, as scanners, indexers and backup agents do: the
// helper process hold_helper.exe, started by the tests and ended with the object.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/win/handle.h"

namespace ledg::test {

class HoldHelper {
  public:
    // A scanner: every file that appears or changes in folders after now is opened for reading
    // without delete sharing and held for hold (zero: until the object ends).
    static HoldHelper scanner(const std::vector<std::wstring>& folders,
                              std::chrono::milliseconds hold);
    // Every one of files held open without sharing from now for hold (zero: until the object
    // ends), as a print spooler holds a folder's files.
    static HoldHelper holder(const std::vector<std::wstring>& files,
                             std::chrono::milliseconds hold);
    // file held open without sharing for hold (zero: until the object ends), from now or, with
    // a trigger, from the moment the trigger file exists.
    static HoldHelper holder(const std::wstring& file, std::chrono::milliseconds hold,
                             const std::wstring& trigger = {});

    // file held open without sharing from now until after has passed since the trigger file
    // appeared: with the program's last step before it needs the file as the trigger, the
    // program meets the hold for sure and waits about after.
    static HoldHelper until_after(const std::wstring& file, const std::wstring& trigger,
                                  std::chrono::milliseconds after);

    HoldHelper(HoldHelper&&) = default;
    HoldHelper& operator=(HoldHelper&&) = default;
    ~HoldHelper();
    // Ends the helper (its files are released).
    void stop();

  private:
    explicit HoldHelper(const std::wstring& arguments);
    win::UniqueKernelHandle ready_, quit_, process_;
};

}  // namespace ledg::test
