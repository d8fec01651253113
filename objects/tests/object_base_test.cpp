#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "objects/object_queries.h"
#include "objects_testsupport/objects_fixtures.h"
#include "scripting/script_text.h"

namespace vux::object {
namespace {

using object_test::FatalErrorSeen;
using object_test::SmallWorld;

// A scripted class stand-in that records the state hooks.
class Recorder : public Prop {
 public:
  using Prop::Prop;
  bool HasState(unsigned s) override { return s != 9; }
  bool OnEnterState(unsigned s) override {
    log.push_back("enter " + std::to_string(s));
    return s != 8;
  }
  bool OnExitState() override {
    log.push_back("exit " + std::to_string(state));
    return true;
  }
  std::vector<std::string> log;
};

std::string FatalOf(Base& o, messages::Message m) {
  try {
    o.ReceiveMessage(&m);
  } catch (const FatalErrorSeen& e) {
    return e.what();
  }
  return "";
}

TEST(ObjectBase, SetPositionKeepsTheIdInExactlyTheCellUnderIt) {
  SmallWorld w;
  Base* o = w.Create("o", kGuest);
  const float a[3] = {100.0f, 200.0f, 55.0f};
  o->SetPosition(a);
  EXPECT_EQ(o->position[2], 2.0f);  // the terrain height at x = 100 (100 mod 7), never the caller's z
  EXPECT_EQ(w.CellIds(100, 200), (std::vector<std::int32_t>{0}));
  const float same_cell[3] = {101.0f, 201.0f, 0.0f};
  o->SetPosition(same_cell);
  EXPECT_EQ(w.CellIds(100, 200), (std::vector<std::int32_t>{0}));
  const float b[3] = {900.0f, 1200.0f, 0.0f};
  o->SetPosition(b);
  EXPECT_TRUE(w.CellIds(100, 200).empty());
  EXPECT_EQ(w.CellIds(900, 1200), (std::vector<std::int32_t>{0}));
  // SetWorldPosition leaves the lists; the next SetPosition still cleans up
  // the cell under the stored position.
  w.CellIds(2000, 2000).push_back(0);
  o->SetWorldPosition(2000.0f, 2000.0f, 0.0f);
  EXPECT_EQ(w.CellIds(900, 1200), (std::vector<std::int32_t>{0}));
  o->SetPosition(a);
  EXPECT_TRUE(w.CellIds(2000, 2000).empty());
  EXPECT_EQ(w.CellIds(100, 200), (std::vector<std::int32_t>{0}));
}

// Objects that share a cell: each stays listed once however the list around
// it changes (a neighbour leaves, others empty or rewrite the list), so a
// remembered place in the list is never taken on trust.
TEST(ObjectBase, ObjectsSharingACellStayListedOnceWhateverHappensToTheList) {
  SmallWorld w;
  Base* a = w.Create("a", kGuest);
  Base* b = w.Create("b", kGuest);
  Base* c = w.Create("c", kGuest);
  const float here[3] = {100.0f, 200.0f, 0.0f};
  const float still_here[3] = {101.0f, 201.0f, 0.0f};
  const float away[3] = {900.0f, 1200.0f, 0.0f};
  auto stay = [&](std::initializer_list<Base*> objects) {
    for (int round = 0; round < 2; ++round)
      for (Base* o : objects) o->SetPosition(round == 0 ? here : still_here);
  };
  stay({a, b, c});
  EXPECT_EQ(w.CellIds(100, 200), (std::vector<std::int32_t>{0, 1, 2}));
  a->SetPosition(away);  // the others' places in the list shift
  stay({b, c});
  EXPECT_EQ(w.CellIds(100, 200), (std::vector<std::int32_t>{1, 2}));
  w.CellIds(100, 200).clear();  // emptied by someone else
  stay({b, c});
  EXPECT_EQ(w.CellIds(100, 200), (std::vector<std::int32_t>{1, 2}));
  w.CellIds(100, 200) = {2, 7};  // c moved up, b's place taken by a stranger
  stay({b, c});
  EXPECT_EQ(w.CellIds(100, 200), (std::vector<std::int32_t>{2, 7, 1}));
  EXPECT_EQ(w.CellIds(900, 1200), (std::vector<std::int32_t>{0}));
}

TEST(ObjectBase, CommonMessagesChangeStateAndOwner) {
  SmallWorld w;
  Recorder r("r");
  r.SetType(kScenery);
  messages::Message change{4, 0, 3, 0, 2};
  EXPECT_TRUE(r.ReceiveMessage(&change));
  EXPECT_EQ(r.log, (std::vector<std::string>{"exit 0", "enter 2"}));
  script::ScriptValue v;
  r.GetValue(&v, 233, 0);
  EXPECT_EQ(v.type, 2);
  EXPECT_EQ(v.payload, 2u);

  EXPECT_EQ(FatalOf(r, {4, 0, 3, 0, 9}), "State 9 is not supported (object type 1, sender 4)");
  EXPECT_EQ(r.log.size(), 2u);  // refused before leaving the state
  EXPECT_EQ(FatalOf(r, {4, 0, 3, 0, 8}), "Entering state 8 failed (object type 1, sender 4)");
  EXPECT_EQ(FatalOf(r, {4, 0, 4, 0, 5}), "An owner change named an object that cannot own others");
  messages::Message owner{4, 0, 4, 0, 6};
  EXPECT_TRUE(r.ReceiveMessage(&owner));
  EXPECT_EQ(r.owner, 6);
  messages::Message other{4, 0, 77};
  EXPECT_FALSE(r.ReceiveMessage(&other));
}

TEST(ObjectBase, ScriptValues) {
  SmallWorld w;
  Base* o = w.Create("o", kScenery);
  const std::int32_t zero = 0, seven = 7;
  struct Case {
    int id;
    long operand;
    int type;
    std::uint32_t payload;
    std::uint64_t draws;
  };
  const Case cases[] = {
      {226, 0, 2, 0, 0},                                           // Me
      {229, 0, 2, 0xFFFFFFFFu, 0},                                 // NO_OBJECT
      {227, reinterpret_cast<long>(&zero), 2, 0, 1},               // random below 0: 0, one draw
      {228, reinterpret_cast<long>(&zero), 0, 1, 1},               // chance of 0: true, one draw
      {227, reinterpret_cast<long>(&seven), 2, 41u % 7u, 1},       // the first draw of the generator is 41
      {500, 0x1234, 500, 0x1234, 0},                               // nobody answers: tag = id
  };
  for (const Case& c : cases) {
    game::SeedGameRand(1);
    const std::uint64_t before = game::RandCalls();
    script::ScriptValue v;
    o->GetValue(&v, c.id, c.operand);
    EXPECT_EQ(v.type, c.type) << c.id;
    EXPECT_EQ(v.payload, c.payload) << c.id;
    EXPECT_EQ(game::RandCalls() - before, c.draws) << c.id;
  }
  static const char kText[] = "hello";
  script::ScriptValue text;
  o->GetValue(&text, 54, reinterpret_cast<long>(kText));
  EXPECT_STREQ(script::text::TextOfHandle(text.payload), "hello");

  o->SetValue(195, 0, 2, 640);
  EXPECT_EQ(o->position[0], 640.0f);
  EXPECT_EQ(w.CellIds(640, 0), (std::vector<std::int32_t>{0}));
  o->SetValue(74, 0, 0, 0x101);
  EXPECT_EQ(o->waiting_for_death, 1);
}

TEST(ObjectBase, DrawOffsetsShiftTheAnchorWithoutAccumulating) {
  SmallWorld w;
  Base* o = w.Create("o", kGuest);
  auto sprite = std::make_unique<object_test::FakeSprite>();
  auto* raw = sprite.get();
  o->sprite = std::move(sprite);
  for (float v : {3.0f, 1.9f}) o->SetValue(243, 0, 3, static_cast<int>(script::FloatPayload(v)));
  EXPECT_EQ(o->draw_offset_x, 1);
  EXPECT_EQ(raw->animations[0].anchor_x, -6);
  for (float v : {4.0f, 1.0f}) o->SetValue(244, 0, 3, static_cast<int>(script::FloatPayload(v)));
  EXPECT_EQ(o->draw_offset_y, 1);
  EXPECT_EQ(raw->animations[0].anchor_y, -21);
  o->Draw();
  EXPECT_EQ(raw->draws, 1);
}

TEST(ObjectBase, PropClaims) {
  Prop p("p");
  EXPECT_FALSE(p.IsCleanerClaimed());
  p.state = 4;
  EXPECT_TRUE(p.IsCleanerClaimed());
  EXPECT_TRUE(p.IsMechanicClaimed());
  p.state = 0;
  p.SetMechanicClaimed(0x100);  // only the low byte is stored
  EXPECT_FALSE(p.IsMechanicClaimed());
}

TEST(ObjectBase, SelectionRegionAtScaleOne) {
  const int anchor[2] = {100, 100};
  const std::pair<int, int> hits[] = {{124, 162}, {76, 76}};
  const std::pair<int, int> misses[] = {{125, 100}, {75, 100}, {100, 75}, {100, 163}};
  for (auto [x, y] : hits) {
    const int p[2] = {x, y};
    EXPECT_TRUE(HitTestSelectionRegion(anchor, p)) << x << "," << y;
  }
  for (auto [x, y] : misses) {
    const int p[2] = {x, y};
    EXPECT_FALSE(HitTestSelectionRegion(anchor, p)) << x << "," << y;
  }
}

TEST(ObjectBase, CursorPixelTestEdgesAndBuildingPickMask) {
  SmallWorld w;
  static std::int32_t cursor[2];
  ObjectServices s = Services();
  s.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    out[0] = static_cast<std::int32_t>(xyz[0]);
    out[1] = static_cast<std::int32_t>(xyz[1]);
  };
  s.cursor_position = [](std::int32_t out[2]) {
    out[0] = cursor[0];
    out[1] = cursor[1];
  };
  SetObjectServices(s);
  Base* o = w.Create("g", kGuest);
  auto sprite = std::make_unique<object_test::FakeSprite>();
  o->sprite = std::move(sprite);
  o->SetWorldPosition(100.0f, 100.0f, 0.0f);
  // Frame: x from 95 (draw offset -5), width 10; y from 80 (anchor -20), height 20.
  const struct {
    int x, y;
    bool hit;
  } cases[] = {{95, 80, true}, {104, 99, true}, {105, 80, false}, {94, 80, false}, {95, 100, false}, {95, 79, false}};
  // The same edges where the view also answers the screen x on its own.
  for (const bool x_alone : {false, true}) {
    s.world_to_screen_x = x_alone ? +[](const float xyz[3]) { return static_cast<std::int32_t>(xyz[0]); } : nullptr;
    SetObjectServices(s);
    for (const auto& c : cases) {
      cursor[0] = c.x;
      cursor[1] = c.y;
      EXPECT_EQ(HitTestCursor(o), c.hit) << c.x << "," << c.y << (x_alone ? " x alone" : "");
    }
  }
  o->visible = 0;
  cursor[0] = 95;
  cursor[1] = 80;
  EXPECT_FALSE(HitTestCursorUnselectable(o));

  Base* b = w.Create("b", kBuilding);
  auto bs = std::make_unique<object_test::FakeSprite>();
  ObjectSprite::Animation pick = bs->animations[0];
  pick.name = "pick";
  bs->animations.push_back(pick);
  auto* raw = bs.get();
  b->sprite = std::move(bs);
  b->SetWorldPosition(100.0f, 100.0f, 0.0f);
  EXPECT_TRUE(HitTestCursor(b));
  EXPECT_EQ(raw->current, 1);  // the pick mask stays current
  Base* plain = w.Create("c", kBuilding);
  auto ps = std::make_unique<object_test::FakeSprite>();
  auto* plain_raw = ps.get();
  plain->sprite = std::move(ps);
  HitTestCursor(plain);
  EXPECT_EQ(plain_raw->current, 0);  // no pick animation: unchanged
}

// The pass over every object reads the cursor once and asks for the objects
// ahead of their tests: it still finds exactly the object under the cursor,
// wherever it stands in a list longer than the look-ahead, and the next pass
// sees where the cursor has moved since.
TEST(ObjectBase, CursorPassFindsTheOneObjectUnderTheCursorInALongList) {
  SmallWorld w;
  static std::int32_t cursor[2];
  ObjectServices s = Services();
  s.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    out[0] = static_cast<std::int32_t>(xyz[0]);
    out[1] = static_cast<std::int32_t>(xyz[1]);
  };
  s.cursor_position = [](std::int32_t out[2]) {
    out[0] = cursor[0];
    out[1] = cursor[1];
  };
  SetObjectServices(s);
  // Frames 10 wide from x - 5, 20 high from y - 20, 20 apart.
  std::vector<Base*> guests;
  for (int k = 0; k < 20; ++k) {
    Base* o = w.Create(("g" + std::to_string(k)).c_str(), kGuest);
    ASSERT_NE(o, nullptr);
    o->sprite = std::make_unique<object_test::FakeSprite>();
    o->SetWorldPosition(100.0f + 20.0f * static_cast<float>(k), 100.0f, 0.0f);
    guests.push_back(o);
  }
  for (const int k : {0, 19, 7, 16, 3}) {
    cursor[0] = 100 + 20 * k;
    cursor[1] = 90;
    EXPECT_EQ(object_manager::GetObjectsUnderCursor(w.manager), std::vector<Base*>{guests[static_cast<std::size_t>(k)]})
        << k;
  }
  cursor[0] = 90;
  EXPECT_TRUE(object_manager::GetObjectsUnderCursor(w.manager).empty());
}

}  // namespace
}  // namespace vux::object
