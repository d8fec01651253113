// The command layer's script commands: "command <text>" submits one player
// command through the loop the GUI uses, "command-report" logs the loop's
// counters, and the queries a script builds its commands from: where an item
// fits first ("place-find"), which object is meant ("object-find"), what a
// tile and an object hold ("tile-report", "object-report").
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/game_links.h"
#include "base/ascii.h"
#include "base/log.h"
#include "commands/command_text.h"
#include "content/world_params.h"
#include "family_support.h"
#include "game/context.h"
#include "gui/placement.h"
#include "harness/game_access.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/staff.h"
#include "world/map.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::test {
namespace {

using families::NumberOr;
using families::WholeNumber;

void Command(const std::vector<std::string>& args) {
  std::string text;
  // Puts the script's separate words back together with one space between them, because the parser
  // takes the command as a single text.
  for (const std::string& word : args) text += (text.empty() ? "" : " ") + word;
  std::string error;
  const std::optional<command::Command> parsed = command::Parse(text, &error);
  if (!parsed) {
    log::Write("autotest: FAILED command %s: %s", text.c_str(), error.c_str());
    return;
  }
  log::Write("autotest: command %s", text.c_str());
  // The command is logged before it is handed over, so the line stands ahead of anything the
  // submission logs itself. Without a hook the work ends at that line.
  if (Links().submit_command != nullptr) Links().submit_command(*parsed);
}

void CommandReport() {
  // The counters are taken as one copy, and the whole line is written from it.
  const LoopStats s = game_access::CommandLoopStats();
  log::Write(
      "autotest: command-report tick=%u applied=%u rejected=%u dropped=%u pending=%u last-applied=%d "
      "in-world=%d",
      s.tick, s.applied, s.rejected, s.dropped, s.pending, s.last_applied ? 1 : 0, s.in_world ? 1 : 0);
}

// ---- place-find ----

constexpr const char* kPlaceFindUsage =
    "autotest: FAILED place-find (needs a world and `building|scenery <KEY> [dir]`, `surface <KEY>` or `dozer`)";

// The first definition whose key matches without ASCII case, as the
// placement commands and the catalog's own lookups take it.
template <class Def>
const Def* FirstByKey(const std::vector<Def>& defs, const std::string& key) {
  // Returns a pointer into the given vector, which must outlive its use and stay unchanged
  // meanwhile. When keys differ only in case, the earlier definition hides the later one.
  for (const Def& def : defs) {
    if (ascii::EqualsNoCase(def.key, key)) return &def;
  }
  return nullptr;
}

// Tries the tiles row by row from y=0, with x running fastest, and stops at the first that fits.
// If both (5,0) and (0,1) fit, the answer is (5,0). An empty grid, or one where nothing fits, logs
// found=0 with -1 for both coordinates.
template <class Fits>
void ScanGrid(const map::Grid& grid, Fits fits) {
  for (std::uint32_t y = 0; y < grid.height; ++y) {
    for (std::uint32_t x = 0; x < grid.width; ++x) {
      if (fits(x, y)) {
        log::Write("autotest: place-find found=1 x=%u y=%u", x, y);
        return;
      }
    }
  }
  log::Write("autotest: place-find found=0 x=-1 y=-1");
}

void PlaceFind(const std::vector<std::string>& args) {
  world::World* world = game::GetWorld();
  const tables::WorldParams* params = world::world_params::Current();
  const map::Grid* grid = game::GetContext().map_grid;
  // The argument count is checked here because the code below reads args[0] straight away, and
  // args[1] once the one-word form is dealt with.
  if (world == nullptr || params == nullptr || grid == nullptr || args.empty() || args.size() > 3) {
    log::Write("%s", kPlaceFindUsage);
    return;
  }
  // The dozer is the only form with a single word; it needs no key, since it asks what can be
  // removed rather than what can be placed.
  if (args.size() == 1) {
    if (args[0] != "dozer") {
      log::Write("%s", kPlaceFindUsage);
      return;
    }
    ScanGrid(*grid, [&](std::uint32_t x, std::uint32_t y) { return gui::DozerCanRemoveAt(*world, x, y); });
    return;
  }
  const std::string& kind = args[0];
  const std::string& key = args[1];
  // A surface takes no direction. With a third argument it skips this branch, matches neither kind
  // below and ends at the usage line.
  if (args.size() == 2 && kind == "surface") {
    const tables::SceneryDef* surface = nullptr;
    // FirstByKey would stop at the first equal key whatever its category. Here both must match, so
    // scenery of another category with the same key is passed over and the search goes on.
    for (const tables::SceneryDef& def : params->scenery) {
      if (ascii::EqualsNoCase(def.key, key) &&
          def.category == static_cast<std::int32_t>(tables::SceneryCategory::kPaths)) {
        surface = &def;
        break;
      }
    }
    // Reached for an unknown key as well as for a key that exists only outside the paths category.
    if (surface == nullptr) {
      log::Write("autotest: FAILED place-find surface %s is not a path or grass", key.c_str());
      return;
    }
    ScanGrid(*grid, [&](std::uint32_t x, std::uint32_t y) { return gui::SurfaceFits(*world, *surface, x, y); });
    return;
  }
  // The direction is optional, with 0 as its default, and is handed unchanged to the fit test for
  // each tile.
  const int direction = NumberOr<int>(args, 2, 0);
  if (kind == "building") {
    const tables::BuildingDef* def = FirstByKey(params->buildings, key);
    // A building without a footprint is refused like an unknown key, before the fit test is run
    // with it.
    if (def == nullptr || def->footprint == nullptr) {
      log::Write("autotest: FAILED place-find unrecognized %s %s", kind.c_str(), key.c_str());
      return;
    }
    ScanGrid(*grid,
             [&](std::uint32_t x, std::uint32_t y) { return gui::BuildingFits(*world, *def, x, y, direction); });
    return;
  }
  if (kind == "scenery") {
    const tables::SceneryDef* def = FirstByKey(params->scenery, key);
    if (def == nullptr) {
      log::Write("autotest: FAILED place-find unrecognized %s %s", kind.c_str(), key.c_str());
      return;
    }
    ScanGrid(*grid,
             [&](std::uint32_t x, std::uint32_t y) { return gui::SceneryFits(*world, *def, x, y, direction); });
    return;
  }
  log::Write("%s", kPlaceFindUsage);
}

// ---- object-find ----

struct StaffClass {
  const char* name;
  int type;
};
// Maps the class word of a script to the object type used for the manager's class list. The words
// are compared with case, so "lifeguard" is not recognized. A class missing here cannot be found
// by "object-find staff".
constexpr std::array<StaffClass, 6> kStaffClasses = {{{"Lifeguard", object::kLifeguard},
                                                      {"Mechanic", object::kMechanic},
                                                      {"Rep", object::kRep},
                                                      {"Builder", object::kBuilder},
                                                      {"Cleaner", object::kCleaner},
                                                      {"SecurityGuard", object::kSecurityGuard}}};

// Gathers all candidates of the kind first, then picks the one at index n, so the count in the log
// is the number of candidates and not of results. For guests the key must be present but is not
// looked at.
void ObjectFind(const std::vector<std::string>& args) {
  object::Manager* manager = game::GetObjectManager();
  if (manager == nullptr || args.size() < 2 || args.size() > 3) {
    log::Write(
        "autotest: FAILED object-find (needs a world and `building|scenery <KEY> [n]`, `staff <Class> [n]` or "
        "`guest * [n]`)");
    return;
  }
  const std::string& kind = args[0];
  const std::string& key = args[1];
  std::vector<object::Base*> candidates;
  if (kind == "building" || kind == "scenery") {
    const std::uint8_t type = kind == "building" ? object::kBuilding : object::kScenery;
    // The manager's name search ignores case; keys here match exactly.
    for (object::Base* found : object::object_manager::FindObjectsByName(manager, key.c_str())) {
      // The search goes by name alone, so the type test keeps a building and a scenery object of
      // the same name apart.
      if (found->type == type && key == found->name) candidates.push_back(found);
    }
  } else if (kind == "staff") {
    // The -1 marks a word that matched no row; it must stay outside the range of the real type
    // values.
    int type = -1;
    for (const StaffClass& row : kStaffClasses) {
      if (key == row.name) type = row.type;
    }
    if (type < 0) {
      log::Write("autotest: FAILED object-find unrecognized staff class %s", key.c_str());
      return;
    }
    candidates = object::object_manager::GetListByClass(manager, type);
  } else if (kind == "guest") {
    for (object::Base* guest : manager->active_guests) candidates.push_back(guest);
  } else {
    log::Write("autotest: FAILED object-find kind %s (building, scenery, staff or guest)", kind.c_str());
    return;
  }
  const auto n = NumberOr<std::uint32_t>(args, 2, 0);
  // The index counts from 0: with three candidates n=2 gives the third, and n=3 gives id=-1 with
  // count=3. An empty slot also gives -1 although it is counted. The wide signed type holds both
  // -1 and the full range of an unsigned 32-bit id.
  const long long id = n < candidates.size() && candidates[n] != nullptr ? static_cast<long long>(candidates[n]->id)
                                                                           : -1;
  log::Write("autotest: object-find id=%lld count=%u", id, static_cast<unsigned>(candidates.size()));
}

// ---- tile-report ----

void TileReport(const std::vector<std::string>& args) {
  const map::Grid* grid = game::GetContext().map_grid;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  // The parsing stands last in the chain, so the arguments are read only after their number is
  // known to be two.
  if (grid == nullptr || args.size() != 2 || !WholeNumber(args[0], x) || !WholeNumber(args[1], y)) {
    log::Write("autotest: FAILED tile-report (needs a world and `<x> <y>`)");
    return;
  }
  // Each coordinate is checked by itself, because an x equal to the width would otherwise land on
  // the first tile of the next row instead of failing.
  if (x >= grid->width || y >= grid->height) {
    log::Write("autotest: FAILED tile-report %u %u off the map", x, y);
    return;
  }
  // Cells are stored row by row: on a grid 100 wide, tile (3,2) is cell 203.
  const std::uint32_t flags = grid->cells[x + grid->width * y].flags;
  // Every bit of the mask must be set, hence the comparison with the mask and not with zero. Flags
  // of 0x3000 give grass=0, and 0x80 alone gives path=0.
  log::Write("autotest: tile-report flags=%u grass=%d path=%d", flags, (flags & 0x7000u) == 0x7000u ? 1 : 0,
             (flags & 0x10000080u) == 0x10000080u ? 1 : 0);
}

// ---- object-report ----

// Appends to a fixed 512-byte text; what does not fit is cut.
class ReportText {
 public:
  template <class... A>
  void Add(const char* format, A... values) {
    // One byte is kept for the terminator, so at most 511 characters are used. Once they are,
    // further calls add nothing.
    if (used_ >= text_.size() - 1) return;
    const int wrote = std::snprintf(text_.data() + used_, text_.size() - used_, format, values...);
    // snprintf returns the length the full text would have had, not what it stored, so the sum
    // must be capped. With 500 used and 20 more wanted, 11 characters are stored and used_ becomes
    // 511 instead of 520. A negative result, meaning an error, leaves used_ as it was.
    if (wrote > 0) used_ = std::min(text_.size() - 1, used_ + static_cast<std::size_t>(wrote));
  }
  const char* c_str() const { return text_.data(); }

 private:
  // Zero-filled, so the text is a valid empty string before the first Add.
  std::array<char, 512> text_{};
  std::size_t used_ = 0;
};

void AddBuildingPart(ReportText& text, const object::Building& b) {
  text.Add(
      " open=%u user-close=%d build-job=%d demolish-job=%d repair-interval=%d called-repair=%d called-clean=%d "
      "staff=%d price0=%g price1=%g price2=%g price3=%g price4=%g beer=%d",
      static_cast<unsigned>(b.open_status), b.user_closed ? 1 : 0, object::building_api::HasBuildJob(&b) ? 1 : 0,
      object::building_api::HasDemolishJob(&b) ? 1 : 0, b.user_repair_interval, b.called_repairing,
      b.called_cleaning, b.male_staff + b.female_staff, double{b.commodity_price[0]}, double{b.commodity_price[1]},
      double{b.commodity_price[2]}, double{b.commodity_price[3]}, double{b.commodity_price[4]}, b.beer);
  // Without an event list the event keys are left out altogether, so a script must look for
  // events=1 before reading them.
  if (b.events == nullptr) return;
  const object::BuildingEventSlot* slots = b.events->slots;
  text.Add(" events=1 event-price0=%g event-price1=%g event-price2=%g event-id0=%d event-id1=%d event-id2=%d",
           double{slots[0].price}, double{slots[1].price}, double{slots[2].price}, slots[0].event, slots[1].event,
           slots[2].event);
}

void AddStaffPart(ReportText& text, const object::Staff& s) {
  text.Add(" wage=%d start=%d end=%d home=%d direct=%d direct-x=%g direct-y=%g direct-object=%d goto=%d", s.wage,
           s.start_time, s.end_time, s.home, s.directed ? 1 : 0, double{s.direct_pos[0]}, double{s.direct_pos[1]},
           s.found_directing ? 1 : 0, s.goto_object);
  // The staff classes with settings of their own add them after the common part. Lifeguards and
  // builders match none of these casts and end with the common keys.
  if (const auto* mechanic = dynamic_cast<const object::Mechanic*>(&s)) {
    // Only the lowest three bits are reported: switches of 13 give job-mask=5.
    text.Add(" job-mask=%u", static_cast<unsigned>(mechanic->switches & 7u));
  } else if (const auto* rep = dynamic_cast<const object::Rep*>(&s)) {
    text.Add(" guest-time=%g", double{rep->time_with_guests});
  } else if (const auto* cleaner = dynamic_cast<const object::Cleaner*>(&s)) {
    text.Add(" clean-litter=%d clean-toilets=%d clean-bins=%d", cleaner->clean_litter ? 1 : 0,
             cleaner->clean_toilets ? 1 : 0, cleaner->clean_bins ? 1 : 0);
  } else if (const auto* guard = dynamic_cast<const object::SecurityGuard*>(&s)) {
    text.Add(" harshness=%g", double{guard->tolerance});
  }
}

void ObjectReport(const std::vector<std::string>& args) {
  std::uint32_t id = 0;
  if (args.size() != 1 || !WholeNumber(args[0], id)) {
    log::Write("autotest: FAILED object-report <id>");
    return;
  }
  object::Manager* manager = game::GetObjectManager();
  // Without a manager the lookup is skipped and the report says exists=0, the same answer as for
  // an unknown id. Only a wrong argument is logged as FAILED.
  object::Base* found = manager != nullptr ? object::object_manager::ObjectById(manager, id) : nullptr;
  if (found == nullptr) {
    log::Write("autotest: object-report exists=0");
    return;
  }
  ReportText text;
  // These keys go in first, so they are the last to suffer if the text reaches its limit. Nine
  // significant digits identify a 32-bit float exactly, where a plain %g would keep six.
  text.Add("exists=1 id=%u type=%d state=%d waiting=%d pos-x=%.9g pos-y=%.9g", found->id, int{found->type},
           static_cast<int>(found->state), int{found->waiting_for_death}, double{found->position[0]},
           double{found->position[1]});
  if (const auto* building = dynamic_cast<const object::Building*>(found)) {
    AddBuildingPart(text, *building);
  } else if (found->type >= object::kLifeguard && found->type <= object::kSecurityGuard) {
    if (const auto* staff = dynamic_cast<const object::Staff*>(found)) AddStaffPart(text, *staff);
  }
  log::Write("autotest: object-report %s", text.c_str());
}

}  // namespace

// True means the name was one of these commands, whether or not it succeeded; each handler checks
// its own arguments and world and logs its failures. False leaves the name unhandled, with nothing
// logged.
bool ExecuteCommandLayerCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name == "command") {
    Command(args);
  } else if (name == "command-report") {
    CommandReport();
  } else if (name == "place-find") {
    PlaceFind(args);
  } else if (name == "object-find") {
    ObjectFind(args);
  } else if (name == "tile-report") {
    TileReport(args);
  } else if (name == "object-report") {
    ObjectReport(args);
  } else {
    return false;
  }
  return true;
}

}  // namespace vux::test
