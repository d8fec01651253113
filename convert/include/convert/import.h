#pragma once
// Turning a Mirtavale installation, or the game CD, into a complete pack in
// one call: the language is settled, a CD is read through its cabinets, and
// fifteen stages run in a fixed order, the last identifying the installation
// and writing "pack.json". The first failing stage ends the import.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/identify.h"

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;
class Spool;
struct UnitExchange;

struct ImportOptions {
  std::optional<std::string> language;            // used unchanged when set
  std::optional<std::string> preferred_language;  // for ChooseLanguage when no language is set
  std::string* chosen_language = nullptr;         // receives the language settled on
  Spool* spool = nullptr;                         // required for a CD root
  std::function<void(std::string_view stage)> on_stage;
  std::function<void(std::string_view stage, std::int64_t done, std::int64_t total)> progress;
  int jobs = 1;  // worker threads for the map and sprite stages
  // Splits the map and sprite units over separate workers; vux-convert never
  // sets one, so every unit is converted here. With a shard set the import
  // runs in shard mode: only "maps" and "sprites" run, on_stage is not
  // called, and no "pack.json" is written.
  const UnitExchange* exchange = nullptr;
  bool prepare_sprite_data = false;  // only make the sprite data readable, then return
  std::span<const KnownExe> known_exes;  // empty: SupportedExes()
};

// The stage names in running order: "gui-tables", "game-parameters",
// "scripts", "maps", "gui-layouts", "sounds", "images", "media", "sprites",
// "fonts", "catalog", "guests", "texts", "scenarios", "pack".
std::vector<std::string_view> ImportStageNames();

// Runs the import. Errors (the import stops at the first):
//   "a CD import needs a spool"
//   the CD source's message
//   "your copy of the game has no text tables"
//   "Mirtavale.ini has no valid Language.Language; choose the language"
//   "your copy of the game has no texts in the language \"<code>\"; choose another language"
//   "<stage>: <the stage's message>"
// With prepare_sprite_data the import only reads the first byte of the
// sprite data ("no readable Data/Sprites/MVSprite.dat under <source>").
// Files written by the stages that ran stay in the sink. A "pack.json" of an
// earlier import is removed before the first stage ("pack.json: cannot remove
// the manifest of an earlier import") and the new one is written only by the
// last stage, so a failed import never looks complete.
// Exceptions from a stage are not caught here: they reach the caller, after
// the CD source (when one was opened) is gone.
bool ImportPack(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                const ImportOptions& options, std::string& error);

}  // namespace vux::convert
