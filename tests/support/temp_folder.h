// A fresh folder under the user's temporary folder for one test, removed with its contents
// at the end.
#pragma once

#include <string>

namespace ledg::test {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path without a trailing backslash.
    const std::wstring& path() const { return path_; }
    // path() + "\" + name.
    std::wstring operator/(const std::wstring& name) const { return path_ + L'\\' + name; }

  private:
    std::wstring path_;
};

// Writes a small file (creating or replacing it); raises on failure.
void write_file(const std::wstring& path, const std::string& content = "x");
bool file_exists(const std::wstring& path);

}  // namespace ledg::test
