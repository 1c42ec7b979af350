// Where a remote session looks for its server unless told: this machine, the platform's port.
// A header of its own, so that the installation's locator, which gives these to an INI file
// that names no server, sees them without the client components.
#pragma once

namespace ledg::edb {

inline constexpr wchar_t kDefaultRemoteAddress[] = L"127.0.0.1";
inline constexpr int kDefaultRemotePort = 12010;

}  // namespace ledg::edb
