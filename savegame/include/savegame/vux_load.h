#pragma once
// Loading a JSON save, phase one: the file is read, validated, given its
// defaults and turned into the engine's form, then every section and every
// object record is read once into scratch records that nothing else reaches
// (the dry run). Only a document that passes all of it is staged and handed
// on; a damaged, foreign or hand-edited file is refused with a message naming
// section, object and member, and the running game is not touched.
//
// Phase two (vux_load namespace below) reads the staged document into the
// rebuilt World with the same readers, so what phase one passed reads there.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/save_codec.h"
#include "content/save_contexts.h"
#include "content/section_codec.h"

namespace vux::world { struct World; }
namespace vux::map { struct Grid; }
namespace vux::player { struct Player; }
namespace vux::object { class SavedObjects; }
namespace vux::ui { struct MapView; }

namespace vux::game {

// A load that passed phase one: the document in the engine's form, the
// pack's catalog index, and the read context over them. The context's
// catalog lookups refer to `catalog`, so the three live and go together.
// The dry run's look-ups of the records of "objects" are kept in `tapes`
// for the rebuild's readings of the same records (the document stays as
// the dry run read it until they are read).
struct QueuedLoad {
  nlohmann::json document;
  nlohmann::json catalog;
  world_save::ReadContext context;
  world_save::LookupTapes tapes;
};

// What the dry run must know of the scenario a save names.
struct SavedScenario {
  std::size_t areas = 0;       // the island's beach and sea areas
  std::size_t events = 0;      // the scenario's event table
  std::size_t schedule = 0;    // the weather schedule's entries
  std::int32_t blocks_across = 0, blocks_down = 0;  // the map view's blocks
};

// What phase one needs of the game, which sits above it; the game shell
// fills it.
struct LoadLinks {
  // The 0-based scenario of the campaign (of the sandbox list when
  // `sandbox`); false when the list has no such scenario. `out` arrives
  // holding the facts the save states of itself (StatedScenarioFacts); the
  // game replaces them with the scenario's own where it knows them.
  bool (*scenario)(std::int32_t number, bool sandbox, SavedScenario& out) = nullptr;
  // Whether the sprite bank has a sprite of that name (every name passes
  // when missing).
  bool (*sprite_exists)(const char* name) = nullptr;
  // The save panel's queue: replaces a load still waiting.
  void (*hand_over)(std::shared_ptr<QueuedLoad> load, std::int32_t scenario, bool sandbox) = nullptr;
};
void SetLoadLinks(const LoadLinks& links);
const LoadLinks& GetLoadLinks();

// The header's "scenario" key: the number that starts at its first digit,
// minus one, and "sandbox". Messages "header: scenario <key> has no number",
// "header: scenario <key> is not in the campaign" (a number below 1 or past
// 2^31).
bool SavedScenarioNumber(const nlohmann::json& header, std::int32_t& scenario, bool& sandbox, std::string& error);

// The facts a save states of its own scenario: its map's area flags, its
// event and weather counts, and a view of one row wide enough for its
// rebuild queue; each at most 4096 blocks, events or entries wide except the
// view (at most 2^20 blocks).
SavedScenario StatedScenarioFacts(const nlohmann::json& document);

// The dry run of a document in the engine's form: the thirteen section
// readers on scratch records (in the order the rebuild reads them), then
// every object record. The first refusal is the message. With `tapes`, the
// object records' look-ups are kept there (CheckObjectList).
bool DryRunVuxSave(const nlohmann::json& document, const world_save::ReadContext& context,
                   const SavedScenario& scenario, bool (*sprite_exists)(const char*), std::string& error,
                   world_save::LookupTapes* tapes = nullptr);

// Phase one of a parsed save: validation (warnings appended), defaults, the
// engine's form, the scenario (through `links.scenario`), the dry run. On
// success `load` holds the staged load and `scenario`/`sandbox` the saved
// scenario; on failure nothing is staged.
struct StagedSave {
  std::shared_ptr<QueuedLoad> load;
  std::int32_t scenario = 0;
  bool sandbox = false;
};
bool StageVuxSave(nlohmann::json document, const formats::SaveOrigin& origin, nlohmann::json catalog,
                  const LoadLinks& links, std::vector<std::string>& warnings, StagedSave& staged,
                  std::string& error);

// Phase one of the save at `path` with the selected pack: every warning is
// logged once as "vux.save <path>: <warning>"; on success the load is handed
// to the links' `hand_over`. False with the first failure ("<path>: cannot
// open (<reason>)", "invalid JSON in <path>", the validation's, a reader's), and
// nothing is queued.
bool QueueVuxSave(const std::filesystem::path& path, std::string& error);

}  // namespace vux::game

// Phase two: the readers through which the rebuilt World takes the staged
// document. Each ends the game ("vux.save load: <message>") when it refuses,
// which phase one has ruled out for the same document.
namespace vux::game::vux_load {

// The load the readers work on; set by the load's install step and emptied
// by its finish step.
void SetCurrentLoad(std::shared_ptr<QueuedLoad> load);
const QueuedLoad* CurrentLoad();

// True while a load is staged and `name` is one of the fourteen section
// names ("World", "WorldMap", "Path", "ObjectManager", "Player",
// "FerryManager", "EventManager", "RepairManager", "FeedbackManager",
// "MessageHandler", "Quorbix", "CleaningManager", "ConstructionManager",
// "Weather"), compared exactly.
bool ReadsSection(const char* name);
std::uint32_t ReadWorld(world::World& world);
void ReadMap(map::Grid& grid);
void ReadPlayer(player::Player& player);
// "view" into the map view, whose saved block-rebuild queue it then takes
// (nothing without a view).
void ReadView(ui::MapView* view);
// One manager of the World by name; "<name>: no section reader" for a name
// outside the eight it serves.
bool ReadManager(const char* name, world::World& world);
// The object manager's reader of the staged "objects" (with the live
// callbacks); valid while the load is staged. It frees each record once
// read, so the objects are read once a load.
std::unique_ptr<object::SavedObjects> SavedObjectsReader();

}  // namespace vux::game::vux_load
