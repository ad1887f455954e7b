// The module's name: given to the host framework, used as its active object's name and
// as the client name towards the engine link.
#pragma once

namespace zib::telvik::kels::maintenance {
inline constexpr const char* kModuleName = "KELS_MAINTENANCE";
}
