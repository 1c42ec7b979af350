/*
 * Builds the one shared settings object on the first call.
 */
#include "install/settings.h"

namespace ledg::install {

InstallationSettings& settings() {
    static InstallationSettings instance;
    return instance;
}

}  // namespace ledg::install
