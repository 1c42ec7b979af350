// Links as a user leaves them where the program's own files should be. Wine makes no link of
// its own (CreateSymbolicLinkW answers TRUE and makes nothing); a link under the prefix is a Unix
// symbolic link, which is what Wine shows a program for a link or a junction. The test makes one
// with the host's ln, started as Wine starts a Unix program.
#pragma once

#include <string>

namespace ledg::test {

// A symbolic link at link (a Windows path) to target (a Windows path; it need not exist), made
// at once (raises when it is not there within the deadline) and removed itself (never what it
// leads to) with the object, before the test's folder goes: a removal of that folder from
// Windows would follow it.
class PlantedLink {
  public:
    PlantedLink(std::wstring link, const std::wstring& target);
    ~PlantedLink();
    PlantedLink(const PlantedLink&) = delete;
    PlantedLink& operator=(const PlantedLink&) = delete;

  private:
    std::wstring link_;
};

}  // namespace ledg::test
