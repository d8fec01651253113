// The fight and vandal steps checked behind the opinion-helpers switch, on
// live guests of the demo resort: each step driven down each branch agrees
// with the model, a step that strays from it is caught, and the forced runs
// reach the branches the demo allows and put back everything they touch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "helper_checks_fixture.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "testsupport/log_capture.h"
#include "world/feedback.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

class HarnessFightChecksTest : public HelperChecksTest {
 protected:
  void SetUp() override {
    HelperChecksTest::SetUp();
    services_ = object::GetGuestServices();
    Say("spawn-guests", {"6"});
    Frames(2);
    Say("opinion-helpers-report");
  }
  void TearDown() override {
    object::SetGuestServices(services_);
    HelperChecksTest::TearDown();
  }
  static std::vector<object::Scenery*> Items(const char* name) {
    std::vector<object::Scenery*> items;
    for (object::Base* o : object::object_manager::FindObjectsByName(GetContext().object_manager, name))
      if (auto* item = dynamic_cast<object::Scenery*>(o)) items.push_back(item);
    return items;
  }
  static void MoveTo(object::Base& o, float x, float y) {
    if (auto* mover = dynamic_cast<object::Mover*>(&o)) return mover->Teleport(x, y, o.position[2]);
    const float xyz[3] = {x, y, o.position[2]};
    o.SetPosition(xyz);
  }

  // The middle of a path tile with nobody within two tiles.
  static map::WorldPoint QuietStandingPoint() {
    const map::Grid& grid = *GetContext().map_grid;
    for (std::uint32_t row = 2; row + 2 < grid.height; ++row) {
      for (std::uint32_t column = 2; column + 2 < grid.width; ++column) {
        const std::uint32_t flags = grid.CellAt(column, row).flags;
        if ((flags & 0x80u) == 0 || (flags & 0x8000u) != 0) continue;
        if (object::object_manager::GetObjectsNearTile(GetContext().object_manager, static_cast<int>(column),
                                                       static_cast<int>(row), 2)
                .empty())
          return grid.TileToWorldCenter(column, row);
      }
    }
    ADD_FAILURE() << "no quiet path tile";
    return {};
  }

  // The game's own guest services, which some cases replace for a while.
  object::GuestServices services_;
};

// The alcohol sellers closed, so that a fighter falls back on the first building.
class BarsClosed {
 public:
  BarsClosed() {
    for (object::Base* o : GetContext().object_manager->active_buildings) {
      auto* b = dynamic_cast<object::Building*>(o);
      if (b != nullptr && b->def != nullptr && ascii::EqualsNoCase(b->def->key, "BEACHBAR"))
        closed_.emplace_back(b, std::exchange(b->open_status, 1u));
    }
  }
  ~BarsClosed() {
    for (auto& [b, status] : closed_) b->open_status = status;
  }

 private:
  std::vector<std::pair<object::Building*, decltype(object::Building::open_status)>> closed_;
};

TEST_F(HarnessFightChecksTest, EachFightAndVandalStepAgreesWithTheModelOnEveryBranch) {
  object::Guest& g = Guest(0);
  // A guest fights only one of its own sex.
  std::size_t same = 1;
  while (Guest(same).IsFemale() != g.IsFemale()) ++same;
  object::Guest& other = Guest(same);
  const std::vector<object::Scenery*> bins = Items("Bin"), benches = Items("Bench");
  ASSERT_FALSE(bins.empty());
  ASSERT_FALSE(benches.empty());
  object::Scenery& bin = *bins.front();
  Say("opinion-helpers", {"on"});
  struct Case {
    const char* what;
    std::function<void()> arrange;
    void (*step)(object::Guest&);
  };
  const auto fight_point = [](object::Guest& guest) { object::g_guestSeams.findFightPoint(guest); };
  const auto fight_person = [](object::Guest& guest) { object::g_guestSeams.findFightPerson(guest); };
  const auto news = [](object::Guest& guest) { object::g_guestSeams.sendOutFightingMsgs(guest); };
  const auto look = [](object::Guest& guest) { object::g_guestSeams.lookForVandalItem(guest); };
  const auto wreck = [](object::Guest& guest) { object::g_guestSeams.vandaliseBin(guest); };
  // The other guest just right of the first, on a quiet spot of standing
  // ground, looking (or not) for a fight.
  const map::WorldPoint home = QuietStandingPoint();
  const auto beside = [&](std::uint32_t state) {
    MoveTo(g, home.x, home.y);
    MoveTo(other, home.x + 20.0f, home.y);
    other.state = state;
  };
  const auto at = [&](const object::Scenery& item, float vandal, float fight) {
    MoveTo(g, item.position[0], item.position[1]);
    g.desires[object::kDesireVandal] = vandal, g.desires[object::kDesireFight] = fight;
  };
  const std::vector<Case> cases = {
      {"no desire", [&] { g.desires[object::kDesireFight] = 0.0f; }, fight_point},
      {"near the bar", [&] { g.desires[object::kDesireFight] = 0.5f; }, fight_point},
      {"nobody to fight", [&] { beside(0); }, fight_person},
      {"an opponent", [&] { beside(31); }, fight_person},
      {"alone", [&] { MoveTo(g, 1500.0f, 7000.0f); }, news},
      {"a crowd", [&] { beside(0); }, news},
      {"a bin", [&] { at(bin, 0.4f, 0.7f); }, look},
      {"a bench", [&] { at(*benches.front(), 0.4f, 0.7f); }, look},
      {"nothing in reach", [&] { MoveTo(g, 1.0f, 1.0f), g.desires[object::kDesireFight] = 0.5f; }, look},
      {"no object", [&] { g.activity_person = -1; }, wreck},
      {"a full bin", [&] { g.activity_person = static_cast<std::int32_t>(bin.id), g.action_state = 2; }, wreck},
      {"a state with no key", [&] { g.activity_person = static_cast<std::int32_t>(bin.id), g.action_state = 7; }, wreck},
  };
  for (const Case& c : cases) {
    // Each case starts from the same guests and items.
    const std::uint32_t other_state = other.state, bin_state = bin.state, bench_state = benches.front()->state;
    c.arrange();
    LogCapture capture;
    c.step(g);
    for (const std::string& line : capture.lines()) ADD_FAILURE() << c.what << ": " << line;
    other.state = other_state, bin.state = bin_state, benches.front()->state = bench_state;
  }
  {
    // With the bar closed the fighter heads for the first building.
    const BarsClosed closed;
    g.desires[object::kDesireFight] = 0.5f;
    object::g_guestSeams.findFightPoint(g);
  }
  const std::vector<std::string> report = Say("opinion-helpers-report");
  struct Want {
    const char* block;
    const char* counters;
  };
  for (const Want& w : {Want{"fight-point", "calls=3 skipped=0 bad=0 branches(no-desire/building/fallback)=1/1/1 "},
                        Want{"fight-person", "calls=2 skipped=0 bad=0 branches(none/found/-)=1/1/0 "},
                        Want{"fight-msgs", "calls=2 skipped=0 bad=0 branches(alone/crowd/-)=1/1/0 "},
                        Want{"vandal-look", "calls=3 skipped=0 bad=0 branches(bin/bench-or-lamp/none)=1/1/1 "},
                        Want{"vandalise-bin",
                             "calls=3 skipped=0 bad=0 branches(no-object/animation/unrecognized-state)=1/1/1 "}}) {
    EXPECT_EQ(Counters(report, w.block), std::string("autotest: ") + w.block + " " + w.counters);
    EXPECT_TRUE(Has(report, std::string("autotest: PASS ") + w.block)) << w.block;
  }
}

// A claim that marks the item without waking it, and a vandalised item the
// game's search does not see as such: both stray from the model.
TEST_F(HarnessFightChecksTest, AStepThatStraysIsCaughtWithItsGuest) {
  object::Guest& g = Guest(0);
  const std::vector<object::Scenery*> bins = Items("Bin");
  ASSERT_GE(bins.size(), 2u);
  object::Scenery& bin = *bins.front();
  Say("opinion-helpers", {"on"});
  struct Case {
    const char* what;
    void (*claim)(object::Base&, bool);
    std::vector<std::string> mismatches;  // the checks that fail, in order
  };
  const Case cases[] = {
      {"no claim", nullptr, {}},
      {"a claim that wakes the item",
       [](object::Base& o, bool c) {
         auto& item = dynamic_cast<object::Scenery&>(o);
         if (item.vandalised == static_cast<std::uint8_t>(c)) return;
         item.vandalised = static_cast<std::uint8_t>(c);
         messages::Message wake;
         wake.sender = wake.receiver = static_cast<std::int32_t>(o.id);
         wake.type = 84;
         messages::message_facade::Post(messages::message_facade::Current(), wake);
       },
       {}},
      {"a silent claim", [](object::Base& o, bool c) { dynamic_cast<object::Scenery&>(o).vandalised = c ? 1 : 0; },
       {"message count", "claim wakes the object (MT_LOOK_AROUND)"}},
  };
  const std::string who = "guest=" + std::to_string(g.id);
  for (const Case& c : cases) {
    object::GuestServices s = services_;
    s.set_vandal_claim = c.claim;
    object::SetGuestServices(s);
    bin.vandalised = 0;
    g.activity_person = static_cast<std::int32_t>(bin.id), g.action_state = 3;
    LogCapture capture;
    object::g_guestSeams.vandaliseBin(g);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), c.mismatches.size()) << c.what << ": " << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind("autotest: helper mismatch (" + c.mismatches[i] + "): " + who + " ", 0), 0u)
          << lines[i];
    }
  }
  object::SetGuestServices(services_);
  std::vector<std::string> report = Say("opinion-helpers-report");
  EXPECT_EQ(Counters(report, "vandalise-bin").rfind("autotest: vandalise-bin calls=3 skipped=0 bad=2 ", 0), 0u)
      << Counters(report, "vandalise-bin");
  EXPECT_TRUE(Has(report, "autotest: FAILED vandalise-bin"));

  // The game asks its services whether an item is vandalised; one that
  // answers no for a vandalised bin lets the vandal pick it.
  object::GuestServices s = services_;
  s.scenery_vandalised = [](const object::Base&) { return false; };
  object::SetGuestServices(s);
  bin.vandalised = 1;
  MoveTo(g, bin.position[0], bin.position[1]);
  const std::uint32_t state = bin.state;
  object::g_guestSeams.lookForVandalItem(g);
  bin.state = state, bin.vandalised = 0;
  object::SetGuestServices(services_);
  report = Say("opinion-helpers-report");
  EXPECT_EQ(Counters(report, "vandal-look").find("autotest: vandal-look calls=1 skipped=0 bad="), 0u);
  EXPECT_TRUE(Has(report, "autotest: FAILED vandal-look"));
}

TEST_F(HarnessFightChecksTest, ForcedRunsReachTheDemosBranchesAndPutBackWhatTheyChange) {
  // Two guests side by side, so that the fight runs find neighbours.
  MoveTo(Guest(1), Guest(0).position[0] + 30.0f, Guest(0).position[1]);
  MoveTo(Guest(2), Guest(0).position[0], Guest(0).position[1] + 30.0f);
  Say("opinion-helpers-report");
  const float no_route = GetContext().no_route_tick;
  // What the catalog sells, which the fight point's run changes for a while.
  const auto sales = [] {
    std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> out;
    for (const tables::BuildingDef& def : world::world_params::Current()->buildings)
      out.emplace_back(def.commodity_slot_count, def.slot_commodities);
    return out;
  };
  const auto sold = sales();
  // What the world's snapshot leaves out: the items' fill, flag and facing,
  // every person's facing, the buildings' thoughts and the message strip.
  const auto unsnapped = [] {
    std::vector<std::int64_t> out;
    for (const char* name : {"Bin", "Bench"}) {
      for (const object::Scenery* item : Items(name))
        out.insert(out.end(), {item->items, item->vandalised, item->sprite ? item->sprite->Direction() : -1});
    }
    for (const object::Base* o : GetContext().object_manager->active_guests)
      out.push_back(o->sprite ? o->sprite->Direction() : -1);
    for (const object::Base* o : GetContext().object_manager->active_buildings)
      out.push_back(static_cast<std::int64_t>(dynamic_cast<const object::Building&>(*o).thoughts.size()));
    const feedback::Manager* strip = feedback::Feedback::OfWorld().manager();
    out.insert(out.end(), {static_cast<std::int64_t>(strip->pending.size()), static_cast<std::int64_t>(strip->history.size())});
    return out;
  };
  const std::vector<std::int64_t> kept = unsnapped();
  const std::string before = WorldBesidesTheGenerator();
  std::vector<std::string> lines = Say("opinion-helpers-force", {"0", "2"});
  for (const std::string& line : lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
  EXPECT_TRUE(sales() == sold);
  const std::vector<std::int64_t> now = unsnapped();
  ASSERT_EQ(now.size(), kept.size());
  for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], kept[i]) << "at " << i;
  EXPECT_TRUE(WorldBesidesTheGenerator() == before) << "the world changed";
  EXPECT_EQ(GetContext().no_route_tick, no_route);
  lines = Say("opinion-helpers-report");
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("autotest: FAILED ", 0), std::string::npos) << line;
  // The demo has no street lamp and its bar stays open: no fallback.
  for (const char* want :
       {"autotest: fight-point calls=280 skipped=0 bad=0 branches(no-desire/building/fallback)=100/180/0 ",
        "autotest: fight-person calls=12 skipped=0 bad=0 branches(none/found/-)=",
        "autotest: fight-msgs calls=12 skipped=0 bad=0 branches(alone/crowd/-)=",
        "autotest: vandal-look calls=", "autotest: vandalise-bin calls="}) {
    const std::string block = std::string(want).substr(10, std::string(want).find(' ', 10) - 10);
    EXPECT_EQ(Counters(lines, block).rfind(want, 0), 0u) << Counters(lines, block);
  }
}

TEST_F(HarnessFightChecksTest, MissingPrerequisitesAreReportedAndSkipOnlyTheirBlock) {
  // Every guest apart from the others, and no bin or bench by its name.
  for (std::size_t i = 0; i < GetContext().object_manager->active_guests.size(); ++i)
    MoveTo(Guest(i), 200.0f + 400.0f * static_cast<float>(i % 10), 1000.0f + 400.0f * static_cast<float>(i / 10));
  const std::string before = WorldBesidesTheGenerator();
  std::vector<std::pair<object::Scenery*, std::string>> renamed;
  for (const char* name : {"Bin", "Bench"}) {
    for (object::Scenery* item : Items(name)) {
      renamed.emplace_back(item, item->name);
      item->name[0] = 'X';
      GetContext().object_manager->NameChanged(item);
    }
  }
  // No alcohol: the beer belongs to another family for the run.
  auto* params = world::world_params::Current();
  ASSERT_NE(params, nullptr);
  std::vector<std::pair<tables::CommodityDef*, std::int32_t>> beers;
  const std::int32_t alcohol = world_params_queries::FindCommodityFamilyId(params, "ALCOHOL");
  for (tables::CommodityDef& c : params->commodities)
    if (c.family == alcohol) beers.emplace_back(&c, std::exchange(c.family, alcohol + 1));
  const std::vector<std::string> lines = Say("opinion-helpers-force");
  for (auto& [c, family] : beers) c->family = family;
  for (auto& [item, name] : renamed) {
    item->name[0] = name[0];
    GetContext().object_manager->NameChanged(item);
  }
  EXPECT_TRUE(WorldBesidesTheGenerator() == before) << "the world changed";
  EXPECT_EQ(lines, (std::vector<std::string>{"autotest: FAILED fight-force needs an ALCOHOL commodity and an open building",
                                             "autotest: FAILED fight-force found no guest with neighbours",
                                             "autotest: FAILED vandal-force found no bin/bench/street lamp"}));
  // The other blocks still ran.
  const std::vector<std::string> report = Say("opinion-helpers-report");
  EXPECT_EQ(Counters(report, "fight-point").rfind("autotest: fight-point calls=100 ", 0), 0u) << Counters(report, "fight-point");
  EXPECT_EQ(Counters(report, "bed-time").rfind("autotest: bed-time calls=216 ", 0), 0u);
}

}  // namespace
}  // namespace vux::game::testing
