#include "platform/gui/screen.h"

#include <windows.h>

#include "platform/win/handle.h"

namespace ledg::gui {

namespace {
// Fixed at start-up; read by the scaling of forms.
double g_screen_scale = 1.0;
}  // namespace

int screen_dpi() {
    const win::WindowDc screen(nullptr);
    const int dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

void compute_screen_scale() { g_screen_scale = static_cast<double>(screen_dpi()) / 96.0; }

double screen_scale() { return g_screen_scale; }

}  // namespace ledg::gui
