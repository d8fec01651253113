// Every reader of the pack (and of the other files the game reads) refuses a
// FIFO, a folder, a device and a huge sparse file in place of its file at once, with a
// message that names the file and the reason, where it gives one.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/mp3_decoder.h"
#include "automation/families.h"
#include "audio/scripted_sound.h"
#include "audio/sound_bank.h"
#include "base/image.h"
#include "base/log.h"
#include "base/mp3.h"
#include "base/pack_path.h"
#include "content/catalog.h"
#include "content/guest_set.h"
#include "content/gui_content.h"
#include "content/media_pack.h"
#include "content/palette_modifiers.h"
#include "content/save_load.h"
#include "content/scenario_load.h"
#include "content/script_pack.h"
#include "content/sprite_pack.h"
#include "content/text_table.h"
#include "content/world_params.h"
#include "convert/byte_source.h"
#include "demo_game_fixture.h"
#include "game/fatal_error.h"
#include "game/game_parameters.h"
#include "gui/gui_layouts.h"
#include "platform/movie_decoder.h"
#include "render/fonts.h"
#include "savegame/vux_load.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/feedback_vocabulary.h"
#include "world/weather.h"

namespace {

namespace fs = std::filesystem;
using namespace vux;

// Relative on purpose: SetUp makes the imported installation the current directory. The file paths
// in the table below start with the same text.
constexpr const char* kPack = "packs/base";

// Throwing leaves the fatal error path and brings control back to FatalOf, which catches this
// exception type.
void Trap(const char* message) { throw std::runtime_error(message); }

// The message of a fatal error the call ends in; empty when it returns.
std::string FatalOf(const std::function<void()>& call) {
  // The trap is installed just for this call and taken out again below, so a fatal error elsewhere
  // in the test is not turned into an exception.
  game::SetFatalErrorTrap(Trap);
  std::string message;
  try {
    call();
  } catch (const std::runtime_error& failure) {
    // Copied into a string because the text belongs to the exception, which is gone after the
    // handler.
    message = failure.what();
  }
  game::SetFatalErrorTrap(nullptr);
  return message;
}

// The log lines a call writes.
std::vector<std::string>& Tapped() {
  // The tap is a plain function and cannot carry a capture, so the lines go to this shared list.
  // LoggedBy empties it before each use.
  static std::vector<std::string> lines;
  return lines;
}
void Tap(const char* message) { Tapped().emplace_back(message); }
// Gives a reader whose reason goes to the log the same form as the others: one string in which the
// file name and the reason can be searched for. Lines from an earlier call are cleared first, so
// they cannot pass for this call's message.
std::string LoggedBy(const std::function<void()>& call) {
  Tapped().clear();
  log::SetTap(Tap);
  call();
  log::SetTap(nullptr);
  std::string all;
  for (const std::string& line : Tapped()) all += line + "\n";
  return all;
}

// For readers that answer just yes or no. The test knows the word "refused" and does not look for
// a file name or reason in it.
std::string Refused(bool accepted) { return accepted ? std::string() : "refused"; }

// One reader: the file it reads (relative to the game directory) and a call
// that gives its failure message, empty when it accepted the file.
struct Reader {
  const char* name;
  // This is the file the test replaces, which need not be the path the reader is called with: some
  // readers take an old data path or a bare name and find the file themselves.
  const char* file;
  // Called once for the intact file and once for each kind of damage, so each call builds its own
  // objects and must not depend on the one before.
  std::function<std::string()> read;
  bool reads_intact_file = true;  // false where the intact file needs more than this test sets up
};

// The calls run after this function has returned, so they capture pack and sprites by value.
// Several entries use the same loader with a different file damaged, to show that the message
// names the file at fault and not just the first one opened.
std::vector<Reader> Readers() {
  const fs::path pack = kPack;
  const fs::path sprites = pack / "sprites";
  return {
      {"catalog", "packs/base/catalog/index.json",
       [pack] {
         auto params = std::make_unique<tables::WorldParams>();
         std::string error;
         return catalog::LoadPack(pack, *params, error) ? std::string() : error;
       }},
      {"guest set", "packs/base/guests/campaign_01.json",
       [pack] {
         auto params = std::make_unique<tables::WorldParams>();
         std::string error;
         return guest_set::LoadPack(pack, "campaign_01", *params, error) ? std::string() : error;
       }},
      {"scenario", "packs/base/scenarios/s1/scenario.json",
       [pack] {
         scenario_load::Setup setup;
         std::string error;
         return scenario_load::LoadPack(pack, "s1", setup, error) ? std::string() : error;
       }},
      {"map document", "packs/base/maps/island1/map.json",
       [pack] {
         // The same call as the scenario entry, but here scenario.json is intact and the map it
         // leads to is damaged. The error has to come up through the scenario loader and name
         // map.json.
         scenario_load::Setup setup;
         std::string error;
         return scenario_load::LoadPack(pack, "s1", setup, error) ? std::string() : error;
       }},
      {"campaign", "packs/base/scenarios/campaign.json",
       [pack] {
         scenario_load::Campaign campaign;
         std::string error;
         return scenario_load::LoadCampaign(pack, campaign, error) ? std::string() : error;
       }},
      {"text table", "packs/base/text/fr.json",
       [pack] {
         std::vector<text::Entry> entries;
         std::string error;
         return text_load::LoadPack(pack, "fr", entries, error) ? std::string() : error;
       }},
      {"gui content", "packs/base/gui/object_browser.json",
       [pack] {
         gui_content::Content content;
         std::string error;
         return gui_content::LoadPack(pack, content, error) ? std::string() : error;
       }},
      {"gui layouts", "packs/base/gui/layouts.json",
       [pack] {
         gui_layouts::Map layouts;
         std::string error;
         return gui_layouts::LoadLayouts(pack, layouts, error) ? std::string() : error;
       }},
      {"gui layout text", "packs/base/gui/main_menu.gui",
       [pack] {
         std::string text;
         std::string error;
         return gui_layouts::ReadText(pack, gui_layouts::Choice{"main_menu.gui", false}, text, error) ? std::string()
                                                                                                      : error;
       }},
      {"sprite document", "packs/base/sprites/lady.json",
       [sprites] {
         // kDocumentOnly keeps this entry to the JSON document; the next two entries damage the
         // sprite's palettes and one of its sheets.
         sprite_pack::Sprite sprite;
         std::string error;
         return sprite_pack::ReadSprite(sprites, "lady", false, sprite, error, sprite_pack::kDocumentOnly)
                    ? std::string()
                    : error;
       }},
      {"sprite palettes", "packs/base/sprites/lady.palettes.png",
       [sprites] {
         // Here the document is intact and the palette picture is damaged, so the read has to get
         // past the first and fail on the second.
         sprite_pack::Sprite sprite;
         std::string error;
         return sprite_pack::ReadSprite(sprites, "lady", false, sprite, error, sprite_pack::kWithPalettes)
                    ? std::string()
                    : error;
       }},
      {"sprite sheet", "packs/base/sprites/lady/walk.png",
       [sprites] {
         sprite_pack::Sprite sprite;
         std::string error;
         // The document is intact in this entry and is read first, because EncodeFrames works from
         // an animation it describes. A failure here is returned as it is, and would then not name
         // walk.png.
         if (!sprite_pack::ReadSprite(sprites, "lady", false, sprite, error, sprite_pack::kDocumentOnly)) return error;
         // The entry relies on the sprite's first animation being the one whose sheet is walk.png,
         // the file that is damaged.
         const sprite_pack::Anim& walk = sprite.animations.front();
         std::vector<std::uint8_t> bytes;
         std::vector<std::uint32_t> offsets(walk.unique_frames);
         return sprite_pack::EncodeFrames(sprites, walk, 0, 1, 0, bytes, offsets, error) ? std::string() : error;
       }},
      {"palette modifiers", "packs/base/sprites/palette_modifiers.png",
       [pack] {
         // The loader gets a bare pointer and no length, so the buffer must have its full size
         // beforehand: 12 * 64 * 2 = 1536 values.
         std::vector<std::uint16_t> tables(12 * 64 * 2);
         std::string error;
         return palette_modifiers::LoadPack(pack, true, tables.data(), error) ? std::string() : error;
       }},
      {"map terrain", "packs/base/maps/island1/terrain.png",
       [pack] {
         std::vector<std::uint32_t> words;
         std::string error;
         // Asked for under an old data path, which the reader turns into maps/island1/terrain.png.
         // The message must name the pack's file, since the test searches for terrain.png.
         return map_pack::ReadTerrainWords(pack, "data/maps/island1grid.dat", words, error) ? std::string() : error;
       }},
      {"island picture", "packs/base/maps/island1/color.png",
       [pack] {
         map_pack::IslandPlanes planes;
         std::string error;
         return map_pack::ReadIslandPlanes(pack, "island1", planes, error) ? std::string() : error;
       }},
      {"water sheet", "packs/base/maps/water/1.png",
       [pack] {
         std::vector<std::uint8_t> samples;
         std::string error;
         // Again an old path: wateranim1.bin stands for water/1.png in the pack.
         return map_pack::ReadWaterSheet(pack, "data/maps/wateranim1.bin", samples, error) ? std::string() : error;
       }},
      {"object script", "packs/base/scripts/object/guestlogic.obs",
       [pack] {
         std::string text;
         std::string error;
         // Backslashes, mixed case and the .lgc ending all have to be resolved to
         // scripts/object/guestlogic.obs.
         return script_pack::ReadPackScript(pack, "data\\Script\\Object\\GuestLogic.lgc", script_pack::kObject, text,
                                            error)
                    ? std::string()
                    : error;
       }},
      {"world script", "packs/base/scenarios/s1/world.wsc",
       [pack] {
         std::string text;
         std::string error;
         // The scenario's old script path leads to scenarios/s1/world.wsc, so the directory
         // changes as well as the name.
         return script_pack::ReadPackScript(pack, "data/Scenario/Scenario1/Scenario1.lgc", script_pack::kWorld, text,
                                            error)
                    ? std::string()
                    : error;
       }},
      {"font document", "packs/base/fonts/arial.json",
       [pack] {
         font_pack::Font font;
         std::string error;
         return font_pack::ReadFont(pack, "arial", font, error) ? std::string() : error;
       }},
      {"font atlas", "packs/base/fonts/arial.png",
       [pack] {
         // The same call as for the font document, now with the document intact and the atlas
         // picture damaged.
         font_pack::Font font;
         std::string error;
         return font_pack::ReadFont(pack, "arial", font, error) ? std::string() : error;
       }},
      {"game parameters", "packs/base/rules/game_parameters.json",
       [] {
         game::GameParameters parameters;
         // Construct reports a bad file as a fatal error and not through a return value, so the
         // message is caught by the trap. Destruct runs after either outcome.
         const std::string fatal = FatalOf([&] { game::game_parameters::Construct(&parameters, ""); });
         game::game_parameters::Destruct(&parameters);
         return fatal;
       }},
      {"weather parameters", "packs/base/rules/weather_parameters.json",
       [] {
         // Starts as null because a Create cut short by the trap never assigns it; Destroy is then
         // called with null.
         weather::Weather* weather = nullptr;
         const std::string fatal = FatalOf([&] { weather = weather::runtime::Create(); });
         weather::runtime::Destroy(weather);
         return fatal;
       }},
      {"world script vocabulary", "packs/base/scripts/world_vocabulary.json",
       [] {
         world::LoadWorldScriptVocabulary(fs::current_path().u16string());
         // The outcome is kept outside this call, and the intact read has just set it to loaded. A
         // refused load must therefore reset it, or this would return an empty message and the
         // test would fail.
         return world::WorldScriptVocabularyLoaded() ? std::string() : world::WorldScriptVocabularyError();
       }},
      {"object script vocabulary", "packs/base/scripts/object_vocabulary.json",
       [] {
         object::LoadScriptProgramVocabulary(fs::current_path().u16string());
         // As with the world vocabulary, the loaded state must fall back when a later load is
         // refused.
         return object::ScriptVocabularyLoaded() ? std::string() : object::ScriptVocabularyError();
       }},
      {"feedback vocabulary", "packs/base/scripts/feedback_vocabulary.json",
       [] {
         bool loaded = false;
         // This loader returns just a bool; its reason is written to the log, so the log text
         // serves as the message.
         const std::string log = LoggedBy([&] { loaded = feedback::LoadFeedbackVocabulary(fs::current_path().u16string()); });
         return loaded ? std::string() : log;
       }},
      {"sound sample", "packs/base/sounds/splash.wav",
       [pack] {
         audio::SoundBank bank;
         const bool opened = bank.Open(pack / "sounds");
         // A bad sample may either stop the bank from opening, which gives an error text, or be
         // left out while the rest opens. Both count as refused; finding the sample does not. The
         // lookup in upper case also has to match splash.wav.
         if (opened && bank.Find("SPLASH.WAV") != nullptr) return std::string();
         return opened ? std::string("left out") : bank.Error();
       }},
      {"sound script", "packs/base/sounds/sound_script.json",
       [] {
         // The root directory must be set before Load, which takes no path. Load reports a bad
         // file as a fatal error, hence FatalOf.
         audio::ConfigureScriptedSound(fs::current_path().u16string());
         audio::ScriptedSound sound;
         sound.Construct();
         const std::string fatal = FatalOf([&] { sound.Load(); });
         sound.Destruct();
         return fatal;
       },
       false},  // its samples' sprites come from the running game
      {"music check", "packs/base/music/track01.mp3",
       [] {
         std::string message;
         return media_pack::CheckReadable("packs/base/music/track01.mp3", message) ? std::string() : message;
       }},
      {"music scan", "packs/base/music/track01.mp3",
       [] {
         mp3::Mp3Info info;
         mp3::Init(info);
         // The directory and the file name are passed separately here, while the stream entry
         // passes one path.
         return Refused(mp3::ScanFile(info, "packs/base/music", "track01.mp3"));
       }},
      {"music stream", "packs/base/music/track01.mp3",
       [] {
         audio::Mp3Decoder decoder;
         return Refused(decoder.OpenFile("packs/base/music/track01.mp3"));
       }},
      {"intro movie", "packs/base/video/intro.mpg",
       [] {
         platform::movie::Decoder* decoder = platform::movie::OpenFile("packs/base/video/intro.mpg");
         // The result is noted before Close, so the pointer is not looked at after its decoder has
         // been closed. For a refused file Close is given null.
         const bool opened = decoder != nullptr;
         platform::movie::Close(decoder);
         return Refused(opened);
       }},
      {"picture", "packs/base/images/cursor.png",
       [] {
         image::Image picture;
         std::string error;
         return image::LoadPng("packs/base/images/cursor.png", picture, error) ? std::string() : error;
       }},
      {"saved game", "packs/base/pack.json",
       [] {
         nlohmann::json engine;
         std::vector<std::string> warnings;
         std::string error;
         // The error text alone decides. The intact manifest is no save and would give an error
         // too, so this entry skips the intact read; the checks for "not a regular file" and
         // "larger than" tell a refusal of the file from a complaint about its content.
         formats::LoadVuxSaveFile("packs/base/pack.json", formats::SaveOrigin{}, 0, engine, warnings, error);
         return error;
       },
       false},  // the pack's manifest stands in for a save
      {"save load", "packs/base/gui/layouts.json",
       [] {
         std::string error;
         return game::QueueVuxSave("packs/base/gui/layouts.json", error) ? std::string() : error;
       },
       false},  // a document only this reader reads here stands in for a save
      {"harness save check", "packs/base/gui/layouts.json",
       [] { return test::IsVuxSaveFile("packs/base/gui/layouts.json") ? std::string() : std::string("refused"); },
       false},
      {"old save slot", "packs/base/pack.json",
       [] {
         std::vector<std::uint8_t> bytes;
         std::string error;
         // The limit of 1 << 20 bytes is 1 MiB: the intact manifest must fit in it, while the 2
         // GiB sparse file is 2048 times too large.
         return convert::ReadBoundedFile(fs::path("packs/base/pack.json"), 1 << 20, bytes, error) ? std::string()
                                                                                                   : error;
       }},
  };
}

// Each kind defeats a plain open and read in its own way: a FIFO blocks the open until a writer
// comes, a folder cannot be read as a file, /dev/zero never ends, and the sparse file is regular
// but far too long.
enum class Damage { kFifo, kFolder, kDevice, kSparse };

const char* Name(Damage damage) {
  switch (damage) {
    case Damage::kFifo: return "FIFO";
    case Damage::kFolder: return "folder";
    case Damage::kDevice: return "/dev/zero";
    case Damage::kSparse: return "2 GiB sparse file";
  }
  return "";
}

// remove_all also clears a folder left by the previous kind, and for the link it removes the link
// and not /dev/zero. The parent directory must exist already.
void Put(Damage damage, const fs::path& file) {
  fs::remove_all(file);
  switch (damage) {
    case Damage::kFifo:
      // Mode 0600 lets the owner open the FIFO, so a refusal does not come from missing
      // permission.
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
    case Damage::kFolder:
      fs::create_directory(file);
      break;
    case Damage::kDevice:
      // A link needs no special rights, unlike making a device node. A reader that looks at the
      // link's target sees a character device.
      fs::create_symlink("/dev/zero", file);
      break;
    case Damage::kSparse:
      testsupport::WriteFile(file, "");
      // resize_file needs an existing file, hence the empty write before it. The 64-bit type is
      // needed because 2 << 30 is 2147483648, one more than a 32-bit int can hold. The length is
      // set without writing data, so the file takes up next to no disk space.
      fs::resize_file(file, std::uint64_t{2} << 30);
      break;
  }
}

class PackReadersTest : public ::testing::Test {
 protected:
  // The import is done once and shared by the suite, so a test has to put back each file it
  // replaces. If the import fails, the pointer is reset to null and SetUp reports it; the later
  // call of TearDownTestSuite then deletes null, which does nothing.
  static void SetUpTestSuite() {
    imported_ = new testsupport::TempDir;
    if (!game::testing::ImportInstallation(testsupport::DemoResortInstall(), imported_->path())) TearDownTestSuite();
  }
  static void TearDownTestSuite() {
    delete imported_;
    imported_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(imported_, nullptr) << "the demo did not import";
    // Remembered for TearDown, since the current directory belongs to the whole process and not to
    // one test.
    previous_ = fs::current_path();
    fs::current_path(imported_->path());
    // Keeps a value from the surrounding environment from reaching the readers, which are meant to
    // use the imported pack.
    unsetenv("VUX_PACK");
  }
  // Also leaves the imported directory before TearDownTestSuite deletes it.
  void TearDown() override { fs::current_path(previous_); }

  // Owned by the two suite functions: the first creates it, the second deletes it and sets it to
  // null.
  static inline testsupport::TempDir* imported_ = nullptr;
  fs::path previous_;
};

TEST_F(PackReadersTest, EveryReaderRefusesAFifoADeviceAndAHugeFileAtOnce) {
  for (const Reader& reader : Readers()) {
    const fs::path file = reader.file;
    // The intact file stays in its own directory under a longer name, so moving it away and back
    // is a plain rename on one file system.
    const fs::path kept = file.string() + ".kept";
    if (reader.reads_intact_file) {
      // Shows that the reader works before the damage, so that a later message can be put down to
      // the damage. EXPECT lets the remaining readers run even if one fails here.
      EXPECT_EQ(reader.read(), "") << reader.name << " does not read the intact pack";
    }
    fs::rename(file, kept);
    for (const Damage damage : {Damage::kFifo, Damage::kFolder, Damage::kDevice, Damage::kSparse}) {
      Put(damage, file);
      // The clock starts after the damage is in place, so just the reader's own time is measured.
      // The limit of one second catches a reader that works through a large part of the data
      // first.
      const auto start = std::chrono::steady_clock::now();
      const std::string message = reader.read();
      const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const std::string what = std::string(reader.name) + " given a " + Name(damage) + ": " + message;
      EXPECT_LT(seconds, 1.0) << what;
      ASSERT_FALSE(message.empty()) << what;
      // These two words come from the table above and not from a reader, so they carry no file
      // name or reason to check.
      if (message != "refused" && message != "left out") {
        // Just the last part of the path is searched for, such as splash.wav, because readers may
        // write the directory in different ways.
        EXPECT_NE(message.find(file.filename().string()), std::string::npos) << what;
        // Only the sparse file is a regular file, so it alone is refused for its size; the other
        // three are refused for their type.
        const char* reason = damage == Damage::kSparse ? "larger than" : "not a regular file";
        EXPECT_NE(message.find(reason), std::string::npos) << what;
      }
    }
    // The last damage must go and the intact file return before the next entry, since entries
    // share files: the three music readers all use track01.mp3.
    fs::remove_all(file);
    fs::rename(kept, file);
  }
}

}  // namespace
