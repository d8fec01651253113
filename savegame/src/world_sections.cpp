// The "world", "player" and "view" members: their field tables walked by the
// codec's writer and reader.
#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "content/save_writers.h"
#include "content/section_codec.h"
#include "render/map_view.h"
#include "savegame/world_save.h"
#include "world/save_fields.h"
#include "world/world.h"

namespace vux::world_save {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The object is static, so the readers below can keep a reference to it for as long as they run.
// Both arms of their conditionals are then references and no section is copied.
const json& EmptyObject() {
  static const json empty = json::object();
  return empty;
}

}  // namespace

// Gives null for four fixed keys and otherwise the caller's own characters. No zero byte is added,
// so the view must come from zero-terminated text that outlives the result.
const char* WorldJsonKey(std::string_view key) {
  for (const char* kept : {"boat_list", "boat_count", "available_buildings", "available_building_count"}) {
    if (key == kept) return nullptr;
  }
  return key.data();
}

// Success is an empty error text. The output is replaced before the walk, so its earlier content
// is gone on failure too.
bool WriteWorldJson(const world::World& world, std::uint32_t script_state, const JsonContext& context,
                    ordered_json& out, std::string& error) {
  error.clear();
  out = ordered_json::object();
  SectionWriter writer("World", &context, out, error);
  // The field table takes a signed number. The cast in ReadWorldJson undoes this one, so
  // 0xFFFFFFFF passes through as -1 and comes back unchanged.
  auto state = static_cast<std::int32_t>(script_state);
  // The writer only looks at the World.
  world::WorldSaveFields(const_cast<world::World&>(world), state, writer);
  return error.empty();
}

bool ReadWorldJson(const json& section, const ReadContext& context, world::World& world,
                   std::uint32_t& script_state, std::string& error) {
  error.clear();
  // A world that is not an object is refused here, while the player and view readers take such a
  // section as an empty object.
  if (!section.is_object()) {
    error = "World: not an object";
    return false;
  }
  SectionReader reader("World", &context, section, error);
  FieldReader fields(reader, ReadRules::kRecord);
  std::int32_t state = 0;
  world::WorldSaveFields(world, state, fields);
  // This is assigned even when a field was refused, so the result must be checked before the value
  // is used.
  script_state = static_cast<std::uint32_t>(state);
  return error.empty();
}

void WritePlayerJson(const player::Player& player, ordered_json& out) {
  std::string error;
  out = ordered_json::object();
  SectionWriter writer("Player", nullptr, out, error);
  world::PlayerSaveFields(const_cast<player::Player&>(player), writer);
}

bool ReadPlayerJson(const json& section, player::Player& player, std::string& error) {
  SectionReader reader("Player", nullptr, section.is_object() ? section : EmptyObject(), error);
  FieldReader fields(reader, ReadRules::kRecord);
  world::PlayerSaveFields(player, fields);
  return error.empty();
}

bool WriteViewJson(const ui::MapView& view, ordered_json& out, std::string& error) {
  error.clear();
  out = ordered_json::object();
  // The field table works on a plain list of block numbers, so the queue is copied in its own
  // order.
  std::vector<std::int32_t> queue(view.rebuild_queue.begin(), view.rebuild_queue.end());
  SectionWriter writer("Quorbix", nullptr, out, error);
  writer.StopAtFirstError();
  world::ViewSaveFields(const_cast<ui::MapView&>(view), queue, writer);
  if (!error.empty()) return false;
  // An empty queue is written last, as an empty list.
  if (queue.empty()) out["burn_queue"] = ordered_json::array();
  return true;
}

bool ReadViewJson(const json& section, ui::MapView& view, std::vector<std::int32_t>& queue, std::string& error) {
  SectionReader reader("Quorbix", nullptr, section.is_object() ? section : EmptyObject(), error);
  FieldReader fields(reader, ReadRules::kRecord);
  fields.NamePairs();
  world::ViewSaveFields(view, queue, fields);
  // Every queued block is rebaked from the island's blocks.
  const std::int64_t blocks = std::int64_t{std::max(view.across, 0)} * std::max(view.down, 0);
  // Blocks count from 0 to across * down - 1. With 32 by 32, 1023 passes and 1024 is refused. A
  // negative side counts as 0, which refuses every queued block.
  for (const std::int32_t block : queue) {
    if (block < 0 || block >= blocks) {
      reader.Fail("burn_queue: " + std::to_string(block) + " is no block of the island");
      break;
    }
  }
  return error.empty();
}

}  // namespace vux::world_save
