/*
 * Gathers written text in `pending` and hands on everything up to the last line feed.
 */
#include "line_buffer.h"

namespace bootrom_classify {

void LineBuffer::finishLine() {
  if (pending.empty()) return;
  pending += '\n';
  deliverLines();
}

int LineBuffer::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  pending += traits_type::to_char_type(c);
  if (c == '\n') deliverLines();
  return c;
}

std::streamsize LineBuffer::xsputn(const char* text, std::streamsize size) {
  pending.append(text, static_cast<std::size_t>(size));
  deliverLines();
  return size;
}

void LineBuffer::deliverLines() {
  // With "a\nb\nc" pending, one call delivers "a\nb\n" and "c" waits; the erase comes afterwards
  // because the view points into `pending`.
  const std::size_t end = pending.rfind('\n');
  if (end == std::string::npos) return;
  deliver(std::string_view(pending).substr(0, end + 1));
  pending.erase(0, end + 1);
}

}  // namespace bootrom_classify
