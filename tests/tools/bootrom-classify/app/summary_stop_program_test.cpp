// A --summary stopped by Ctrl-C, SIGTERM or a hang-up, as a user meets it: the captures
// read before the stop are summarised, the live input the stop ended counts as it would at
// its end, the files after it are named as not read (never as empty captures), every form
// says the summary is incomplete, the exit status is 2, and a merge keeps it so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "running_tool.h"

namespace bootrom_classify {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::RunningTool;

const char kDownload[] =
    "DLM,Download Mode Version 3.14\n"
    "DLM,///Upload '/fw/main.bin'. Do not cut power.///\n"
    "DLM,[main.bin] 50%\n"
    "DLM,[main.bin] Upgrading complete\n";

class StoppedSummary : public ::testing::TestWithParam<int> {
 protected:
  StoppedSummary()
      : folder(fs::temp_directory_path() /
               ("summary-stop-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()))) {
    fs::create_directories(folder);
    for (const char* name : {"a.log", "c.log", "d.log"}) std::ofstream(folder / name) << kDownload;
  }
  ~StoppedSummary() override { fs::remove_all(folder); }
  std::string at(const char* name) const { return (folder / name).string(); }

  // Runs the summary of a.log, standard input, c.log and d.log, one after another, and
  // stops it while it waits on standard input; the exit status.
  int stopped(const char* form, RunningTool*& tool) {
    runs.emplace_back(std::make_unique<RunningTool>(std::vector<std::string>{
        "--jobs", "1", "--summary", form, at("a.log"), "-", at("c.log"), at("d.log")}));
    tool = runs.back().get();
    tool->write(kDownload);
    // Once the tool has taken the bytes it is reading standard input.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tool->pending() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tool->signal(GetParam());
    return tool->finish();
  }

  std::vector<std::unique_ptr<RunningTool>> runs;

  const fs::path folder;
};

TEST_P(StoppedSummary, SaysSoInEveryFormAndNamesWhatItDidNotRead) {
  RunningTool* json = nullptr;
  EXPECT_EQ(stopped("json", json), 2) << json->errors;
  const Json doc = Json::parse(json->output);
  EXPECT_EQ(doc["exit_status"], 2);
  EXPECT_EQ(doc["complete"], false);
  EXPECT_EQ(doc["cut_short"], Json({"the run was stopped"}));
  EXPECT_EQ(doc["not_read"], Json({at("c.log"), at("d.log")}));
  EXPECT_EQ(doc["totals"]["inputs_not_read"], 2);
  EXPECT_EQ(doc["totals"]["captures"], 2);  // a.log, and standard input, which the stop ended
  EXPECT_EQ(doc["totals"]["captures_without_session"], 0);
  EXPECT_NE(json->errors.find("the summary is incomplete: the run was stopped; 2 inputs not read"),
            std::string::npos)
      << json->errors;

  const std::string part = at("stopped.json");
  std::ofstream(part) << json->output;
  RunningTool merge({"--merge", "--summary", "json", part});
  merge.closeInput();
  EXPECT_EQ(merge.finish(), 2) << merge.errors;
  const Json merged = Json::parse(merge.output);
  EXPECT_EQ(merged["complete"], false);
  EXPECT_EQ(merged["not_read"], doc["not_read"]);

  RunningTool* text = nullptr;
  EXPECT_EQ(stopped("text", text), 2);
  EXPECT_NE(text->output.find("cut short (the run was stopped, 2 inputs not read), of what was "
                              "read: every capture's last download succeeded (2 captures)"),
            std::string::npos)
      << text->output;
  EXPECT_NE(
      text->output.find("Not read\n  " + at("c.log") + ": not read, the summary was cut short"),
      std::string::npos)
      << text->output;
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedSummary, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                           return info.param == SIGINT    ? std::string("SIGINT")
                                  : info.param == SIGTERM ? std::string("SIGTERM")
                                                          : std::string("SIGHUP");
                         });

}  // namespace
}  // namespace bootrom_classify
