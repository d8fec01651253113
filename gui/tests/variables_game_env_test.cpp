/*
 * Checks the answers that the game's text and image environments give to the GUI's variables, with
 * the stress on ids and indices out of range. The fixture puts a small world with two buildings
 * into the global game context, the tests set its fields, and the environments read them back
 * through that context. A bad id gets a fixed answer, such as zero, an empty string, null or the
 * first figure, depending on the question. One test at the end uses a guest from a world of its
 * own.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/world_params.h"
#include "game/context.h"
#include "gui/variable_game_env.h"
#include "gui_fixture.h"
#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"
#include "world/world.h"

namespace {

using vux::gui::testing::GuiTest;

// Knows one variable and writes an empty text for it; leaves others alone.
class OneVariable : public vux::object::Base {
 public:
  OneVariable() : vux::object::Base("fixture") {}
  // Writing an empty text is different from leaving the buffer alone, and the provider test below
  // relies on that difference.
  void GetVariableText(const char* name, char16_t* out) override {
    if (std::string(name) == "KNOWN") out[0] = 0;
  }
};

class VariableGameEnvTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    params.buildings.resize(2);
    params.buildings[0].key = "BAR";
    params.buildings[0].build_cost = 300;
    params.buildings[0].icon = 7;
    params.buildings[0].commodity_slot_count = 99;  // more than the slots it holds
    params.buildings[1].key = "HOTEL";
    world.world_params = &params;
    world.player = &player;
    // The context is global and holds only a pointer to this fixture's world, so TearDown has to
    // clear it before the world is destroyed.
    vux::game::GetContext().world = &world;
  }
  void TearDown() override {
    vux::game::GetContext().world = nullptr;
    GuiTest::TearDown();
  }
  vux::tables::WorldParams params;
  vux::player::Player player;
  vux::world::World world;
  // Both environments are made before SetUp installs the world, so they must look the world up
  // when they are asked and not when they are created.
  std::unique_ptr<vux::gui_variable::Env> text = vux::gui::MakeGameTextEnv();
  std::unique_ptr<vux::gui_variable_image::Env> image = vux::gui::MakeGameImageEnv();
};

TEST_F(VariableGameEnvTest, FiguresOutsideTheirRangeReadFigureZero) {
  world.income_today = 42.5f;
  world.total_fines = 9.0f;
  world.buildings_constructed = 11;
  world.unbuilt_after_startup = 4;
  // Money knows the figures 1 to 14 besides figure 0, and Statistic 1 to 9; anything else,
  // negative numbers and the largest int included, reads as figure 0.
  for (int figure : {0, 15, -1, 2147483647}) EXPECT_EQ(text->Money(figure), 42.5f) << figure;
  EXPECT_EQ(text->Money(14), 9.0f);
  for (int figure : {0, 10, -5}) EXPECT_EQ(text->Statistic(figure), 11) << figure;
  EXPECT_EQ(text->Statistic(9), 4);
  world.today_unhappy_departures = {3, 5};
  // GuestFlow does not fall back to a first figure: a flow above 5 or a second index above 1
  // answers 0.
  EXPECT_EQ(text->GuestFlow(5, 1), 5);
  EXPECT_EQ(text->GuestFlow(6, 0), 0);
  EXPECT_EQ(text->GuestFlow(5, 2), 0);
}

TEST_F(VariableGameEnvTest, ObjectivesPastTheFourKeptAreNotDone) {
  world.texts.objective_count = 5;
  // Five objectives are announced but only four states are kept, so index 4 is within the count
  // and still has no state to read.
  world.objective_status = {1, 1, 1, 1};
  world.texts.objectives[3] = "OBJ_D";
  EXPECT_EQ(text->ObjectiveCount(), 5);
  EXPECT_EQ(text->ObjectiveStatus(3), 1);
  EXPECT_EQ(text->ObjectiveStatus(4), 0);
  EXPECT_EQ(image->ObjectiveStatus(4), 0);
  EXPECT_EQ(image->ObjectiveStatus(-1), 0);
  EXPECT_STREQ(text->ObjectiveKey(3), "OBJ_D");
  EXPECT_STREQ(text->ObjectiveKey(4), "");
  // A missing island key is null, while a missing objective key is an empty string; callers have
  // to allow for both.
  EXPECT_EQ(text->IslandKey(5), nullptr);
  // The largest 64-bit count is held to the largest int and does not turn into -1.
  world.texts.objective_count = ~0ull;
  EXPECT_EQ(text->ObjectiveCount(), 2147483647);
}

TEST_F(VariableGameEnvTest, DefinitionIdsOutsideTheParametersAnswerAbsent) {
  EXPECT_STREQ(text->BuildingKey(0), "BAR");
  EXPECT_EQ(text->BuildingCost(0), 300);
  EXPECT_EQ(image->BuildingIcon(0), 7);
  // The 99 slots claimed in SetUp are limited to the number that the building has room for.
  EXPECT_EQ(text->CommodityCount(0), static_cast<int>(params.buildings[0].slot_intensities.size()));
  // 2 is the first id past the two buildings.
  for (int id : {2, -1, 2147483647}) {
    EXPECT_STREQ(text->BuildingKey(id), "") << id;
    EXPECT_EQ(text->BuildingCost(id), 0) << id;
    EXPECT_EQ(text->CommodityCount(id), 0) << id;
    EXPECT_EQ(text->StaffCapacity(id), 0) << id;
    EXPECT_EQ(image->BuildingIcon(id), 0) << id;
    EXPECT_EQ(image->SceneryIcon(id), 0) << id;
    EXPECT_FALSE(text->CanBuild(id)) << id;
  }
  // Keys match in any case, so hotel finds HOTEL at index 1; a key that no building has gives -1.
  EXPECT_EQ(text->BuildingIdOfKey("hotel"), 1);
  EXPECT_EQ(text->BuildingIdOfKey("none"), -1);
  EXPECT_EQ(text->BuildingIdOfKey("BAYWATCH"), -1);
  // With no world in the context the same environment still answers, with an empty key and zero
  // money.
  vux::game::GetContext().world = nullptr;
  EXPECT_STREQ(text->BuildingKey(0), "");
  EXPECT_EQ(text->Money(0), 0.0f);
}

TEST_F(VariableGameEnvTest, LitterInNamesIsFoundInAnyCase) {
  // The word may stand anywhere in the name, but it has to be complete: Litte is one letter short.
  struct Case {
    const char* name;
    bool litter;
  } cases[] = {{"BeachLITTERbin", true}, {"litter", true}, {"Palm", false}, {"Litte", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(vux::gui::NameHasLitter(c.name), c.litter) << c.name;
}

TEST_F(VariableGameEnvTest, ProviderThatWritesNothingMarksTheKeyUndefined) {
  vux::gui_variable::Output out;
  // A mark in the buffer, to show that the call without a provider leaves it untouched.
  out.text[0] = u'x';
  EXPECT_FALSE(text->ProviderText("KNOWN", out));  // no provider
  EXPECT_EQ(out.text[0], u'x');
  OneVariable provider;
  manager.provider = &provider;
  // The call counts as handled because there is a provider; KeyUndefined then says that the
  // provider did not know the name. The flag belongs to the latest call, and the KNOWN one clears
  // it.
  EXPECT_TRUE(text->ProviderText("UNKNOWN", out));
  EXPECT_TRUE(text->KeyUndefined());
  EXPECT_EQ(out.text[0], 0);
  EXPECT_TRUE(text->ProviderText("KNOWN", out));
  EXPECT_FALSE(text->KeyUndefined());
  EXPECT_EQ(image->Provider(), &provider);
  // The provider is a local object, so the manager must let go of it before the test returns.
  manager.provider = nullptr;
}

TEST_F(VariableGameEnvTest, SpriteNames) {
  // Names run from 1 to 16; numbers outside that range get the name of the pips sprite.
  for (int n : {0, 17, -1}) EXPECT_STREQ(image->SpriteName(n), "UI3_mp3_pips") << n;
  EXPECT_STREQ(image->SpriteName(16), "ui3_st_ph_lifeg_f");
  EXPECT_STREQ(image->SpriteName(8), "UI3_obj_checks");
}

// The tables' and dialogs' smileys show the guest's own happiness; other
// objects show none.
TEST(GameImageEnvTest, TheSmileysShowTheGuestsHappiness) {
  vux::object_test::GuestWorld world;
  vux::object::Guest* guest = world.AddGuest();
  ASSERT_NE(guest, nullptr);
  guest->happiness = 0.75f;
  const std::unique_ptr<vux::gui_variable_image::Env> image = vux::gui::MakeGameImageEnv();
  EXPECT_EQ(image->GuestHappiness(guest), 0.75f);
  // A guest asked for as staff has no happiness to show, and neither has a null object; both read
  // 0.
  EXPECT_EQ(image->StaffHappiness(guest), 0.0f);
  EXPECT_EQ(image->GuestHappiness(nullptr), 0.0f);
}

}  // namespace
