// The main window's link to the database: the session opened by the locator and the index
// check of the menu.
#include "app/U_conv.h"

namespace ledg::app {

void TAbl_konv::Indexellenrzs1Click() {}

}  // namespace ledg::app
