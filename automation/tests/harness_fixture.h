#pragma once
// The automation tests' fixture: every log line is kept (and counted by the
// harness's own tap), the harness state is cleared, and the game links are
// the test's fakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/assertions.h"
#include "automation/determinism.h"
#include "automation/flow.h"
#include "automation/game_links.h"
#include "automation/world_hash.h"
#include "base/log.h"
#include "harness/script_state.h"

namespace vux::test {

class HarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lines().clear();
    log::SetTap(Keep);
    SetGameLinks({});
    ClearScriptRun(Script());
    Script().previous_update = nullptr;
    ResetAssertions();
    ResetDeterminism();
    ResetFlow();
    ResetWorldHash();
  }
  void TearDown() override {
    log::SetTap(nullptr);
    SetGameLinks({});
  }

  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  // The kept lines that begin with `prefix`.
  static std::vector<std::string> LinesStarting(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
  }
  static bool Logged(const std::string& line) {
    for (const std::string& kept : Lines()) {
      if (kept == line) return true;
    }
    return false;
  }
  // Loads the commands of a script text and runs one dispatcher frame.
  static void RunFrame(const std::string& text) {
    ParsedScript parsed = ParseScript(text, false);
    Script().commands = parsed.commands;
    Script().cursor = 0;
    RunScriptFrame(nullptr);
  }

 private:
  static void Keep(const char* message) {
    Lines().emplace_back(message);
    AssertionLogTap(message);
  }
};

}  // namespace vux::test
