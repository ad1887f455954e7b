// The percentage that a boot-ROM progress line shows, as the model keeps it for an
// attempt (Attempt::percent) and the live view draws it.
//
//   const int percent = percentIn("Upgrading 35% complete");   // 35; -1 for none
#pragma once

#include <string_view>

namespace bootrom_classify {

// The first whole percentage "NN%" in `text` (0 to 100), or -1. A number that is only the
// end of another ("12.5%", "-5%", "12345%") is no progress: the text shows as written.
int percentIn(std::string_view text);

}  // namespace bootrom_classify
