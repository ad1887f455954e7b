#include "link_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_simulator.h"
#include "quoni.h"

namespace {

namespace quoni = zib::iface::quoni;

struct QuietSession final : quoni::ISessionClient {
  void connectionStatusChanged(quoni::ConnectionStatus) override {}
  void connectionModeChanged(quoni::ConnectionMode) override {}
  void connectionLost() override {}
};

struct QuietStartup final : quoni::IEngineStartupEventClient {
  void startupEvent1(bool) override {}
  void startupEvent2(bool) override {}
  void startupEvent3(bool) override {}
  void startupEvent4(bool) override {}
  void startupEvent5(bool) override {}
  void startupEvent6(int, const std::string&) override {}
  void startupEvent7() override {}
  void startupEvent8(bool) override {}
};

// The host reads what the simulator writes: every happening a client can cause on the
// link, journalled by the simulator, comes back as its action with the client's name
// whole (a name holding a form's own words among them; one that ends with " released"
// cannot be told from a release, as the sentences stand).
TEST(LinkEvent, TheHostReadsEveryLineTheSimulatorJournals) {
  auto& engine = quoni::sim::EngineSimulator::instance();
  engine.reset();
  std::vector<std::string> journal;
  engine.setJournal([&](const std::string& line) { journal.push_back(line); });
  for (const std::string client : {"KELS_MAINTENANCE", "a closed client"}) {
    journal.clear();
    auto session = quoni::IQuon::Connect()->openSession(std::make_shared<QuietSession>(), client);
    auto startup =
        session->registerEngineStartupEventClient(std::make_shared<QuietStartup>(), client);
    startup.reset();
    session->close();
    std::vector<nlohmann::json> read;
    for (const auto& line : journal) read.push_back(wex2host::linkFields(line));
    const std::vector<nlohmann::json> expected = {
        {{"action", "session-opened"}, {"client", client}},
        {{"action", "registration-made"}, {"client", client}},
        {{"action", "registration-released"}, {"client", client}},
        {{"action", "session-closed"}, {"client", client}},
    };
    EXPECT_EQ(read, expected) << client;
  }
  engine.setJournal(nullptr);
  engine.reset();
}

TEST(LinkEvent, ALineOfNoFormKeepsItsText) {
  // A form with no client's name is not that form.
  for (const std::string line :
       {"quoni: session of  closed", "quoni: session opened by ", "something else"}) {
    EXPECT_EQ(wex2host::linkFields(line), (nlohmann::json{{"action", "other"}, {"message", line}}))
        << line;
  }
}

}  // namespace
