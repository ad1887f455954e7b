/*
 * Ends a page that broke off, using string literals alone: no string is built here, so nothing in
 * this code has to allocate after memory has run out.
 */
#include "html_cut_short.h"

namespace bootrom_classify::html {

const char* const kCutShortPage =
    "<p class=\"cut-short\" id=\"cut-short\" role=\"alert\">This report is cut short: "
    "memory ran out, and only what was read before that is here.</p>";

// Closes the innermost element first: the block of rows, then the section around it, then the
// notice and the page. With both flags false just the last two are written. The flags must match
// what `write` has already received, and <main> must be open, or the tags do not pair up.
void writeCutShortEnd(const PageState& state, const std::function<void(std::string_view)>& write) {
  if (state.inRows) write("</tbody></table></div>");
  if (state.inSessionTable) write("</section>");
  write(kCutShortPage);
  write("</main></body></html>\n");
}

}  // namespace bootrom_classify::html
