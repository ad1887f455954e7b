// A stream buffer that hands on whole lines: what is written to it goes to `deliver` a
// line (or several) at a time, each ending in a line feed, so that a message is never
// split by a frame of the live view drawn between its pieces. An unfinished last line
// goes on finishLine() or when the buffer is destroyed.
//
//   LineBuffer buffer([&](std::string_view lines) { show(lines); });
//   std::ostream messages(&buffer);
//   messages << "bootrom-classify: " << text << "\n";   // one call of deliver
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace bootrom_classify {

class LineBuffer : public std::streambuf {
 public:
  explicit LineBuffer(std::function<void(std::string_view)> deliver)
      : deliver(std::move(deliver)) {}
  ~LineBuffer() override { finishLine(); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  void finishLine();

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;

 private:
  void deliverLines();
  std::function<void(std::string_view)> deliver;
  std::string pending;
};

}  // namespace bootrom_classify
