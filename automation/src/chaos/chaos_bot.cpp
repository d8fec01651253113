// The chaos generator and the chaos bot. Each random decision is one draw in
// the documented order; the hostile shares are part of that order.
#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "automation/chaos.h"

namespace vux::chaos {
namespace {

using bot::Queries;
using bot::WorldView;

constexpr std::uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ull;
// The size of four matters: callers pick an entry with a mask of 3 instead of a modulo.
constexpr std::array<std::uint32_t, 4> kInvalidIds = {0, 4294967295u, 2147483647u, 123456};
// The values 4 to 7 are out of range for a building but valid for scenery, which accepts 0 to 7;
// -1 and 100 are out of range for both.
constexpr std::array<std::int32_t, 6> kOddDirections = {4, 5, 6, 7, -1, 100};
constexpr std::array<float, 6> kExtremePrices = {0.0f, -1.0f, 0.01f, 100.0f, 10000.0f, 10000000.0f};
constexpr std::array<std::int32_t, 6> kExtremeWholes = {0, -10, 1000, 100000, std::numeric_limits<std::int32_t>::max(),
                                                        std::numeric_limits<std::int32_t>::min()};
constexpr std::array<std::int32_t, 3> kOddHours = {-1, 24, 99};
constexpr std::array<std::string_view, 6> kProfessions = {"Cleaner", "Builder", "Mechanic", "Rep", "Lifeguard", "SecurityGuard"};
constexpr std::string_view kNoSuchKey = "NOSUCHKEY";
constexpr std::string_view kNoSuchProfession = "Janitor";
constexpr int kFittingTries = 16;
// The object controls are the last 13 alternatives of the Command variant, at indexes 23 to 35. A
// command type added before them moves this start, and the assertion below stops the build when
// the total no longer agrees.
constexpr std::size_t kFirstObjectControl = 23;
constexpr std::size_t kObjectControlCount = 13;

struct KindRow {
  std::string_view name;
  std::uint32_t weight;
};
// A row's position is its Kind value: DrawKind casts the index to a Kind and KindName indexes
// back. Rows must keep the enum's order, and a changed weight shifts which kind a given draw
// selects.
constexpr std::array<KindRow, 18> kKinds = {{
    {"place-building", 16}, {"place-scenery", 7}, {"paint-surface", 7}, {"dozer", 6},        {"demolish", 6},
    {"hire-staff", 8},      {"dismiss-staff", 4}, {"staff-wage", 5},    {"staff-shift", 4},  {"send-staff", 5},
    {"building-open", 5},   {"call-service", 5},  {"price", 6},         {"beer-or-show", 4}, {"object-control", 7},
    {"pause", 2},           {"speed", 3},         {"break-object", 2},
}};
constexpr std::uint32_t TotalWeight() {
  std::uint32_t sum = 0;
  for (const KindRow& row : kKinds) sum += row.weight;
  return sum;
}
// Pins the sum of the weights, so that changing one of them has to be a deliberate step: a new sum
// alters the argument of the draw and with it the sequences from existing seeds.
static_assert(TotalWeight() == 102);

// The hostile offsets ("- 1000", "- 6", "- 2", "- 1", "- 200") are taken in
// signed 64 bits before narrowing: on the unsigned draw they would wrap to
// values near 2^64.
std::int32_t Offset(std::int64_t value, std::int64_t minus) { return static_cast<std::int32_t>(value - minus); }

// Builds the control command at variant index I. The record must have an object and a value
// member; a float value takes the fraction and any other type takes the whole number. Constructing
// by index picks the exact alternative without relying on its type being unique.
template <std::size_t I>
command::Command MakeControl(std::uint32_t object, std::int32_t whole, float fraction) {
  using Record = std::variant_alternative_t<I, command::Command>;
  Record record{};
  record.object = object;
  if constexpr (std::is_same_v<decltype(record.value), float>) {
    record.value = fraction;
  } else {
    record.value = whole;
  }
  return command::Command{std::in_place_index<I>, std::move(record)};
}

using ControlMaker = command::Command (*)(std::uint32_t, std::int32_t, float);
// Expands to one function pointer per control, so an index known only at run time can choose a
// compile-time alternative. Entry 0 makes alternative 23 and entry 12 makes alternative 35.
template <std::size_t... I>
constexpr std::array<ControlMaker, sizeof...(I)> MakeControlTable(std::index_sequence<I...>) {
  return {&MakeControl<kFirstObjectControl + I>...};
}
constexpr auto kControls = MakeControlTable(std::make_index_sequence<kObjectControlCount>{});
static_assert(kFirstObjectControl + kObjectControlCount == command::kCommandTypeCount);

// Flattens the staff lists in profession order, then list order. A pick is an index into the
// result, so another order would make the same draw hit a different person.
std::vector<std::uint32_t> JoinedStaff(const WorldView& view) {
  std::vector<std::uint32_t> ids;
  for (const auto& list : view.staff) {
    for (std::int32_t id : list) ids.push_back(static_cast<std::uint32_t>(id));
  }
  return ids;
}

}  // namespace

// This is the SplitMix64 generator: a counter moves by a fixed step and a copy of it is scrambled.
// The step is odd, so the state passes through all 2^64 values before it repeats. Only state_
// persists, which is why equal seeds replay equal sequences.
std::uint64_t Rng::Next() {
  state_ += kGoldenGamma;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::uint32_t Rng::Below(std::uint32_t n) {
  // Zero would be a division by zero in the modulo. This path uses up no draw.
  if (n == 0) return 0;
  return static_cast<std::uint32_t>(Next() % n);
}

// Both ends are inclusive. For -2 to 3 the span is 6, and a remainder of 5 gives 3. The arithmetic
// is unsigned so that wide ranges wrap instead of overflowing a signed integer.
std::int32_t Rng::Between(std::int32_t lo, std::int32_t hi) {
  const std::uint32_t span = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
  // The full int32 range wraps the span to 0. Returning lo avoids a modulo by zero and uses no
  // draw.
  if (span == 0) return lo;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + static_cast<std::uint32_t>(Next() % span));
}

// A percent of 0 is never true and 100 or more is always true; each call uses one draw either way.
bool Rng::Chance(std::uint32_t percent) { return Next() % 100 < percent; }

std::string_view KindName(Kind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kKinds.size() ? kKinds[index].name : "none";
}

// Jumps a linear congruential generator n steps ahead in about log2(n) rounds. The pair a, c
// describes a block of steps that doubles each round, and a block is applied where n has a bit
// set. For n = 5, binary 101, that is the one-step and the four-step block. Arithmetic wraps at 32
// bits.
std::uint32_t RandStateAfter(std::uint32_t seed, std::uint64_t n) {
  std::uint32_t a = 214013u;
  std::uint32_t c = 2531011u;
  std::uint32_t state = seed;
  for (; n != 0; n >>= 1) {
    if (n & 1u) state = a * state + c;
    // Applying a block twice gives a*(a*s + c) + c, so the new c is a*c + c. It needs the old a
    // and must come before a is squared.
    c = a * c + c;
    a = a * a;
  }
  return state;
}

ChaosBot::ChaosBot(std::uint32_t seed) : rng_(kChaosStateBase ^ seed) {}

// seen_ must not be empty, since its size is the divisor; the callers check that first. The walk
// from begin() takes time proportional to the position.
std::uint32_t ChaosBot::SeenAt(std::uint64_t draw) const {
  auto it = seen_.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(draw % seen_.size()));
  return *it;
}

// Weighted choice by running total. A v of 16 is not below the first total, 16, but is below the
// second, 23, so it selects place-scenery. The return after the loop covers a v no total exceeds.
Kind ChaosBot::DrawKind() {
  const std::uint32_t v = R(TotalWeight());
  std::uint32_t cumulative = 0;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    cumulative += kKinds[i].weight;
    if (cumulative > v) return static_cast<Kind>(i);
  }
  return Kind::kBreakObject;
}

std::uint32_t ChaosBot::AnyBuilding(const WorldView& view) {
  // With no buildings the test stops before R100, so that draw is skipped. The fallback,
  // AnyObject, can still come back with a building.
  if (!view.buildings.empty() && R100() >= 15) {
    return static_cast<std::uint32_t>(view.buildings[R(view.buildings.size())].id);
  }
  return AnyObject(view);
}

// Mixes live, remembered and made-up ids. A band whose source is empty falls through to the next:
// with no buildings, values below 45 go to the staff branch.
std::uint32_t ChaosBot::AnyObject(const WorldView& view) {
  const std::uint32_t a = R100();
  if (a < 45 && !view.buildings.empty()) return static_cast<std::uint32_t>(view.buildings[R(view.buildings.size())].id);
  if (a < 70) return AnyStaff(view);
  if (a < 90 && !seen_.empty()) return SeenAt(rng_.Next());
  const std::uint32_t b = R100();
  // Both draws are made before the choice, so either outcome uses the same number. The result is
  // an id from 0 to 4999 or an entry of kInvalidIds.
  const std::uint64_t t = rng_.Next();
  return b >= 50 ? static_cast<std::uint32_t>(t % 5000) : kInvalidIds[t & 3];
}

std::uint32_t ChaosBot::AnyStaff(const WorldView& view) {
  const std::vector<std::uint32_t> staff = JoinedStaff(view);
  if (!staff.empty() && R100() >= 10) return staff[R(staff.size())];
  if (!seen_.empty() && R100() < 50) return SeenAt(rng_.Next());
  return kInvalidIds[rng_.Next() & 3];
}

void ChaosBot::Tile(const WorldView& view, std::int32_t& x, std::int32_t& y) {
  // A missing or negative map size becomes 1, so the ranges below are never empty.
  const std::int32_t w = std::max(view.map_width, 1);
  const std::int32_t h = std::max(view.map_height, 1);
  const auto rw = [&] { return static_cast<std::int32_t>(R(static_cast<std::uint64_t>(w))); };
  const auto rh = [&] { return static_cast<std::int32_t>(R(static_cast<std::uint64_t>(h))); };
  const std::uint32_t a = R100();
  if (a < 40 && !view.buildings.empty()) {
    const WorldView::Object& near = view.buildings[R(view.buildings.size())];
    // Subtracting 6 centres the offset on the building: a draw of 0 gives six tiles before it and
    // 12 gives six after.
    x = Offset(std::int64_t{near.x} + R(13), 6);
    y = Offset(std::int64_t{near.y} + R(13), 6);
  } else if (a < 85) {
    x = rw();
    y = rh();
  } else if (a < 95) {
    // w and h are one past the last column and row, so this band tries both sides of the far
    // border.
    const std::array<std::int32_t, 4> edge_x = {0, 1, w, w - 1};
    const std::array<std::int32_t, 4> edge_y = {0, 1, h, h - 1};
    x = edge_x[rng_.Next() & 3];
    y = edge_y[rng_.Next() & 3];
    // One coordinate is replaced by a draw over the map's extent, which leaves the point along a
    // border instead of always near a corner. The replaced value has already cost its draw, and
    // that draw has to stay to keep the sequence.
    if (R100() >= 50) {
      y = rh();
    } else {
      x = rw();
    }
  } else {
    x = Offset(R(2001), 1000);
    y = Offset(R(2001), 1000);
  }
}

std::string ChaosBot::Key(const std::vector<std::string>& list) {
  if (!list.empty() && R100() >= 5) return list[R(list.size())];
  return std::string(kNoSuchKey);
}

std::string ChaosBot::KeyFrom(const std::vector<std::string>& list, std::uint32_t threshold) {
  // The threshold is inclusive: with 4, the values 0 to 4 give the unknown key. An empty list
  // gives it without a draw.
  if (list.empty() || R100() <= threshold) return std::string(kNoSuchKey);
  return list[R(list.size())];
}

std::int32_t ChaosBot::Direction() {
  const std::uint32_t a = R100();
  // Drawn before the branch, so a normal and an odd direction cost the same number of draws.
  const std::uint64_t b = rng_.Next();
  return a >= 85 ? kOddDirections[b % kOddDirections.size()] : static_cast<std::int32_t>(b & 3);
}

float ChaosBot::Price() {
  const std::uint32_t a = R100();
  const std::uint64_t b = rng_.Next();
  // The ordinary prices run from 0 to 20 in steps of a half: a remainder of 40 gives 20.0.
  return a >= 70 ? kExtremePrices[b % kExtremePrices.size()] : static_cast<float>(b % 41) * 0.5f;
}

// Turns a kind into one command. Draws whose order matters are stored in locals first, because C++
// leaves the evaluation order of function arguments open. Swapping two of these statements changes
// the commands that follow from a seed.
command::Command ChaosBot::Draw(Kind kind, const WorldView& view, const Queries& queries) {
  constexpr std::uint32_t kKeyThreshold = 4;
  const auto hour = [&] {
    const std::uint32_t a = R100();
    const std::uint64_t b = rng_.Next();
    return a >= 90 ? kOddHours[b % kOddHours.size()] : static_cast<std::int32_t>(b % 24);
  };
  const auto whole = [&] {
    const std::uint32_t a = R100();
    const std::uint64_t b = rng_.Next();
    return a >= 70 ? kExtremeWholes[b % kExtremeWholes.size()] : static_cast<std::int32_t>(b & 3);
  };
  std::int32_t x = 0;
  std::int32_t y = 0;
  switch (kind) {
    case Kind::kPlaceBuilding: {
      // The alternative to a building type is a scenery key, which deliberately crosses catalogs:
      // it goes out in a PlaceBuilding command all the same.
      std::string key = !view.types.empty() && R100() < 90 ? view.types[R(view.types.size())].key
                                                           : KeyFrom(view.scenery, kKeyThreshold);
      if (R100() < 40) {
        // Up to 16 tiles are tested against the live world and the first that fits is used. The
        // number of draws spent therefore depends on the answers, so replaying a seed also needs
        // the same world. If none fits, an untested tile is drawn below.
        for (int i = 0; i < kFittingTries; ++i) {
          Tile(view, x, y);
          const auto dir = static_cast<std::int32_t>(rng_.Next() & 3);
          if (queries.CanPlaceBuilding(key, x, y, dir)) return command::PlaceBuilding{std::move(key), x, y, dir};
        }
      }
      Tile(view, x, y);
      const std::int32_t dir = Direction();
      return command::PlaceBuilding{std::move(key), x, y, dir};
    }
    case Kind::kPlaceScenery: {
      Tile(view, x, y);
      std::string key = R100() >= 88 ? KeyFrom(view.paths, kKeyThreshold) : KeyFrom(view.scenery, kKeyThreshold);
      const std::int32_t dir = Direction();
      return command::PlaceScenery{std::move(key), x, y, dir};
    }
    case Kind::kPaintSurface: {
      // The key is drawn before the tile here, while place-scenery draws the tile first. The two
      // orders are not interchangeable.
      std::string key = R100() >= 90 ? KeyFrom(view.scenery, kKeyThreshold) : KeyFrom(view.paths, kKeyThreshold);
      Tile(view, x, y);
      return command::PaintSurface{std::move(key), x, y};
    }
    case Kind::kDozer:
      Tile(view, x, y);
      return command::Dozer{x, y};
    case Kind::kDemolish:
      return command::Demolish{AnyBuilding(view)};
    case Kind::kHireStaff:
      if (R100() >= 92) return command::HireStaff{std::string(kNoSuchProfession)};
      return command::HireStaff{std::string(kProfessions[R(kProfessions.size())])};
    case Kind::kDismissStaff:
      return command::DismissStaff{AnyStaff(view)};
    case Kind::kStaffWage: {
      const std::uint32_t staff = AnyStaff(view);
      const std::uint32_t a = R100();
      const std::uint64_t b = rng_.Next();
      // Ordinary wages are 0 to 60; the rest come from the extreme table, which includes both
      // int32 limits.
      const std::int32_t wage = a >= 65 ? kExtremeWholes[b % kExtremeWholes.size()] : static_cast<std::int32_t>(b % 61);
      if (R100() >= 70) return command::CopyStaffWage{staff, wage};
      return command::SetStaffWage{staff, wage};
    }
    case Kind::kStaffShift: {
      const std::uint32_t staff = AnyStaff(view);
      const std::int32_t start = hour();
      const std::int32_t end = hour();
      return command::SetStaffShift{staff, start, end};
    }
    case Kind::kSendStaff: {
      const std::uint32_t staff = AnyStaff(view);
      if (R100() >= 50) {
        // A negative map size (only a forged view has one) counts as 0, so the extent stays positive.
        const std::int64_t side = std::max<std::int64_t>({view.map_width, view.map_height, 0});
        const auto extent = static_cast<std::uint64_t>(side * 64 + 201);
        // With a longer side of 100 the extent is 6601, so each coordinate runs from -200 to 6400.
        // Both axes use the longer side, so on an oblong map the shorter axis can be overshot.
        const auto fx = static_cast<float>(static_cast<std::int64_t>(rng_.Next() % extent) - 200);
        const auto fy = static_cast<float>(static_cast<std::int64_t>(rng_.Next() % extent) - 200);
        return command::SendStaff{staff, fx, fy, 0.0f};
      }
      return command::SendStaffTo{staff, AnyObject(view)};
    }
    case Kind::kBuildingOpen: {
      const std::uint32_t building = AnyBuilding(view);
      return command::SetBuildingOpen{building, R100() < 50};
    }
    case Kind::kCallService: {
      const bool cleaner = R100() >= 50;
      const std::uint32_t building = AnyBuilding(view);
      if (cleaner) return command::CallCleaner{building};
      return command::CallRepair{building};
    }
    case Kind::kPrice: {
      const std::uint32_t building = AnyBuilding(view);
      const std::uint32_t a = R100();
      const std::uint64_t b = rng_.Next();
      // The ordinary slots are 0 to 3. The others run from -2 to 50, which takes in negative and
      // far too large indexes.
      const std::int32_t slot = a < 85 ? static_cast<std::int32_t>(b & 3) : Offset(static_cast<std::int64_t>(b % 53), 2);
      const bool event = R100() >= 75;
      const float price = Price();
      if (event) return command::SetEventPrice{building, slot, price};
      return command::SetPrice{building, slot, price};
    }
    case Kind::kBeerOrShow: {
      const std::uint32_t building = AnyBuilding(view);
      if (R100() >= 50) {
        const std::int32_t slot = Offset(R(5), 1);
        return command::SetShow{building, slot, KeyFrom(view.events, kKeyThreshold)};
      }
      return command::SetBeer{building, KeyFrom(view.beers, kKeyThreshold)};
    }
    case Kind::kObjectControl: {
      const std::uint32_t object = R100() >= 50 ? AnyStaff(view) : AnyBuilding(view);
      const std::int32_t value = whole();
      const std::uint32_t a = R100();
      const std::uint64_t b = rng_.Next();
      const float fraction = a >= 70 ? kExtremePrices[b % kExtremePrices.size()] : static_cast<float>(b % 5) * 0.25f;
      // The whole number and the fraction are both drawn although a control uses just one, so the
      // draws before this pick do not depend on which control comes out.
      return kControls[R(kObjectControlCount)](object, value, fraction);
    }
    case Kind::kPause:
      return command::SetPaused{!view.paused};
    case Kind::kSpeed: {
      const std::uint32_t a = R100();
      const std::uint64_t b = rng_.Next();
      // Ordinary levels are 0 to 2; the rest are 3 or -1, decided by the same b without another
      // draw.
      const std::int32_t level = a < 90 ? static_cast<std::int32_t>(b % 3) : (b % 100 < 50 ? 3 : -1);
      return command::SetGameSpeed{level};
    }
    case Kind::kBreakObject:
    case Kind::kNone:
      break;
  }
  // Reached by break-object and by kNone, so Draw returns a command for every kind.
  return command::BreakObject{AnyObject(view)};
}

void ChaosBot::Think(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) {
  // Ids are remembered across calls and not removed here, so later picks can name objects that
  // have since been demolished or dismissed.
  for (const WorldView::Object& building : view.buildings) seen_.insert(static_cast<std::uint32_t>(building.id));
  for (const std::uint32_t id : JoinedStaff(view)) seen_.insert(id);
  // On a paused game this may put an unpausing command ahead of the others, so a paused game does
  // not stay that way for long stretches.
  if (view.paused && R100() < 60) {
    if (R100() >= 30) {
      commands.emplace_back(command::SetPaused{false});
    } else {
      commands.emplace_back(command::ResumeGame{});
    }
  }
  int n = 1;
  if (R100() < 25) n = static_cast<int>(R(3)) + 1;
  // All commands of one call are drawn from the same view, so a later one can name an object that
  // an earlier one removes.
  for (int i = 0; i < n; ++i) {
    Kind kind = Kind::kNone;
    // A burst repeats one kind and lives in members, so it can run on into later calls. While it
    // lasts, neither a kind nor a new burst is drawn.
    if (burst_remaining_ > 0) {
      --burst_remaining_;
      kind = burst_kind_;
    } else {
      kind = DrawKind();
      if (R100() < 3) {
        burst_kind_ = kind;
        // The command that starts the burst is not counted: a draw of 0 here means three more of
        // the same kind after it.
        burst_remaining_ = static_cast<std::int32_t>(R(6)) + 3;
      }
    }
    commands.push_back(Draw(kind, view, queries));
  }
}

}  // namespace vux::chaos
