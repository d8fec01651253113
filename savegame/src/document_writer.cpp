// The save document: its top level and header, the sections in document
// order, and the store through the save codec.
#include "savegame/vux_save.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <iterator>
#include <memory>
#include <span>

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "content/embedded_schemas.h"
#include "content/save_contexts.h"
#include "content/save_forms.h"
#include "game/context.h"
#include "objects/manager.h"
#include "objects/providers.h"
#include "render/map_view.h"
#include "savegame/world_save.h"
#include "watchdog_limit.h"
#include "scripting/world_script.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/repair.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::game {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::size_t kDocumentMembers = 9;
constexpr std::size_t kManagerMembers = 11;

SaveGameLinks& Links() {
  static SaveGameLinks links;
  return links;
}


// A service the World lacks is saved as a new, empty one.
template <class T>
const T& OrEmpty(const T* record) {
  static const T empty{};
  return record != nullptr ? *record : empty;
}

bool IsKeyByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// "title" (a text key only) and "title_text".
void WriteTitle(const SaveSource& source, const formats::SaveOrigin& origin,
                const world_save::JsonContext& context, ordered_json& header) {
  std::string title;
  if (source.sandbox) {
    char text[128];
    std::snprintf(text, sizeof text, "MAINSS_SANDBOX%d_TITLE", source.scenario + 1);
    title = text;
  } else {
    title = source.world->texts.title;
  }
  if (const std::size_t end = title.find('\0'); end != std::string::npos) title.resize(end);
  const bool key = !title.empty() && std::all_of(title.begin(), title.end(), IsKeyByte);
  if (!key) {
    header["title_text"] = context.decode_text(title);
    return;
  }
  header["title"] = title;
  const auto text = origin.texts.find(title);
  header["title_text"] = text != origin.texts.end() ? text->second : context.decode_text(title);
}

bool WriteHeader(const SaveSource& source, const formats::SaveOrigin& origin, const world_save::JsonContext& context,
                 std::uint32_t saved_at, ordered_json& header, std::string& error) {
  const world::World& w = *source.world;
  header["saved_at"] = saved_at;
  header["scenario"] = (source.sandbox ? "sandbox" : "s") + std::to_string(source.scenario + 1);
  header["sandbox"] = source.sandbox;
  WriteTitle(source, origin, context, header);
  if (w.guests < 0) {
    error = "header: negative guest count " + std::to_string(w.guests);
    return false;
  }
  header["day"] = w.game_day;
  header["day_time"] = formats::SaveFloat(std::bit_cast<std::uint32_t>(w.day_time));
  header["cash"] = formats::SaveFloat(std::bit_cast<std::uint32_t>(w.player != nullptr ? w.player->cash : 0.0f));
  header["guests"] = w.guests;
  header["packs"] = ordered_json::array(
      {{{"id", origin.id}, {"content_version", origin.content_version}, {"pack_hash", origin.pack_hash}}});
  header["converted_from"] = nullptr;
  return true;
}

// The records of the object manager's lists, buildings first, then guests,
// then the rest, each made when the writer asks for it.
class ObjectRecords final : public formats::RecordSource {
 public:
  ObjectRecords(const object::Manager* manager, const world_save::JsonContext& context)
      : manager_(manager), context_(context) {}

  void Restart() override {
    list_ = 0;
    at_ = 0;
    count_ = 0;
  }

  bool Next(ordered_json& record, std::string& error) override {
    error.clear();
    if (manager_ == nullptr) return false;
    const std::vector<object::Base*>* lists[] = {&manager_->active_buildings, &manager_->active_guests,
                                                 &manager_->active_others};
    for (; list_ < std::size(lists); ++list_, at_ = 0) {
      const auto& list = *lists[list_];
      while (at_ < list.size()) {
        const object::Base* o = list[at_++];
        if (o == nullptr) continue;
        if (!world_save::WriteObjectJson(*o, context_, record, error, rooms_)) return false;
        ++count_;
        return true;
      }
    }
    return false;
  }

  std::uint64_t count() const { return count_; }
  std::size_t total() const {
    return manager_ == nullptr ? 0
                               : manager_->active_buildings.size() + manager_->active_guests.size() +
                                     manager_->active_others.size();
  }

 private:
  const object::Manager* manager_;
  const world_save::JsonContext& context_;
  std::size_t list_ = 0;
  std::size_t at_ = 0;
  std::uint64_t count_ = 0;
  // Records of a kind have sections of the same size: each is made with the
  // room the one before needed, not with a guess.
  world_save::SectionRooms rooms_;
};

bool WriteManagers(const world::World& w, const world_save::JsonContext& context, ordered_json& managers,
                   std::string& error) {
  using namespace world_save;
  const object::Manager* objects = w.object_manager;
  const std::uint32_t next_id = objects != nullptr ? objects->next_id : 0;
  const std::uint8_t keyline = objects != nullptr ? objects->keyline : 0;
  // A weather is large; only an absent one costs a fresh record.
  std::unique_ptr<weather::Weather> no_weather;
  if (w.weather == nullptr) no_weather = std::make_unique<weather::Weather>();
  return WriteObjectManagerJson(next_id, keyline, managers["objects"], error) &&
         WriteRepairJson(OrEmpty(w.repair), managers["repair"], error) &&
         WriteCleaningJson(OrEmpty(w.cleaning), managers["cleaning"], error) &&
         WriteWeatherJson(w.weather != nullptr ? *w.weather : *no_weather, managers["weather"], error) &&
         WriteEventsJson(OrEmpty(w.events), managers["events"], error) &&
         WriteFerryJson(OrEmpty(w.ferry), context, managers["ferry"], error) &&
         WriteFeedbackJson(OrEmpty(w.feedback), context, managers["feedback"], error) &&
         WriteMessagesJson(OrEmpty(w.message_handler), managers["messages"], error) &&
         WriteConstructionJson(OrEmpty(w.construction), managers["construction"], error);
}

void WriteCounters(const SaveSource& source, ordered_json& managers) {
  std::uint32_t complaints[26] = {};
  if (const commodity::Providers* providers = source.world->providers) {
    for (int i = 0; i < 26; ++i) complaints[i] = static_cast<std::uint32_t>(providers->failed_searches[i]);
  }
  world_save::WriteCommoditiesJson(std::span<const std::uint32_t, 26>(complaints), managers["commodities"]);
  world_save::WriteBeerJson(source.beer_served, managers["beer"]);
}

std::uint32_t ScriptState(const world::World& w) { return w.world_script != nullptr ? w.world_script->current_state : 0; }

}  // namespace

void SetSaveGameLinks(const SaveGameLinks& links) { Links() = links; }
const SaveGameLinks& GetSaveGameLinks() { return Links(); }

namespace {

// The context records are written in: the catalog's texts and keys, and the
// construction jobs for whether a building is being built or removed.
world_save::JsonContext WriteContext(const world::World& w, const formats::SaveOrigin& origin,
                                     const json& catalog_index) {
  world_save::JsonContext context = world_save::MakeJsonContext(origin, catalog_index);
  construction::Manager* jobs = w.construction;
  context.is_being_built = [jobs](int id) { return construction::runtime::IsBuilding(jobs, id); };
  context.is_being_demolished = [jobs](int id) { return construction::runtime::IsDemolishing(jobs, id); };
  return context;
}

// The first record `objects` cannot make, as `error`; false then.
bool EveryRecordMade(ObjectRecords& objects, std::string& error) {
  objects.Restart();
  for (ordered_json record; objects.Next(record, error);) {
  }
  return error.empty();
}

// The document with "objects" an empty array standing for `objects`' records.
// The sections come in document order and the first that fails is reported:
// as the records come before "managers" and "view", a failure there is
// reported only when every record can be made.
bool BuildAllButObjects(const SaveSource& source, const formats::SaveOrigin& origin,
                        const world_save::JsonContext& context, std::uint32_t saved_at, ObjectRecords& objects,
                        ordered_json& document, std::string& error) {
  const world::World& w = *source.world;
  // Room for every member at once: a growing object copies its members.
  document = ordered_json::object();
  document.get_ref<ordered_json::object_t&>().reserve(kDocumentMembers);
  document["format"] = "vux.save";
  document["version"] = 2;
  if (!WriteHeader(source, origin, context, saved_at, document["header"], error)) return false;
  if (!world_save::WriteWorldJson(w, ScriptState(w), context, document["world"], error)) return false;
  world_save::WritePlayerJson(OrEmpty(w.player), document["player"]);
  if (w.map_grid == nullptr) {
    error = "no map grid";
    return false;
  }
  if (!world_save::WriteMapJson(*w.map_grid, document["map"], error)) return false;
  document["objects"] = ordered_json::array();
  document["managers"] = ordered_json::object();
  document["managers"].get_ref<ordered_json::object_t&>().reserve(kManagerMembers);
  if (!WriteManagers(w, context, document["managers"], error) ||
      !world_save::WriteViewJson(OrEmpty(w.map_view), document["view"], error)) {
    std::string record_error;
    if (!EveryRecordMade(objects, record_error)) error = std::move(record_error);
    return false;
  }
  // The last two members of "managers" come after "view".
  WriteCounters(source, document["managers"]);
  return true;
}

}  // namespace

bool BuildSaveDocument(const SaveSource& source, const formats::SaveOrigin& origin, const json& catalog_index,
                       std::uint32_t saved_at, ordered_json& document, std::uint64_t* object_count,
                       std::string& error) {
  error.clear();
  if (source.world == nullptr) {
    error = "no world";
    return false;
  }
  const world_save::JsonContext context = WriteContext(*source.world, origin, catalog_index);
  ObjectRecords objects(source.world->object_manager, context);
  if (!BuildAllButObjects(source, origin, context, saved_at, objects, document, error)) return false;
  auto& list = document["objects"].get_ref<ordered_json::array_t&>();
  list.reserve(objects.total());
  for (ordered_json record; objects.Next(record, error);) list.push_back(std::move(record));
  if (!error.empty()) return false;
  if (object_count != nullptr) *object_count = objects.count();
  return true;
}

bool ReadJsonFile(const std::filesystem::path& path, json& value, std::string& error) {
  // The whole file in one buffer, then our own reader: it takes the texts
  // and builds the documents the library's stream parse does, in a fraction
  // of its time (a resort's save is megabytes). Only a regular file of a
  // save's size is read: a FIFO, a folder or a device is refused at once.
  std::string text;
  if (!os::ReadRegularFile(path, os::kSaveLimit, text, error)) return false;
  json parsed;
  if (!json_text::Parse(text, parsed)) {
    error = "invalid JSON in " + path.string();
    return false;
  }
  value = std::move(parsed);
  return true;
}

namespace {

SaveSource RunningGame() {
  SaveSource source;
  source.world = GetContext().world;
  source.scenario = Links().scenario != nullptr ? Links().scenario() : 0;
  source.sandbox = Links().sandbox != nullptr && Links().sandbox();
  source.beer_served = GetContext().serving_counter;
  return source;
}

bool ReadCatalog(json& catalog, std::string& error) {
  return ReadJsonFile(pack_path::Resolve(pack_path::Selected(), "catalog/index.json"), catalog, error);
}

}  // namespace

bool WriteDocument(const formats::SaveOrigin& origin, std::uint32_t saved_at, ordered_json& document,
                   std::uint64_t* object_count, std::string& error) {
  json catalog;
  if (!ReadCatalog(catalog, error)) return false;
  return BuildSaveDocument(RunningGame(), origin, catalog, saved_at, document, object_count, error);
}

bool WriteVuxSave(const std::filesystem::path& path, std::uint32_t saved_at, std::string& error,
                  std::uint64_t* object_count) {
  error.clear();
  WatchdogLimit watchdog;
  const json_schema::Registry* registry = formats::EmbeddedRegistry(error);
  if (registry == nullptr) return false;
  formats::SaveOrigin origin;
  if (!formats::ReadSavePackOrigin(pack_path::Selected(), origin, error)) return false;
  json catalog;
  if (!ReadCatalog(catalog, error)) return false;
  const SaveSource source = RunningGame();
  if (source.world == nullptr) {
    error = "no world";
    return false;
  }
  // The records are made as the file is written, one at a time: a resort's
  // thousands would be tens of megabytes of values held at once.
  const world_save::JsonContext context = WriteContext(*source.world, origin, catalog);
  ObjectRecords objects(source.world->object_manager, context);
  ordered_json document;
  if (!BuildAllButObjects(source, origin, context, saved_at, objects, document, error)) return false;
  formats::SlotsToRecords(document);
  if (!formats::WriteVuxSaveDocument(std::move(document), objects, path, *registry, error)) return false;
  if (object_count != nullptr) *object_count = objects.count();
  return true;
}

}  // namespace vux::game
