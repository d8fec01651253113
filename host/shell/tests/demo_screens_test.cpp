// The demo's screens walked in the game's window on an X server of the
// test's own (Xvfb on the first free display from :80), with real X input
// (xdotool): main menu, campaign choice, the resort with its bar, the build
// panel, the three tables, a guest's, staff member's and building's dialog,
// the options and the music panel. Each screen's picture, as the X server
// holds it, is kept in the build folder (demo_screens/); every label and
// labelled button its layout declares shows text pixels of its colour, and
// the bar's money is the World's cash as the GUI variable writes it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_demo_resort.h"
#include "demo_game_fixture.h"
#include "testsupport/temp_dir.h"
#include "virtual_display.h"

#if defined(VUX_DEMO_WALK_PROGRAM)

namespace {

namespace fs = std::filesystem;
namespace ts = vux::testsupport;

bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}


struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Near(int x, int y, unsigned colour) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return std::abs(p[0] - static_cast<int>(colour >> 16)) <= 10 &&
           std::abs(p[1] - static_cast<int>((colour >> 8) & 0xFF)) <= 10 &&
           std::abs(p[2] - static_cast<int>(colour & 0xFF)) <= 10;
  }
};

bool LoadPicture(const fs::path& file, Picture& out) {
  int channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data(
      stbi_load(file.string().c_str(), &out.width, &out.height, &channels, 3), stbi_image_free);
  if (data == nullptr) return false;
  out.rgb.assign(data.get(), data.get() + static_cast<std::size_t>(out.width) * out.height * 3);
  return true;
}

// The pixels of the colour inside the rectangle, and the columns from the
// first to the last that holds one.
struct Ink {
  int pixels = 0;
  int span = 0;
};
Ink InkOf(const Picture& p, int left, int top, int right, int bottom, unsigned colour) {
  Ink ink;
  int first = -1, last = -1;
  for (int y = std::max(top, 0); y < std::min(bottom, p.height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, p.width); ++x) {
      if (!p.Near(x, y, colour)) continue;
      ++ink.pixels;
      if (first < 0 || x < first) first = x;
      if (x > last) last = x;
    }
  }
  ink.span = first < 0 ? 0 : last - first + 1;
  return ink;
}

int Letters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += c != ' ' && (c & 0xC0) != 0x80 ? 1 : 0;  // UTF-8 lead bytes only
  return n;
}

TEST(DemoScreens, EveryScreenIsReachedWithRealInputAndShowsItsTexts) {
  ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is not installed (scripts/install-deps.sh installs it)";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is not installed (scripts/install-deps.sh installs it)";
  ts::TempDir dir;
  ASSERT_TRUE(vux::game::testing::ImportInstallation(ts::DemoResortInstall(), dir.path()));
  vux::game::testing::WriteDemoSettings(dir.path());
  vux::game::testing::VirtualDisplay display(80);
  ASSERT_TRUE(display.ready()) << "no free display for Xvfb from :80";

  const fs::path screens = VUX_SCREENS_DIR;
  std::error_code ec;
  fs::remove_all(screens, ec);
  const fs::path log = dir.path() / "walk_log.txt";
  const std::string command = "env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS -u VUX_HIDDEN SDL_VIDEODRIVER=x11 "
                              "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + display.name() + " '" +
                              std::string(VUX_DEMO_WALK_PROGRAM) + "' '" + dir.path().string() + "' '" +
                              screens.string() + "' >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string report = ts::ReadFile(screens / "walk.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report << ts::ReadFile(log);

  const std::vector<std::string> expected = {"main_menu",     "campaign",       "resort",       "build_panel",
                                             "guest_table",   "building_table", "staff_table",  "staff_dialog",
                                             "guest_dialog",  "building_dialog", "options",     "music_panel"};
  std::vector<std::string> seen;
  Picture picture;
  std::string screen;
  int texts = 0;
  bool money = false;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "fail") ADD_FAILURE() << line;
    if (kind == "screen") {
      std::string file;
      words >> screen >> file;
      seen.push_back(screen);
      ASSERT_TRUE(LoadPicture(screens / file, picture)) << file;
      EXPECT_EQ(picture.width, 800) << file;
      EXPECT_EQ(picture.height, 600) << file;
      continue;
    }
    if (kind != "text" && kind != "money") continue;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string colour_hex;
    words >> left >> top >> right >> bottom >> colour_hex;
    const unsigned colour = static_cast<unsigned>(std::stoul(colour_hex, nullptr, 16));
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    const Ink ink = InkOf(picture, left, top, right, bottom, colour);
    if (kind == "text") {
      ++texts;
      EXPECT_GT(Letters(rest), 0) << screen << ": a label without text at " << line;
      EXPECT_GE(ink.pixels, 4 * Letters(rest)) << screen << ": too few text pixels for " << line;
      continue;
    }
    // money <rect> <colour> <width> <shown>|<cash>
    money = true;
    std::istringstream fields(rest);
    int width = 0;
    std::string texts_of_money;
    fields >> width >> texts_of_money;
    const std::size_t bar = texts_of_money.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    EXPECT_EQ(texts_of_money.substr(0, bar), "$" + texts_of_money.substr(bar + 1)) << line;
    EXPECT_GE(ink.pixels, 4 * Letters(texts_of_money.substr(0, bar))) << line;
    EXPECT_NEAR(ink.span, width, 3) << "the money drawn is as wide as its text: " << line;
  }
  EXPECT_EQ(seen, expected) << report;
  EXPECT_GT(texts, 60) << report;
  EXPECT_TRUE(money) << report;
}

}  // namespace

#endif
