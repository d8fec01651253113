// The objects get their sprites from the game's sprite bank: instances by
// key with the bank's animations, lengths and palettes, null for a key the
// bank lacks, released on destruction, and drawn where the objects draw.
#include "host/sprite_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "objects/guest.h"
#include "objects/performers.h"
#include "objects/staff.h"
#include "objects/things.h"
#include "render/map_view.h"
#include "render/palette_toning.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace vux;
namespace ts = vux::testsupport;

constexpr float kFps = 18.0f;  // the instances' default rate

std::vector<bool> g_created_observed;
std::vector<std::string> g_created_names;
int g_draws = 0;

const ui::SpriteObserver kObserver = {
    [](bool observed, const char* name, ui::SpriteInstance*) {
      g_created_observed.push_back(observed);
      g_created_names.emplace_back(name);
    },
    nullptr,
    [](ui::SpriteInstance*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       std::uint32_t) { ++g_draws; }};

ts::SpriteAnimFixture Anim(const char* name, int directions, int frames) {
  ts::SpriteAnimFixture anim;
  anim.name = name;
  anim.directions = directions;
  anim.frames = frames;
  return anim;
}

class SpriteLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ts::FixturePack pack(dir_.path());
    ts::SpriteFixture guy;  // character: two palettes
    guy.palette_count = 3;
    guy.animations = {Anim("idle", 2, 3), Anim("walk_normal", 8, 8), Anim("wave", 4, 5)};
    ts::WriteSprite(pack, guy);
    ts::SpriteFixture dummy;
    dummy.name = "dummy";
    dummy.kind = "ui";
    ts::WriteSprite(pack, dummy);
    ts::SpriteFixture smile;
    smile.name = "ui3_hud_smile";  // the guest asks for "UI3_hud_smile"
    smile.kind = "ui";
    smile.palette_count = 1;
    ts::WriteSprite(pack, smile);
    ts::WritePaletteModifiers(pack);
    ui::ConfigureSpriteBank(pack / "sprites");
    ui::ConfigureSpriteAnimations(pack / "sprites");
    bank_.Load(true);
    game::GetContext().sprite_bank = &bank_;
    saved_guests_ = object::GetGuestServices();
    saved_staff_ = object::GetStaffServices();
    saved_performers_ = object::GetPerformerServices();
    saved_things_ = object::Things();
    object::GuestServices guests = saved_guests_;
    guests.find_program = [](const char*) -> script::ScriptProgram* { return nullptr; };
    object::SetGuestServices(guests);
    object::StaffServices staff = saved_staff_;
    staff.day_length_seconds = [](int*) { return true; };
    object::SetStaffServices(staff);
    object::ThingServices things = saved_things_;
    things.action_state = [](const object::Base&) { return 7; };
    object::SetThingServices(things);
    host::InstallSpriteLinks();
    g_created_observed.clear();
    g_created_names.clear();
    g_draws = 0;
    ui::SetSpriteObserver(&kObserver);
  }
  void TearDown() override {
    ui::SetSpriteObserver(nullptr);
    object::SetGuestServices(saved_guests_);
    object::SetStaffServices(saved_staff_);
    object::SetPerformerServices(saved_performers_);
    object::SetThingServices(saved_things_);
    game::GetContext().sprite_bank = nullptr;
    game::GetContext().map_view = nullptr;
    game::GetContext().renderer = nullptr;
    ui::SetPaletteModifiers(nullptr);
  }
  const ui::Sprite& Guy() const {
    for (const ui::Sprite& s : bank_.sprites)
      if (s.name == "fixture_guy") return s;
    throw std::runtime_error("no fixture_guy");
  }

  // A 200 x 150 scene (no light buffer) and a map view over it, installed
  // as the game's own.
  static void InstallScreen(ui::Renderer& renderer, ui::MapView& view) {
    renderer.width = 200;
    renderer.height = 150;
    renderer.scene.assign(200u * 150u, 0);
    renderer.viewport[2] = 200;
    renderer.viewport[3] = 150;
    renderer.words = renderer_ops::PixelWordsFor(true);
    view.renderer = &renderer;
    game::GetContext().map_view = &view;
    game::GetContext().renderer = &renderer;
  }

  ts::TempDir dir_;
  ui::SpriteBank bank_;
  object::GuestServices saved_guests_;
  object::StaffServices saved_staff_;
  object::PerformerServices saved_performers_;
  object::ThingServices saved_things_;
};

struct AnimCase {
  const char* asked;
  int directions, frames;
};
// An exact name, a name in another case, and a missing one (the bank's
// "walk_normal" fallback).
const AnimCase kAnims[] = {{"idle", 2, 3}, {"WAVE", 4, 5}, {"no_such_anim", 8, 8}};

TEST_F(SpriteLinksTest, EveryObjectKindPlaysTheBanksAnimationsByKey) {
  std::unique_ptr<object::GuestSprite> guest(object::GetGuestServices().create_sprite("fixture_guy"));
  std::unique_ptr<object::StaffSprite> staff(object::GetStaffServices().create_sprite("FIXTURE_GUY"));
  std::unique_ptr<object::ShowSprite> show(object::GetPerformerServices().create_sprite("fixture_guy"));
  std::unique_ptr<object::ThingSprite> thing(object::Things().create_sprite("fixture_guy"));
  ASSERT_TRUE(guest && staff && show && thing);
  EXPECT_EQ(Guy().use_count, 4);
  // Only the performer's instance is an observed one.
  EXPECT_EQ(g_created_observed, (std::vector<bool>{false, false, true, false}));

  EXPECT_STREQ(guest->SpriteName(), "fixture_guy");
  EXPECT_STREQ(thing->SpriteName(), "fixture_guy");
  EXPECT_EQ(guest->PaletteCount(), 3);
  EXPECT_EQ(show->PaletteCount(), 3);
  EXPECT_EQ(thing->PaletteCount(), 3);
  EXPECT_EQ(thing->SpriteType(), 3);
  EXPECT_EQ(thing->FirstAnimationDirectionCount(), 2);
  const float at[3] = {10.0f, 20.0f, 0.0f};
  for (const AnimCase& c : kAnims) {
    SCOPED_TRACE(c.asked);
    const float length = static_cast<float>(c.frames) / kFps;
    EXPECT_FLOAT_EQ(guest->SetAnimByName(c.asked, 1.0f, at), length);
    EXPECT_FLOAT_EQ(staff->SetAnimByName(c.asked, 1.0f, at), length);
    EXPECT_FLOAT_EQ(show->SetAnimByName(c.asked, 1.0f, at), length);
    EXPECT_FLOAT_EQ(thing->SelectByName(c.asked, 1.0f), length);
    EXPECT_EQ(guest->AnimationDirections(), c.directions);
    EXPECT_EQ(staff->AnimationDirections(), c.directions);
    EXPECT_EQ(thing->DirectionCount(), c.directions);
    // Without a map view the animation still runs: two frames on it shows
    // frame 2, one loop later the same frame again.
    for (float loops : {0.0f, 1.0f}) {
      guest->DrawInWorldAt(at, 1.0f + loops * length + 2.5f / kFps);
      EXPECT_EQ(guest->Frame(), 2 % c.frames) << loops;
    }
  }
  // The performers' lengths ask for the exact name only.
  float seconds = -1.0f;
  EXPECT_TRUE(show->AnimationLength("wave", seconds));
  EXPECT_FLOAT_EQ(seconds, 5.0f / kFps);
  seconds = -1.0f;
  EXPECT_FALSE(show->AnimationLength("Wave", seconds));
  EXPECT_FALSE(show->AnimationLength(nullptr, seconds));
  EXPECT_EQ(seconds, -1.0f);

  // A thing's exact selection and the shared palette and facing.
  ASSERT_TRUE(thing->SelectAnimationExact("idle"));
  EXPECT_FALSE(thing->SelectAnimationExact("IDLE"));
  object::ObjectSprite::Animation current;
  ASSERT_TRUE(thing->CurrentAnimation(current));
  EXPECT_STREQ(current.name, "idle");
  EXPECT_EQ(current.width, 5);
  show->SetPalette(2);
  EXPECT_EQ(show->Palette(), 2);
  const float from[3] = {0, 0, 0}, east[3] = {10, 0, 0};
  staff->SetAnimByName("walk_normal", 0.0f, at);
  staff->FaceTowards(from, east);
  EXPECT_EQ(staff->Dir(), 2);

  guest.reset();
  staff.reset();
  show.reset();
  thing.reset();
  EXPECT_EQ(Guy().use_count, 0) << "every instance goes back to the bank";
}

TEST_F(SpriteLinksTest, AKeyTheBankLacksGivesNoSprite) {
  for (const char* key : {"no_such_sprite", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(key != nullptr ? key : "null");
    EXPECT_EQ(object::GetGuestServices().create_sprite(key), nullptr);
    EXPECT_EQ(object::GetStaffServices().create_sprite(key), nullptr);
    EXPECT_EQ(object::GetPerformerServices().create_sprite(key), nullptr);
    EXPECT_EQ(object::Things().create_sprite(key), nullptr);
  }
  EXPECT_TRUE(g_created_names.empty()) << "not even the bank's fallback";
  game::GetContext().sprite_bank = nullptr;
  EXPECT_EQ(object::GetGuestServices().create_sprite("fixture_guy"), nullptr);
}

TEST_F(SpriteLinksTest, InstallingKeepsTheRecordsOtherEntries) {
  EXPECT_NE(object::GetGuestServices().find_program, nullptr);
  EXPECT_NE(object::GetStaffServices().day_length_seconds, nullptr);
  EXPECT_NE(object::Things().action_state, nullptr);
}

TEST_F(SpriteLinksTest, ACreatedGuestDrawsThroughTheBank) {
  ui::Renderer renderer;
  ui::MapView view;
  InstallScreen(renderer, view);
  renderer.light.assign(200u * 150u, 0);

  object::Guest guest("nobody");
  // The guest's own icons come from the bank too; the pack has no bubble.
  ASSERT_NE(guest.mood_icon, nullptr);
  EXPECT_EQ(guest.thought_bubble, nullptr);
  object::GuestSprite* made = object::GetGuestServices().create_sprite("fixture_guy");
  auto* drawable = dynamic_cast<object::ObjectSprite*>(made);
  ASSERT_NE(drawable, nullptr);
  guest.sprite.reset(drawable);
  ASSERT_EQ(guest.Look(), made);
  guest.SetWorldPosition(50.0f, 60.0f, 0.0f);
  EXPECT_FLOAT_EQ(guest.Look()->SetAnimByName("idle", 0.0f, guest.position), 3.0f / kFps);

  g_draws = 0;
  guest.Draw();
  EXPECT_EQ(g_draws, 1);
  int lit = 0;
  for (std::uint32_t word : renderer.scene) lit += word != 0;
  EXPECT_GT(lit, 0) << "the guest's frame reached the scene";
}

// A lamp's light sprite reaches the renderer's light buffer (its bytes less
// 24, the light levels), where the day and night pass brightens the scene;
// without a light buffer the lighting is not active and nothing is drawn.
TEST_F(SpriteLinksTest, AThingsLightSpriteDrawsIntoTheLightBuffer) {
  const object::ThingServices& things = object::Things();
  ASSERT_NE(things.lighting_active, nullptr);
  ASSERT_NE(things.blit_light, nullptr);
  ASSERT_NE(things.light_effects_on, nullptr);
  std::unique_ptr<object::ThingSprite> light(things.create_sprite("fixture_guy"));
  ASSERT_NE(light, nullptr);
  const float xyz[3] = {50.0f, 60.0f, 0.0f};
  EXPECT_FALSE(things.lighting_active());
  EXPECT_FALSE(things.light_effects_on()) << "no game, no settings";
  things.blit_light(*light, xyz, 0);  // no renderer: nothing to draw into

  ui::Renderer renderer;
  ui::MapView view;
  InstallScreen(renderer, view);
  renderer.zoom_level = 1;
  EXPECT_FALSE(things.lighting_active()) << "no light buffer";
  renderer.light.assign(200u * 150u, 0);
  EXPECT_TRUE(things.lighting_active());
  // The fixture's first frame in direction 0 holds bytes of 24 and below
  // only (no light); direction 1's reach above. Directions out of range
  // are held to the sprite's.
  const struct {
    std::int32_t direction;
    bool lit;
  } kCases[] = {{-3, false}, {0, false}, {1, true}, {40, true}};
  for (const auto& c : kCases) {
    std::fill(renderer.light.begin(), renderer.light.end(), std::uint8_t{0});
    things.blit_light(*light, xyz, c.direction);
    int lit = 0, highest = 0;
    for (const std::uint8_t level : renderer.light) {
      lit += level != 0;
      highest = std::max<int>(highest, level);
    }
    EXPECT_EQ(lit > 0, c.lit) << c.direction;
    EXPECT_LE(highest, 63 - 24) << c.direction;
    EXPECT_TRUE(std::all_of(renderer.scene.begin(), renderer.scene.end(), [](std::uint32_t w) { return w == 0; }))
        << "a light leaves the scene alone";
  }
}

}  // namespace
