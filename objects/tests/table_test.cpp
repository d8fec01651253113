/*
 * Plays the guests and waiters of a four-chair table and checks what the table posts and what its
 * chairs, waiter and plates then hold. The fixture places the table under a bar that owns it. A
 * test seats guests with TableSeatGuest, delivers their numbered messages by hand, and reads the
 * posted log through Sent. The log keeps growing, so tests clear it just before the step they want
 * to look at.
 */
#include "objects/table.h"

#include <gtest/gtest.h>

#include "base/call_counter.h"
#include "game/context.h"
#include "objects_testsupport/things_fixtures.h"
#include "scripting/script_text.h"
#include "testsupport/log_capture.h"

namespace vux::object_test {
namespace {

using object::Furniture;

// bar and table are raw pointers to objects made through world; the fixture deletes neither. Each
// test gets a fresh fixture, so chair numbers start again from an empty table.
class TableTest : public ::testing::Test {
 protected:
  TableTest() {
    bar = world.Working(world.Build("BAR", 500.0f, 500.0f));
    table = world.Place<Furniture>("TABLE4", object::kFurniture, 600.0f, 600.0f);
    table->owner = Id(bar);
  }
  static std::int32_t Id(const object::Base* o) { return static_cast<std::int32_t>(o->id); }
  // Messages of one type the table sent to a receiver, in order.
  std::vector<messages::Message> Sent(std::int32_t receiver, std::int32_t type = -1) {
    std::vector<messages::Message> out;
    // A negative type, the default, switches off the type filter but not the sender filter.
    for (const Posted& p : world.To(receiver))
      if (p.message.sender == Id(table) && (type < 0 || p.message.type == type)) out.push_back(p.message);
    return out;
  }
  // The animation name travels as a text handle in data. A handle without text gives an empty
  // string, since building a std::string from null is undefined.
  static std::string Anim(const messages::Message& m) {
    const char* t = script::text::TextOfHandle(static_cast<std::uint32_t>(m.data));
    return t ? t : "";
  }
  // Brings a guest from getting a chair to sitting on it: the three 100s yield two walk orders and
  // the "sit" animation. If the seating fails, the search finds no occupier and chair becomes
  // chairs.size().
  object::Base* SeatedGuest(std::size_t* chair = nullptr) {
    object::Base* g = world.Guest();
    EXPECT_TRUE(ui::TableSeatGuest(*table, Id(g)));
    for (int i = 0; i < 3; ++i) world.Deliver(*table, Id(g), 100);
    if (chair) *chair = static_cast<std::size_t>(std::distance(
                   table->chairs.begin(), std::find_if(table->chairs.begin(), table->chairs.end(),
                                                       [&](const object::Chair& c) { return c.occupier == Id(g); })));
    return g;
  }

  ThingWorld world;
  object::Building* bar = nullptr;
  Furniture* table = nullptr;
};

// The driver draws every table of the other objects per count, and nothing
// without an object manager.
TEST_F(TableTest, DriverDrawsEveryTableOncePerCount) {
  ASSERT_TRUE(object::RegisterFurniture());
  world.Place<Furniture>("TABLE4", object::kFurniture, 700.0f, 600.0f);
  object::Manager* manager = game::GetContext().object_manager;
  ASSERT_NE(manager, nullptr);
  const auto drive = [](int count) {
    return vux::test::ExecuteCallCounterCommand("call-drive", {"objects.table-draw.calls", std::to_string(count)});
  };
  testsupport::LogCapture log;
  // Two tables, the fixture's and the one placed here, times three passes make 6.
  EXPECT_TRUE(drive(3));
  EXPECT_TRUE(log.Holds("autotest: call-drive objects.table-draw.calls 3 calls-delta=6"));
  // The context is shared, so the manager is put back at the end. The checks between are EXPECTs,
  // so a failing one still reaches that line.
  game::GetContext().object_manager = nullptr;
  EXPECT_TRUE(drive(3));
  EXPECT_TRUE(log.Holds("autotest: call-drive objects.table-draw.calls 3 calls-delta=0"));
  game::GetContext().object_manager = manager;
}

TEST_F(TableTest, AFifthGuestAtAFourChairTableIsRefused) {
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ui::TableSeatGuest(*table, Id(world.Guest())));
  EXPECT_FALSE(ui::TableSeatGuest(*table, Id(world.Guest())));
  EXPECT_EQ(table->guests_added, 4);
}

TEST_F(TableTest, AServeTableReseatingItsGuestSendsStateThenTwoNextActions) {
  Furniture* serve = world.Place<Furniture>("SERVE", object::kFurniture, 700.0f, 700.0f);
  object::Base* g = world.Guest();
  ASSERT_TRUE(ui::TableSeatGuest(*serve, Id(g)));
  // Drops the first seating's messages, so the types below come from the second seating alone.
  Day().posted.clear();
  ASSERT_TRUE(ui::TableSeatGuest(*serve, Id(g)));
  std::vector<std::int32_t> types;
  for (const Posted& p : world.To(Id(g))) types.push_back(p.message.type);
  EXPECT_EQ(types, (std::vector<std::int32_t>{3, 57, 57}));
  EXPECT_EQ(Things().action_state[Id(g)], 2);
}

TEST_F(TableTest, AGuestWalksBothPointsSitsAndWalksBackOut) {
  object::Base* g = world.Guest();
  ASSERT_TRUE(ui::TableSeatGuest(*table, Id(g)));  // chair 0: walk points 0 then 1
  Day().posted.clear();
  for (int i = 0; i < 3; ++i) world.Deliver(*table, Id(g), 100);
  const auto moves = Sent(Id(g), 10);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].flags, 610);  // walk point 0 (10, 0) from the table at (600, 600)
  EXPECT_EQ(moves[1].flags, 620);
  const auto anims = Sent(Id(g), 60);
  ASSERT_EQ(anims.size(), 1u);
  EXPECT_EQ(Anim(anims[0]), "sit");
  EXPECT_TRUE(table->chairs[0].seated);

  // Leaving: put on point 2, sent to point 1, then the chair is freed.
  Things().action_state[Id(g)] = 3;
  Day().posted.clear();
  world.Deliver(*table, Id(g), 57);  // posts 100 on the guest's behalf at once
  EXPECT_FLOAT_EQ(g->position[0], 620.0f);
  world.Deliver(*table, Id(g), 100);
  EXPECT_EQ(table->chairs[0].occupier, -1);
  EXPECT_EQ(table->guests_removed, 1);
  const auto done = Sent(Id(bar), 50);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].data, 0);
  EXPECT_EQ(Sent(Id(g), 10).size(), 1u);
  EXPECT_EQ(Sent(Id(g), 10)[0].flags, 610);
}

TEST_F(TableTest, ABusyWaitersSecondCallerWaitsAndIsServedInChairOrder) {
  object::Base* waiter = world.Create("waiter", object::kSnootyStaff);
  world.Deliver(*table, Id(waiter), 30);
  object::Base* a = SeatedGuest();
  object::Base* b = SeatedGuest();
  Day().posted.clear();
  // The waiter serves one chair at a time: the first caller's chair 0 becomes waiter_serving, and
  // the second caller plays "wait_anim" meanwhile.
  world.Deliver(*table, Id(a), 57);
  world.Deliver(*table, Id(b), 57);
  ASSERT_EQ(Sent(Id(a), 60).size(), 1u);
  EXPECT_EQ(Anim(Sent(Id(a), 60)[0]), "call");
  EXPECT_EQ(Anim(Sent(Id(b), 60)[0]), "wait_anim");
  EXPECT_EQ(table->waiter_serving, 0);

  world.Deliver(*table, Id(waiter), 22);  // at walk point 1: on to the serve point
  EXPECT_FALSE(table->draw_waiter);
  world.Deliver(*table, Id(waiter), 22);  // at the serve point: serves
  EXPECT_TRUE(table->draw_waiter);
  world.Deliver(*table, Id(waiter), 83);
  EXPECT_FALSE(table->chairs[0].waiting_for_waiter);
  EXPECT_EQ(table->plate_draw[0], 1);
  // The next chair is picked when the waiter is back at the start, so waiter_serving goes from 0
  // to 1 without a new call from the second guest.
  world.Deliver(*table, Id(waiter), 22);  // back to walk point 1
  world.Deliver(*table, Id(waiter), 22);  // back at the start: the next chair waits
  EXPECT_EQ(table->waiter_serving, 1);
  EXPECT_EQ(table->waiter_pos, 0);
}

TEST_F(TableTest, ServedWithNobodyBeingServedDoesNothing) {
  object::Base* waiter = world.Create("waiter", object::kSnootyStaff);
  Day().posted.clear();
  // waiter_serving is -1 when no chair is being served, so this 83 has no chair to apply to.
  world.Deliver(*table, Id(waiter), 83);
  EXPECT_TRUE(Day().posted.empty());
  EXPECT_EQ(table->waiter_serving, -1);
}

TEST_F(TableTest, AChairWithoutServePointEatsAsWithoutWaiter) {
  std::size_t chair = 0;
  // Chairs fill in order, so three guests leave chair 3 for the one under test.
  for (int i = 0; i < 3; ++i) SeatedGuest();
  Day().posted.clear();
  object::Base* g = SeatedGuest(&chair);
  ASSERT_EQ(chair, 3u);  // the chair without a serve point
  bool delayed_eat = false;
  for (const Posted& p : world.To(Id(g))) delayed_eat |= p.message.type == 56 && p.delay == 30.0f;
  EXPECT_TRUE(delayed_eat);
  Day().posted.clear();
  world.Deliver(*table, Id(g), 57);
  EXPECT_EQ(Anim(Sent(Id(g), 60).at(0)), "eat");
  EXPECT_EQ(table->waiter_serving, -1);
}

TEST_F(TableTest, MessagesFromStrangersAreIgnored) {
  object::Base* g = world.Guest();
  Day().posted.clear();
  // Deliver returns true even for a guest without a chair; being ignored shows in the empty log.
  EXPECT_TRUE(world.Deliver(*table, Id(g), 100));
  EXPECT_TRUE(world.Deliver(*table, Id(g), 57));
  EXPECT_TRUE(Day().posted.empty());
}

TEST_F(TableTest, TurningByTwoTurnsEightDirectionChairsByFour) {
  std::vector<std::int32_t> before;
  for (auto& s : table->chair_sprites) before.push_back(s->Direction());
  // Two orientation steps are four of the eight sprite directions, half a turn: a chair at 6 ends
  // at (6 + 4) % 8 = 2.
  ui::TableSetOrientation(*table, 2);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(table->chair_sprites[i]->Direction(), (before[i] + 4) % 8);
}

TEST_F(TableTest, TestVariableReadsBackWithItsSign) {
  const std::int32_t v = -42;
  table->SetVariable("TABLE_TEST_VAR", &v);
  char16_t out[16] = {};
  table->GetVariableText("TABLE_TEST_VAR", out);
  EXPECT_EQ(std::u16string(out), u"-42");
  EXPECT_THROW(table->GetVariableText("OTHER", out), FatalErrorSeen);
  EXPECT_THROW(table->SetVariable("OTHER", &v), FatalErrorSeen);
}

TEST_F(TableTest, RestoreRefusesRecordsThatDoNotFitTheTable) {
  struct Case {
    std::size_t chairs;
    std::int32_t serving, position;
    bool ok;
  };
  // Each refused case breaks one rule: 3 chairs for a table of 4, waiter_serving 4 when the last
  // chair is 3, -2 below the -1 for nobody, or a chair position of 4. plate_draw has 4 entries
  // throughout, so it is not the reason.
  for (const Case c : {Case{4, -1, 0, true}, Case{3, -1, 0, false}, Case{4, 4, 0, false}, Case{4, -2, 0, false},
                       Case{4, 0, 4, false}}) {
    object::FurnitureSaved s;
    s.chairs.resize(c.chairs);
    if (!s.chairs.empty()) s.chairs[0].position = c.position;
    s.plate_draw.resize(4);
    s.waiter_serving = c.serving;
    std::string error;
    EXPECT_EQ(object::RestoreFurniture(*table, s, error), c.ok) << error;
  }
}

}  // namespace
}  // namespace vux::object_test
