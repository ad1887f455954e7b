// Which port, as a user meets it: --list-ports on this machine, and --serial given a
// stable name (a link, as /dev/serial/by-id/... is) to a socat pseudo-terminal.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "file_text.h"
#include "run_program.h"
#include "running_tool.h"
#include "tool_under_test.h"

namespace bootrom_classify {
namespace {

using kels::testing::linesOf;

namespace fs = std::filesystem;
using kels::testing::runProgram;
using ::testing::HasSubstr;
using testing::RunningTool;

using testing::kTool;

// The ports this machine should show, read here the plain way: a tty of /sys/class/tty
// with a device behind it (or an rfcomm tty) whose node is in /dev, less the UARTs whose
// `type` says no chip was found.
std::set<std::string> expectedPorts() {
  std::set<std::string> ports;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
    const std::string name = entry.path().filename().string();
    std::ifstream typeFile(entry.path() / "type");
    std::string type;
    const bool noChip = typeFile >> type && type == "0";
    const bool device = fs::exists(entry.path() / "device") || name.rfind("rfcomm", 0) == 0;
    if (device && !noChip && fs::exists("/dev/" + name)) ports.insert("/dev/" + name);
  }
  return ports;
}

TEST(ListPortsProgram, ListsThePortsThisMachineHasAndSaysWhenThereAreNone) {
  const std::set<std::string> expected = expectedPorts();
  const auto text = runProgram("'" + kTool + "' --list-ports 2>&1");
  EXPECT_EQ(text.exitCode, expected.empty() ? 1 : 0) << text.output;
  std::set<std::string> listed;
  for (const std::string& line : linesOf(text.output))
    listed.insert(line.substr(0, line.find(':')));
  EXPECT_EQ(listed, expected) << text.output;

  const auto jsonl = runProgram("'" + kTool + "' --list-ports --format jsonl 2>&1");
  EXPECT_EQ(jsonl.exitCode, text.exitCode);
  std::set<std::string> inJson;
  for (const std::string& line : linesOf(jsonl.output)) {
    const nlohmann::json port = nlohmann::json::parse(line);  // throws on a line that is no JSON
    inJson.insert(port.at("port").get<std::string>());
  }
  EXPECT_EQ(inJson, expected) << jsonl.output;
}

// socat joined to two pseudo-terminals, each reached through a link of ours.
class SocatPair {
 public:
  SocatPair(const std::string& tool, const std::string& engine) : toolSide(tool) {
    pid = ::fork();
    if (pid == 0) {
      ::execlp("socat", "socat", ("pty,raw,echo=0,link=" + tool).c_str(),
               ("pty,raw,echo=0,link=" + engine).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 2000 && !(fs::exists(tool) && fs::exists(engine)); ++i) ::usleep(10000);
  }
  ~SocatPair() { end(); }
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  bool started() const { return fs::exists(toolSide); }
  void end() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

 private:
  std::string toolSide;
  pid_t pid = -1;
};

// The tool opens the link's target, and every message names the link as the user gave it.
TEST(ListPortsProgram, SerialTakesAStableNameAndMessagesNameIt) {
  const std::string base =
      ::testing::TempDir() + "bootrom_by_id_" + std::to_string(::getpid()) + "_";
  const std::string link = base + "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  SocatPair socat(link, base + "engine");
  ASSERT_TRUE(socat.started()) << "socat (Debian's package) made no pseudo-terminals";
  ASSERT_NE(fs::read_symlink(link).string(), link);
  RunningTool tool({"--serial", link, "--baud", "9600"});
  const int engine = ::open((base + "engine").c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(engine, 0);
  const std::string lines = "DLM,DEEPSLEEP IN\r\n";
  ASSERT_EQ(::write(engine, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  EXPECT_TRUE(tool.waitForOutput("1: MessageType_DeepSleepEnter\n"));
  ::close(engine);
  socat.end();  // the cable pulled: socat closes both and takes its links away
  EXPECT_EQ(tool.finish(), 2);
  EXPECT_THAT(tool.errors, HasSubstr("the serial port '" + link + "' went away"));

  const auto gone = runProgram("'" + kTool + "' --serial '" + link + "' 2>&1");
  EXPECT_EQ(gone.exitCode, 2);
  EXPECT_THAT(gone.output,
              HasSubstr("cannot open the serial port '" + link + "': No such file or directory"));
}

}  // namespace
}  // namespace bootrom_classify
