#pragma once
// The Zandrovia program run on a copy of the imported demo resort, with a
// script list (headless or hidden) or a replay or bot run file: the fixture
// of the program-level harness tests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert_testsupport/fixture_demo_resort.h"
#include "demo_game_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {

class HarnessRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    imported_ = new vux::testsupport::TempDir;
    if (!ImportInstallation(vux::testsupport::DemoResortInstall(), imported_->path() / "game")) TearDownTestSuite();
  }
  static void TearDownTestSuite() {
    delete imported_;
    imported_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(imported_, nullptr) << "the demo did not import";
    std::filesystem::copy(imported_->path(), dir_.path(), std::filesystem::copy_options::recursive);
    WriteDemoSettings(dir_.path() / "game");
  }

  // Runs the program on the game copy with the script named by VUX_SCRIPT;
  // the exit code. (SDL's video drivers keep memory to the end, which the
  // sanitizer build would report as leaks of a hidden run.)
  int Run(const std::string& script, const std::string& environment) const {
    const std::string command =
        "cd '" + dir_.path().string() +
        "' && env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS -u VUX_HIDDEN -u VUX_WORLD_HASH_DIR "
        "-u VUX_UPDATE_GOLDEN HOME='" +
        dir_.path().string() +
        "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 VUX_SCRIPT='" + script + "' " +
        environment + " '" ZANDROVIA_PROGRAM "' --game-dir game >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Headless(const std::string& script, const std::string& environment = "") const {
    return Run(script, "VUX_HEADLESS=1 " + environment);
  }
  // Runs the program with "--headless <file>" (a replay or bot run file below the game copy).
  int Play(const std::string& file, const std::string& environment = "") const {
    const std::string command = "cd '" + dir_.path().string() +
                                "' && env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS -u VUX_HIDDEN -u VUX_HEADLESS_DUMP "
                                "-u VUX_BOT_TYPES HOME='" +
                                dir_.path().string() +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                                environment + " '" ZANDROVIA_PROGRAM "' --game-dir game --headless 'game/" + file +
                                "' >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Printed(const std::string& line) const { return Out().find("vux-sim: " + line + "\n") != std::string::npos; }
  std::string Log() const { return vux::testsupport::ReadFile(dir_ / "game" / "zandrovia.log"); }
  std::string Out() const { return vux::testsupport::ReadFile(dir_ / "out.txt"); }
  bool Logged(const std::string& line) const { return Log().find("] " + line + "\n") != std::string::npos; }
  // The log's "call-drive" and world-hash lines, without their time prefix.
  std::string DriveAndHashLines() const {
    const std::string log = Log();
    std::string lines;
    for (std::size_t at = log.find("] autotest: "); at != std::string::npos; at = log.find("] autotest: ", at + 1)) {
      const std::string line = log.substr(at + 2, log.find('\n', at) - at - 2);
      if (line.rfind("autotest: call-drive", 0) == 0 || line.find(" world-hash ") != std::string::npos)
        lines += line + "\n";
    }
    return lines;
  }
  // Checkpoint n of the hash folder `out`, without the generator's entry.
  std::string CheckpointWithoutGenerator(const std::string& out, int n) const {
    std::string text = vux::testsupport::ReadFile(dir_ / "game" / out / ("checkpoint-" + std::to_string(n) + ".tsv"));
    for (std::size_t at = text.find("\nRNG\t"); at != std::string::npos; at = text.find("\nRNG\t", at))
      text.erase(at, text.find('\n', at + 1) - at);
    return text;
  }
  // Checkpoints n and n + 1 of each n agree but for the generator's entry.
  void ExpectSameButTheGenerator(const std::string& out, const std::vector<int>& around) const {
    for (int n : around) {
      const std::string before = CheckpointWithoutGenerator(out, n), after = CheckpointWithoutGenerator(out, n + 1);
      ASSERT_FALSE(before.empty()) << "checkpoint " << n;
      const auto [a, b] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
      const std::size_t line = before.rfind('\n', static_cast<std::size_t>(a - before.begin()));
      EXPECT_TRUE(a == before.end() && b == after.end())
          << "checkpoint " << n << " differs at: " << before.substr(line + 1, 120);
    }
  }

  // A headless script of "call-drive" lines, each driver with the counts 1
  // and 50: a restoring driver followed by "world-hash expect-same", a
  // drawing one (restoring but for the random numbers it draws) between two
  // "world-hash" lines whose checkpoints it notes, any other bare.
  struct DriverScript {
    explicit DriverScript(std::string start) : text(std::move(start)) {}
    std::string text;
    int checkpoint = 0;       // the checkpoints written so far
    std::vector<int> around;  // the checkpoint before each drawing driver
    void Restoring(const char* driver) {
      for (const char* count : {"1", "50"}) {
        text += std::string("call-drive ") + driver + " " + count + "\nworld-hash expect-same\n";
        ++checkpoint;
      }
    }
    void Drawing(const char* driver) {
      for (const char* count : {"1", "50"}) {
        text += std::string("world-hash\ncall-drive ") + driver + " " + count + "\nworld-hash\n";
        around.push_back(++checkpoint);
        ++checkpoint;
      }
    }
    void Other(const char* driver, const char* count) {
      text += std::string("call-drive ") + driver + " " + count + "\n";
    }
  };

  // Runs the script twice (hash folders "a" and "b"), each run without a
  // failure line and with the checkpoints around each drawing driver equal
  // but for the generator's entry; both runs must log the same "call-drive"
  // and world-hash lines, which it answers.
  std::string RunDriverScriptTwice(const DriverScript& script) {
    dir_.Write("game/s/drivers.txt", script.text);
    std::string first;
    for (const char* out : {"a", "b"}) {
      std::filesystem::remove(dir_.path() / "game" / "zandrovia.log");
      if (Headless("s/drivers.txt", std::string("VUX_WORLD_HASH_DIR=") + out) != 0) {
        ADD_FAILURE() << Out() << Log();
        return {};
      }
      const std::string lines = DriveAndHashLines();
      EXPECT_EQ(lines.find("FAILED world-hash"), std::string::npos) << lines;
      EXPECT_EQ(Log().find("autotest: FAILED"), std::string::npos) << lines;
      ExpectSameButTheGenerator(out, script.around);
      if (first.empty()) {
        first = lines;
      } else {
        EXPECT_EQ(lines, first);
      }
    }
    return first;
  }
  static inline vux::testsupport::TempDir* imported_ = nullptr;
  vux::testsupport::TempDir dir_;
};

constexpr char kBoot[] = "seed 1\nfixed-dt 0.02\nboot-gameplay scenario 1\n";

}  // namespace vux::game::testing
