// vux-demo-run on damaged copies of the demo pack, as a careless or hostile
// user would leave it: each case gives the damage, the exit code and the
// first line the terminal shows beyond the start-up's own report. Every such
// line names the file and what is wrong with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_game_fixture.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::ReadFile;
using vux::testsupport::ReadFileBytes;
using vux::testsupport::WriteFile;

constexpr const char* kPack = "packs/base";

// ---- damage ----------------------------------------------------------------

void EditJson(const fs::path& file, const std::function<void(nlohmann::ordered_json&)>& edit) {
  // The ordered document keeps the keys in file order, but dump lays the text out anew, so cases
  // that depend on a line and column use Replace instead.
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(ReadFile(file));
  edit(document);
  WriteFile(file, document.dump(2));
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadFile(file);
  const std::size_t at = text.find(from);
  // Changes the first match only. When the text is absent the file stays as it was and this
  // returns from the helper alone; the test is marked failed but still runs.
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  WriteFile(file, text);
}

void Truncate(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

// Least significant byte first, as RIFF stores its sizes: 0x7FFFFFF0 is written as F0 FF FF 7F.
// The four bytes must already exist.
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Most significant byte first, as PNG stores its numbers: 0x80000000 is written as 80 00 00 00.
void PutBe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Gives the index of the first match of a four-character tag, or bytes.size() when there is none;
// callers add offsets to it, so the tag has to be present.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const char* tag) {
  const auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
  return static_cast<std::size_t>(at - bytes.begin());
}

// The edit may also shorten or lengthen the vector, since the whole file is written back from it.
void EditBytes(const fs::path& file, const std::function<void(std::vector<std::uint8_t>&)>& edit) {
  std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  edit(bytes);
  WriteFile(file, bytes);
}

// Every sheet of the guest sprite "lady".
void EachGuestSheet(const fs::path& pack, const std::function<void(const fs::path&)>& damage) {
  // Directory order is unspecified, but that does not matter as every sheet gets the same damage.
  // Whichever sheet the game reads first is therefore a damaged one.
  for (const auto& entry : fs::directory_iterator(pack / "sprites/lady")) damage(entry.path());
}

// ---- cases -------------------------------------------------------------------

struct DamageCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  // Runs on the test's own copy of the game, after the settings are written, so it can damage any
  // file there.
  std::function<void(const fs::path& game)> damage;
  int frames;
  // In this table 3 goes with damage that ends the run and 0 with damage that is reported and
  // passed over.
  int exit_code;
  // "<game>" stands for the game directory.
  std::string first_line;
  // Null skips the check.
  const char* kept_file = nullptr;  // a file the run leaves in the game directory
};

// Frames enough to play into the resort; the guest sprite is first drawn
// when the first boat has landed its guests.
constexpr int kIntoTheResort = 40;
constexpr int kGuestsDrawn = 1200;

// Built on the first call and kept until the program ends, so references into it stay valid. Tests
// are parameterized by the index of a case here, and a new entry becomes a test without further
// changes.
const std::vector<DamageCase>& Cases() {
  static const std::vector<DamageCase> cases = {
      {"TextTableWithoutEntries",
       [](const fs::path& g) { EditJson(g / kPack / "text/en.json", [](auto& d) { d.erase("entries"); }); },
       kIntoTheResort, 3,
       "FatalError: Texts: packs/base/text/en.json: missing property \"entries\". Import the game data again"},
      {"CatalogIndexIsDevZero",
       [](const fs::path& g) {
         // The real index goes first, because a link cannot be created over an existing file.
         // /dev/zero never ends, so a reader that did not insist on a regular file would read
         // forever.
         fs::remove(g / kPack / "catalog/index.json");
         fs::create_symlink("/dev/zero", g / kPack / "catalog/index.json");
       },
       kIntoTheResort, 3,
       "FatalError: Building catalog: packs/base/catalog/index.json: cannot open (not a regular file). Import the "
       "game data again"},
      {"TruncatedFontAtlas", [](const fs::path& g) { Truncate(g / kPack / "fonts/arial.png", 100); }, kIntoTheResort,
       3, "FatalError: Font: packs/base/fonts/arial.png: truncated PNG chunk"},
      {"WorldScriptSyntax",
       [](const fs::path& g) { Replace(g / kPack / "scenarios/s1/world.wsc", "State", "Stat"); }, kIntoTheResort, 3,
       "FatalError: <game>/packs/base/scenarios/s1/world.wsc, line 3: the world script must start with a State"},
      {"ObjectScriptSyntax",
       [](const fs::path& g) {
         std::string text = ReadFile(g / kPack / "scripts/object/guestlogic.obs");
         // The garbage becomes a line of its own at the end. The expected line number 209
         // therefore moves whenever the demo script gains or loses lines.
         WriteFile(g / kPack / "scripts/object/guestlogic.obs", text + "garbage\n");
       },
       kIntoTheResort, 3,
       "FatalError: <game>/packs/base/scripts/object/guestlogic.obs, line 209: unrecognized top-level command in "
       "the object script: garbage"},
      {"WeatherParametersDeleted", [](const fs::path& g) { fs::remove(g / kPack / "rules/weather_parameters.json"); },
       kIntoTheResort, 3,
       "FatalError: Cannot load rules/weather_parameters.json (packs/base/rules/weather_parameters.json: cannot open "
       "(No such file or directory)). Import the game data again"},
      {"DayLengthZero",
       [](const fs::path& g) {
         // Zero is valid JSON, so this gets past the parser and reaches the check of the value
         // itself.
         EditJson(g / kPack / "rules/game_parameters.json", [](auto& d) { d["parameters"]["day_length_in_seconds"] = 0; });
       },
       kIntoTheResort, 3,
       "FatalError: The game parameter \"iDAY_LENGTH_IN_SECONDS\" (\"day_length_in_seconds\" of "
       "rules/game_parameters.json) is missing or not positive. Import the game data again"},
      {"HugeInteger",
       [](const fs::path& g) {
         // 400 nines are about 1e400, beyond the largest double of about 1.8e308, so the number
         // cannot be set through the JSON library and is pasted in as text. The first "600" in the
         // file must be the one at the expected line and column.
         Replace(g / kPack / "rules/game_parameters.json", "600", std::string(400, '9'));
       },
       kIntoTheResort, 3,
       "FatalError: Cannot load rules/game_parameters.json (invalid JSON (line 5, column 30: number out of range)). "
       "Import the game data again"},
      {"EmptyWav", [](const fs::path& g) { WriteFile(g / kPack / "sounds/splash.wav", ""); }, kIntoTheResort, 3,
       "FatalError: samples: cannot read the converted .wav files in <game>/packs/base/sounds "
       "(<game>/packs/base/sounds/splash.wav: cannot open (empty))"},
      {"TruncatedWav", [](const fs::path& g) { Truncate(g / kPack / "sounds/splash.wav", 50); }, kIntoTheResort, 0,
       "damaged file passed over: <game>/packs/base/sounds/splash.wav: truncated: 50 bytes where the RIFF header "
       "says 22094"},
      {"WavWithHugeDataSize",
       [](const fs::path& g) {
         EditBytes(g / kPack / "sounds/splash.wav",
                   [](auto& b) { PutLe32(b, Find(b, "data") + 4, 0x7FFFFFF0u); });
       },
       kIntoTheResort, 0,
       "damaged file passed over: <game>/packs/base/sounds/splash.wav: the chunk \"data\" of 2147483632 bytes runs "
       "past the RIFF data"},
      {"HeaderOnlyWav",
       [](const fs::path& g) {
         EditBytes(g / kPack / "sounds/splash.wav", [](auto& b) {
           const std::size_t data = Find(b, "data");
           // Keeps the tag and size field of the data chunk and drops the samples. Both sizes are
           // then made to agree with the shorter file, or the reader would report a truncation
           // instead. With the tag at 36 the file ends at 44 bytes and the RIFF size, which leaves
           // out the first eight, becomes 36.
           b.resize(data + 8);
           PutLe32(b, data + 4, 0);
           PutLe32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         });
       },
       kIntoTheResort, 0, "damaged file passed over: <game>/packs/base/sounds/splash.wav: no samples"},
      {"MapCellsHuge",
       [](const fs::path& g) {
         // Each side is 2^30, so the product 2^60 would wrap to 0 in 32-bit arithmetic.
         EditJson(g / kPack / "maps/island1/map.json", [](auto& d) { d["cells"] = {1073741824, 1073741824}; });
       },
       kIntoTheResort, 0,
       "damaged file passed over: packs/base/maps/island1/map.json: cells [1073741824,1073741824] is not the "
       "engine's 128 x 128 grid; the map is read as 128 x 128"},
      {"GarbageProgress", [](const fs::path& g) { WriteFile(g / "progress.json", "garbage"); }, kIntoTheResort, 0,
       "damaged file passed over: progress.json: not a vux.progress document of 12 scenario words; the campaign "
       "starts from its rules, the file kept as progress.json.bad",
       "progress.json.bad"},
      {"FeedbackVocabularyMissing",
       [](const fs::path& g) { fs::remove(g / kPack / "scripts/feedback_vocabulary.json"); }, kIntoTheResort, 3,
       "standalone host: log: feedback vocabulary unavailable (<game>/packs/base/scripts/feedback_vocabulary.json: "
       "cannot open (No such file or directory))"},
      {"LogOnAFullDisk", [](const fs::path& g) { fs::create_symlink("/dev/full", g / "zandrovia.log"); },
       kIntoTheResort, 3, "error: standalone host: cannot write the log <game>/zandrovia.log: No space left on device"},
      {"TruncatedGuestSprite", [](const fs::path& g) { EachGuestSheet(g / kPack, [](auto& f) { Truncate(f, 60); }); },
       kGuestsDrawn, 3, "FatalError: sprite animation: <game>/packs/base/sprites/lady/walk.png: truncated PNG chunk"},
      {"EmptyGuestSprite", [](const fs::path& g) { EachGuestSheet(g / kPack, [](auto& f) { Truncate(f, 0); }); },
       kGuestsDrawn, 3, "FatalError: sprite animation: <game>/packs/base/sprites/lady/walk.png: not a PNG file"},
      {"HugeGuestSprite",
       [](const fs::path& g) {
         EachGuestSheet(g / kPack, [](auto& f) {
           EditBytes(f, [](auto& b) {
             // Width and height sit at 16 and 20, after the 8-byte signature and the length and
             // type of the IHDR chunk. 0x80000000 is one more than PNG allows. The chunk's CRC is
             // left stale, yet the expected line names the size.
             PutBe32(b, 16, 0x80000000u);
             PutBe32(b, 20, 0x80000000u);
           });
         });
       },
       kGuestsDrawn, 3, "FatalError: sprite animation: <game>/packs/base/sprites/lady/walk.png: PNG size out of range"},
      {"GuestSpriteWithABadCrc",
       [](const fs::path& g) {
         EachGuestSheet(g / kPack, [](auto& f) {
           EditBytes(f, [](auto& b) {
             const std::size_t idat = Find(b, "IDAT");
             // The length stands big-endian just before the type: 00 00 01 2C is 300. The first
             // byte is widened before its shift because a byte of 0x80 or more, promoted to int,
             // would overflow at 24 bits.
             const std::uint32_t length = static_cast<std::uint32_t>(b[idat - 4]) << 24 | b[idat - 3] << 16 |
                                          b[idat - 2] << 8 | b[idat - 1];
             // The CRC follows the type and the data; with the type at 41 and 10 bytes of data it
             // starts at 55. Flipping the bits of one byte is sure to make it wrong while the
             // image data stays whole, so the run can go on.
             b[idat + 4 + length] ^= 0xFF;
           });
         });
       },
       kGuestsDrawn, 0,
       "damaged file passed over: <game>/packs/base/sprites/lady/walk.png: IDAT chunk CRC mismatch"},
  };
  return cases;
}

// ---- running -----------------------------------------------------------------

struct Outcome {
  // Stays -1 unless the command exits normally, which matches no case.
  int code = -1;
  std::vector<std::string> lines;  // standard output and error together
};

// The lines of every run that goes well as far as the start-up: the old-save
// step, the start-up's result, its "init done" line and the ready line.
bool StartUpReport(const std::string& line) {
  // The log prefix alone is not enough to skip a line: the missing feedback vocabulary is reported
  // under the same prefix, and that line must be kept for comparison.
  return line.starts_with("old saves: ") || line.starts_with("standalone host: start-up returned ") ||
         line.starts_with("standalone host: ready, ") ||
         (line.starts_with("standalone host: log: ") && line.ends_with("] init done"));
}

// Log lines echoed on the terminal carry the time and thread: left out here.
std::string WithoutStamp(const std::string& line) {
  // Turns "log: [12:34:56.789][  42] text" into "log: text"; the blank after the stamp goes with
  // it.
  static const std::regex stamp(R"(\[\d\d:\d\d:\d\d\.\d{3}\]\[ *\d+\] )");
  return std::regex_replace(line, stamp, "");
}

// The demo is imported once for the suite, and each test damages a copy, so no damage carries over
// to the next case.
class DamagedPackTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  static void SetUpTestSuite() {
    imported_ = new vux::testsupport::TempDir;
    if (!vux::game::testing::ImportInstallation(vux::testsupport::DemoResortInstall(), imported_->path())) {
      // Leaves the pointer null after a failed import, so that each test stops at its first
      // assertion. The framework calls the tear-down again at the end, where deleting null does
      // nothing.
      TearDownTestSuite();
    }
  }
  static void TearDownTestSuite() {
    delete imported_;
    imported_ = nullptr;
  }

  Outcome Run(const fs::path& game, int frames) const {
    const fs::path out = dir_ / "terminal.txt";
    // Variables that could steer the run are removed and HOME points into the scratch directory,
    // so the caller's setup has no say. The dummy driver needs no sound device, and a leak report
    // would alter the output and exit code. A hung run is ended after 300 seconds with code 124,
    // which no case expects. Standard error is joined after the redirection, so both streams share
    // one file in the order written.
    const std::string command =
        "cd '" + dir_.path().string() +
        "' && env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS -u VUX_KEEP_SAVES -u VUX_HIDDEN -u XDG_RUNTIME_DIR HOME='" +
        dir_.path().string() + "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 300 '" VUX_DEMO_RUN_PROGRAM
        "' '" + game.string() + "' --frames " + std::to_string(frames) + " >'" + out.string() + "' 2>&1";
    Outcome run;
    const int status = std::system(command.c_str());
    // The result of system is a wait status, not the exit code: on Linux code 3 arrives as 768.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream text(ReadFile(out));
    for (std::string line; std::getline(text, line);) run.lines.push_back(line);
    return run;
  }

  static inline vux::testsupport::TempDir* imported_ = nullptr;
  vux::testsupport::TempDir dir_;
};

TEST_P(DamagedPackTest, TheFirstLineNamesTheFileAndTheReason) {
  ASSERT_NE(imported_, nullptr) << "the demo did not import";
  const DamageCase& c = Cases()[GetParam()];
  const fs::path game = dir_ / "game";
  fs::copy(imported_->path(), game, fs::copy_options::recursive);
  vux::game::testing::WriteDemoSettings(game);
  // The damage comes last, or writing the settings could undo it.
  c.damage(game);

  const Outcome run = Run(game, c.frames);
  std::string all;
  for (const std::string& line : run.lines) all += line + "\n";
  // Does not stop the test, so a wrong exit code still lets the comparison of the line below show
  // what went wrong.
  EXPECT_EQ(run.code, c.exit_code) << all;
  // Skips report lines up to the first line of another kind; what follows that line is not
  // examined.
  const auto first = std::find_if_not(run.lines.begin(), run.lines.end(), StartUpReport);
  ASSERT_NE(first, run.lines.end()) << all;
  std::string expected = c.first_line;
  // Replaces every placeholder, as some lines hold two; 6 is the length of "<game>". The search
  // restarts from the beginning, so it ends because the directory's path does not contain the
  // placeholder itself.
  for (std::size_t at; (at = expected.find("<game>")) != std::string::npos;) expected.replace(at, 6, game.string());
  EXPECT_EQ(WithoutStamp(*first), expected) << all;
  if (c.kept_file != nullptr) {
    EXPECT_TRUE(fs::exists(game / c.kept_file)) << c.kept_file;
  }
}

// Range leaves out its end, so the indexes run from 0 to one less than the number of cases. The
// last argument names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(DamagedPack, DamagedPackTest, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return Cases()[info.param].name; });

}  // namespace
