// A harness script saves the running demo resort into a slot and loads that
// slot back through the save panel's slot list, as the load button does (the
// load's phase one runs in the main menu, where no World holds the catalog):
// the paused resort comes back with every object as it was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "harness_run_fixture.h"

namespace vux::game::testing {
namespace {

// The checkpoint's lines but the World's frame times and the feedback line,
// which the load's frame moves on.
std::string ObjectLines(const std::string& checkpoint) {
  std::istringstream in(checkpoint);
  std::string kept, line;
  while (std::getline(in, line))
    if (line.rfind("World\t", 0) != 0 && line.rfind("FeedbackManager\t", 0) != 0) kept += line + "\n";
  return kept;
}

TEST_F(HarnessRunTest, ASerialSaveLoadsBackThroughTheSlotList) {
  dir_.Write("game/s/slots.txt", std::string(kBoot) +
                                     "await world-loaded\nstep 100\nforce-pause 1\n"
                                     "serial-save\nworld-hash\n"
                                     "serial-load\nawait world-loaded\nworld-hash\nquit\n");
  ASSERT_EQ(Headless("s/slots.txt", "VUX_WORLD_HASH_DIR=h"), 0) << Out() << Log();
  EXPECT_TRUE(Logged("autotest: PASS serial world-save-nonempty")) << Log();
  EXPECT_TRUE(Logged("autotest: load-slot 9000")) << Log();
  EXPECT_EQ(Log().find("] load savegames"), std::string::npos) << Log();
  const std::string saved = vux::testsupport::ReadFile(dir_.path() / "game" / "h" / "checkpoint-0.tsv");
  const std::string loaded = vux::testsupport::ReadFile(dir_.path() / "game" / "h" / "checkpoint-1.tsv");
  ASSERT_FALSE(loaded.empty()) << Log();
  EXPECT_EQ(ObjectLines(loaded), ObjectLines(saved));
}

// "save-panel" takes the next number without a slot file of either kind;
// "load-slot last" loads what "save-confirm" wrote there.
TEST_F(HarnessRunTest, TheSavePanelsSlotIsLoadedBackAsLast) {
  dir_.Write("game/savegames/save0.vux.save", "not a save");
  dir_.Write("game/savegames/save1.dat", "old");
  dir_.Write("game/savegames/save3.vux.save", "{}");
  dir_.Write("game/s/panel.txt", std::string(kBoot) +
                                     "load-slot last\n"
                                     "await world-loaded\nstep 100\nforce-pause 1\n"
                                     "save-panel\nsave-confirm\nworld-hash\n"
                                     "load-slot last\nawait world-loaded\nworld-hash\nquit\n");
  Headless("s/panel.txt", "VUX_WORLD_HASH_DIR=h");
  EXPECT_TRUE(Logged("autotest: FAILED no saved slot")) << Log();
  EXPECT_TRUE(Logged("autotest: new save slot 2")) << Log();
  EXPECT_TRUE(Logged("autotest: load-slot 2")) << Log();
  EXPECT_EQ(Log().find("] save slot"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("] load savegames"), std::string::npos) << Log();
  const std::filesystem::path saves = dir_.path() / "game" / "savegames";
  EXPECT_TRUE(std::filesystem::exists(saves / "save2.vux.save"));
  EXPECT_EQ(vux::testsupport::ReadFile(saves / "save0.vux.save"), "not a save");
  EXPECT_EQ(vux::testsupport::ReadFile(saves / "save1.dat"), "old");
  const std::string saved = vux::testsupport::ReadFile(dir_.path() / "game" / "h" / "checkpoint-0.tsv");
  const std::string loaded = vux::testsupport::ReadFile(dir_.path() / "game" / "h" / "checkpoint-1.tsv");
  ASSERT_FALSE(loaded.empty()) << Log();
  EXPECT_EQ(ObjectLines(loaded), ObjectLines(saved));
}

}  // namespace
}  // namespace vux::game::testing
