/*
 * Drives a seeded command generator through its number source, its start state and whole runs of
 * thinks, and checks that the output is repeatable, in range and able to pass through the text
 * format and back. Most bot tests build a hand-made view, pass it with a fake query object to
 * Think or Draw, and inspect the returned commands by variant type. One table of kinds and command
 * names is shared by the empty-view, range and burst tests, so a new command name has to be
 * entered there. Seeds are fixed, so the checks on frequencies give the same result on every run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "automation/chaos.h"
#include "chaos_fixture.h"
#include "commands/command_text.h"

namespace vux::chaos {
namespace {

using testing::Building;
using testing::FakeQueries;
using testing::Think;
using testing::Type;

// A small resort: two buildings, three staff, keys of every list.
bot::WorldView Resort(std::uint32_t tick = 0) {
  // The first building stands at (39, 0), the last column and first row of the 40 by 30 map, so
  // its position touches two edges. The staff list at index 1 is left as it is by default while 0
  // and 2 are filled, which gives the bot both kinds of list to choose from.
  bot::WorldView view;
  view.tick = tick;
  view.map_width = 40;
  view.map_height = 30;
  view.buildings = {Building(11, "BAR"), Building(12, "HOTEL")};
  view.buildings[0].x = 39;
  view.buildings[0].y = 0;
  view.staff[0] = {21};
  view.staff[2] = {22, 23};
  view.types = {Type("BAR", 100, 5), Type("HOTEL", 900, 1)};
  view.scenery = {"fountain04", "palm01"};
  view.paths = {"path01"};
  view.beers = {"lager"};
  view.events = {"magic"};
  return view;
}

// These values pin the generator bit for bit. Any change to its arithmetic would turn every seed
// into a different run, even if the numbers still looked random. Zero is a usable seed because the
// state advances by a fixed constant before it is mixed.
TEST(ChaosRng, SplitMix64FromZeroGivesThePublishedSequence) {
  Rng rng(0);
  EXPECT_EQ(rng.Next(), 0xe220a8397b1dcdafull);
  EXPECT_EQ(rng.Next(), 0x6e789e6aa1b965f4ull);
  EXPECT_EQ(rng.Next(), 0x06c45d188009454full);
}

TEST(ChaosRng, EmptyRangesReturnWithoutADraw) {
  struct Case {
    const char* name;
    std::int64_t expected;
    // A lambda without captures converts to this pointer type only when its return type matches
    // exactly, hence the explicit int64 return on each one below.
    std::int64_t (*call)(Rng&);
  };
  const Case cases[] = {
      {"Below(0)", 0, [](Rng& r) -> std::int64_t { return r.Below(0); }},
      {"Between(5, 4)", 5, [](Rng& r) -> std::int64_t { return r.Between(5, 4); }},
      {"Between(full range)", std::numeric_limits<std::int32_t>::min(),
       [](Rng& r) -> std::int64_t {
         // The width is max - min + 1 = 2^32, which is 0 in 32 bits. The full range therefore
         // behaves like an empty one and gives its low end, just as Between(5, 4) gives 5 from a
         // width of 0.
         return r.Between(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
       }},
  };
  for (const Case& c : cases) {
    Rng rng(1234);
    EXPECT_EQ(c.call(rng), c.expected) << c.name;
    // The state still equals the seed, so no number was consumed. An empty range must not shift
    // the draws that follow it.
    EXPECT_EQ(rng.State(), 1234u) << c.name;
  }
  Rng rng(1234);
  const std::int32_t v = rng.Between(-3, 3);
  EXPECT_GE(v, -3);
  EXPECT_LE(v, 3);
  // Counterpart to the table: a range of seven values does move the state.
  EXPECT_NE(rng.State(), 1234u);
  // A range across the int32 ends wraps in 32 bits rather than overflowing.
  const std::int32_t wide = Rng(99).Between(std::numeric_limits<std::int32_t>::min() + 1, std::numeric_limits<std::int32_t>::max());
  // The width here is 2^32 - 1, the largest that does not wrap to 0, so a real draw takes place.
  // The low end is min + 1, so a result of min would lie outside the range.
  EXPECT_GT(wide, std::numeric_limits<std::int32_t>::min());
}

// The seed has 32 bits and so changes just the low half of the state: 0x73000000 xor 0xffffffff is
// 0x8cffffff, while the upper half stays 0x6368616f.
TEST(ChaosBot, StartsFromTheChaosConstantXorTheSeed) {
  EXPECT_EQ(ChaosBot(0).State(), 0x6368616f73000000ull);
  EXPECT_EQ(ChaosBot(0xffffffffu).State(), 0x6368616f8cffffffull);  // "s" is the fifth byte
  EXPECT_EQ(ChaosBot(0).ThinkInterval(), 10);
  EXPECT_EQ(ChaosBot(0).BurstKind(), Kind::kNone);
}

TEST(ChaosBot, KeyOfAnEmptyListNamesNothingWithoutADraw) {
  ChaosBot bot(4);
  // Saved before the call so that the check below can show that an empty list costs no draw.
  const std::uint64_t state = bot.State();
  EXPECT_EQ(bot.Key({}), "NOSUCHKEY");
  EXPECT_EQ(bot.State(), state);
  int misses = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string key = bot.Key({"a", "b"});
    EXPECT_TRUE(key == "a" || key == "b" || key == "NOSUCHKEY") << key;
    misses += key == "NOSUCHKEY";
  }
  // With 1000 keys about 50 misses are expected and the standard deviation is near 7, so the
  // limits of 20 and 90 leave more than four deviations on either side.
  EXPECT_GT(misses, 20);  // about 5 in 100
  EXPECT_LT(misses, 90);
}

TEST(ChaosBot, KindNames) {
  EXPECT_EQ(KindName(Kind::kPlaceBuilding), "place-building");
  EXPECT_EQ(KindName(Kind::kObjectControl), "object-control");
  EXPECT_EQ(KindName(Kind::kBreakObject), "break-object");
  EXPECT_EQ(KindName(Kind::kNone), "none");
  // A value that matches no kind falls back to the same text as kNone, so the name can be printed
  // without checking the value first.
  EXPECT_EQ(KindName(static_cast<Kind>(200)), "none");
}

// The slow reference for the jump-ahead: it takes one step at a time and relies on unsigned
// arithmetic wrapping at 2^32. From state 0 one step gives 2531011.
std::uint32_t StepLcg(std::uint32_t state, int steps) {
  for (int i = 0; i < steps; ++i) state = state * 214013u + 2531011u;
  return state;
}

TEST(ChaosRandState, JumpAheadEqualsSteppedGenerator) {
  for (const std::uint32_t seed : {0u, 1u, 0xdeadbeefu}) {
    EXPECT_EQ(RandStateAfter(seed, 0), seed);
    EXPECT_EQ(RandStateAfter(seed, 1), StepLcg(seed, 1));
    EXPECT_EQ(RandStateAfter(seed, 1000), StepLcg(seed, 1000));
    // The generator has the full period 2^32 (odd increment, multiplier 1 mod 4),
    // so 2^32 + 5 steps land where 5 steps do.
    EXPECT_EQ(RandStateAfter(seed, (std::uint64_t{1} << 32) + 5), StepLcg(seed, 5));
    // One whole period leads back to the seed. The shift has to start from a 64-bit 1, since
    // shifting a 32-bit int by 32 places is undefined.
    EXPECT_EQ(RandStateAfter(seed, std::uint64_t{1} << 32), seed);
  }
}

// Builds a fresh bot on each call, so two calls with one seed start from the same state. Commands
// are kept as text, which lets a failed comparison print them readably.
std::vector<std::string> Texts(std::uint32_t seed, int thinks, const bot::WorldView& view) {
  ChaosBot bot(seed);
  const FakeQueries queries;
  std::vector<std::string> texts;
  for (int i = 0; i < thinks; ++i) {
    for (const command::Command& c : Think(bot, view, queries)) texts.push_back(command::Format(c));
  }
  return texts;
}

TEST(ChaosBot, SameSeedAndViewsGiveTheSameCommands) {
  const bot::WorldView view = Resort();
  const auto first = Texts(7, 200, view);
  EXPECT_EQ(first, Texts(7, 200, view));
  // Guards against a bot that ignores its seed, which would pass the equality check above.
  EXPECT_NE(first, Texts(8, 200, view));
  EXPECT_GE(first.size(), 200u);
}

// Which command names each kind may emit.
const std::map<Kind, std::set<std::string>>& KindCommands() {
  // Each name stands under one kind only. The range test adds up the sizes of these sets and
  // compares the sum with a set of distinct names, so a name listed twice would make that sum too
  // large.
  static const std::map<Kind, std::set<std::string>> table = {
      {Kind::kPlaceBuilding, {"place-building"}},
      {Kind::kPlaceScenery, {"place-scenery"}},
      {Kind::kPaintSurface, {"paint-surface"}},
      {Kind::kDozer, {"dozer"}},
      {Kind::kDemolish, {"demolish"}},
      {Kind::kHireStaff, {"hire-staff"}},
      {Kind::kDismissStaff, {"dismiss-staff"}},
      {Kind::kStaffWage, {"set-staff-wage", "copy-staff-wage"}},
      {Kind::kStaffShift, {"set-staff-shift"}},
      {Kind::kSendStaff, {"send-staff", "send-staff-to"}},
      {Kind::kBuildingOpen, {"set-building-open"}},
      {Kind::kCallService, {"call-repair", "call-cleaner"}},
      {Kind::kPrice, {"set-price", "set-event-price"}},
      {Kind::kBeerOrShow, {"set-beer", "set-show"}},
      {Kind::kObjectControl,
       {"set-repair-interval", "set-beer-strength", "set-beer-price", "set-building-open-policy", "set-beach-open-policy",
        "set-cleaner-toilets", "set-cleaner-bins", "set-cleaner-litter", "set-mechanic-repair", "set-mechanic-vandals",
        "set-mechanic-water", "set-rep-guest-time", "set-security-harshness"}},
      {Kind::kPause, {"set-paused"}},
      {Kind::kSpeed, {"set-game-speed"}},
      {Kind::kBreakObject, {"break-object"}},
  };
  return table;
}

std::string NameOf(const command::Command& c) {
  // The visitor is compiled for every alternative of the variant, so a command type without kName
  // fails to build instead of going unnamed.
  return std::visit([](const auto& r) { return std::string(r.kName); }, c);
}

TEST(ChaosBot, EmptyViewStillGivesOneValidCommandPerDraw) {
  const bot::WorldView empty;
  const FakeQueries queries;
  ChaosBot bot(3);
  // A kind may choose between several commands at random, so one draw per kind would leave some of
  // them untried. Forty rounds give the rarer choices a chance to appear.
  for (int round = 0; round < 40; ++round) {
    for (const auto& [kind, names] : KindCommands()) {
      const command::Command c = bot.Draw(kind, empty, queries);
      EXPECT_TRUE(names.count(NameOf(c))) << KindName(kind) << " gave " << command::Format(c);
      std::string error;
      const auto back = command::Parse(command::Format(c), &error);
      // Must stop the test on failure, because the next line dereferences the parsed command.
      ASSERT_TRUE(back) << error;
      EXPECT_EQ(*back, c);
      if (const auto* place = std::get_if<command::PlaceBuilding>(&c)) {
        EXPECT_EQ(place->key, "NOSUCHKEY");
      }
      if (const auto* scenery = std::get_if<command::PlaceScenery>(&c)) {
        EXPECT_EQ(scenery->key, "NOSUCHKEY");
      }
      // This kind can also yield a show command, so the key is checked only when the draw turned
      // out to be a beer.
      if (const auto* beer = std::get_if<command::SetBeer>(&c)) {
        EXPECT_EQ(beer->key, "NOSUCHKEY");
      }
      // A map of size 0 counts as 1: tiles are 0, 1 or the hostile range.
      if (const auto* dozer = std::get_if<command::Dozer>(&c)) {
        EXPECT_GE(dozer->x, -1000);
        EXPECT_LE(dozer->x, 1000);
      }
    }
  }
}

// Every argument over many thinks stays in its documented range, the hostile
// offsets included (they are taken in signed arithmetic), and every command
// formats and parses back.
TEST(ChaosBot, ArgumentsStayInTheirRanges) {
  const bot::WorldView view = Resort();
  const FakeQueries queries;
  ChaosBot bot(1);
  std::set<std::string> names;
  // Forty tiles of 64 units plus 201 make 2761, so after the offset of -200 a coordinate lies from
  // -200 up to but not including 2561. The same limit is used for y.
  const float extent = 40 * 64 + 201;
  const std::set<std::int32_t> directions = {0, 1, 2, 3, 4, 5, 6, 7, -1, 100};
  const std::set<std::int32_t> levels = {0, 1, 2, 3, -1};
  // Besides the hours 0 to 23, the values -1, 24 and 99 are accepted as deliberately invalid input
  // for the command's receiver.
  const auto is_hour = [](std::int32_t h) { return (h >= 0 && h <= 23) || h == -1 || h == 24 || h == 99; };
  // For sides of 40 and 30 the upper limit comes to 1000 both times, since side + 6 is only 46 or
  // 36.
  const auto on_map_or_hostile = [](std::int32_t v, std::int32_t side) { return v >= -1000 && v <= std::max(side + 6, 1000); };
  for (int i = 0; i < 5000; ++i) {
    for (const command::Command& c : Think(bot, view, queries)) {
      names.insert(NameOf(c));
      const auto back = command::Parse(command::Format(c), nullptr);
      ASSERT_TRUE(back) << command::Format(c);
      EXPECT_EQ(*back, c);
      if (const auto* p = std::get_if<command::PlaceBuilding>(&c)) {
        EXPECT_TRUE(directions.count(p->dir)) << p->dir;
        EXPECT_TRUE(on_map_or_hostile(p->x, 40)) << p->x;
        EXPECT_TRUE(on_map_or_hostile(p->y, 30)) << p->y;
      } else if (const auto* s = std::get_if<command::SendStaff>(&c)) {
        EXPECT_GE(s->x, -200.0f);
        EXPECT_LT(s->x, extent - 200.0f);
        EXPECT_GE(s->y, -200.0f);
        EXPECT_LT(s->y, extent - 200.0f);
        EXPECT_EQ(s->z, 0.0f);
      } else if (const auto* price = std::get_if<command::SetPrice>(&c)) {
        EXPECT_GE(price->slot, -2);
        EXPECT_LE(price->slot, 50);
      } else if (const auto* show = std::get_if<command::SetShow>(&c)) {
        EXPECT_GE(show->slot, -1);
        EXPECT_LE(show->slot, 3);
      } else if (const auto* shift = std::get_if<command::SetStaffShift>(&c)) {
        EXPECT_TRUE(is_hour(shift->start) && is_hour(shift->end));
      } else if (const auto* speed = std::get_if<command::SetGameSpeed>(&c)) {
        EXPECT_TRUE(levels.count(speed->level)) << speed->level;
      } else if (const auto* d = std::get_if<command::Dozer>(&c)) {
        EXPECT_TRUE(on_map_or_hostile(d->x, 40) && on_map_or_hostile(d->y, 30)) << command::Format(c);
      }
    }
  }
  // Every kind and both variants of the two-way kinds come up (resume-game only when paused).
  std::size_t expected = 0;
  // The sizes add up to 35, 13 of them from object control. A name that never came up in the 5000
  // thinks would leave the collected set smaller.
  for (const auto& [kind, list] : KindCommands()) expected += list.size();
  EXPECT_EQ(names.size(), expected);
}

TEST(ChaosBot, PausedViewPutsTheUnpauseFirst) {
  bot::WorldView view = Resort();
  view.paused = true;
  const FakeQueries queries;
  ChaosBot bot(5);
  int unpaused = 0;
  for (int i = 0; i < 200; ++i) {
    const auto commands = Think(bot, view, queries);
    for (std::size_t k = 1; k < commands.size(); ++k) {
      // An unpause may stand only at the front, so the scan begins at the second command.
      EXPECT_FALSE(std::holds_alternative<command::ResumeGame>(commands[k]));
    }
    // Both ways of ending a pause count. The view is never updated from the commands, so it stays
    // paused and all 200 thinks face the same choice.
    if (std::holds_alternative<command::ResumeGame>(commands[0]) || commands[0] == command::Command{command::SetPaused{false}}) {
      ++unpaused;
    }
  }
  EXPECT_GT(unpaused, 80);  // about 60 in 100 thinks
  EXPECT_LT(unpaused, 160);
}

// A burst started by the last command of one think carries on with the first
// of the next, before any new kind is drawn.
TEST(ChaosBot, BurstStartedLastContinuesInTheNextThink) {
  const bot::WorldView view = Resort();
  const FakeQueries queries;
  bool found = false;
  for (std::uint32_t seed = 0; seed < 200 && !found; ++seed) {
    ChaosBot bot(seed);
    for (int i = 0; i < 300 && !found; ++i) {
      const std::int32_t before = bot.BurstRemaining();
      Think(bot, view, queries);
      // Accepts only a burst that began during this think and has at least three commands left.
      // One already running beforehand would not show the hand-over from a fresh start.
      if (before != 0 || bot.BurstRemaining() < 3) continue;
      found = true;
      // Kind and remaining count are read before the next think, which uses up part of the burst
      // and changes them.
      const Kind kind = bot.BurstKind();
      const std::int32_t remaining = bot.BurstRemaining();
      const auto next = Think(bot, view, queries);
      ASSERT_FALSE(next.empty());
      // The shorter of the two decides: with 5 left and 2 commands returned, both must belong to
      // the burst and 3 remain afterwards.
      const std::size_t burst = std::min<std::size_t>(next.size(), static_cast<std::size_t>(remaining));
      for (std::size_t k = 0; k < burst; ++k) {
        EXPECT_TRUE(KindCommands().at(kind).count(NameOf(next[k]))) << KindName(kind) << " " << command::Format(next[k]);
      }
      EXPECT_EQ(bot.BurstRemaining(), remaining - static_cast<std::int32_t>(burst));
    }
  }
  // Without this the test would pass even if no seed had ever produced a suitable burst.
  EXPECT_TRUE(found);
}

// About 40 in 100 placements search for a fit: 16 questions when nothing fits.
TEST(ChaosBot, PlaceBuildingSearchesSixteenTilesAtMost) {
  bot::WorldView view = Resort();
  FakeQueries none;
  ChaosBot bot(9);
  int searches = 0;
  for (int i = 0; i < 1000; ++i) {
    // The fake counts questions over its whole life, so the cost of one draw is the difference
    // between two readings.
    const int asked = none.asked;
    bot.Draw(Kind::kPlaceBuilding, view, none);
    const int now = none.asked - asked;
    EXPECT_TRUE(now == 0 || now == 16) << now;
    searches += now == 16;
  }
  // About 400 searches are expected with a standard deviation near 15, so both limits lie more
  // than four deviations away.
  EXPECT_GT(searches, 330);
  EXPECT_LT(searches, 470);

  // On a one-tile map most tiles drawn are (0, 0): a search stops at the first yes.
  bot::WorldView tiny;
  tiny.map_width = 1;
  tiny.map_height = 1;
  tiny.types = {Type("BAR", 100, 5)};
  FakeQueries one;
  // Direction -1 makes the fake say yes to any direction at (0, 0), so the tile alone decides
  // whether a search succeeds.
  one.buildings.insert({0, 0, -1});
  ChaosBot other(9);
  int short_searches = 0;
  for (int i = 0; i < 300; ++i) {
    const int asked = one.asked;
    const auto c = other.Draw(Kind::kPlaceBuilding, tiny, one);
    const int now = one.asked - asked;
    // Zero means no search was made. Sixteen is ambiguous, as the last question may have been
    // answered yes or no, so only counts from 1 to 15 prove an early stop.
    if (now == 0 || now == 16) continue;
    ++short_searches;
    const auto& place = std::get<command::PlaceBuilding>(c);
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    // A placement found by searching uses one of the four real directions, whereas the range test
    // also admits 4 to 7, -1 and 100.
    EXPECT_GE(place.dir, 0);
    EXPECT_LE(place.dir, 3);
  }
  EXPECT_GT(short_searches, 60);
}

}  // namespace
}  // namespace vux::chaos
