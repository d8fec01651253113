// The staff call drivers: the attached-sprite and thought fixture on one
// member of every class, and the happiness markers under three zooms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/context.h"
#include "objects/staff.h"
#include "objects_testsupport/staff_fixtures.h"
#include "render/renderer.h"
#include "testsupport/call_counts.h"

namespace vux::object_test {
namespace {

using testsupport::DriveLines;

// Keys of the sprites created through the service. The lambdas that fill it capture nothing, so
// they need storage reachable without a fixture, and as it outlives each test SetUp has to clear
// it.
std::vector<std::string>& Made() {
  static std::vector<std::string> made;
  return made;
}
// The renderer's zoom at each marker drawn, in drawing order.
std::vector<float>& Zooms() {
  static std::vector<float> zooms;
  return zooms;
}

class StaffDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Made().clear();
    Zooms().clear();
    // Takes a copy of the current services, replaces two and installs the result, so the services
    // not named here keep their present behaviour.
    object::StaffServices s = object::GetStaffServices();
    s.create_sprite = [](const char* key) -> object::StaffSprite* {
      Made().push_back(key);
      return new FakeStaffSprite;
    };
    // The zoom each marker is drawn under.
    s.draw_smile = [](int, int, int) { Zooms().push_back(game::GetContext().renderer->zoom_scale); };
    object::SetStaffServices(s);
  }
  StaffWorld world;
};

// The driver fills the thoughts of the first member of each class on every run, whereas the count
// decides the carried sprites: an odd one creates them and an even one removes them. Counts 1, 2
// and -1 run in that order on the same members, so the last also shows sprites returning after
// removal.
TEST_F(StaffDriversTest, TheAttachedFixtureFillsTheThoughtsAndRemakesTheCarriedSpritesForAnOddCount) {
  auto* lifeguard = world.Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  auto* second = world.Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  auto* rep = world.Hire<object::Rep>(object::kRep, "rep");
  auto* cleaner = world.Hire<Staff>(object::kCleaner, "cleaner");
  // A mark on the second lifeguard that must survive the three runs.
  second->thoughts[1][0] = u'x';
  struct Case {
    const char* count;
    bool carried;
  };
  // In C++ -1 % 2 is -1, not 1, so a test for oddness has to compare with zero to accept the
  // negative count.
  for (const Case c : {Case{"1", true}, Case{"2", false}, Case{"-1", true}}) {
    SCOPED_TRACE(c.count);
    Made().clear();
    EXPECT_EQ(DriveLines("objects.staff-attached-fixture", c.count),
              std::vector<std::string>{std::string("autotest: call-drive objects.staff-attached-fixture ") + c.count +
                                       " calls-delta=2"});
    for (Staff* member : {static_cast<Staff*>(lifeguard), static_cast<Staff*>(rep), cleaner}) {
      EXPECT_EQ(member->thoughts[0][0], 0);
      // The units checked hold 0x100 plus their index: 0x100 + 254 = 0x1FE here and 0x100 + 16 =
      // 0x110 in the third thought.
      EXPECT_EQ(member->thoughts[1][254], char16_t{0x1FE});
      EXPECT_EQ(member->thoughts[1][255], 0) << "the terminator takes the buffer's last unit";
      EXPECT_EQ(member->thoughts[2][16], char16_t{0x110});
      EXPECT_EQ(member->thoughts[2][17], 0);
    }
    EXPECT_EQ(lifeguard->attached != nullptr, c.carried);
    EXPECT_EQ(rep->attached != nullptr, c.carried);
    // Creation order matters in this comparison: the lifeguard's sprite comes before the rep's.
    // The cleaner has none, and an even count creates nothing.
    const std::vector<std::string> made = c.carried ? std::vector<std::string>{"lifeguard", "rep"}
                                                    : std::vector<std::string>{};
    EXPECT_EQ(Made(), made);
    EXPECT_EQ(second->thoughts[1][0], u'x') << "only the first member of a class";
  }
}

// The driver changes the zoom after ten draws, through 0.5, 1.0 and 2.0. With 31 draws the last
// one, index 30, shows the cycle starting over at 0.5.
TEST_F(StaffDriversTest, TheMarkerDriverDrawsUnderEachZoomInTurnAndPutsTheZoomBack) {
  ui::Renderer renderer;
  renderer.zoom_scale = 1.5f;
  game::GetContext().renderer = &renderer;
  EXPECT_EQ(DriveLines("objects.staff-happiness-marker", "31"),
            std::vector<std::string>{"autotest: call-drive objects.staff-happiness-marker 31 calls-delta=31"});
  ASSERT_EQ(Zooms().size(), 31u);
  for (std::size_t i = 0; i < Zooms().size(); ++i) EXPECT_EQ(Zooms()[i], i < 10 ? 0.5f : i < 20 ? 1.0f : i < 30 ? 2.0f : 0.5f) << i;
  // 1.5 is none of the driver's own zooms, so finding it here means the old value was put back.
  EXPECT_EQ(renderer.zoom_scale, 1.5f);
  // The renderer is a local of this test, so the context must let go of it. The zero-count run
  // that follows also shows that no renderer is needed when nothing is drawn.
  game::GetContext().renderer = nullptr;
  EXPECT_EQ(DriveLines("objects.staff-happiness-marker", "0"),
            std::vector<std::string>{"autotest: call-drive objects.staff-happiness-marker 0 calls-delta=0"});
}

}  // namespace
}  // namespace vux::object_test

namespace vux::object_test {
namespace {

// A snapshot of what a drawing driver may turn on a member, compared as a whole before and after a
// run. The carried sprite is held as a plain pointer without ownership, so equality means the very
// same object came back and not a lookalike.
struct Fields {
  int dir;
  std::uint8_t visible;
  std::uint32_t selection;
  float happiness, x, y;
  const object::StaffSprite* carried;
  std::int32_t offset_x, offset_y;
  std::string sprite;
  bool operator==(const Fields&) const = default;
};
Fields FieldsOf(object::CarryingProfession& m) {
  return {m.look->Dir(), m.visible, m.select_level, m.happiness, m.position[0], m.position[1], m.attached.get(),
          m.attached_offset_x, m.attached_offset_y, m.definition->sprite};
}

// Each drawing driver draws once a pass on the member of its class and puts
// back every field it turned, the carried item and the renderer's zoom.
TEST_F(StaffDriversTest, TheDrawingDriversDrawOnceAPassAndPutTheMemberBack) {
  auto* lifeguard = world.Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  auto* rep = world.Hire<object::Rep>(object::kRep, "rep");
  // Gives the members a carried item, an offset, a selection and a happiness of their own, so that
  // a driver which merely reset the fields would be caught.
  lifeguard->attached.reset(new FakeStaffSprite);
  lifeguard->attached_offset_x = 3;
  lifeguard->select_level = 2;
  rep->happiness = 0.25f;
  ui::Renderer renderer;
  renderer.zoom_scale = 1.5f;
  game::GetContext().renderer = &renderer;
  struct Case {
    const char* counter;
    object::CarryingProfession* member;
  };
  for (const Case c : {Case{"objects.staff-draw.lifeguard", lifeguard}, Case{"objects.staff-draw.rep", rep},
                       Case{"objects.staff-overlay", lifeguard}}) {
    SCOPED_TRACE(c.counter);
    // Taken afresh for each driver, because the lifeguard is used by two of the three.
    const Fields before = FieldsOf(*c.member);
    EXPECT_EQ(DriveLines(c.counter, "13"),
              std::vector<std::string>{std::string("autotest: call-drive ") + c.counter + " 13 calls-delta=13"});
    EXPECT_EQ(FieldsOf(*c.member), before);
    EXPECT_EQ(renderer.zoom_scale, 1.5f);
  }
  game::GetContext().renderer = nullptr;
}

// The two failures are told apart by the number in the line: member 0 means none of that class was
// hired, member 1 means there is one but its sprite is gone. In both cases the closing line still
// comes, with a calls-delta of 0.
TEST_F(StaffDriversTest, ADrawingDriverWithoutAMemberOrSpriteSaysSo) {
  EXPECT_EQ(DriveLines("objects.staff-draw.service", "2"),
            (std::vector<std::string>{
                "autotest: FAILED call-drive objects.staff-draw.service: needs a member with a sprite (member 0)",
                "autotest: call-drive objects.staff-draw.service 2 calls-delta=0"}));
  auto* rep = world.Hire<object::Rep>(object::kRep, "rep");
  // Takes the sprite away and keeps the member, to reach the second failure.
  rep->look.reset();
  EXPECT_EQ(DriveLines("objects.staff-draw.rep", "2"),
            (std::vector<std::string>{
                "autotest: FAILED call-drive objects.staff-draw.rep: needs a member with a sprite (member 1)",
                "autotest: call-drive objects.staff-draw.rep 2 calls-delta=0"}));
}

}  // namespace
}  // namespace vux::object_test
