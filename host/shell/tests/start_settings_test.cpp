/*
 * Checks that start settings survive the trip between two ini files in one folder and a Values
 * record. The display values live in zandrovia.ini and the language in Mirtavale.ini, while the
 * pack folder handed to Load decides which languages can be chosen. Save compares the values
 * before and after, so a change on one side leaves the other file alone. Each test has its own
 * temporary folder, so they can run in any order.
 */
#include "host/start_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::game::start_settings::Values;
using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

TEST(StartSettings, DefaultFileIsWrittenOnceByteForByte) {
  TempDir dir;
  const std::string_view text = vux::game::start_settings::DefaultText();
  EXPECT_EQ(text.size(), 853u);
  EXPECT_EQ(text.substr(text.size() - 16), "ShowSettings=1\r\n");
  ASSERT_TRUE(vux::game::start_settings::CreateDefaultFile(dir / "zandrovia.ini"));
  EXPECT_EQ(ReadFile(dir / "zandrovia.ini"), text);
  // The file is replaced by a shorter one to show that the second call reports success yet keeps
  // what is there: settings a player has edited are not overwritten by the defaults.
  dir.Write("zandrovia.ini", "[Display]\nWindowed=0\n");
  EXPECT_TRUE(vux::game::start_settings::CreateDefaultFile(dir / "zandrovia.ini"));
  EXPECT_EQ(ReadFile(dir / "zandrovia.ini"), "[Display]\nWindowed=0\n");
  // The parent folder does not exist and is not created on the way, so the call fails.
  EXPECT_FALSE(vux::game::start_settings::CreateDefaultFile(dir / "missing" / "zandrovia.ini"));
}

TEST(StartSettings, LoadReadsFlagsScaleAndCap) {
  // A scale that is out of range or not a plain number falls back to 1 instead of being clamped: 5
  // gives 1, not the nearest limit. Windowed=7 is stored as 1, while MaxFps keeps both 0 and 500
  // as written. Keys left out take the defaults 1, 1 and 60.
  const struct {
    const char* text;
    double scale;
    std::uint8_t windowed;
    std::int32_t max_fps;
  } cases[] = {
      {"", 1, 1, 60},
      {"[Display]\nScale=2.5\nWindowed=7\nMaxFps=0\n", 2.5, 1, 0},
      {"[Display]\nScale=5\nWindowed=0\nMaxFps=500\n", 1, 0, 500},
      {"[Display]\nScale=0.5\n", 1, 1, 60},
      {"[Display]\nScale=2x\n", 1, 1, 60},
      {"[Display]\nScale=nan\n", 1, 1, 60},
  };
  for (const auto& test : cases) {
    TempDir dir;
    dir.Write("zandrovia.ini", test.text);
    // No pack is ever written here, which is why the language list stays empty and the language is
    // 0.
    const Values values = vux::game::start_settings::Load(dir.path(), dir / "packs" / "base");
    EXPECT_EQ(values.scale, test.scale) << test.text;
    EXPECT_EQ(values.windowed, test.windowed) << test.text;
    EXPECT_EQ(values.max_fps, test.max_fps) << test.text;
    EXPECT_TRUE(values.available_languages.empty());
    EXPECT_EQ(values.language, 0);
  }
}

TEST(StartSettings, LanguageIsOneThePackCanServe) {
  TempDir dir;
  const vux::testsupport::FixturePack pack(dir.path());
  pack.Write("pack.json", R"({"format":"vux.pack","version":2,"language":"en"})");
  pack.Write("text/en.json", "{}");
  pack.Write("text/de.json", "{}");
  // The pack holds texts for en and de, which are languages 0 and 3. Language 3 is accepted only
  // under Version=1; another version, or a language the pack has no text for such as 9, gives 0.
  const struct {
    const char* options;
    std::int32_t language;
  } cases[] = {
      {"[Mirta Vale Options]\nVersion=1\n[Language]\nLanguage=3\n", 3},
      {"[Mirta Vale Options]\nVersion=2\n[Language]\nLanguage=3\n", 0},
      {"[Mirta Vale Options]\nVersion=1\n[Language]\nLanguage=9\n", 0},
  };
  for (const auto& test : cases) {
    dir.Write("Mirtavale.ini", test.options);
    const Values values = vux::game::start_settings::Load(dir.path(), pack.dir());
    EXPECT_EQ(values.available_languages, (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(values.language, test.language) << test.options;
  }
}

TEST(StartSettings, SaveWritesOnlyWhatChanged) {
  TempDir dir;
  Values before;
  Values after = before;
  after.language = 2;
  ASSERT_TRUE(vux::game::start_settings::Save(dir.path(), before, after));
  EXPECT_FALSE(fs::exists(dir / "zandrovia.ini"));
  EXPECT_EQ(ReadFile(dir / "Mirtavale.ini"), "[Mirta Vale Options]\r\nVersion=1\r\n[Language]\r\nLanguage=2\r\n");

  // Starting again from the old values takes the language change back, so this save concerns the
  // display file only.
  after = before;
  after.scale = 2.5;
  after.show_settings = 0;
  ASSERT_TRUE(vux::game::start_settings::Save(dir.path(), before, after));
  const std::string text = ReadFile(dir / "zandrovia.ini");
  EXPECT_NE(text.find("Scale=2.5\r\n"), std::string::npos);
  EXPECT_NE(text.find("ShowSettings=0\r\n"), std::string::npos);
  // Windowed did not change but is still present, because the file did not exist before this save
  // and is written with more than the two changed keys.
  EXPECT_NE(text.find("Windowed=1\r\n"), std::string::npos);
  EXPECT_EQ(vux::game::start_settings::Load(dir.path(), dir / "packs/base").scale, 2.5);
  EXPECT_STREQ(vux::game::start_settings::LanguageName(5), "Polish");
  EXPECT_STREQ(vux::game::start_settings::LanguageName(6), "English");
}

}  // namespace
