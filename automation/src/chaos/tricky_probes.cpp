// The tricky probes and their factory. The probes only report what they see;
// the chaos run judges it.
#include "tricky_probes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <string_view>

#include "base/ascii.h"
#include "commands/command_text.h"

namespace vux::chaos {
namespace {

using bot::BuildingType;
using bot::Queries;
using bot::WorldView;

constexpr std::int32_t kFastestSpeed = 2;
// In ticks since the probe's first placements; after that, unfinished buildings are reported as
// stuck and the probe moves on.
constexpr std::uint64_t kConstructionPatience = 3000;
constexpr std::string_view kHotel = "hotel";
constexpr std::string_view kBlock = "accomblk";
constexpr std::string_view kFountain = "fountain04";

// MakeTrickyProbe picks by index, so a change of order here has to be made there too.
constexpr std::array<std::string_view, 4> kFamilies = {"accommodation-asleep", "accommodation-away", "construction",
                                                       "scenery-sale"};

// The catalogs write keys in any case (the demo's are capitals), and their
// own lookups ignore it.
bool IsHotel(const WorldView::Object& object) { return ascii::EqualsNoCase(object.key, kHotel); }
bool IsBlock(const WorldView::Object& object) { return ascii::EqualsNoCase(object.key, kBlock); }

std::string Fixed(double value, const char* format = "%f") {
  // A double in the six-decimal form needs at most 309 digits before the point.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The first tile, row by row, that `fits` accepts.
template <class Fits>
bool FirstFit(const WorldView& view, Fits fits, std::int32_t& out_x, std::int32_t& out_y) {
  // The fixed scan order makes the result repeatable for the same map. When nothing fits, or the
  // map has no tiles, the outputs keep their old values.
  for (std::int32_t y = 0; y < view.map_height; ++y) {
    for (std::int32_t x = 0; x < view.map_width; ++x) {
      if (fits(x, y)) {
        out_x = x;
        out_y = y;
        return true;
      }
    }
  }
  return false;
}

// Null means that the building is no longer on the map, which callers must expect after a
// demolition.
const WorldView::Object* FindBuilding(const WorldView& view, std::uint32_t id) {
  for (const WorldView::Object& object : view.buildings) {
    if (static_cast<std::uint32_t>(object.id) == id) return &object;
  }
  return nullptr;
}

// Reached when the view's day is past `day`, or on `day` at `hour` or later.
bool At(const WorldView& view, std::int64_t day, float hour) {
  // Accepts lateness because the probe does not think on every tick: for day 2 at 6, both day 2 at
  // 6.5 and day 3 at 1.0 pass, while day 2 at 5.5 does not.
  return view.day > day || (view.day == day && view.hour >= hour);
}

// One row serves both accommodation families: the action is common, while the time and the stage
// label come from the away or the asleep columns.
struct AccommodationStep {
  std::int64_t away_day;
  float away_hour;
  std::int64_t asleep_day;
  float asleep_hour;
  enum Action { kNothing, kDemolishTwice, kDemolishOnce, kCloseHotel, kOpenHotel } action;
  const char* away_stage;
  const char* asleep_stage;
};

// Stages 1 to 11; days count from the probe's first day.
constexpr std::array<AccommodationStep, 11> kAccommodationSteps = {{
    {0, 10, 1, 1, AccommodationStep::kDemolishTwice, "block-demolished-away", "block-demolished-asleep"},
    {0, 11, 1, 2, AccommodationStep::kNothing, "+1h", "+1h"},
    {1, 11, 1, 1, AccommodationStep::kDemolishOnce, "block-demolished-away", "block-demolished-asleep"},
    {1, 2, 1, 12, AccommodationStep::kNothing, "+1h", "+1h"},
    {2, 1, 2, 1, AccommodationStep::kCloseHotel, "hotel-closed-asleep", "hotel-closed-asleep"},
    {2, 2, 2, 2, AccommodationStep::kNothing, "hotel-closed-asleep+1h", "hotel-closed-asleep+1h"},
    {2, 6, 2, 6, AccommodationStep::kOpenHotel, "hotel-reopened-morning", "hotel-reopened-morning"},
    {2, 10, 2, 10, AccommodationStep::kCloseHotel, "hotel-closed-away", "hotel-closed-away"},
    {2, 11, 2, 11, AccommodationStep::kNothing, "hotel-closed-away+1h", "hotel-closed-away+1h"},
    {2, 14, 2, 14, AccommodationStep::kOpenHotel, "hotel-reopened", "hotel-reopened"},
    {3, 8, 3, 8, AccommodationStep::kNothing, "next-morning", "next-morning"},
}};
// Larger than the number of steps, so Think returns at once from then on.
constexpr std::int32_t kAccommodationFinished = 99;

}  // namespace

// ---- accommodation ----

void TrickyAccommodation::Observe(const WorldView& view, const char* stage) {
  std::string line = "tricky-accommodation stage=" + std::string(stage) + " day=" + std::to_string(view.day) +
                     " hour=" + Fixed(view.hour, "%.2f") + " guests=" + std::to_string(view.guests);
  for (const WorldView::Object& object : view.buildings) {
    if (!IsHotel(object) && !IsBlock(object)) continue;
    // The first state that holds wins: a closed building that is being demolished reads
    // "demolishing".
    const char* state = object.building ? "building" : object.demolishing ? "demolishing" : object.closed ? "closed" : "open";
    line += " " + object.key + "#" + std::to_string(object.id) + "=" + state + "/" + std::to_string(object.guests);
  }
  lines.push_back(std::move(line));
}

void TrickyAccommodation::DemolishBlock(const WorldView& view, int times, std::vector<command::Command>& commands) {
  const WorldView::Object* fullest = nullptr;
  for (const WorldView::Object& object : view.buildings) {
    if (!IsBlock(object) || object.building || object.demolishing) continue;
    // Strictly greater, so of equally full blocks the first in the list is taken. Blocks under
    // construction or already coming down are passed over.
    if (!fullest || object.guests > fullest->guests) fullest = &object;
  }
  if (!fullest) {
    lines.emplace_back("tricky-accommodation no-block-left");
    return;
  }
  // Two commands with the same id go into one tick, so the second meets a block whose demolition
  // has already been asked for.
  for (int i = 0; i < times; ++i) commands.emplace_back(command::Demolish{static_cast<std::uint32_t>(fullest->id)});
}

void TrickyAccommodation::Think(const WorldView& view, const Queries&, std::vector<command::Command>& commands) {
  if (stage_ == 0) {
    // Later steps count their days from here, so the probe works whatever day the scenario starts
    // on.
    start_day_ = view.day;
    for (const WorldView::Object& object : view.buildings) {
      // Keeps the first hotel in the list; the close and reopen steps then act on that same
      // building throughout.
      if (!hotel_found_ && IsHotel(object)) {
        hotel_found_ = true;
        hotel_id_ = static_cast<std::uint32_t>(object.id);
      }
      block_found_ = block_found_ || IsBlock(object);
    }
    if (!hotel_found_ || !block_found_) {
      lines.emplace_back("tricky-accommodation skipped=no-hotel-and-accommodation-block");
      stage_ = kAccommodationFinished;
      return;
    }
    commands.emplace_back(command::SetGameSpeed{kFastestSpeed});
    Observe(view, "start");
    stage_ = 1;
    return;
  }
  if (stage_ > static_cast<std::int32_t>(kAccommodationSteps.size())) return;
  // Stage 1 uses row 0. At most one row is handled per call, so steps that are already overdue
  // follow one think apart.
  const AccommodationStep& step = kAccommodationSteps[static_cast<std::size_t>(stage_ - 1)];
  // With a first day of 5, stage 3 of the away family waits for day 6 at 11.
  const std::int64_t day = std::int64_t{start_day_} + (away_ ? step.away_day : step.asleep_day);
  if (!At(view, day, away_ ? step.away_hour : step.asleep_hour)) return;
  switch (step.action) {
    case AccommodationStep::kDemolishTwice:
      DemolishBlock(view, 2, commands);
      break;
    case AccommodationStep::kDemolishOnce:
      DemolishBlock(view, 1, commands);
      break;
    case AccommodationStep::kCloseHotel:
      commands.emplace_back(command::SetBuildingOpen{hotel_id_, false});
      break;
    case AccommodationStep::kOpenHotel:
      commands.emplace_back(command::SetBuildingOpen{hotel_id_, true});
      break;
    case AccommodationStep::kNothing:
      break;
  }
  // The view was captured before these commands were submitted, so this line shows the world as it
  // was just before the action. The effect appears in the next stage, which is why rows with no
  // action follow.
  Observe(view, away_ ? step.away_stage : step.asleep_stage);
  ++stage_;
}

// ---- construction ----

void TrickyConstruction::Record(const WorldView& view, const std::string& key, std::int32_t x, std::int32_t y,
                                std::int32_t dir, std::vector<command::Command>& commands) {
  commands.emplace_back(command::PlaceBuilding{key, x, y, dir});
  // Id 0 stands for an attempt that no building has been matched to; Match fills it in later, and
  // one that stays at 0 is reported as rejected.
  attempts_.push_back(Attempt{key, x, y, dir, view.tick, 0, false});
}

// Finds a tile for one kind in one direction and orders it there; false means that no tile fits
// and nothing was ordered. A decoy of 0 or more is sent first on the same tile, as a separate
// placement with that direction; -1 sends none.
bool TrickyConstruction::Place(const WorldView& view, const Queries& queries, const BuildingType& type, std::int32_t dir,
                               std::vector<command::Command>& commands, std::int32_t decoy, bool spread) {
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The placements of one tick are not on the map yet: a spread placement
  // keeps clear of the earlier ones, so that each turn has a site of its own.
  const auto clear = [&](std::int32_t tx, std::int32_t ty) {
    if (!spread) return true;
    for (const Attempt& attempt : attempts_) {
      const BuildingType* other = view.FindType(attempt.key);
      // Uses the longer side of both kinds, so the distance holds however they are turned. A 3x2
      // kind against a 4x4 one gives 7: a tile 7 away on both axes is too close, one 8 away on
      // either axis is clear.
      const std::int32_t reach =
          std::max(type.width, type.height) + (other ? std::max(other->width, other->height) : 0);
      if (std::abs(tx - attempt.x) <= reach && std::abs(ty - attempt.y) <= reach) return false;
    }
    return true;
  };
  const auto fits = [&](std::int32_t tx, std::int32_t ty) {
    // The spacing test comes first, so the game is asked only about tiles that pass it.
    return clear(tx, ty) && queries.CanPlaceBuilding(type.key, tx, ty, dir);
  };
  if (!FirstFit(view, fits, x, y)) return false;
  // The decoy precedes the real placement in the list as well; Begin relies on this when it takes
  // the second attempt.
  if (decoy >= 0) Record(view, type.key, x, y, decoy, commands);
  Record(view, type.key, x, y, dir, commands);
  return true;
}

void TrickyConstruction::Match(const WorldView& view) {
  for (const WorldView::Object& object : view.buildings) {
    const auto id = static_cast<std::uint32_t>(object.id);
    // A building is considered once, when it first appears. Those that stood before the probe
    // began were marked in Begin and never claim an attempt.
    if (!seen_.insert(id).second) continue;
    Attempt* latest = nullptr;
    for (Attempt& attempt : attempts_) {
      // Directions of 4 and up belong to decoys. They are never given an id, so they show up as
      // rejected.
      if (attempt.id != 0 || attempt.key != object.key || attempt.dir >= 4) continue;
      // The newest tick wins, and within one tick the earlier entry does. A repeat of a placement
      // in the same tick therefore stays without an id when just one building appears.
      if (!latest || attempt.tick > latest->tick) latest = &attempt;
    }
    if (latest) latest->id = id;
  }
}

void TrickyConstruction::Observe(const WorldView& view, const Attempt& attempt, std::string_view stage) {
  const command::Command place = command::PlaceBuilding{attempt.key, attempt.x, attempt.y, attempt.dir};
  lines.push_back("tricky-construction stage=" + std::string(stage) + " tick=" + std::to_string(view.tick) + " " +
                  command::Format(place) + " id=" + std::to_string(attempt.id));
}

void TrickyConstruction::ObserveAll(const WorldView& view) {
  for (const Attempt& attempt : attempts_) Observe(view, attempt, attempt.id != 0 ? "placed" : "rejected");
}

void TrickyConstruction::Begin(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) {
  // Marks what already stands, so that Match takes only new buildings for the probe's own.
  for (const WorldView::Object& object : view.buildings) seen_.insert(static_cast<std::uint32_t>(object.id));
  // The view's cash does not drop while commands are being gathered, so the cost of each chosen
  // kind is taken off here.
  double budget = view.cash;
  // Each turn starts its search at another kind, so that the turns meet
  // several footprint shapes; a kind is used again when no other fits.
  std::vector<const BuildingType*> kinds;
  for (const BuildingType& type : view.types) {
    // A kind of at most one building (0 is no limit) cannot be placed twice.
    if (type.allowed && !type.locked && type.max_instances != 1) kinds.push_back(&type);
  }
  // Up to four placements, one for each direction. A direction for which no affordable kind fits
  // is left out.
  for (std::int32_t dir = 0; dir < 4 && !kinds.empty(); ++dir) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      // With three kinds, direction 1 tries them in the order 1, 2, 0.
      const BuildingType& type = *kinds[(static_cast<std::size_t>(dir) + k) % kinds.size()];
      if (type.cost > budget) continue;
      // The decoy direction is the real one plus 4: 0 goes with 4, and 3 with 7.
      if (Place(view, queries, type, dir, commands, dir + 4, true)) {
        budget -= type.cost;
        break;
      }
    }
  }
  if (attempts_.empty()) {
    lines.emplace_back("tricky-construction skipped=no-fitting-building");
    // A stage that Think has no case for, so the probe stays idle for the rest of the run.
    stage_ = 9;
    return;
  }
  // Two buildings on one spot in one tick: this one must be refused.
  const Attempt first = attempts_[1];
  Record(view, first.key, first.x, first.y, first.dir, commands);
  for (const BuildingType& type : view.types) {
    if (!type.locked) continue;
    bool placed = false;
    // Looks for a locked kind whose required building was ordered just now, so that it may open up
    // later in the run; the first such kind is kept.
    for (const Attempt& attempt : attempts_) placed = placed || attempt.key == type.requires_key;
    if (placed) {
      unlock_key_ = type.key;
      break;
    }
  }
  commands.emplace_back(command::SetGameSpeed{kFastestSpeed});
  // The patience in AwaitFinished is counted from this tick.
  start_tick_ = view.tick;
  stage_ = 1;
}

// Orders the chosen kind while it is still locked, trying the four directions until one has a
// tile. If the kind is no longer locked there is nothing to test, and nothing is sent.
void TrickyConstruction::TryLocked(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) {
  if (unlock_key_.empty()) return;
  const BuildingType* type = view.FindType(unlock_key_);
  if (!type || !type->locked) return;
  for (std::int32_t dir = 0; dir < 4; ++dir) {
    if (Place(view, queries, *type, dir, commands, -1)) return;
  }
  lines.push_back("tricky-construction locked=" + unlock_key_ + " no-fitting-tile");
}

void TrickyConstruction::DemolishOne(const WorldView& view, std::vector<command::Command>& commands) {
  // Goes backwards to the newest attempt that became a building. A placement that TryLocked has
  // just added has no id yet and is passed over.
  for (auto it = attempts_.rbegin(); it != attempts_.rend(); ++it) {
    if (it->id == 0) continue;
    commands.emplace_back(command::Demolish{it->id});
    Observe(view, *it, "demolish-under-construction");
    // Remembers the site, so that stage 2 can order the same building there again.
    redo_key_ = it->key;
    redo_x_ = it->x;
    redo_y_ = it->y;
    redo_dir_ = it->dir;
    stage_ = 2;
    return;
  }
  // No attempt was built, so there is nothing to redo and stage 2 is skipped.
  stage_ = 3;
}

void TrickyConstruction::AwaitFinished(const WorldView& view) {
  bool pending = false;
  for (Attempt& attempt : attempts_) {
    if (attempt.id == 0 || attempt.finished) continue;
    const WorldView::Object* building = FindBuilding(view, attempt.id);
    // A demolished building has left the map; it must not hold up the wait.
    if (!building) continue;
    if (building->building) {
      pending = true;
    } else if (!building->demolishing) {
      // Marked so that each attempt is reported as finished once and then skipped. One that is
      // being demolished is neither finished nor waited for.
      attempt.finished = true;
      Observe(view, attempt, "finished");
    }
  }
  if (!pending) {
    lines.push_back("tricky-construction stage=all-finished tick=" + std::to_string(view.tick));
    stage_ = 5;
    return;
  }
  // Summed in 64 bits so that a late start cannot wrap around. A start at tick 40 waits until tick
  // 3040, then reports what is still under construction.
  if (view.tick < std::uint64_t{start_tick_} + kConstructionPatience) return;
  for (const Attempt& attempt : attempts_) {
    const WorldView::Object* building = attempt.id != 0 ? FindBuilding(view, attempt.id) : nullptr;
    if (building && building->building) Observe(view, attempt, "stuck");
  }
  stage_ = 5;
}

void TrickyConstruction::Unlock(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) {
  const BuildingType* type = unlock_key_.empty() ? nullptr : view.FindType(unlock_key_);
  if (!type) {
    stage_ = 7;
    return;
  }
  lines.push_back("tricky-construction unlock " + unlock_key_ + " tree=" + type->requires_key +
                  " allowed=" + (type->allowed ? "1" : "0") + " locked=" + (type->locked ? "1" : "0") +
                  " cost=" + std::to_string(type->cost) + " cash=" + Fixed(view.cash));
  // Stage 6 is entered only after a successful order, because it reads the last attempt as the
  // unlocked building.
  stage_ = Place(view, queries, *type, 0, commands, -1) ? 6 : 7;
}

void TrickyConstruction::Think(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) {
  switch (stage_) {
    case 0:
      Begin(view, queries, commands);
      break;
    // Match has to run first, since ObserveAll tells placed from rejected by the ids it assigns,
    // and DemolishOne needs an id as well.
    case 1:
      Match(view);
      ObserveAll(view);
      TryLocked(view, queries, commands);
      DemolishOne(view, commands);
      break;
    case 2:
      Match(view);
      // Orders the demolished building again on its old site without asking whether it fits, so
      // the game's own answer is what stage 3 reports.
      Record(view, redo_key_, redo_x_, redo_y_, redo_dir_, commands);
      stage_ = 3;
      break;
    case 3:
      Match(view);
      ObserveAll(view);
      stage_ = 4;
      break;
    case 4:
      // Repeated on each think, because stage 4 lasts until AwaitFinished moves on.
      Match(view);
      AwaitFinished(view);
      break;
    case 5:
      Unlock(view, queries, commands);
      break;
    case 6:
      Match(view);
      Observe(view, attempts_.back(), attempts_.back().id != 0 ? "unlocked-placed" : "unlocked-rejected");
      stage_ = 7;
      break;
    default:
      break;
  }
}

// ---- scenery sale ----

void TrickyBot::Observe(const WorldView& view, const char* stage) {
  lines.push_back("tricky-scenery-sale stage=" + std::string(stage) +
                  " cash-delta=" + Fixed(double{view.cash} - double{cash_}) +
                  " income-delta=" + Fixed(double{view.income} - double{income_}));
  // The baseline moves with each report, so a line shows the change since the previous one and not
  // since the start.
  cash_ = view.cash;
  income_ = view.income;
}

void TrickyBot::Think(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) {
  // Built from the coordinates held on entry. In stage 0 these are not chosen yet, and that stage
  // does not use it.
  const command::Dozer sell{fountain_x_, fountain_y_};
  switch (stage_) {
    case 0: {
      const std::string* key = nullptr;
      for (const std::string& listed : view.scenery) {
        // Keeps the catalog's own spelling of the key for the query and the command.
        if (!key && ascii::EqualsNoCase(listed, kFountain)) key = &listed;
      }
      const auto fits = [&](std::int32_t x, std::int32_t y) { return queries.CanPlaceScenery(*key, x, y, 0); };
      // The key is tested first, because the search's check dereferences it.
      if (!key || !FirstFit(view, fits, fountain_x_, fountain_y_)) {
        lines.emplace_back("tricky-scenery-sale skipped=no-fitting-fountain");
        stage_ = 6;
        return;
      }
      cash_ = view.cash;
      income_ = view.income;
      commands.emplace_back(command::PlaceScenery{*key, fountain_x_, fountain_y_, 0});
      stage_ = 1;
      return;
    }
    case 1:
      // One fountain was ordered, yet three sales of its tile go into the same tick; the next
      // think reports their joint effect on cash and income as "burst".
      for (int i = 0; i < 3; ++i) commands.emplace_back(sell);
      stage_ = 2;
      return;
    case 2:
      Observe(view, "burst");
      // A further sale of the same tile, a think later; "delayed" then shows what it changed.
      commands.emplace_back(sell);
      stage_ = 3;
      return;
    case 3:
      Observe(view, "delayed");
      commands.emplace_back(sell);
      stage_ = 4;
      return;
    case 4:
      Observe(view, "empty-tile");
      stage_ = 5;
      return;
    default:
      return;
  }
}

// ---- factory ----

bool IsTrickyFamily(std::string_view name) {
  // An exact comparison: unlike the catalog keys, family names must match in case.
  for (std::string_view family : kFamilies) {
    if (family == name) return true;
  }
  return false;
}

// The two accommodation families share one class, told apart by its flag. An unknown name gives
// null; the run file reader lets through only names from the list.
std::unique_ptr<TrickyProbe> MakeTrickyProbe(std::string_view name) {
  if (name == kFamilies[0]) return std::make_unique<TrickyAccommodation>(false);
  if (name == kFamilies[1]) return std::make_unique<TrickyAccommodation>(true);
  if (name == kFamilies[2]) return std::make_unique<TrickyConstruction>();
  if (name == kFamilies[3]) return std::make_unique<TrickyBot>();
  return nullptr;
}

}  // namespace vux::chaos
