#pragma once
// Writing the running game as one JSON save, format "vux.save" version 2:
// "format", "version", "header", "world", "player", "map", "objects",
// "managers" (objects, repair, cleaning, weather, events, ferry, feedback,
// messages, construction, commodities, beer) and "view", each section from
// its writer (savegame/world_save.h), then the save codec's file form, the
// schema check and the write to a temporary file that replaces the slot only
// once it is complete, so a failed save leaves the previous file as it was.
//
// While a save is written the watchdog hook (vux::g_exchangeWatchdogLimit,
// world/world_links.h) is set to 120000 ms and put back on every way out.
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "content/save_codec.h"

namespace vux::world { struct World; }

namespace vux::game {

// What the save needs of the running Game, which sits above the save code;
// the game shell fills it. Missing entries read scenario 0, not a sandbox.
struct SaveGameLinks {
  std::int32_t (*scenario)() = nullptr;  // the running scenario's 0-based number
  bool (*sandbox)() = nullptr;           // whether it is a sandbox
};
void SetSaveGameLinks(const SaveGameLinks& links);
const SaveGameLinks& GetSaveGameLinks();

// What one save is made of beside the pack.
struct SaveSource {
  const world::World* world = nullptr;
  std::int32_t scenario = 0;
  bool sandbox = false;
  std::int32_t beer_served = 0;  // the game context's serving counter
};

// The document in the engine's form from `source`, the pack's `origin` and
// its catalog index ("catalog/index.json"). Messages: "header: negative guest
// count <n>", "no world" without a World, and the first section writer's.
// `object_count` (may be null) receives the number of object records as soon
// as the document is complete.
bool BuildSaveDocument(const SaveSource& source, const formats::SaveOrigin& origin,
                       const nlohmann::json& catalog_index, std::uint32_t saved_at, nlohmann::ordered_json& document,
                       std::uint64_t* object_count, std::string& error);

// BuildSaveDocument of the game context's World and the links' Game, with
// the selected pack's catalog index ("cannot open <path>", "invalid JSON in
// <path>").
bool WriteDocument(const formats::SaveOrigin& origin, std::uint32_t saved_at, nlohmann::ordered_json& document,
                   std::uint64_t* object_count, std::string& error);

// Saves the running game to `path`; `saved_at` is the header's time (seconds
// since 1970 from the save panel, fixed from the harness). Needs a World in
// the game context. False with the first failure: the embedded schemas'
// message, ReadSavePackOrigin's, WriteDocument's, or WriteVuxSaveDocument's
// ("cannot write <path>" or the schema's).
bool WriteVuxSave(const std::filesystem::path& path, std::uint32_t saved_at, std::string& error,
                  std::uint64_t* object_count = nullptr);

// Reads a whole file as one JSON value (no comments): only a regular file of
// at most os::kSaveLimit bytes ("<path>: cannot open (<reason>)", the reason
// "not a regular file" for a FIFO, a folder or a device) or "invalid JSON in
// <path>"; `value` is replaced only on success.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& value, std::string& error);

}  // namespace vux::game
