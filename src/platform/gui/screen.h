// The screen's density: screen_scale is the logical pixels per inch divided by 96, computed
// once at start-up before any window exists.
#pragma once

namespace ledg::gui {

// Reads the screen's density and fixes screen_scale for the rest of the run.
void compute_screen_scale();
double screen_scale();
// The screen's logical pixels per inch (96 at 100 %).
int screen_dpi();

}  // namespace ledg::gui
