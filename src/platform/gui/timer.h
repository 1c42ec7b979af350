// A timer component: interval in milliseconds, enabled state, an event on every tick.
#pragma once

#include <functional>

#include "platform/gui/component.h"
#include "platform/win/handle.h"

namespace ledg::gui {

class Timer : public Component {
  public:
    explicit Timer(Component* owner, unsigned interval_ms = 1000);
    ~Timer() override;

    unsigned interval() const { return interval_; }
    void set_interval(unsigned ms);
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);

    std::function<void()> on_timer;

  private:
    static LRESULT CALLBACK window_proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void update();

    unsigned interval_;
    bool enabled_ = true;
    win::UniqueHwnd wnd_;
};

}  // namespace ledg::gui
