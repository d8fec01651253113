// Loading a JSON save: phase one (read, validate, dry run, stage) and the
// readers of phase two over the staged document.
#include "savegame/vux_load.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "base/json_release.h"
#include "base/log.h"
#include "base/pack_path.h"
#include "content/catalog.h"
#include "content/save_load.h"
#include "game/fatal_error.h"
#include "game/rand_hold.h"
#include "objects/manager.h"
#include "render/map_view.h"
#include "savegame/object_reader.h"
#include "savegame/vux_save.h"
#include "savegame/world_save.h"
#include "watchdog_limit.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/repair.h"
#include "world/weather.h"
#include "world/world_params.h"
#include "world/world.h"

namespace vux::game {
namespace {

using nlohmann::json;

LoadLinks& Links() {
  static LoadLinks links;
  return links;
}

// Static, because MemberOrEmpty hands out references to it that outlive the call.
const json& EmptyObject() {
  static const json empty = json::object();
  return empty;
}

// A member of an object, or an empty object when it is missing (the
// optional sections read as empty).
const json& MemberOrEmpty(const json& value, const char* name) {
  // A member of the wrong kind comes back as it is, for the section's reader to judge. The
  // reference can point into value, so value has to outlive it and must not be a temporary.
  if (!value.is_object()) return EmptyObject();
  const auto it = value.find(name);
  return it != value.end() ? *it : EmptyObject();
}
const json& Managers(const json& document) { return MemberOrEmpty(document, "managers"); }
const json& Manager(const json& document, const char* name) { return MemberOrEmpty(Managers(document), name); }

}  // namespace

void SetLoadLinks(const LoadLinks& links) { Links() = links; }
const LoadLinks& GetLoadLinks() { return Links(); }

// Takes the first run of digits in the key: "sandbox3" sets scenario to 2, counted from 0. A
// missing or non-string key reads as empty text and fails for want of a digit. scenario and
// sandbox are written only on success.
bool SavedScenarioNumber(const json& header, std::int32_t& scenario, bool& sandbox, std::string& error) {
  const json& key_value = MemberOrEmpty(header, "scenario");
  const std::string key = key_value.is_string() ? key_value.get<std::string>() : std::string();
  const std::size_t digit = key.find_first_of("0123456789");
  if (digit == std::string::npos) {
    error = "header: scenario " + key + " has no number";
    return false;
  }
  // Scenarios are numbered from 1; "0" and numbers past the int range are
  // no scenario of any list.
  std::int64_t number = 0;
  for (std::size_t i = digit; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])) != 0; ++i) {
    number = number * 10 + (key[i] - '0');
    // Stops before number can overflow: 99999999999 ends at 9999999999, which the range test below
    // refuses.
    if (number > INT32_MAX) break;
  }
  if (number < 1 || number > INT32_MAX) {
    error = "header: scenario " + key + " is not in the campaign";
    return false;
  }
  scenario = static_cast<std::int32_t>(number - 1);
  // A missing or non-boolean flag counts as false.
  const json& flag = MemberOrEmpty(header, "sandbox");
  sandbox = flag.is_boolean() && flag.get<bool>();
  return true;
}

namespace {

constexpr std::uint64_t kMaxStatedCount = 4096;

// An array's length or a non-negative integer at `path`, bounded.
std::size_t StatedCount(const json& document, std::initializer_list<const char*> path) {
  // Walks the names down from the root; a missing step gives 0. An array of three gives 3, an
  // event_count of 5000 gives 4096, and a negative or fractional number gives 0.
  const json* value = &document;
  for (const char* name : path) {
    // The test has to come first, because operator[] on a const object requires the key to exist.
    if (!value->is_object() || !value->contains(name)) return 0;
    value = &(*value)[name];
  }
  if (value->is_array()) return std::min<std::size_t>(value->size(), kMaxStatedCount);
  if (!value->is_number_unsigned()) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(), kMaxStatedCount));
}

}  // namespace

// Sizes taken from the save's own claims, which StageVuxSave hands to links.scenario and then to
// the dry run. Burn queue blocks 2 and 7 give blocks_across 8 and blocks_down 1, a single row that
// covers both; an empty queue gives 0 across.
SavedScenario StatedScenarioFacts(const json& document) {
  SavedScenario facts;
  facts.areas = StatedCount(document, {"map", "areas_open"});
  facts.events = StatedCount(document, {"managers", "events", "event_count"});
  facts.schedule = StatedCount(document, {"managers", "weather", "event_count"});
  std::int64_t highest = -1;
  const json& queue = MemberOrEmpty(MemberOrEmpty(document, "view"), "burn_queue");
  if (queue.is_array()) {
    for (const json& block : queue)
      if (block.is_number_integer()) highest = std::max<std::int64_t>(highest, block.get<std::int64_t>());
  }
  facts.blocks_across = static_cast<std::int32_t>(std::clamp<std::int64_t>(highest + 1, 0, std::int64_t{1} << 20));
  facts.blocks_down = 1;
  return facts;
}

// Reads sections into scratch objects that are thrown away at the end of their blocks, so a bad
// save is refused before the game's own world is filled from it. The first failure returns at
// once. Map, events, construction and weather go through Check functions, which are given no
// object to fill. tapes is handed to the object check; for a staged load the same tapes go on to
// SavedObjectsReader.
bool DryRunVuxSave(const json& document, const world_save::ReadContext& context, const SavedScenario& scenario,
                   bool (*sprite_exists)(const char*), std::string& error, world_save::LookupTapes* tapes) {
  using namespace world_save;
  error.clear();
  // Scratch records draw nothing from the game's generator.
  const RandHold hold;
  {
    auto world = std::make_unique<world::World>();
    std::uint32_t state = 0;
    if (!ReadWorldJson(MemberOrEmpty(document, "world"), context, *world, state, error)) return false;
  }
  if (!CheckMapJson(MemberOrEmpty(document, "map"), scenario.areas, error)) return false;
  {
    auto header = std::make_unique<object::SavedObjects::Header>();
    // Both arms are const lvalues of one type, so this binds to the document's list without
    // copying it.
    const json& objects = document.contains("objects") ? document["objects"] : EmptyObject();
    if (!ReadObjectManagerJson(Manager(document, "objects"), objects, context, *header, error)) return false;
  }
  {
    player::Player player;
    if (!ReadPlayerJson(MemberOrEmpty(document, "player"), player, error)) return false;
  }
  {
    auto ferry = std::make_unique<ferry::Manager>();
    if (!ReadFerryJson(Manager(document, "ferry"), context, *ferry, error)) return false;
  }
  if (!CheckEventsJson(Manager(document, "events"), scenario.events, error)) return false;
  {
    auto repair = std::make_unique<repair::Manager>();
    if (!ReadRepairJson(Manager(document, "repair"), *repair, error)) return false;
  }
  {
    auto feedback = std::make_unique<feedback::Manager>();
    if (!ReadFeedbackJson(Manager(document, "feedback"), context, *feedback, error)) return false;
  }
  {
    auto messages = std::make_unique<messages::Handler>();
    if (!ReadMessagesJson(Manager(document, "messages"), *messages, error)) return false;
  }
  {
    auto view = std::make_unique<ui::MapView>();
    // Set before the read, so that ReadViewJson sees a view with the scenario's block counts; no
    // map has been loaded here to give them.
    view->across = scenario.blocks_across;
    view->down = scenario.blocks_down;
    std::vector<std::int32_t> queue;
    if (!ReadViewJson(MemberOrEmpty(document, "view"), *view, queue, error)) return false;
  }
  {
    auto cleaning = std::make_unique<cleaning::Manager>();
    if (!ReadCleaningJson(Manager(document, "cleaning"), *cleaning, error)) return false;
  }
  if (!CheckConstructionJson(Manager(document, "construction"), error)) return false;
  if (!CheckWeatherJson(Manager(document, "weather"), scenario.schedule, error)) return false;
  // The list is read in place: a conditional between it and a temporary
  // would copy the whole list.
  static const json kNoObjects;
  const auto objects = document.find("objects");
  return CheckObjectList(objects != document.end() ? *objects : kNoObjects, context,
                         DryRunCallbacks(sprite_exists != nullptr ? std::function<bool(const char*)>(sprite_exists)
                                                                  : std::function<bool(const char*)>()),
                         error, tapes);
}

// Takes a parsed document from validation to a load that is ready to hand over. The document is
// checked as a whole before the scenario, the facts and the dry run read from it. warnings can
// hold entries whether or not the save passes.
bool StageVuxSave(json document, const formats::SaveOrigin& origin, json catalog, const LoadLinks& links,
                  std::vector<std::string>& warnings, StagedSave& staged, std::string& error) {
  error.clear();
  // Emptied first and filled after the last check, so a false return leaves no half-staged load
  // behind.
  staged = StagedSave{};
  if (!formats::LoadVuxSaveDocument(document, origin, world_save::kSavedGridSide, warnings, error)) return false;
  std::int32_t scenario = 0;
  bool sandbox = false;
  if (!SavedScenarioNumber(MemberOrEmpty(document, "header"), scenario, sandbox, error)) return false;
  SavedScenario facts = StatedScenarioFacts(document);
  // The link decides whether the numbered scenario exists; with no such link set, no save passes.
  // facts go along and afterwards bound the dry run.
  if (links.scenario == nullptr || !links.scenario(scenario, sandbox, facts)) {
    const json& key = MemberOrEmpty(MemberOrEmpty(document, "header"), "scenario");
    error = "header: scenario " + (key.is_string() ? key.get<std::string>() : std::string()) + " is not in the campaign";
    return false;
  }
  // The document is freed from its leaves up when the load goes.
  std::shared_ptr<QueuedLoad> load(new QueuedLoad, [](QueuedLoad* done) {
    json_release::Release(done->document);
    delete done;
  });
  // The catalog goes to its final place before the context is made from it, so whatever the
  // context keeps of it lives as long as the load.
  load->catalog = std::move(catalog);
  load->context = world_save::MakeReadContext(origin, load->catalog);
  load->document = std::move(document);
  // The dry run works on the load itself and gets its tapes to fill. On failure load goes out of
  // scope and its deleter releases the document.
  if (!DryRunVuxSave(load->document, load->context, facts, links.sprite_exists, error, &load->tapes)) return false;
  staged.load = std::move(load);
  staged.scenario = scenario;
  staged.sandbox = sandbox;
  return true;
}

namespace {

// Without a World (the load panel runs in the main menu) no catalog is
// current, and the dry run checks every building against it: phase one
// reads the selected pack's own for its time.
class ScratchCatalog {
 public:
  ScratchCatalog(const ScratchCatalog&) = delete;
  ScratchCatalog& operator=(const ScratchCatalog&) = delete;
  ScratchCatalog() = default;
  ~ScratchCatalog() {
    // Clears the current catalog only if Load set it; one that was already current stays in place.
    // This body runs before params_ is freed, so the current pointer is not left aimed at a dead
    // object.
    if (params_ != nullptr) world::world_params::SetCurrent(nullptr);
  }
  bool Load(std::string& error) {
    if (world::world_params::Current() != nullptr) return true;
    auto params = std::make_unique<tables::WorldParams>();
    if (!catalog::LoadPack(pack_path::Selected(), *params, error)) return false;
    // Made current only after the pack has loaded, so a failure leaves nothing to undo.
    params_ = std::move(params);
    world::world_params::SetCurrent(params_.get());
    return true;
  }

 private:
  std::unique_ptr<tables::WorldParams> params_;
};

}  // namespace

// Phase one from end to end: the selected pack's origin and catalog index, then the save file,
// then staging and hand-over. A failed step returns false before anything is handed over.
bool QueueVuxSave(const std::filesystem::path& path, std::string& error) {
  error.clear();
  const WatchdogLimit watchdog;
  formats::SaveOrigin origin;
  if (!formats::ReadSavePackOrigin(pack_path::Selected(), origin, error)) return false;
  json catalog;
  if (!ReadJsonFile(pack_path::Resolve(pack_path::Selected(), "catalog/index.json"), catalog, error)) return false;
  json document;
  if (!ReadJsonFile(path, document, error)) return false;
  // Lives to the end of the function, because the dry run inside StageVuxSave needs the catalog to
  // be current.
  ScratchCatalog scratch;
  if (!scratch.Load(error)) return false;
  std::vector<std::string> warnings;
  StagedSave staged;
  const bool passed = StageVuxSave(std::move(document), origin, std::move(catalog), Links(), warnings, staged, error);
  // Logged before passed is tested, so a refused save leaves its warnings in the log as well.
  for (const std::string& warning : warnings) log::Write("vux.save %s: %s", path.string().c_str(), warning.c_str());
  if (!passed) return false;
  // Without a hand_over link the staged load is released on return, and the result is still true.
  if (Links().hand_over != nullptr) Links().hand_over(std::move(staged.load), staged.scenario, staged.sandbox);
  return true;
}

}  // namespace vux::game

namespace vux::game::vux_load {
namespace {

using nlohmann::json;

// The load that phase two reads from. This holds a share, so the document lasts at least until
// SetCurrentLoad replaces it.
std::shared_ptr<QueuedLoad>& Current() {
  static std::shared_ptr<QueuedLoad> current;
  return current;
}

// Every reader's way out: the message ends the game.
void Refused(const std::string& error) {
  if (!error.empty()) FatalError("vux.save load: %s", error.c_str());
}

// ReadsSection answers from this list, so a name added here needs a reader too. ReadManager
// compares against the same spellings for names such as "FerryManager" and "Weather", while World,
// WorldMap and Player have functions of their own.
constexpr const char* kSections[] = {"World",           "WorldMap",        "Path",          "ObjectManager",
                                     "Player",          "FerryManager",    "EventManager",  "RepairManager",
                                     "FeedbackManager", "MessageHandler",  "Quorbix",       "CleaningManager",
                                     "ConstructionManager", "Weather"};

QueuedLoad& Load() {
  // The callers read only while a load is staged.
  if (Current() == nullptr) FatalError("vux.save load: %s", "no load is staged");
  return *Current();
}

}  // namespace

// MakeLoadSteps sets the load in its install step and passes null in finish; the readers below can
// be used between the two.
void SetCurrentLoad(std::shared_ptr<QueuedLoad> load) { Current() = std::move(load); }
const QueuedLoad* CurrentLoad() { return Current().get(); }

bool ReadsSection(const char* name) {
  if (Current() == nullptr || name == nullptr) return false;
  for (const char* section : kSections)
    if (std::string_view(section) == name) return true;
  return false;
}

// Uses the dry run's reader again, this time on the live world, so a failure here can no longer be
// turned down quietly and goes to Refused.
std::uint32_t ReadWorld(world::World& world) {
  const QueuedLoad& load = Load();
  std::uint32_t state = 0;
  std::string error;
  world_save::ReadWorldJson(MemberOrEmpty(load.document, "world"), load.context, world, state, error);
  Refused(error);
  return state;
}

void ReadMap(map::Grid& grid) {
  std::string error;
  world_save::ReadMapJson(MemberOrEmpty(Load().document, "map"), grid, error);
  Refused(error);
}

void ReadPlayer(player::Player& player) {
  std::string error;
  world_save::ReadPlayerJson(MemberOrEmpty(Load().document, "player"), player, error);
  Refused(error);
}

void ReadView(ui::MapView* view) {
  const QueuedLoad& load = Load();
  if (view == nullptr) return;
  std::string error;
  std::vector<std::int32_t> queue;
  // RestoreAfterLoad runs only if the JSON was read well. A false from it sets the message below,
  // while a failed read keeps the reader's own.
  if (world_save::ReadViewJson(MemberOrEmpty(load.document, "view"), *view, queue, error) &&
      !view->RestoreAfterLoad(queue)) {
    error = "Quorbix.burn_queue: a block the view does not have";
  }
  Refused(error);
}

// A null ferry, repair, feedback, message_handler or cleaning skips its section without error, and
// the name still counts as known. Events, construction and weather are passed straight to their
// LoadJson.
bool ReadManager(const char* name, world::World& w) {
  const QueuedLoad& load = Load();
  const json& document = load.document;
  const std::string_view which = name != nullptr ? name : "";
  std::string error;
  bool known = true;
  if (which == "FerryManager") {
    if (w.ferry != nullptr) world_save::ReadFerryJson(Manager(document, "ferry"), load.context, *w.ferry, error);
  } else if (which == "EventManager") {
    disaster::event_facade::LoadJson(w.events, Manager(document, "events"), error);
  } else if (which == "RepairManager") {
    if (w.repair != nullptr) world_save::ReadRepairJson(Manager(document, "repair"), *w.repair, error);
  } else if (which == "FeedbackManager") {
    if (w.feedback != nullptr)
      world_save::ReadFeedbackJson(Manager(document, "feedback"), load.context, *w.feedback, error);
  } else if (which == "MessageHandler") {
    if (w.message_handler != nullptr)
      world_save::ReadMessagesJson(Manager(document, "messages"), *w.message_handler, error);
  } else if (which == "CleaningManager") {
    if (w.cleaning != nullptr) world_save::ReadCleaningJson(Manager(document, "cleaning"), *w.cleaning, error);
  } else if (which == "ConstructionManager") {
    construction::runtime::LoadJson(w.construction, Manager(document, "construction"), error);
  } else if (which == "Weather") {
    weather::runtime::LoadJson(w.weather, Manager(document, "weather"), error);
  } else {
    // A null name ends up here too, as an empty string. error is set along with known, so Refused
    // acts before the false is returned.
    known = false;
    error = std::string(which) + ": no section reader";
  }
  Refused(error);
  return known;
}

// Good for one pass per load, since the records are gone once read. The reader works on the
// current load's document and on the tapes handed to the dry run, so the load has to stay alive
// until the reader is done.
std::unique_ptr<object::SavedObjects> SavedObjectsReader() {
  // The objects are read once and the document goes with the load: their
  // records are freed as they are read.
  QueuedLoad& load = Load();
  return std::make_unique<world_save::DocumentObjects>(load.document, load.context, world_save::LiveObjectCallbacks(),
                                                       Refused, world_save::DocumentObjects::FreeReadRecords{},
                                                       &load.tapes);
}

}  // namespace vux::game::vux_load
