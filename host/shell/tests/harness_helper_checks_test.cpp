// The guest steps checked behind the opinion-helpers switch, on a live guest
// of the demo resort: with the switch off they only forward; with it on each
// built step is driven down every branch and must agree with the model, and
// a step that strays is caught with its guest.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/families.h"
#include "automation/world_hash.h"
#include "helper_checks_fixture.h"
#include "host/harness_steps.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "world/messages.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

// Calls guest steps through the function table object::g_guestSeams and judges them by the lines
// that harness commands return through Say. Each test spawns guests, runs frames so that they are
// live, then sets guest and world fields by hand so that a known branch is taken. With checking
// on, each step adds to the counters of its block, and opinion-helpers-report prints and clears
// them. A test therefore has to read a full report once and keep the lines. Fields, world time and
// sprites changed on the way are put back where later steps depend on them.
TEST_F(HelperChecksTest, WithTheSwitchOffTheStepsOnlyForwardAndTheSwitchTakesOnlyOnOrOff) {
  Say("spawn-guests", {"2"});
  Frames(2);
  object::Guest& g = Guest();
  object::g_guestSeams.alterQueueOpinion(g);
  object::g_guestSeams.updatePurchaseOpinion(g);
  object::g_guestSeams.checkLeaveResort(g);
  object::g_guestSeams.setRepeatAction(g, 1, 0.5f);
  const std::vector<std::string> report = Say("opinion-helpers-report");
  // Each block gives two lines, its counters and its PASS or FAILED verdict, and the spotted
  // events by kind add one more.
  ASSERT_EQ(report.size(), 2 * std::size(kBlocks) + 1);
  for (const char* block : kBlocks) {
    // A find result of 0 means that the line starts with this text. The space after bad=0 ends the
    // number, so the rest of the line may vary.
    EXPECT_EQ(Counters(report, block).find(std::string("autotest: ") + block + " calls=0 skipped=0 bad=0 "), 0u)
        << block;
  }
  // Five blocks need calls to pass.
  for (const char* block : {"queue-opinion", "safety-opinion", "price-score", "purchase-opinion", "price-opinion"})
    EXPECT_TRUE(Has(report, std::string("autotest: FAILED ") + block)) << block;
  // This block passes with calls=0, although setRepeatAction ran above, because it is not one of
  // the five that need calls.
  EXPECT_TRUE(Has(report, "autotest: PASS repeat-action"));
  EXPECT_TRUE(Has(report, "autotest: spot-opinion events by kind 0..10,other: 0 0 0 0 0 0 0 0 0 0 0 0 "));
  // No argument, an unknown word and two valid words in one call must each be refused.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"yes"}, std::vector<std::string>{"on", "off"}}) {
    EXPECT_FALSE(test::ExecuteFamilyCommand("opinion-helpers", args)) << args.size();
  }
}

TEST_F(HelperChecksTest, EveryBuiltStepAgreesWithTheModelOnEveryBranch) {
  Say("spawn-guests", {"2"});
  Frames(2);
  object::Building* queue = QueueBuilding();
  ASSERT_NE(queue, nullptr);
  object::Guest& g = Guest();
  // The queue step finds its building through this id. With -1 it would be counted as skipped and
  // reach no branch.
  g.destination_object = static_cast<std::int32_t>(queue->id);
  g.desired_commodity_slot = 0;
  // The switch goes on only after the guest is set up, so the counters below hold just the calls
  // made here.
  Say("opinion-helpers", {"on"});

  // The queue: long, short, within; safety: bad, good, within.
  for (const auto& [low, high] : {std::pair{-2.0f, -1.0f}, std::pair{1e9f, 1e9f}, std::pair{-1e9f, 1e9f}}) {
    g.tolerance[2] = low, g.tolerance[3] = high;
    object::g_guestSeams.alterQueueOpinion(g);
  }
  // The same trick with the safety bounds: a lower bound of 1e9 makes any building bad, an upper
  // bound of -1e9 makes any building good, and the wide pair leaves the opinion alone.
  for (const auto& [low, high] : {std::pair{1e9f, 1e9f}, std::pair{-1e9f, -1e9f}, std::pair{-1e9f, 1e9f}}) {
    g.tolerance[12] = low, g.tolerance[13] = high;
    object::g_guestSeams.alterSafetyOpinion(g);
  }
  // Prices: a cheap and a normal purchase, a dear and a fair asking price.
  for (const float cheap : {1e9f, -1e9f}) {
    g.tolerance[6] = cheap;
    object::g_guestSeams.updatePriceScore(g);
  }
  // The guest keeps only a pointer to this local message, so the message must outlive the calls
  // below and the pointer must be cleared before the test ends.
  messages::Message offer;
  offer.float_data = 5.0f;
  g.current_message = &offer;
  // The asking price of 5 is above a limit of -1e9, hence dear, and below 1e9, hence normal.
  for (const float dear : {-1e9f, 1e9f}) {
    g.tolerance[7] = dear;
    object::g_guestSeams.alterPriceOpinion(g);
  }
  // The purchase: missed, normal, the toilet's stench.
  for (const auto& [missed, stench] : {std::pair{1, 0.0f}, std::pair{0, 0.2f}, std::pair{0, -0.3f}}) {
    g.missed_purchase = static_cast<std::uint8_t>(missed);
    g.clean_score = stench;
    g.queue_score = 0.1f;
    object::g_guestSeams.updatePurchaseOpinion(g);
  }
  // Every spotted-event kind, and one past the table, at three opinion levels.
  for (const float level : {0.5f, 0.05f, 0.99f}) {
    for (int kind = 0; kind <= 11; ++kind) {
      // The opinions are set again before every call, because a step may move them and the next
      // kind would then start from another level. Three levels times twelve kinds give the 36
      // calls expected below.
      for (float& o : g.opinion) o = level;
      offer.data = kind;
      object::g_guestSeams.doSpotOpinion(g);
    }
  }
  g.current_message = nullptr;
  // Bed time by day and hour, nights and lodging; leaving by happiness and stay.
  world::World& world = *GetContext().world;
  // Day and hour belong to the whole world and not to the guest, so they are saved here and
  // restored after the two time-driven steps.
  const std::int32_t day = world.game_day;
  const float hour = world.day_time;
  // The pairs cover a bed time before midnight, one after midnight and a wake time equal to the
  // bed time. Three pairs, four hours, three night counts and two lodgings give 3 * 4 * 3 * 2 = 72
  // calls.
  for (const auto& [wake, bed] : {std::pair{7.0f, 23.0f}, std::pair{9.0f, 1.0f}, std::pair{8.0f, 8.0f}}) {
    for (const float at : {0.5f, 3.0f, 12.0f, 23.5f}) {
      for (const std::int32_t nights : {0, 1, 2}) {
        for (const std::int32_t lodging : {-1, static_cast<std::int32_t>(queue->id)}) {
          g.wake_time = wake, g.bed_time = bed, world.day_time = at, world.game_day = 1;
          g.nights_to_stay = nights, g.staying_at = lodging;
          object::g_guestSeams.checkBedTime(g);
        }
      }
    }
  }
  // Noon lies between the two leaving times below: 5 has passed and 20 is still to come.
  world.day_time = 12.0f;
  for (const float happiness : {0.1f, 0.6f}) {
    // Happiness 0.1 counts as unhappy for all three pairs, and 0.6 spreads them over the other two
    // branches. That makes the 3/1/2 in the table.
    for (const auto& [leave_at, due] : {std::pair{5.0f, 0}, std::pair{20.0f, 0}, std::pair{20.0f, 1}}) {
      g.happiness = happiness, g.nights_to_stay = 0, g.time_to_leave = leave_at;
      g.leave_due = static_cast<std::uint8_t>(due);
      object::g_guestSeams.checkLeaveResort(g);
    }
  }
  world.game_day = day, world.day_time = hour;
  for (const std::uint8_t ill : {0, 1}) {
    g.ill = ill;
    object::g_guestSeams.startStomachIllness(g);
  }
  for (const int slot : {0, 4, 12, 19}) {
    for (const float strength : {0.0f, 0.3f, 1.0f}) {
      // The old value is set to 7 before each call, so a branch that keeps it can be told from one
      // that writes a new value, whatever the call before did.
      g.repeat_action = 7;
      object::g_guestSeams.setRepeatAction(g, slot, strength);
    }
  }

  // The report for one block prints only its coverage and does not clear the counters, since the
  // full report that follows still shows calls=3.
  const std::vector<std::string> coverage = Say("opinion-helpers-report", {"queue"});
  EXPECT_EQ(coverage, std::vector<std::string>{"autotest: queue-opinion-coverage calls=3 short=1 normal=1 long=1 bad=0"});
  const std::vector<std::string> report = Say("opinion-helpers-report");
  for (const std::string& line : report) EXPECT_EQ(line.find("helper mismatch"), std::string::npos) << line;
  struct Want {
    const char* block;
    const char* counters;
  };
  // Each text is compared as the start of the counter line. The branch counts add up to the calls
  // where the block has branches, as 3 + 1 + 2 = 6 for leave-resort. Spot-opinion counts by kind
  // instead, and bed-time is checked by calls alone.
  for (const Want& w : {Want{"queue-opinion", "calls=3 skipped=0 bad=0 branches(short/ok/long)=1/1/1 "},
                        Want{"safety-opinion", "calls=3 skipped=0 bad=0 branches(good/ok/bad)=1/1/1 "},
                        Want{"price-score", "calls=2 skipped=0 bad=0 branches(normal/cheap/-)=1/1/0 "},
                        Want{"price-opinion", "calls=2 skipped=0 bad=0 branches(normal/dear/-)=1/1/0 "},
                        Want{"purchase-opinion", "calls=3 skipped=0 bad=0 branches(missed/normal/stench)=1/1/1 "},
                        Want{"spot-opinion", "calls=36 skipped=0 bad=0 branches(-/-/-)=0/0/0 "},
                        Want{"bed-time", "calls=72 skipped=0 bad=0 "},
                        Want{"leave-resort", "calls=6 skipped=0 bad=0 branches(unhappy/souvenirs/other)=3/1/2 "},
                        Want{"bad-guts", "calls=2 skipped=0 bad=0 branches(healthy/ill/-)=1/1/0 "},
                        Want{"repeat-action", "calls=12 skipped=0 bad=0 branches(keeps/MAX*value/-)=6/6/0 "}}) {
    EXPECT_EQ(Counters(report, w.block).find(std::string("autotest: ") + w.block + " " + w.counters), 0u)
        << Counters(report, w.block);
    EXPECT_TRUE(Has(report, std::string("autotest: PASS ") + w.block)) << w.block;
  }
  // Each of the eleven kinds three times; kind 11 is "other", and so is the
  // wet T-shirt (kind 5) for a woman, who ignores it.
  const std::string kinds = g.IsFemale() ? "3 3 3 3 3 0 3 3 3 3 3 6 " : "3 3 3 3 3 3 3 3 3 3 3 3 ";
  EXPECT_TRUE(Has(report, "autotest: spot-opinion events by kind 0..10,other: " + kinds))
      << ::testing::PrintToString(report);
  // A report starts the blocks afresh.
  EXPECT_EQ(Counters(Say("opinion-helpers-report"), "queue-opinion").find("autotest: queue-opinion calls=0 "), 0u);
}

// The two ways a block can fail are kept apart: a step that cannot be judged counts as skipped,
// and a step that differs from the model counts as bad and is named.
TEST_F(HelperChecksTest, AStepThatStraysIsReportedWithItsGuestAndABuildingLessGuestIsSkipped) {
  Say("spawn-guests", {"1"});
  Frames(2);
  object::Building* queue = QueueBuilding();
  ASSERT_NE(queue, nullptr);
  object::Guest& g = Guest();
  Say("opinion-helpers", {"on"});
  // No building has the id -1, so this call raises skipped and leaves calls at 0, which is enough
  // to fail the queue block.
  g.destination_object = -1;
  object::g_guestSeams.alterQueueOpinion(g);
  // A fight seen by a guest without its thought icon: the opinions move as
  // the model says, but no icon shows.
  g.destination_object = static_cast<std::int32_t>(queue->id);
  // The icon is moved out and held here, so the guest has none during the step and gets the same
  // sprite back afterwards.
  std::unique_ptr<object::GuestSprite> icon = std::move(g.thought_bubble);
  messages::Message fight;
  fight.data = 3;
  g.current_message = &fight;
  std::vector<std::string> at_once;
  {
    // The capture covers this one call, which shows that a mismatch is logged at once and not only
    // when the report is asked for.
    LogCapture capture;
    object::g_guestSeams.doSpotOpinion(g);
    at_once = capture.lines();
  }
  g.current_message = nullptr;
  g.thought_bubble = std::move(icon);
  // The building named is the guest's destination, set to the queue building above.
  const std::string who = "guest=" + std::to_string(g.id) + " building=" + std::to_string(queue->id);
  ASSERT_EQ(at_once.size(), 1u);
  EXPECT_EQ(at_once[0].rfind("autotest: helper mismatch (icon and timer): " + who + " actionState=", 0), 0u) << at_once[0];
  const std::vector<std::string> lines = Say("opinion-helpers-report");
  EXPECT_EQ(Counters(lines, "queue-opinion").find("autotest: queue-opinion calls=0 skipped=1 bad=0 "), 0u)
      << Counters(lines, "queue-opinion");
  EXPECT_TRUE(Has(lines, "autotest: FAILED queue-opinion"));
  // The whole line is compared here. It ends with the first bad case, so the report alone tells
  // which field differed and for which guest.
  EXPECT_EQ(Counters(lines, "spot-opinion"),
            "autotest: spot-opinion calls=1 skipped=0 bad=1 branches(-/-/-)=0/0/0 first bad (icon and timer): " + who);
  EXPECT_TRUE(Has(lines, "autotest: FAILED spot-opinion"));
}

TEST_F(HelperChecksTest, ForcedRunsCoverTheBranchesAndLeaveTheWorldAsTheyFoundIt) {
  Say("spawn-guests", {"4"});
  Frames(2);
  // This report is run for its side effect: it clears the counters, so the totals below come from
  // the forced runs alone.
  Say("opinion-helpers-report");
  const std::string before = WorldBesidesTheGenerator();
  // The last two positions and one past the end: two guests, then the end of the list.
  const std::size_t guests = GetContext().object_manager->active_guests.size();
  ASSERT_GE(guests, 4u);
  std::vector<int> faces;
  // The mood faces are noted apart from the world snapshot, with -1 for a guest that has none.
  for (std::size_t i = guests - 2; i < guests; ++i) {
    const auto& guest = dynamic_cast<const object::Guest&>(*GetContext().object_manager->active_guests[i]);
    faces.push_back(guest.thought_bubble ? guest.thought_bubble->Frame() : -1);
  }
  // Starting at guests - 2 with a count of 3 asks for one position more than there is. The run
  // must stop at the end of the list without a FAILED line.
  std::vector<std::string> lines = Say("opinion-helpers-force", {std::to_string(guests - 2), "3"});
  for (std::size_t i = guests - 2; i < guests; ++i) {
    const auto& guest = dynamic_cast<const object::Guest&>(*GetContext().object_manager->active_guests[i]);
    EXPECT_EQ(guest.thought_bubble ? guest.thought_bubble->Frame() : -1, faces[i - (guests - 2)]) << i;
  }
  for (const std::string& line : lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
  EXPECT_EQ(WorldBesidesTheGenerator(), before);
  lines = Say("opinion-helpers-report");
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("autotest: FAILED ", 0), std::string::npos) << line;
  // Two guests were forced, so each total is twice that of one guest: 8 queue calls are 2 * 4, and
  // 432 bed-time calls are 2 * 216. The single guest further down gives 216 again.
  EXPECT_EQ(Counters(lines, "queue-opinion").find("autotest: queue-opinion calls=8 skipped=0 bad=0 branches(short/ok/long)=4/2/2 "), 0u)
      << Counters(lines, "queue-opinion");
  EXPECT_EQ(Counters(lines, "bed-time").find("autotest: bed-time calls=432 skipped=0 bad=0 branches(idle/night/last-night)=384/24/24 "), 0u)
      << Counters(lines, "bed-time");
  EXPECT_EQ(Counters(lines, "leave-resort").find("autotest: leave-resort calls=48 "), 0u);
  EXPECT_EQ(Counters(lines, "bad-guts").find("autotest: bad-guts calls=200 skipped=0 bad=0 branches(healthy/ill/-)=40/160/0 "), 0u);
  EXPECT_EQ(Counters(lines, "repeat-action").find("autotest: repeat-action calls=624 skipped=0 bad=0 branches(keeps/MAX*value/-)=216/408/0 "), 0u)
      << Counters(lines, "repeat-action");
  // The switch is back off: a real step is not counted.
  object::g_guestSeams.checkBedTime(Guest());
  EXPECT_EQ(Counters(Say("opinion-helpers-report"), "bed-time").find("autotest: bed-time calls=0 "), 0u);

  // A guest without its mood face skips only the purchase and spot block.
  object::Guest& g = Guest();
  // The face is taken away only for the forced run and handed back before anything else looks at
  // the guest.
  std::unique_ptr<object::GuestSprite> face = std::move(g.thought_bubble);
  lines = Say("opinion-helpers-force");
  g.thought_bubble = std::move(face);
  EXPECT_EQ(lines, std::vector<std::string>{"autotest: FAILED opinion-helpers-force: guest " + std::to_string(g.id) +
                                            " has no mood sprite"});
  lines = Say("opinion-helpers-report");
  EXPECT_EQ(Counters(lines, "purchase-opinion").find("autotest: purchase-opinion calls=0 "), 0u);
  EXPECT_EQ(Counters(lines, "bed-time").find("autotest: bed-time calls=216 "), 0u);

  // Without a building that queues nothing runs and nothing changes.
  std::vector<std::pair<tables::BuildingDef*, std::int32_t>> queues;
  for (object::Base* base : GetContext().object_manager->active_buildings) {
    auto* b = dynamic_cast<object::Building*>(base);
    if (b == nullptr || b->def == nullptr || b->def->max_queue == 0) continue;
    auto* def = const_cast<tables::BuildingDef*>(b->def);
    queues.emplace_back(def, std::exchange(def->max_queue, 0));
  }
  // The snapshot is taken after the queues are removed and compared with one taken before they
  // return, so only the command itself could make a difference.
  const std::string untouched = WorldBesidesTheGenerator();
  lines = Say("opinion-helpers-force", {"0", "4"});
  const std::string after = WorldBesidesTheGenerator();
  for (auto& [def, queue] : queues) def->max_queue = queue;
  EXPECT_EQ(after, untouched);
  // The refusal comes once for each of the four guests asked for.
  EXPECT_EQ(lines, std::vector<std::string>(4, "autotest: FAILED opinion-helpers-force needs a building with a queue"));
  EXPECT_EQ(Counters(Say("opinion-helpers-report"), "bed-time").find("autotest: bed-time calls=0 "), 0u);
  // Positions that name no guest, and numbers that are not numbers.
  EXPECT_EQ(Say("opinion-helpers-force", {std::to_string(guests)}),
            std::vector<std::string>{"autotest: FAILED opinion-helpers-force needs a guest"});
  // The number must be valid as a whole: 1e3 starts with a digit but is refused, and 99999999999
  // does not fit in 32 bits.
  for (const char* bad : {"x", "1e3", "99999999999"})
    EXPECT_EQ(Say("opinion-helpers-force", {"0", bad}),
              std::vector<std::string>{"autotest: FAILED opinion-helpers-force invalid arguments"}) << bad;
}

}  // namespace
}  // namespace vux::game::testing
