/*
 * Drives stage performers in a fake world and compares the messages, drawings, animations and
 * audience cues that the fakes record with what each show should produce. A test spawns a
 * performer, hands it messages or ticks the world, then looks at its state and at the records
 * behind Day() and Shows(). Message 22 stands for an arrival, 57 for the next step of an act and
 * 59 for the end of the show, so handing them in order walks an act from entry to exit. The random
 * generator is shared by the performers and the tests, so a test that predicts a palette or a move
 * seeds it just before the call it watches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/rand.h"
#include "objects/performers.h"
#include "objects_testsupport/performer_fixtures.h"
#include "world/placement.h"
#include "world/world_links.h"

namespace vux::object_test {
namespace {

using object::Performer;

// Gives each test its own PerformerWorld and short names for the fixture calls. The static helpers
// for random numbers change the shared generator, so their place among the other calls matters.
class PerformersTest : public ::testing::Test {
 protected:
  template <typename T>
  T* Spawn(unsigned char type, int variant = 0) {
    // The stage argument is left at its default here; a test that needs another stage calls
    // world.Spawn itself with the stage's id.
    return world.Spawn<T>(type, variant);
  }
  static FakeShowSprite* Look(Performer& p) { return PerformerWorld::Look(p); }
  static bool Hand(object::Base& o, int type, int data = 0, int flags = 0, std::int32_t sender = -1) {
    return PerformerWorld::Hand(o, type, data, flags, sender);
  }
  // Messages of a type posted since the start, to one receiver.
  static std::vector<Posted> To(std::int32_t receiver, int type) {
    // The result holds copies, so messages posted later don't change a list a test has already
    // taken.
    std::vector<Posted> out;
    for (const Posted& p : PostedOf(type))
      if (p.message.receiver == receiver) out.push_back(p);
    return out;
  }
  static std::int32_t Id(const object::Base& o) { return static_cast<std::int32_t>(o.id); }
  // The value the generator gives after `draws` draws from `seed`.
  static int RandAfter(std::uint32_t seed, int draws) {
    // Seeding restarts the shared generator. A test must therefore take the number it wants to
    // compare before it calls this, or it would read from the restarted sequence. With draws = 0
    // the result is the first number of the seed.
    game::SeedGameRand(seed);
    for (int i = 0; i < draws; ++i) game::Rand();
    return game::Rand();
  }
  // The first seed whose first draw modulo m is r.
  static std::uint32_t SeedGiving(unsigned m, unsigned r) {
    // The search has no upper end and returns only on a match, so r must be below m. It leaves the
    // generator one draw past the seed, which is why the caller has to seed again with the result.
    for (std::uint32_t s = 1;; ++s) {
      game::SeedGameRand(s);
      if (static_cast<unsigned>(game::Rand()) % m == r) return s;
    }
  }
  void Run(float seconds, float step = 0.05f) {
    // The world moves in steps of 0.05 s unless told otherwise; Run(0.1f) ticks twice, at t = 0
    // and t = 0.05.
    for (float t = 0.0f; t < seconds; t += step) world.Tick(step);
  }

  PerformerWorld world;
};

// ---- the frame ----

TEST_F(PerformersTest, AStageFacingOneOrTwoStartsItsPerformersHidden) {
  const unsigned char kinds[] = {object::kAerobic, object::kCabaret, object::kSinger, object::kWeightLifter,
                                 object::kWetTShirt, object::kCatwalk};
  for (int d = 0; d < 4; ++d) {
    // The stage is turned before the spawn because visibility is checked straight after it, with
    // no tick in between that could correct it.
    PerformerWorld::SetStage(PerformerWorld::kStage, d, 4000.0f, 4000.0f);
    for (unsigned char kind : kinds) {
      Performer* p = Spawn<Performer>(kind, 1);
      EXPECT_EQ(p->visible != 0, d == 0 || d == 3) << "kind " << int(kind) << " d " << d;
    }
  }
  // The catwalk model hides as soon as it is attached.
  PerformerWorld::SetStage(PerformerWorld::kStage, 2, 4000.0f, 4000.0f);
  // Built by hand instead of through Spawn, so that nothing but the attachment comes before the
  // check.
  auto* model = static_cast<object::Catwalk*>(world.Create("Catwalk", object::kCatwalk));
  model->SetVariant(1);
  model->AttachToBuilding(PerformerWorld::kStage);
  EXPECT_EQ(model->visible, 0);
}

TEST_F(PerformersTest, FrontFacingFollowsTheStageAndIsClippedToTheAnimation) {
  struct Case {
    int d, directions, facing;
  };
  // With eight directions the stage's d of 0, 1, 2, 3 gives facings 3, 1, 7, 5. With fewer, the
  // facing is cut to the last direction: for d 2, facing 7 becomes 3 with four directions and 6
  // with seven; for d 0 with a single direction, 3 becomes 0.
  for (const Case c : {Case{0, 8, 3}, Case{1, 8, 1}, Case{2, 8, 7}, Case{3, 8, 5}, Case{2, 4, 3}, Case{2, 7, 6}, Case{0, 1, 0}}) {
    PerformerWorld::SetStage(PerformerWorld::kStage, c.d, 4000.0f, 4000.0f);
    auto* a = Spawn<object::Aerobic>(object::kAerobic);
    // Set between the spawn and message 22, because the arrival is what turns the performer to the
    // front and must see the new count.
    Look(*a)->directions = c.directions;
    Hand(*a, 22);
    EXPECT_EQ(Look(*a)->dir, c.facing) << "d " << c.d << " directions " << c.directions;
  }
}

TEST_F(PerformersTest, EnteringStateOneMovesOnToStateZeroAndWalksToTheSpot) {
  auto* a = Spawn<object::Aerobic>(object::kAerobic);
  EXPECT_EQ(a->state, 0u);
  EXPECT_EQ(Look(*a)->current, "d_walk_normal");
  const auto walks = To(Id(*a), 5);
  ASSERT_EQ(walks.size(), 1u);
  // The walk message carries x in flags and y in data, so the target here is (4006, 3714), and its
  // x has to agree with the action point.
  EXPECT_EQ(walks[0].message.flags, 4006);
  EXPECT_EQ(walks[0].message.data, 4000 - 286);
  EXPECT_FLOAT_EQ(a->action_point[0], 4006.0f);
  ASSERT_EQ(Shows().actors.size(), 1u);
  EXPECT_EQ(Shows().actors[0], std::make_pair(PerformerWorld::kStage, Id(*a)));
}

TEST_F(PerformersTest, PlayAnimationSetsTheModeAndNeverSchedulesAStateChange) {
  auto* c = Spawn<object::Catwalk>(object::kCatwalk, 1);
  struct Case {
    float length;
    unsigned reverse, loop;
    int mode;
    float answer;
  };
  // A length of 0 or NaN is answered with one second, so a caller that uses the answer as a delay
  // still gets a usable one; 1.5 and 2.5 come back unchanged. The mode is 0 for a loop, 1 for
  // reverse and 2 for neither.
  for (const Case k : {Case{0.0f, 0, 0, 2, 1.0f}, Case{NAN, 0, 1, 0, 1.0f}, Case{1.5f, 1, 0, 1, 1.5f},
                       Case{2.5f, 0, 1, 0, 2.5f}}) {
    Day().posted.clear();
    Look(*c)->length = k.length;
    EXPECT_FLOAT_EQ(c->PlayAnimation("D_CATWALK_POSE", k.reverse, 4, k.loop, nullptr), k.answer);
    EXPECT_EQ(Look(*c)->anim_type, k.mode);
    // Message 3 would be the state change; the caller has to time the next step from the returned
    // length.
    EXPECT_TRUE(PostedOf(3).empty());
  }
}

TEST_F(PerformersTest, StandAndWeightsAreDrawnBeforeThePerformerAtTheActionPoint) {
  auto* singer = Spawn<object::Singer>(object::kSinger);
  auto* lifter = Spawn<object::WeightLifter>(object::kWeightLifter, 0);  // variant 0: its turn, weights out
  ASSERT_NE(lifter->attached, nullptr);
  // Drops anything drawn so far, so the list below holds just the two Draw calls.
  Shows().drawn.clear();
  singer->Draw();
  lifter->Draw();
  // The order is stand, singer, weights, lifter. The weights and the performers use keys that
  // differ only in case, and the comparison tells them apart.
  EXPECT_EQ(Shows().drawn, (std::vector<std::string>{"Stage_Mic", "Stage_Events", "STAGE_EVENTS", "Stage_Events"}));
  const auto& stand = static_cast<FakeShowSprite&>(*singer->attached).draws;
  ASSERT_EQ(stand.size(), 1u);
  EXPECT_FLOAT_EQ(stand[0].first, singer->action_point[0]);
  EXPECT_FLOAT_EQ(stand[0].second, singer->action_point[1]);
}

TEST_F(PerformersTest, VariantsChooseTheLookAndPalette) {
  // The mover's construction draws first; the variant's draws follow.
  auto* a = static_cast<object::Aerobic*>(world.Create("Aerobic", object::kAerobic));
  game::SeedGameRand(7);
  a->SetVariant(1);
  EXPECT_EQ(Look(*a)->key, "Shaz");
  game::SeedGameRand(7);
  // Declarators in one declaration are evaluated from left to right, so r1 is surely the first
  // draw and r2 the second. Inside a single expression the order of the two calls would not be
  // fixed.
  const auto r1 = static_cast<unsigned>(game::Rand()), r2 = static_cast<unsigned>(game::Rand());
  // The first draw picks a row of ten and the second a column in it. The results run from 2 to 58:
  // remainders 5 and 6 give 6 + 50 + 2 = 58.
  EXPECT_EQ(Look(*a)->palette, static_cast<int>(r2 % 7 + (r1 % 6) * 10 + 2));
  // The wet T-shirt contestants draw one unused number before the palette.
  auto* w = static_cast<object::WetTShirt*>(world.Create("WetTShirt", object::kWetTShirt));
  game::SeedGameRand(9);
  w->SetVariant(1);
  EXPECT_EQ(Look(*w)->key, "wts");
  // RandAfter(9, 1) skips one draw and returns the second, which is the one that must reach the
  // palette.
  EXPECT_EQ(Look(*w)->palette, RandAfter(9, 1) % 70);
  auto* thrower = Spawn<object::WetTShirt>(object::kWetTShirt, 3);
  EXPECT_EQ(Look(*thrower)->key, "wtsc");
}

TEST_F(PerformersTest, APaletteAtTheSpritesCountIsClippedToItsLast) {
  // Each call creates a new performer but seeds alike, so the palette drawn before clipping is the
  // same and only the sprite's count differs.
  auto palette_with = [&](int count) {
    Shows().palette_count = count;
    auto* a = static_cast<object::Aerobic*>(world.Create("Aerobic", object::kAerobic));
    game::SeedGameRand(7);
    a->SetVariant(1);
    return Look(*a)->palette;
  };
  const int drawn = palette_with(70);
  // The last check needs a palette below the drawn one, so a draw of 0 would make it meaningless.
  ASSERT_GT(drawn, 0);
  // Palettes count from 0. If 24 is drawn, a count of 25 still has palette 24, while a count of 24
  // ends at 23.
  EXPECT_EQ(palette_with(drawn + 1), drawn);
  EXPECT_EQ(palette_with(drawn), drawn - 1);
  Shows().palette_count = 70;
}

TEST_F(PerformersTest, TheWorldsSetUpGivesPerformersVariantAndStageAndStaffTheirHome) {
  const auto& links = world::GetObjectLinks();
  auto* model = static_cast<object::Catwalk*>(world.Create("Catwalk", object::kCatwalk));
  world::PerformerPlacement place;
  place.variant = 2;
  place.stage = PerformerWorld::kStage;
  world::ObjectSetUp set_up;
  set_up.type = object::kCatwalk;
  set_up.payload = &place;
  ASSERT_NE(links.set_up[object::kCatwalk], nullptr);
  // The handler is chosen by object type and gets an untyped payload, so type and payload must
  // match: a PerformerPlacement for the catwalk, a PlacementPayload for the staff. The request
  // only points at the payload, which has to live until the call returns.
  links.set_up[object::kCatwalk](*world.manager, Id(*model), set_up);
  EXPECT_EQ(model->performer_type, 2u);
  EXPECT_EQ(model->owner, PerformerWorld::kStage);
  EXPECT_EQ(Shows().actors.size(), 1u);
  world::PlacementPayload payload;
  // Staff read their home from word 3, where the signed id is stored as a word.
  payload.w3 = world::IntWord(PerformerWorld::kStage);
  set_up.payload = &payload;
  for (unsigned char type : {object::kServiceStaff, object::kSnootyStaff}) {
    auto* s = static_cast<object::Staff*>(world.Create(type == object::kServiceStaff ? "barman" : "waiter", type));
    set_up.type = type;
    links.set_up[type](*world.manager, Id(*s), set_up);
    EXPECT_EQ(s->home, PerformerWorld::kStage) << int(type);
  }
  EXPECT_EQ(To(PerformerWorld::kStage, 30).size(), 1u);  // the waiter announces itself
}

// ---- faults mended ----

TEST_F(PerformersTest, APerformerWithoutItsStageLeavesWithoutTellingIt) {
  // An owner that names nothing, or an object that is no building.
  PerformerWorld::SetStage(950, 0, 100.0f, 100.0f, false);
  // Id 777 was never set up and 950 is set up as something other than a building. Both must end
  // the same way: no entry in the actor list, no message 59, and the performer marked for removal.
  for (std::int32_t stage : {777, 950}) {
    Shows().actors.clear();
    auto* s = world.Spawn<object::Singer>(object::kSinger, 0, stage);
    EXPECT_TRUE(Shows().actors.empty());
    EXPECT_EQ(s->waiting_for_death, 1);
    EXPECT_TRUE(To(stage, 59).empty());
  }
  // A stage demolished during the show.
  Day().posted.clear();
  auto* models = Spawn<object::Catwalk>(object::kCatwalk, 0);
  Run(1.0f);
  // The stage disappears between two ticks, so the model has to find out in its own update during
  // the next 0.1 s.
  Shows().places.erase(PerformerWorld::kStage);
  Run(0.1f);
  EXPECT_EQ(models->waiting_for_death, 1);
  Hand(*models, 22);
  // State 6 is the walk off, where an arrival would normally report to the stage. Forcing it
  // checks that this path too stays silent once the stage is gone.
  models->state = 6;
  Hand(*models, 22);
  EXPECT_TRUE(To(PerformerWorld::kStage, 59).empty());
}

TEST_F(PerformersTest, SpritesWithoutPalettesGetPaletteZeroAndKeepTheirDraws) {
  Shows().no_palette_keys = {"FAT_BLOKE", "FIT_BLOKE", "Stage_Events", "wts", "wtsc"};
  struct Case {
    unsigned char kind;
    int variant;
    int draws;
  };
  // The last number is how many draws SetVariant must use up even though the palette ends as 0.
  // Skipping them would shift each later random choice.
  for (const Case c : {Case{object::kCabaret, 2, 1}, Case{object::kCabaret, 3, 1}, Case{object::kWeightLifter, 1, 3},
                       Case{object::kWetTShirt, 0, 2}, Case{object::kWetTShirt, 3, 1}}) {
    auto* p = static_cast<Performer*>(world.Create("x", c.kind));
    game::SeedGameRand(3);
    p->SetVariant(c.variant);
    ASSERT_NE(p->Look(), nullptr);
    EXPECT_EQ(Look(*p)->palette, 0) << int(c.kind) << " " << c.variant;
    // Read before RandAfter, which seeds the generator again. For the weight lifter's three draws
    // this is the fourth number of seed 3.
    const int next = game::Rand();
    EXPECT_EQ(next, RandAfter(3, c.draws)) << int(c.kind) << " " << c.variant;
  }
}

TEST_F(PerformersTest, ACabaretDancerOfAnUnknownVariantHasNoSpriteAndOneSecondSteps) {
  auto* c = Spawn<object::Cabaret>(object::kCabaret, 7);
  EXPECT_EQ(c->Look(), nullptr);
  c->Draw();
  EXPECT_TRUE(Shows().drawn.empty());
  Day().posted.clear();
  Hand(*c, 22);  // arrived on stage
  Hand(*c, 57);  // dances
  // Each of the two messages makes the dancer post one step to itself. With no sprite there is no
  // animation length, so both delays fall back to one second.
  const auto steps = To(Id(*c), 57);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_FLOAT_EQ(steps[0].delay, 1.0f);
  EXPECT_FLOAT_EQ(steps[1].delay, 1.0f);
  EXPECT_EQ(c->action_state, 1);
}

// ---- solo shows ----

TEST_F(PerformersTest, AerobicsFinishesTheMovePlaysTheClosingMoveAndWalksOff) {
  auto* a = Spawn<object::Aerobic>(object::kAerobic);
  Hand(*a, 22);
  Hand(*a, 57);  // a random move with its cue
  ASSERT_EQ(Shows().audience.size(), 1u);
  EXPECT_EQ(Shows().audience[0].first.extra, 64);
  EXPECT_LT(Shows().audience[0].first.data, 3);
  Hand(*a, 59);
  // The call-off is only remembered here. The state changes after the current move and the closing
  // move have both run out.
  EXPECT_EQ(a->state, 0u);
  // Empties the record of played animations, so the next read shows the closing move alone.
  PerformerWorld::TakePlayed();
  Hand(*a, 57);  // the move in progress ended: the closing move
  EXPECT_EQ(PerformerWorld::TakePlayed(), std::vector<std::string>{"Gail:Aerobic_To_Stand"});
  ASSERT_EQ(Shows().audience.size(), 2u);
  EXPECT_EQ(Shows().audience[1].first.data, 4);
  EXPECT_EQ(Shows().audience[1].first.type, 60);
  Hand(*a, 57);
  EXPECT_EQ(a->state, 6u);
  // In state 6 an arrival means the performer is off the stage, so the same message that began the
  // act now ends it and sends the report.
  Hand(*a, 22);
  EXPECT_EQ(a->waiting_for_death, 1);
  ASSERT_EQ(To(PerformerWorld::kStage, 59).size(), 1u);
  EXPECT_EQ(To(PerformerWorld::kStage, 59)[0].message.sender, Id(*a));
}

TEST_F(PerformersTest, ASingerCalledOffMidCrouchFinishesBowsAndLeavesWithoutDrawing) {
  auto* s = Spawn<object::Singer>(object::kSinger);
  Hand(*s, 22);
  // Puts the singer in the middle of a crouch without waiting for a random move to choose it.
  s->action_state = 2;
  Hand(*s, 59);
  PerformerWorld::TakePlayed();
  game::SeedGameRand(11);
  for (int i = 0; i < 3; ++i) Hand(*s, 57);
  const int next = game::Rand();
  EXPECT_EQ(next, RandAfter(11, 0));  // no new random move
  Hand(*s, 57);
  // The singer and the microphone stand play in pairs through crouch, rise and bow. The walk has
  // no partner, because the stand stays behind.
  EXPECT_EQ(PerformerWorld::TakePlayed(),
            (std::vector<std::string>{"Stage_Events:SING_CROUCH", "Stage_Mic:SINGMIC_CROUCH",
                                      "Stage_Events:SING_CROUCH_NORM", "Stage_Mic:SINGMIC_CROUCH_NORM",
                                      "Stage_Events:SING_NORM_BOW", "Stage_Mic:SINGMIC_STILL",
                                      "Stage_Events:SING_WALK"}));
  EXPECT_EQ(s->state, 6u);
}

TEST_F(PerformersTest, AReplacedCabaretDancerDrawsThreeValuesAndStartsAgainFromTheSpawnPoint) {
  auto* c = Spawn<object::Cabaret>(object::kCabaret, 0);
  c->action_state = 3;
  // Moves the dancer away from the spawn point, so the position checks below can only pass if the
  // replacement is put back there.
  c->Teleport(4100.0f, 3700.0f, 0.0f);
  game::SeedGameRand(5);
  Hand(*c, 22);
  const int variant = RandAfter(5, 0) % 2;
  EXPECT_EQ(static_cast<int>(c->performer_type), variant);
  EXPECT_EQ(Look(*c)->key, variant == 0 ? "GAIL" : "SHAZ");
  // RandAfter has moved the generator, so it is seeded again and the first draw, spent on the
  // variant, is skipped. The next two make the palette, here with four rows, so it lies between 2
  // and 38.
  game::SeedGameRand(5);
  game::Rand();
  const auto r1 = static_cast<unsigned>(game::Rand()), r2 = static_cast<unsigned>(game::Rand());
  EXPECT_EQ(Look(*c)->palette, static_cast<int>(r2 % 7 + (r1 % 4) * 10 + 2));
  EXPECT_FLOAT_EQ(c->position[0], 4000.0f - 122.0f);
  EXPECT_FLOAT_EQ(c->position[1], 4000.0f - 286.0f);
  EXPECT_EQ(c->action_state, 0);
  // Called off: the dancer at the exit spot ends the show.
  c->action_state = 3;
  // With the show called off first, the same arrival in action state 3 ends the act instead of
  // bringing on a new dancer.
  Hand(*c, 59);
  Hand(*c, 22);
  EXPECT_EQ(c->waiting_for_death, 1);
  EXPECT_EQ(To(PerformerWorld::kStage, 59).size(), 1u);
}

TEST_F(PerformersTest, ACabaretStageFacingOneHidesTheDancerAndUsesTheFootprintSpot) {
  PerformerWorld::SetStage(PerformerWorld::kStage, 1, 4000.0f, 4000.0f);
  auto* c = Spawn<object::Cabaret>(object::kCabaret, 1);
  EXPECT_EQ(c->visible, 0);
  EXPECT_EQ(Look(*c)->dir, 6);
  const auto walks = To(Id(*c), 10);
  ASSERT_EQ(walks.size(), 1u);
  // The target is (3975, 3718), sent as message 10, again with x in flags and y in data.
  EXPECT_EQ(walks[0].message.flags, 4000 - 25);
  EXPECT_EQ(walks[0].message.data, 4000 - 282);
}

// ---- troupe shows ----

TEST_F(PerformersTest, ACatwalkTripEndsTheTurnAfterOnePose) {
  auto* m0 = Spawn<object::Catwalk>(object::kCatwalk, 0);
  auto* m1 = Spawn<object::Catwalk>(object::kCatwalk, 1);
  ASSERT_EQ(m0->state, 4u);
  Hand(*m0, 22);  // at the action point: the opening pose
  EXPECT_EQ(m0->action_state, 1);
  // A first draw that leaves 6 modulo 7 is the one that makes the model trip. Seeding again is
  // needed because the search itself used up that draw.
  game::SeedGameRand(SeedGiving(7, 6));
  Hand(*m0, 57);
  EXPECT_EQ(Look(*m0)->current, "D_CATWALK_TRIP1");
  EXPECT_EQ(m0->action_state, 3);
  Hand(*m0, 57);
  // State 4 belongs to the model whose turn it is. Model 0 drops to 0 and model 1 takes 4 in the
  // same step, so the turn is passed on directly.
  EXPECT_EQ(m0->state, 0u);
  EXPECT_EQ(m1->state, 4u);
}

TEST_F(PerformersTest, AfterShowOverAllModelsWalkOffAndOnlyModelZeroReports) {
  std::vector<object::Catwalk*> models;
  for (int v = 0; v < 3; ++v) models.push_back(Spawn<object::Catwalk>(object::kCatwalk, v));
  Run(40.0f);
  for (auto* m : models) Hand(*m, 59);
  // Stops as soon as all three are marked, and after 4000 ticks, or 200 s of show time, at the
  // latest, so a troupe that gets stuck fails the test instead of hanging it.
  for (int i = 0; i < 4000 && !std::all_of(models.begin(), models.end(), [](auto* m) { return m->waiting_for_death; });
       ++i)
    world.Tick(0.05f);
  for (auto* m : models) EXPECT_EQ(m->waiting_for_death, 1);
  const auto reports = To(PerformerWorld::kStage, 59);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message.sender, Id(*models[0]));
}

TEST_F(PerformersTest, LiftersCueWithTheLiftAndTheBigLifterAfterItsJoy) {
  for (int v = 0; v < 3; ++v) {
    Shows().audience.clear();
    auto* l = Spawn<object::WeightLifter>(object::kWeightLifter, v);
    // Forcing the turn and the step before the lift skips the walk and the waiting for the other
    // lifters.
    l->state = 4;
    l->action_state = 1;
    Look(*l)->lengths = {{"D_WEIGHT_THIN_WEIGHT", 3.0f}, {"D_WEIGHT_FAT_WEIGHT", 3.0f}, {"D_WEIGHT_BIG_WEIGHT", 3.0f},
                         {"D_WEIGHT_BIG_JOY", 1.0f}};
    Hand(*l, 57);
    if (v < 2) {
      ASSERT_EQ(Shows().audience.size(), 1u) << v;
      EXPECT_EQ(Shows().audience[0].first.data, 1);
      EXPECT_EQ(Shows().audience[0].first.extra, 62);
      // The cue is posted at the start of the lift but delayed by its 3 s, so the audience reacts
      // when the lift ends. The big lifter's cue below goes with the joy animation and has no
      // delay.
      EXPECT_FLOAT_EQ(Shows().audience[0].second, 3.0f);
      EXPECT_EQ(l->action_state, 2);
    } else {
      EXPECT_TRUE(Shows().audience.empty());
      Hand(*l, 57);
      ASSERT_EQ(Shows().audience.size(), 1u);
      EXPECT_EQ(Look(*l)->current, "D_WEIGHT_BIG_JOY");
      EXPECT_EQ(Shows().audience[0].first.data, 2);
      EXPECT_FLOAT_EQ(Shows().audience[0].second, 0.0f);
    }
  }
}

TEST_F(PerformersTest, TheWetTShirtCheerComesAboutOnceInTenReactions) {
  auto* w = Spawn<object::WetTShirt>(object::kWetTShirt, 1);
  w->state = 4;
  Look(*w)->length = 2.0f;
  int cheers = 0;
  for (int i = 0; i < 2000; ++i) {
    Shows().audience.clear();
    // The reaction moves the contestant on to 3, so each round has to set it back to 2.
    w->action_state = 2;
    Hand(*w, 57);
    EXPECT_EQ(w->action_state, 3);
    for (const auto& [m, delay] : Shows().audience) {
      ++cheers;
      EXPECT_EQ(m.type, 73);
      EXPECT_EQ(m.data, 5);
      EXPECT_EQ(m.extra, 62);
      EXPECT_GE(delay, 1.5f);
      EXPECT_LE(delay, 2.5f);
    }
  }
  // One in ten of 2000 rounds is about 200 cheers with a spread of roughly 13, so the limits of
  // 140 and 260 leave more than four spreads on either side.
  EXPECT_GT(cheers, 140);
  EXPECT_LT(cheers, 260);
}

TEST_F(PerformersTest, AContestantStillWalkingWaitsForTheNextMessage) {
  auto* w = Spawn<object::WetTShirt>(object::kWetTShirt, 0);
  ASSERT_EQ(w->state, 4u);
  w->moving = 1;
  Day().posted.clear();
  Hand(*w, 57);
  EXPECT_EQ(w->action_state, 0);
  // The contestant posts nothing while it walks, not even a reminder to itself; another message
  // has to come before the act goes on.
  EXPECT_TRUE(Day().posted.empty());
  w->moving = 0;
  Hand(*w, 57);
  EXPECT_EQ(w->action_state, 1);
}

TEST_F(PerformersTest, AWetTShirtTurnCallsTheThrowerWhoFetchesAndThrowsTheWater) {
  auto* thrower = Spawn<object::WetTShirt>(object::kWetTShirt, 3);
  auto* c = Spawn<object::WetTShirt>(object::kWetTShirt, 0);
  Run(20.0f);
  ASSERT_EQ(c->state, 4u);
  // The thrower walks to the bucket, picks up (cue 1), poses and calls back;
  // the contestant reacts, dances wet and hands on.
  bool pickup = false, thrown = false;
  for (int i = 0; i < 4000 && c->state == 4; ++i) {
    world.Tick(0.05f);
    // The cues are not cleared between ticks, so the whole list is read again each time and the
    // flags can only turn from false to true. The sender is checked because the contestant can cue
    // the audience as well.
    for (const auto& [m, delay] : Shows().audience) {
      pickup |= m.sender == Id(*thrower) && m.data == 1;
      thrown |= m.sender == Id(*thrower) && m.data == 2;
    }
  }
  EXPECT_TRUE(pickup);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(c->state, 0u);
  EXPECT_EQ(thrower->contestant, Id(*c));
}

}  // namespace
}  // namespace vux::object_test
