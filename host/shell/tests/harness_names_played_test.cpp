// Every name the harness answers to is played by CI: each command of the
// built-ins and of every family, each probe of the harness's table and of
// the other parts' readers, and each call counter that carries a driver in
// the running game, must appear in a script that scripts/headless_ci.sh
// plays (its own inline scripts included). The names come from the
// families' and readers' own tables and from the counters' registry, so a
// name added without a CI line fails here. Every script under
// scripts/headless and scripts/hidden must be one that headless_ci.sh plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/game_links.h"
#include "automation/probes.h"
#include "base/call_drivers.h"
#include "command_fixture.h"
#include "host/bootstrap.h"
#include "host/harness_steps.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kTree = VUX_SOURCE_TREE;

// The script files that headless_ci.sh names, as paths below the tree.
std::set<std::string> NamedScripts(const std::string& ci) {
  std::set<std::string> named;
  for (const char* folder : {"scripts/headless/", "scripts/hidden/"}) {
    for (std::size_t at = ci.find(folder); at != std::string::npos; at = ci.find(folder, at + 1)) {
      std::size_t end = at + std::string(folder).size();
      while (end < ci.size() && (std::isalnum(static_cast<unsigned char>(ci[end])) || ci[end] == '_')) ++end;
      if (ci.compare(end, 4, ".txt") == 0) named.insert(ci.substr(at, end + 4 - at));
    }
  }
  return named;
}

// What the played lines name: commands (first words), driven counters and
// probes (read by the assertions and awaits, or as "$name" arguments).
struct Played {
  std::set<std::string> commands, drivers, probes;

  void Add(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream in(line);
      std::vector<std::string> words;
      for (std::string word; in >> word;) words.push_back(word);
      if (words.empty() || words[0][0] == '#') continue;
      commands.insert(words[0]);
      if (words[0] == "call-drive" && words.size() >= 2) drivers.insert(words[1]);
      const bool reads = words[0] == "expect" || words[0] == "expect-range" || words[0] == "await";
      if (reads && words.size() >= 2) probes.insert(words[1]);
      for (const std::string& word : words) {
        for (std::size_t at = word.find('$'); at != std::string::npos; at = word.find('$', at + 1)) {
          std::size_t end = at + 1;
          while (end < word.size() && (std::isalnum(static_cast<unsigned char>(word[end])) || word[end] == '-' ||
                                       word[end] == '_'))
            ++end;
          probes.insert(word.substr(at + 1, end - at - 1));
        }
      }
    }
  }
  // A name ending in '-' stands for every probe it begins.
  bool HasProbe(std::string_view name) const {
    if (!name.empty() && name.back() == '-') {
      return std::any_of(probes.begin(), probes.end(), [name](const std::string& p) {
        return p.size() > name.size() && p.compare(0, name.size(), name) == 0;
      });
    }
    return probes.count(std::string(name)) != 0;
  }
};

class HarnessNamesPlayedTest : public CommandTest {
 protected:
  // The game's own start-up, as the program runs it in the game directory:
  // every module installs its drivers there.
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_EQ(vux::OpenGame(fs::current_path()), 0);
  }
  void TearDown() override {
    test::SetGameLinks({});
    CommandTest::TearDown();
  }
};

TEST_F(HarnessNamesPlayedTest, EveryCommandProbeAndDriverIsPlayedByAScriptOfTheCiRun) {
  const std::string ci = testsupport::ReadFile(kTree / "scripts" / "headless_ci.sh");
  ASSERT_FALSE(ci.empty());
  const std::set<std::string> named = NamedScripts(ci);
  Played played;
  played.Add(ci);  // its inline scripts
  for (const char* folder : {"scripts/headless", "scripts/hidden"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kTree / folder)) {
      const std::string relative = std::string(folder) + "/" + entry.path().filename().string();
      EXPECT_TRUE(named.count(relative)) << relative << " is played by no step of scripts/headless_ci.sh";
    }
  }
  for (const std::string& script : named) {
    const std::string text = testsupport::ReadFile(kTree / script);
    EXPECT_FALSE(text.empty()) << script << " is named by scripts/headless_ci.sh but missing";
    played.Add(text);
  }

  std::vector<std::string> missing;
  for (const std::string_view name : test::BuiltInCommands())
    if (!played.commands.count(std::string(name))) missing.push_back("command " + std::string(name));
  for (const test::FamilyEntry& family : test::CommandFamilies())
    for (const std::string_view name : family.names)
      if (!played.commands.count(std::string(name)))
        missing.push_back("command " + std::string(name) + " (" + family.name + ")");
  EXPECT_EQ(test::ProbeNames().size(), 76u) << "the harness's own probe table";
  for (const std::string& name : test::ProbeNames())
    if (!played.HasProbe(name)) missing.push_back("probe " + name);
  for (const test::ProbeReaderEntry& reader : test::ProbeReaders())
    for (const std::string_view name : reader.names)
      if (!played.HasProbe(name)) missing.push_back("probe " + std::string(name) + " (" + reader.name + ")");
  // The show list's driver needs a second available show besides the
  // stage's own, and the demo's catalog offers one (scripts/hidden/gui_actions.txt).
  const std::set<std::string> cannot_pass_on_the_demo = {"GuiListShow"};
  const std::vector<std::string> drivers = test::CallDriverNames();
  EXPECT_GT(drivers.size(), 40u) << "the game's start-up installs the drivers";
  for (const std::string& name : drivers)
    if (!played.drivers.count(name) && !cannot_pass_on_the_demo.count(name)) missing.push_back("driver " + name);
  std::string list;
  for (const std::string& name : missing) list += "  " + name + "\n";
  EXPECT_TRUE(missing.empty()) << missing.size() << " names are played by no script of scripts/headless_ci.sh:\n"
                               << list;
}

}  // namespace
}  // namespace vux::game::testing
