// Where --save-stamps puts its stamps: before the first byte of each line, at the time of
// the read that brought it, a line starting after an LF and after a CR that no LF
// follows; a CRLF split between two reads is one line end, and a restart starts a line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "arrival_stamp.h"
#include "scripted_source.h"
#include "stamping_source.h"

namespace bootrom_classify {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

const system_clock::time_point kStart = system_clock::from_time_t(1797933601);

struct Case {
  std::vector<std::string> pieces;
  std::string expected;  // "<n>": the stamp of the n-th piece (from 0), "|": a restart
  std::size_t restartBefore = 99;
};

// `expected` with each "<n>" replaced by the stamp of kStart + n seconds.
std::string withStamps(const std::string& expected) {
  std::string out;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == '<') {
      const std::size_t end = expected.find('>', i);
      out += arrivalStamp(kStart + seconds(std::stoi(expected.substr(i + 1, end - i - 1))));
      i = end;
    } else {
      out += expected[i];
    }
  }
  return out;
}

std::string readAll(const Case& c, std::size_t bufferSize) {
  auto scripted = std::make_unique<testing::ScriptedSource>(c.pieces, true);
  scripted->restartBefore(c.restartBefore);
  int reads = 0;
  const auto source =
      withArrivalStamps(std::move(scripted), [&] { return kStart + seconds(reads++); });
  std::vector<char> buffer(bufferSize);
  std::string text;
  for (std::size_t n; (n = source->read(buffer.data(), buffer.size())) != 0;) {
    if (n == ByteSource::kRestart) {
      text += '|';
    } else {
      text.append(buffer.data(), n);
    }
  }
  return text;
}

TEST(ArrivalStamps, EachLineGetsTheTimeItsFirstByteCame) {
  const Case cases[] = {
      {{"a\nb\n"}, "<0>a\n<0>b\n"},
      {{"a\n", "b\n"}, "<0>a\n<1>b\n"},
      {{"a", "b\n"}, "<0>ab\n"},
      {{"a\r", "\nb"}, "<0>a\r\n<1>b"},
      {{"a\r\n", "\r\n"}, "<0>a\r\n<1>\r\n"},
      {{"50%\r60%\r", "70%\r\n"}, "<0>50%\r<0>60%\r<1>70%\r\n"},
      {{"x\r\r\ny"}, "<0>x\r\r\n<0>y"},
      {{"\n\n"}, "<0>\n<0>\n"},
      {{"a", "b\n"}, "<0>a|<1>b\n", 1},
  };
  for (const Case& c : cases) {
    const std::string expected = withStamps(c.expected);
    EXPECT_EQ(readAll(c, 4096), expected) << c.expected;
    // Reads smaller than a stamp hand out the same bytes.
    EXPECT_EQ(readAll(c, 5), expected) << c.expected;
  }
}

}  // namespace
}  // namespace bootrom_classify
