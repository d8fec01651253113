// Fuzzes the harness fixtures: fuzzed command lines through the world-state,
// world-parameters, scripts-dump, service, managers, provider, guest-desire
// and object-factory families on a small settled world (a walkable grid, no
// objects), and the world-parameters dump over a catalog whose names and
// floats come from the input. Nothing may fault, every recognised command is answered, and every
// dump written is JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "automation/families.h"
#include "automation/game_links.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/world.h"
#include "world/world_params.h"

namespace {

namespace fs = std::filesystem;

// Uses the same input twice: as the bytes of a small catalog and as command lines offered to each
// family in turn. The fixture is built once and kept for the whole process, so what commands do to
// its world carries over to later inputs, while the catalog and the random seed are set afresh
// each time. The catalog is published before the commands run, so they work against it as well,
// and the dump is taken last, then parsed as JSON.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Only its address is used, as a non-null game pointer. There is an int behind it, so nothing may
// read it as a real game.
int g_game_stand_in = 0;

struct Fixture {
  Fixture() {
    // Each x takes 128 entries although the grid is 16 high: cell (15, 15) is entry 1935 of 2048.
    const std::vector<std::uint32_t> words(16 * 128, 0x2u);  // walkable land (entry x * 128 + y)
    grid = vux::map::CreateGridFromTerrain(16, 16, 64, words, "Data\\Maps\\FUZZ.DAT", nullptr);
    world.map_grid = grid;
    // The context keeps this address, so the fixture must neither move nor die while commands can
    // run.
    vux::game::GetContext().world = &world;
    vux::test::GameLinks links;
    links.game = [] { return reinterpret_cast<vux::game::Game*>(&g_game_stand_in); };
    links.current_state = [] { return 0; };
    links.next_state = [] { return 0; };
    vux::test::SetGameLinks(links);
    vux::test::InitWorldParamsDump(dir.path().u16string());
    vux::test::InitWorldDump(dir.path().u16string());
    vux::log::SetTap([](const char*) {});
  }
  vux::testsupport::TempDir dir;
  vux::map::Grid* grid = nullptr;
  vux::world::World world;
};

// Splits the input into lines of blank-separated tokens.
std::vector<std::vector<std::string>> Lines(std::string_view text) {
  // Starts with one empty line so that back() is valid from the first token. Empty input gives
  // that single empty line, which the caller skips.
  std::vector<std::vector<std::string>> lines(1);
  std::string token;
  for (char c : text) {
    if (c == '\n' || c == ' ') {
      // The token is stored before a newline opens the next line, so "a b\nc" gives {a, b} and
      // {c}. Runs of blanks add no empty tokens.
      if (!token.empty()) lines.back().push_back(token);
      token.clear();
      if (c == '\n') lines.emplace_back();
    } else {
      token.push_back(c);
    }
  }
  if (!token.empty()) lines.back().push_back(token);
  return lines;
}

// A catalog whose texts and floats are the input's bytes.
void FillCatalog(vux::tables::WorldParams& p, std::string_view text) {
  // Falls back to "k" at or past the end, which keeps substr in range: with 3 bytes, piece(2, 63)
  // is the last byte and piece(4, 40) is "k".
  const auto piece = [&](std::size_t at, std::size_t length) {
    return at < text.size() ? std::string(text.substr(at, length)) : std::string("k");
  };
  float number = 0.0f;
  // Raw bits, so NaN and infinities reach the catalog; under 4 bytes the number stays 0.
  if (text.size() >= 4) std::memcpy(&number, text.data(), 4);
  vux::tables::BuildingDef building;
  building.key = "B" + piece(0, 8);
  building.name = piece(4, 40);
  building.commodity_slot_count = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 8;
  building.slot_prices[0] = number;
  building.walk_points = {{number, -number}};
  building.max_builders = number;
  p.buildings.push_back(building);
  p.building_count = 1;
  vux::tables::GuestTypeDef guest;
  guest.key = piece(2, 63);
  guest.money = number;
  p.guest_types.push_back(guest);
  p.guest_type_count = guest.key.empty() ? 0 : 1;
  std::memcpy(p.name_pool[0].data(), text.data(), std::min<std::size_t>(text.size(), 64));
  p.male_name_count = 1;
  // A second byte of 200 gives 600, 201 gives 603 and 255 gives 765.
  p.surname_count = text.size() > 1 ? static_cast<unsigned char>(text[1]) * 3u : 0u;  // sometimes past 600
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  // Reseeded for each input, so the draws do not depend on how many earlier inputs made.
  vux::game::SeedGameRand(1);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vux::tables::WorldParams params;
  FillCatalog(params, text);
  vux::world::world_params::SetCurrent(&params);
  for (const std::vector<std::string>& line : Lines(text)) {
    if (line.empty()) continue;
    const std::vector<std::string> args(line.begin() + 1, line.end());
    vux::test::ExecuteWorldStateCommand(line.front(), args);
    vux::test::ExecuteWorldDumpCommand(line.front(), args);
    vux::test::ExecuteFeedbackCommand(line.front(), args);
    vux::test::ExecutePowerStartupCommand(line.front(), args);
    vux::test::ExecuteRepairCommand(line.front(), args);
    vux::test::ExecuteSavegameManagersCommand(line.front(), args);
    vux::test::ExecuteCommodityProviderCommand(line.front(), args);
    vux::test::ExecuteGuestDesireCommand(line.front(), args);
    vux::test::ExecuteWorldCreateBuildingCommand(line.front(), args);
    vux::test::ExecuteWorldCreatePropsCommand(line.front(), args);
    double value = 0;
    vux::test::ReadWorldStateProbe(line.front(), value);
  }
  const fs::path dump = fixture.dir / "worldparams-dump.json";
  // Removes the previous input's dump, so a file found below was written for this catalog.
  fs::remove(dump);
  Check(vux::test::ExecuteWorldParamsCommand("worldparams-dump", {}));
  if (fs::exists(dump)) Check(nlohmann::json::accept(vux::testsupport::ReadFile(dump)));
  // The catalog is a local, so the published pointer must be cleared before it goes out of scope.
  vux::world::world_params::SetCurrent(nullptr);
  return 0;
}
