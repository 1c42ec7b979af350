// The system's dialogs: the folder-browse dialog and the standard message box.
#pragma once

#include <windows.h>

#include <string>

#include "platform/gui/component.h"

namespace ledg::gui {

class BrowseForFolderDialog : public Component {
  public:
    explicit BrowseForFolderDialog(Component* owner) : Component(owner) {}
    std::wstring title;
    // Shows the dialog; true when the operator chose a folder (then in directory()).
    bool execute(HWND owner);
    const std::wstring& directory() const { return directory_; }

  private:
    std::wstring directory_;
};

// The system's message box, owned by the active window of the program.
int message_box(const std::wstring& text, const std::wstring& caption, UINT flags);

}  // namespace ledg::gui
