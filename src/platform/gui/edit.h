// Single-line edit boxes and memos (multi-line, optionally read-only, with scroll bars).
#pragma once

#include <string>
#include <vector>

#include "platform/gui/control.h"

namespace ledg::gui {

class Edit : public Control {
  public:
    Edit(Component* owner, Control* parent);
    void select_all();

  protected:
    Edit(Component* owner, Control* parent, DWORD style);
};

enum class ScrollBars { None, Vertical, Horizontal, Both };

struct MemoOptions {
    bool read_only = false;
    bool word_wrap = true;
    ScrollBars scroll_bars = ScrollBars::None;
};

class Memo : public Edit {
  public:
    Memo(Component* owner, Control* parent, const MemoOptions& options = {});

    // The lines of the text; the whole text joins them with CR LF.
    std::vector<std::wstring> lines() const;
    void set_lines(const std::vector<std::wstring>& lines);
    const MemoOptions& options() const { return options_; }

  private:
    MemoOptions options_;
};

}  // namespace ledg::gui
