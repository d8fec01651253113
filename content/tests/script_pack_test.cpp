/*
 * Checks how legacy script references are mapped to files in a pack and how those files are read.
 * PackPath turns a reference and a kind into a pack path, or into an empty string when they do not
 * fit; ReadPackScript takes the same pair and delivers the text after the header line. ReadScript
 * is tested directly on a file for the header and content failures.
 */
#include "content/script_pack.h"

#include <gtest/gtest.h>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace vux::script_pack {
namespace {

namespace ts = vux::testsupport;

TEST(ScriptPack, Headers) {
  EXPECT_EQ(Header(kWorld), "#vux-script 1 world\n");
  // The size counts the line feed: 19 visible characters and the newline make 20.
  EXPECT_EQ(Header(kWorld).size(), 20u);
  EXPECT_EQ(Header(kObject), "#vux-script 1 object\n");
  EXPECT_EQ(Header(kObject).size(), 21u);
}

TEST(ScriptPack, ScenarioIds) {
  // Case is ignored and the digits are kept as text, so Scenario07 becomes s07 with its zero.
  // Digits are required here, and nothing may follow them.
  const struct {
    const char* folder;
    const char* id;  // null: none
  } cases[] = {
      {"Scenario07", "s07"}, {"scenario12", "s12"}, {"SANDSCENARIO3", "sandbox3"}, {"Scenario", nullptr},
      {"SandScenario", nullptr}, {"Scenario1a", nullptr}, {"Level1", nullptr}, {"Scenario-1", nullptr},
  };
  for (const auto& c : cases) {
    std::string id = "unchanged";
    EXPECT_EQ(ScenarioId(c.folder, id), c.id != nullptr) << c.folder;
    // A refused folder must leave the output string alone.
    EXPECT_EQ(id, c.id ? c.id : "unchanged") << c.folder;
  }
}

TEST(ScriptPack, PackPaths) {
  // Backslashes, doubled or leading slashes and capitals are evened out first. A world script must
  // sit directly in a folder of its own name, so Scenario13.lgc inside Scenario12 yields nothing.
  // The kind must fit the location as well.
  const struct {
    const char* reference;
    Kind kind;
    const char* path;
  } cases[] = {
      {"Data\\Script\\Object\\GuestLogic.lgc", kObject, "scripts/object/guestlogic.obs"},
      {"/data//script/object/A.lgc", kObject, "scripts/object/a.obs"},
      {"data/script/object/.lgc", kObject, ""},
      {"data/script/object/GuestLogic.mvx", kObject, ""},
      {"data/script/object/x/GuestLogic.lgc", kObject, ""},
      {"data/Scenario/Scenario12/Scenario12.lgc", kWorld, "scenarios/s12/world.wsc"},
      {"data/Scenario/SandScenario3/SandScenario3.LGC", kWorld, "scenarios/sandbox3/world.wsc"},
      {"data/Scenario/Scenario12/Scenario13.lgc", kWorld, ""},
      {"data/Scenario/Scenario12/x/Scenario12.lgc", kWorld, ""},
      {"Data\\Script\\Object\\GuestLogic.lgc", kWorld, ""},
      {"data/Scenario/Scenario12/Scenario12.lgc", kObject, ""},
      // Names that are not plain pack path characters never reach the disk.
      {"data/script/object/Guest Logic.lgc", kObject, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PackPath(c.reference, c.kind), c.path) << c.reference;
}

class ScriptFiles : public ::testing::Test {
 protected:
  ts::TempDir tmp_;
  ts::FixturePack pack_{tmp_.path()};
  std::string text_;
  std::string error_;
};

TEST_F(ScriptFiles, ReadsTheTextBehindTheHeader) {
  // The carriage return in the body has to survive, so the text is passed on without newline
  // conversion.
  ts::WriteObjectScript(pack_, "guestlogic", "State Idle\r\n{\n}\n");
  ASSERT_TRUE(ReadPackScript(pack_.dir(), "Data\\Script\\Object\\GuestLogic.lgc", kObject, text_, error_)) << error_;
  EXPECT_EQ(text_, "State Idle\r\n{\n}\n");

  ts::WriteWorldScript(pack_, "s12", "Start");
  // The mod's file takes precedence over the pack's own, hence Modded instead of Start.
  pack_.WriteMod("scenarios/s12/world.wsc", "#vux-script 1 world\nModded");
  ASSERT_TRUE(ReadPackScript(pack_.dir(), "data/Scenario/Scenario12/Scenario12.lgc", kWorld, text_, error_)) << error_;
  EXPECT_EQ(text_, "Modded");
}

TEST_F(ScriptFiles, Failures) {
  const auto file = pack_ / "scripts/object/a.obs";
  // The header must match byte for byte: a carriage return before the line feed already breaks it.
  // A header with nothing behind it counts as an empty script.
  const struct {
    const char* content;  // null: no file
    Kind kind;
    std::string expected;
  } cases[] = {
      {"#vux-script 1 object\n", kObject, file.string() + ": script is empty (Import the game data again)"},
      {"#vux-script 1 object\r\nx", kObject,
       file.string() + ": first line is not #vux-script 1 object (Import the game data again)"},
      {"#vux-script 1 object\nx", kWorld, file.string() + ": first line is not #vux-script 1 world (Import the game data again)"},
      {"#vux-script", kObject, file.string() + ": first line is not #vux-script 1 object (Import the game data again)"},
      {nullptr, kObject, file.string() + ": cannot open (No such file or directory)"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's file, so the null case really finds none.
    pack_.Remove("scripts/object/a.obs");
    if (c.content) pack_.Write("scripts/object/a.obs", c.content);
    EXPECT_FALSE(ReadScript(file, c.kind, text_, error_));
    EXPECT_EQ(error_, c.expected);
  }
  // The reference fits an object script but is requested as a world script, so the message names
  // the reference instead of a file.
  EXPECT_FALSE(ReadPackScript(pack_.dir(), "data/script/object/a.lgc", kWorld, text_, error_));
  EXPECT_EQ(error_, "data/script/object/a.lgc: not a script path of this kind");
}

}  // namespace
}  // namespace vux::script_pack
