// The demo resort's installation and pack against independent tools: ffprobe
// and a full ffmpeg decode of the intro movie, the music and the sounds,
// pngcheck and Pillow on every picture, Pillow on the executable's icon and
// cursors; and a sprite for every object kind the resort shows.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "content/sprite_pack.h"
#include "convert_testsupport/fixture_cache.h"
#include "convert_testsupport/fixture_demo_media.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_import.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;

// The demo resort converted once per build (the fixture cache's folders,
// under ctest the suite set-up's): the installation, the pack and the
// executable's converted icon and cursors side by side. The tests only read
// them; tool output goes to `dir`.
struct DemoResort {
  testsupport::TempDir dir;
  fs::path installation, pack, resources;
  std::string media_error;
  std::string error;
};

const DemoResort& Demo() {
  static DemoResort demo;
  static const bool done = [] {
    testsupport::CachedTree installation;
    testsupport::FixtureInstall install;
    testsupport::ConvertedFolders folders;
    if (!testsupport::CachedDemoResortInstall(1, installation, demo.error, &install) ||
        !testsupport::ConvertFixtureInstall(install, folders, demo.error)) {
      return false;
    }
    demo.installation = installation.files;
    demo.media_error = installation.note;
    demo.pack = folders.pack;
    demo.resources = folders.resources;
    return true;
  }();
  (void)done;
  return demo;
}

struct ToolRun {
  int code = -1;
  std::string out, err;
};

// Runs a shell command line with its output and error streams caught.
ToolRun Shell(const std::string& command) {
  const fs::path out = Demo().dir.path() / "tool.out";
  const fs::path err = Demo().dir.path() / "tool.err";
  ToolRun run;
  const int status = std::system((command + " >'" + out.string() + "' 2>'" + err.string() + "'").c_str());
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

bool HasTool(const std::string& name) { return Shell("command -v " + name).code == 0; }

// A Python that has Pillow, or empty.
std::string PythonWithPillow() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (Shell(std::string(python) + " -c 'import PIL.Image'").code == 0) return python;
  }
  return {};
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(DemoResort, ImportsWithRealMedia) {
  ASSERT_TRUE(Demo().error.empty()) << Demo().error;
  EXPECT_EQ(Demo().media_error, "") << "the demo's movie and music stay placeholders";
}

// ffprobe names the container and a full decode reports nothing, for the
// installation's movie and tracks, every sound effect as the demo writes it,
// and the pack's movie, tracks and sounds; every track lasts a minute or
// more. ffprobe takes one file a run (all runs in one shell); ffmpeg decodes
// the files of a kind in one run, and only when that run reports something
// decodes them one by one to name the file.
TEST(DemoResort, FfmpegDecodesTheMovieTheMusicAndTheSounds) {
  ASSERT_TRUE(HasTool("ffprobe") && HasTool("ffmpeg")) << "ffprobe or ffmpeg is not installed (Debian package ffmpeg)";
  ASSERT_TRUE(Demo().error.empty()) << Demo().error;
  struct Case {
    fs::path file;
    std::string format;
  };
  std::vector<Case> cases = {
      {Demo().installation / "Data/Movies/QavloMovie.mpg", "mpeg"},
      {Demo().pack / "video/intro.mpg", "mpeg"},
  };
  for (const char* track : testsupport::kDemoTracks) {
    cases.push_back({Demo().installation / "Data/Soundtrack" / track, "mp3"});
    cases.push_back({Demo().pack / "music" / track, "mp3"});
  }
  const fs::path written = Demo().dir.path() / "sounds_written";
  fs::create_directories(written);
  for (const auto& [name, bytes] : testsupport::DemoSoundSamples()) {
    const fs::path file = written / (name + ".wav");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    cases.push_back({file, "wav"});
  }
  int pack_sounds = 0;
  for (const auto& entry : fs::directory_iterator(Demo().pack / "sounds")) {
    if (entry.path().extension() != ".wav") continue;
    cases.push_back({entry.path(), "wav"});
    ++pack_sounds;
  }
  EXPECT_GE(pack_sounds, 20) << "sea, crowd, birds, clicks and building sounds";

  // Each file's probe prints its line, then its exit code on a line of its own.
  std::string probes;
  for (const Case& c : cases) {
    ASSERT_TRUE(fs::exists(c.file)) << c.file;
    probes += "ffprobe -v error -show_entries format=format_name,duration -of csv=p=0 " + Quoted(c.file) +
              "; echo \"code $?\"; ";
  }
  const ToolRun probe = Shell("{ " + probes + "}");
  EXPECT_EQ(probe.err, "");
  std::istringstream lines(probe.out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    std::string line, code;
    ASSERT_TRUE(std::getline(lines, line) && std::getline(lines, code)) << probe.out;
    EXPECT_EQ(code, "code 0") << line;
    EXPECT_TRUE(line.starts_with(c.format + ",")) << line;
    if (c.format == "mp3") {
      EXPECT_GE(std::atof(line.c_str() + 4), 60.0) << "a tune of a minute or more: " << line;
    }
  }

  for (const std::string kind : {"mpeg", "mp3", "wav"}) {
    SCOPED_TRACE(kind);
    std::string inputs, maps;
    int n = 0;
    for (const Case& c : cases) {
      if (c.format != kind) continue;
      inputs += " -i " + Quoted(c.file);
      maps += " -map " + std::to_string(n++);
    }
    ToolRun decode = Shell("ffmpeg -nostdin -v error" + inputs + maps + " -f null -");
    if (decode.code == 0 && decode.err.empty()) continue;
    ADD_FAILURE() << "ffmpeg decoding " << n << " files: exit " << decode.code << ", " << decode.err;
    for (const Case& c : cases) {
      if (c.format != kind) continue;
      decode = Shell("ffmpeg -nostdin -v error -i " + Quoted(c.file) + " -f null -");
      EXPECT_EQ(decode.code, 0) << c.file << ": " << decode.err;
      EXPECT_EQ(decode.err, "") << c.file;
    }
  }
}

// Every picture of the pack passes pngcheck and Pillow, and Pillow reads
// the installation's screens, cursor and fonts; the screens fill the
// game's 800 x 600 screen and the cursor is 32 x 32.
TEST(DemoResort, PngcheckAndPillowReadEveryPicture) {
  ASSERT_TRUE(HasTool("pngcheck")) << "pngcheck is not installed (Debian package pngcheck)";
  const std::string python = PythonWithPillow();
  ASSERT_FALSE(python.empty()) << "Pillow is not installed (Debian package python3-pil)";
  ASSERT_TRUE(Demo().error.empty()) << Demo().error;
  std::string pngs;
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Demo().pack)) {
    if (entry.path().extension() != ".png") continue;
    pngs += " " + Quoted(entry.path());
    ++count;
  }
  EXPECT_GT(count, 500) << "sprites, fonts and screens";
  ToolRun check = Shell("pngcheck -q" + pngs);
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "");

  std::string pictures = pngs;
  for (const auto& entry : fs::recursive_directory_iterator(Demo().installation)) {
    const std::string ext = ascii::ToLower(entry.path().extension().string());
    if (ext == ".tga" || ext == ".tif" || ext == ".tiff") pictures += " " + Quoted(entry.path());
  }
  // Prints the base name and size of each picture that is a screen, a
  // cursor or a font; fails on any that does not decode.
  const std::string script =
      "import sys, os\n"
      "from PIL import Image\n"
      "for p in sys.argv[1:]:\n"
      "    im = Image.open(p)\n"
      "    im.load()\n"
      "    n = os.path.basename(p).lower()\n"
      "    d = os.path.basename(os.path.dirname(p)).lower()\n"
      "    if d in ('screens', 'fonts') or n in ('cursor.png', 'cursor.tga'):\n"
      "        print(d + '/' + n, im.size[0], im.size[1])\n";
  ToolRun run = Shell(python + " -c \"" + script + "\"" + pictures + " | sort");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  int screens = 0, cursors = 0, fonts = 0, harness = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    int width = 0, height = 0;
    words >> name >> width >> height;
    if (name.starts_with("screens/harness.")) {
      // The harness's image check picture, in the installation and the pack.
      ++harness;
      EXPECT_EQ(width, 2) << line;
      EXPECT_EQ(height, 2) << line;
    } else if (name.find("cursor.") != std::string::npos) {
      ++cursors;
      EXPECT_EQ(width, 32) << line;
      EXPECT_EQ(height, 32) << line;
    } else if (name.starts_with("screens/")) {
      ++screens;
      EXPECT_EQ(width, 800) << line;
      EXPECT_EQ(height, 600) << line;
    } else {
      ++fonts;
      EXPECT_GE(height, 40) << "a font's glyph picture: " << line;
    }
  }
  EXPECT_EQ(screens, 12) << run.out;  // six in the installation, six in the pack
  EXPECT_EQ(harness, 2) << run.out;
  EXPECT_EQ(cursors, 2) << run.out;
  EXPECT_GE(fonts, 6) << run.out;
}

// Pillow opens and decodes the icon and every cursor, at the sizes the
// executable's groups give.
TEST(DemoResort, PillowOpensTheIconAndCursors) {
  const std::string python = PythonWithPillow();
  if (python.empty()) GTEST_SKIP() << "Pillow is not installed (Debian package python3-pil)";
  ASSERT_TRUE(Demo().error.empty()) << Demo().error;
  std::string files;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(Demo().resources)) {
    files += " " + Quoted(entry.path());
    ++count;
  }
  EXPECT_EQ(count, 8);
  const std::string script =
      "import sys, os\n"
      "from PIL import Image\n"
      "for p in sorted(sys.argv[1:]):\n"
      "    im = Image.open(p)\n"
      "    im.load()\n"
      "    print(os.path.basename(p), im.format, im.size[0], im.size[1])\n";
  ToolRun run = Shell(python + " -c \"" + script + "\"" + files);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "cursor_101.cur CUR 32 32\ncursor_102.cur CUR 32 32\ncursor_103.cur CUR 32 32\n"
            "cursor_106.cur CUR 32 32\ncursor_107.cur CUR 32 32\ncursor_108.cur CUR 32 32\n"
            "cursor_111.cur CUR 32 32\nicon.ico ICO 32 32\n");
}

// Every object kind the resort shows has its sprite in the pack: guests in
// sixty and forty outfits, staff, buildings with their construction frames, boats
// and street furniture.
TEST(DemoResort, EveryObjectKindHasItsSprite) {
  ASSERT_TRUE(Demo().error.empty()) << Demo().error;
  const fs::path sprites = Demo().pack / "sprites";
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(sprite_pack::ListSprites(sprites, names, error)) << error;
  std::set<std::string> have;
  for (const std::string& name : names) have.insert(ascii::ToLower(name));
  std::vector<std::string> wanted = {"surfer_a", "lady",  "builder", "cleaner",   "lifeguard", "mechanic",
                                     "holidayrep", "security", "ferry", "speedboat", "bus",   "bench",
                                     "bin",  "lamp", "palm", "litter", "pathtile_sand", "dummy", "lounger", "streetlightmap"};
  for (const testsupport::DemoBuilding& b : testsupport::DemoBuildings()) wanted.push_back(ascii::ToLower(b.key));
  for (const std::string& name : wanted) EXPECT_TRUE(have.count(name) != 0) << name;

  // The pack names animations in lower case.
  struct Case {
    const char* sprite;
    int palettes;
    const char* anim;
    int frames;
    int directions;
  };
  const Case cases[] = {
      {"surfer_a", 60, "walk", 4, 8}, {"lady", 40, "swim", 2, 8}, {"cleaner", 1, "work", 2, 8},
      // Buildings in the four turns the player gives them, lit at night.
      {"hotel", 1, "build", 4, 4},   {"hotel", 1, "image", 1, 4}, {"hotel", 1, "lightmap", 1, 4},
      {"wharf", 1, "image", 1, 4},   {"ferry", 1, "move", 1, 8},  {"lounger", 3, "static", 1, 8},
      {"streetlightmap", 1, "image", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprite);
    sprite_pack::Sprite sprite;
    ASSERT_TRUE(sprite_pack::ReadSprite(sprites, c.sprite, false, sprite, error, sprite_pack::kWithPalettes)) << error;
    EXPECT_EQ(sprite.palette_count, c.palettes);
    bool found = false;
    for (const sprite_pack::Anim& anim : sprite.animations) {
      if (anim.name != c.anim) continue;
      found = true;
      EXPECT_EQ(anim.frames, c.frames);
      EXPECT_EQ(anim.directions, c.directions);
    }
    EXPECT_TRUE(found) << c.anim;
  }
}

// The crowded resort of the benchmark: each boat of the script carries its
// guests times the scale, split into boats of at most 300 (one landing);
// every other line stays as it is.
// Every scenario, campaign and sandbox, opens its view on the island: the
// middle of the 800 x 500 view the start point is the top-left of lies within
// the island's reach of its middle (tile 64, 64; map pixel 2048, 2032), not
// over the open sea of the map's corner.
TEST(DemoResort, EveryScenarioStartsItsViewOverTheIsland) {
  ASSERT_TRUE(Demo().error.empty()) << Demo().error;
  int scenarios = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Demo().installation)) {
    if (ascii::ToLower(entry.path().extension().string()) != ".pis" ||
        ascii::ToLower(entry.path().parent_path().parent_path().filename().string()) != "scenario") {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::map<std::string, double> start;
    std::string key;
    while (in >> key) {
      if (key != "'STARTMAPX'" && key != "'STARTMAPY'") continue;
      double value = 0;
      if (in >> value) start[key] = value;
    }
    ASSERT_EQ(start.size(), 2u) << entry.path();
    const double x = start["'STARTMAPX'"] + 400 - 2048;
    const double y = start["'STARTMAPY'"] + 250 - 2032;
    EXPECT_LT(x * x + y * y, 1000.0 * 1000.0) << entry.path() << " starts at " << start["'STARTMAPX'"] << ", "
                                               << start["'STARTMAPY'"];
    ++scenarios;
  }
  EXPECT_EQ(scenarios, 24);
}

TEST(DemoResort, ScaledBoatsSplitIntoLandingsOfAtMostThreeHundred) {
  struct Boats {
    std::vector<std::string> others;            // lines that are no boat
    std::map<std::string, std::vector<int>> by_when;  // "Now", "Day+ 0 Time 9"... -> counts
  };
  auto read = [](const std::string& script) {
    Boats boats;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find("BoatEvent ");
      if (at == std::string::npos) {
        boats.others.push_back(line);
        continue;
      }
      std::istringstream words(line.substr(at + 10));
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      EXPECT_GE(w.size(), 3u) << line;
      if (w.size() < 3) continue;
      std::string when;
      for (std::size_t i = 0; i + 2 < w.size(); ++i) when += (i ? " " : "") + w[i];
      boats.by_when[when].push_back(std::stoi(w[w.size() - 2]));
    }
    return boats;
  };
  const Boats plain = read(testsupport::DemoResortWorldScriptText());
  const Boats crowded = read(testsupport::DemoResortWorldScriptText(125));
  EXPECT_EQ(crowded.others, plain.others);
  const std::map<std::string, std::vector<int>> expected_plain = {
      {"Now", {12}}, {"Day+ 0 Time 9", {20}}, {"Day+ 0 Time 15 Random", {16}}};
  EXPECT_EQ(plain.by_when, expected_plain);
  const std::map<std::string, std::vector<int>> expected_crowded = {
      {"Now", {300, 300, 300, 300, 300}},
      {"Day+ 0 Time 9", {300, 300, 300, 300, 300, 300, 300, 300, 100}},
      {"Day+ 0 Time 15 Random", {300, 300, 300, 300, 300, 300, 200}}};
  EXPECT_EQ(crowded.by_when, expected_crowded);
}

}  // namespace
}  // namespace vux::convert
