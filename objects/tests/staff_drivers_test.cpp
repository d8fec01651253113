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

std::vector<std::string>& Made() {
  static std::vector<std::string> made;
  return made;
}
std::vector<float>& Zooms() {
  static std::vector<float> zooms;
  return zooms;
}

class StaffDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Made().clear();
    Zooms().clear();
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

TEST_F(StaffDriversTest, TheAttachedFixtureFillsTheThoughtsAndRemakesTheCarriedSpritesForAnOddCount) {
  auto* lifeguard = world.Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  auto* second = world.Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  auto* rep = world.Hire<object::Rep>(object::kRep, "rep");
  auto* cleaner = world.Hire<Staff>(object::kCleaner, "cleaner");
  second->thoughts[1][0] = u'x';
  struct Case {
    const char* count;
    bool carried;
  };
  for (const Case c : {Case{"1", true}, Case{"2", false}, Case{"-1", true}}) {
    SCOPED_TRACE(c.count);
    Made().clear();
    EXPECT_EQ(DriveLines("objects.staff-attached-fixture", c.count),
              std::vector<std::string>{std::string("autotest: call-drive objects.staff-attached-fixture ") + c.count +
                                       " calls-delta=2"});
    for (Staff* member : {static_cast<Staff*>(lifeguard), static_cast<Staff*>(rep), cleaner}) {
      EXPECT_EQ(member->thoughts[0][0], 0);
      EXPECT_EQ(member->thoughts[1][254], char16_t{0x1FE});
      EXPECT_EQ(member->thoughts[1][255], 0) << "the terminator takes the buffer's last unit";
      EXPECT_EQ(member->thoughts[2][16], char16_t{0x110});
      EXPECT_EQ(member->thoughts[2][17], 0);
    }
    EXPECT_EQ(lifeguard->attached != nullptr, c.carried);
    EXPECT_EQ(rep->attached != nullptr, c.carried);
    const std::vector<std::string> made = c.carried ? std::vector<std::string>{"lifeguard", "rep"}
                                                    : std::vector<std::string>{};
    EXPECT_EQ(Made(), made);
    EXPECT_EQ(second->thoughts[1][0], u'x') << "only the first member of a class";
  }
}

TEST_F(StaffDriversTest, TheMarkerDriverDrawsUnderEachZoomInTurnAndPutsTheZoomBack) {
  ui::Renderer renderer;
  renderer.zoom_scale = 1.5f;
  game::GetContext().renderer = &renderer;
  EXPECT_EQ(DriveLines("objects.staff-happiness-marker", "31"),
            std::vector<std::string>{"autotest: call-drive objects.staff-happiness-marker 31 calls-delta=31"});
  ASSERT_EQ(Zooms().size(), 31u);
  for (std::size_t i = 0; i < Zooms().size(); ++i) EXPECT_EQ(Zooms()[i], i < 10 ? 0.5f : i < 20 ? 1.0f : i < 30 ? 2.0f : 0.5f) << i;
  EXPECT_EQ(renderer.zoom_scale, 1.5f);
  game::GetContext().renderer = nullptr;
  EXPECT_EQ(DriveLines("objects.staff-happiness-marker", "0"),
            std::vector<std::string>{"autotest: call-drive objects.staff-happiness-marker 0 calls-delta=0"});
}

}  // namespace
}  // namespace vux::object_test
