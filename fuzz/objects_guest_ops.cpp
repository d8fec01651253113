// Guests of fuzzed guest types and name pools, with fuzzed save-like fields,
// sea and beach areas, sprites and a fuzzed text table, run through the
// guest operations: ticks, messages, the seam steps, animations, palettes,
// thoughts and panel texts. Documented stops (unhandled input, fatal errors)
// end one input; anything else is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/rand.h"
#include "objects_testsupport/guest_fuzz.h"
#include "objects_testsupport/guest_ops.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

constexpr const char* kTextKeys[] = {"NAME_M0", "STAFF_DAY_TEXT", "GUEST_THOUGHT_0", "GUEST_THOUGHT_01",
                                     "GUEST_THOUGHT_WORST_NOTHING", "BUILDING_NAME_BAR", "GUEST_DESIRE_ACCOMDTN",
                                     "GUEST_THOUGHT_THIS_IS_CRAP2", "ACTIVITY_BURGER", "GUEST_DROWNED"};

float AnyFloat(FuzzInput& in) { return in.Take<float>(); }
// Keeps the sign of the input: with a limit of 48, -50 gives -2. Results lie strictly between
// -limit and limit, and NaN or infinity becomes 0.
float Bounded(FuzzInput& in, float limit) {
  const float f = in.Take<float>();
  return std::isfinite(f) ? std::fmod(f, limit) : 0.0f;
}

// The draws are independent, so nights_min may exceed nights_max, and most floats may be NaN or
// infinite. Only the sleep and wake times are bounded, to within 48 either side of zero.
void FuzzType(FuzzInput& in, tables::GuestTypeDef& t) {
  t.gender = in.Take<std::uint8_t>() & 1;
  t.money = AnyFloat(in);
  t.swim_distance = AnyFloat(in);
  t.attractive = AnyFloat(in);
  t.attractive_preference = AnyFloat(in);
  t.colour = in.Take<std::uint8_t>();
  t.nights_min = in.Take<std::uint8_t>();
  t.nights_max = in.Take<std::uint8_t>();
  t.decay_drunk = AnyFloat(in);
  t.decay_flirt = AnyFloat(in);
  t.decay_illness = AnyFloat(in);
  for (auto* v : {&t.preferences, &t.opinion_start, &t.opinion_effects, &t.tolerances})
    for (auto& r : *v) r = {AnyFloat(in), AnyFloat(in)};
  t.sleep_time = {Bounded(in, 48.0f), Bounded(in, 48.0f)};
  t.wake_time = {Bounded(in, 48.0f), Bounded(in, 48.0f)};
  t.sunburn_time = AnyFloat(in);
}

// The order of the draws is the layout of the input: adding or moving one changes what saved
// inputs mean from that point on. The object ids are arbitrary and need not name anything that
// exists.
void FuzzFields(FuzzInput& in, object::Guest& g) {
  for (float& d : g.desires) d = AnyFloat(in);
  for (float& o : g.opinion) o = AnyFloat(in);
  g.desired_commodity_slot = in.Take<std::int32_t>();
  g.activity = in.Take<std::uint8_t>();
  g.current = in.Take<std::int32_t>();
  g.current_type = in.Take<std::int32_t>();
  g.best = in.Take<std::int32_t>();
  g.best_type = in.Take<std::int32_t>();
  g.best_spot_opinion = in.Take<std::uint8_t>() & 1;
  g.worst = in.Take<std::int32_t>();
  g.worst_type = in.Take<std::int32_t>();
  g.worst_spot_opinion = in.Take<std::uint8_t>() & 1;
  g.staying_at = in.Take<std::int32_t>();
  g.activity_person = in.Take<std::int32_t>();
  for (std::int32_t& t : g.thoughts) t = in.Take<std::int32_t>();
  g.sunburn = AnyFloat(in);
  g.happiness = AnyFloat(in);
  g.cash = AnyFloat(in);
  g.oxygen = in.Take<std::int32_t>();
  g.array_pos = in.Take<std::int32_t>();
  g.nights_to_stay = in.Take<std::int32_t>();
  g.day_arrived = in.Take<std::int32_t>() % 100000;
  // Set after the fields above, so the state change already meets their fuzzed values. States run
  // from 0 to 69.
  g.SetState(in.Take<std::uint8_t>() % 70);
  char name[64] = {};
  // Gives codes 32 to 127 and never a zero, so the string ends only at the terminator written
  // below.
  for (char& c : name) c = static_cast<char>(in.Take<std::uint8_t>() % 96 + 32);
  name[63] = 0;
  // The offset of 0 to 39 varies the length from 63 down to 24 characters. strncpy adds no
  // terminator when the source fills the space, so the next line writes one.
  std::strncpy(g.stand_animation, name + (in.Take<std::uint8_t>() % 40), object::kAnimationNameSize - 1);
  g.stand_animation[object::kAnimationNameSize - 1] = 0;
}

void FuzzSprite(FuzzInput& in, object_test::FakeGuestSprite& s) {
  // The count is 0 to 89 while the palette below is any byte, so the chosen palette may lie beyond
  // the count.
  s.palette_count = in.Take<std::uint8_t>() % 90;
  s.palette = in.Take<std::uint8_t>();
  s.length = AnyFloat(in);
  s.directions = in.Take<std::uint8_t>() % 9;
  // The array is local, but the sprite keeps only a pointer to a string literal, which outlives
  // it. The null entry tests a sprite without a name.
  const char* names[] = {"fat_bloke", "LUGGAGE", "tourist", nullptr};
  s.sprite_name = names[in.Take<std::uint8_t>() % 4];
}

// Corners and tiles are drawn independently: the box may be inverted and need not enclose the
// tiles, of which there are at most five, or none.
map::Area FuzzArea(FuzzInput& in) {
  map::Area a;
  const int n = in.Take<std::uint8_t>() % 6;
  for (int i = 0; i < n; ++i) a.tiles.push_back({in.Take<std::int16_t>(), in.Take<std::int16_t>()});
  a.x0 = in.Take<std::int32_t>();
  a.y0 = in.Take<std::int32_t>();
  a.x1 = in.Take<std::int32_t>();
  a.y1 = in.Take<std::int32_t>();
  a.closed = in.Take<std::uint8_t>() & 1;
  return a;
}

// Sets up the guest type, name counts, texts and map before any guest is added, so creating the
// guests already uses the fuzzed data. The rest of the input then drives up to 200 operations.
void Run(FuzzInput& in, object_test::GuestWorld& world) {
  tables::WorldParams& p = *object_test::Day().params;
  FuzzType(in, p.guest_types[0]);
  p.male_name_count = in.Take<std::uint16_t>();
  p.female_name_count = in.Take<std::uint16_t>();
  p.surname_count = in.Take<std::uint16_t>();
  for (const char* key : kTextKeys) {
    std::u16string value;
    const int n = in.Take<std::uint8_t>() % 12;
    // An odd byte gives a percent sign and takes no further input, so about half the units are
    // percent signs and formatting code sees many broken conversions.
    for (int i = 0; i < n; ++i) value.push_back(static_cast<char16_t>(in.Take<std::uint8_t>() % 2 ? u'%' : in.Take<std::uint16_t>()));
    object_test::GuestWorld::AddText(key, value.c_str());
  }
  for (int i = in.Take<std::uint8_t>() % 4; i > 0; --i) world.grid->AddSeaArea(FuzzArea(in));
  for (int i = in.Take<std::uint8_t>() % 3; i > 0; --i) world.grid->AddBeachArea(FuzzArea(in));
  for (int i = in.Take<std::uint8_t>() % 32; i > 0; --i)
    world.grid->cells[in.Take<std::uint16_t>() % world.grid->cells.size()].flags = in.Take<std::uint32_t>();
  object::Building* bar = world.Build("BAR");
  bar->repair_state = in.Take<std::int32_t>();
  object::Guest* guests[2] = {nullptr, nullptr};
  for (object::Guest*& g : guests) {
    // The coordinates fall between 0 and 4000, since Bounded gives up to 2000 either way.
    g = world.AddGuest(in.Take<std::uint8_t>() & 1 ? "lady" : "tourist", Bounded(in, 2000.0f) + 2000.0f,
                       Bounded(in, 2000.0f) + 2000.0f);
    FuzzSprite(in, object_test::GuestWorld::Look(*g));
    FuzzFields(in, *g);
    if (in.Take<std::uint8_t>() & 1) {
      // The attached sprite is filled before the guest takes it over, and only about half the
      // guests get one.
      auto* item = new object_test::FakeGuestSprite;
      FuzzSprite(in, *item);
      g->attached.reset(item);
    }
  }
  // Without a target, operation 24 keeps its raw value for the whole input.
  object::Building* target = in.Take<std::uint8_t>() & 1 ? bar : nullptr;
  for (int steps = 0; in.More() && steps < 200; ++steps) {
    object::Guest& g = *guests[in.Take<std::uint8_t>() & 1];
    const int op = in.Take<std::uint8_t>();
    // The value and the float are drawn whether or not the operation uses them, so changing an
    // operation byte does not shift the steps after it.
    std::int32_t value = in.Take<std::int32_t>();
    // A random 32-bit value would hardly ever match a real object, so odd values for this
    // operation are replaced by the bar's id.
    if ((op % object_test::kGuestOpCount == 24) && target != nullptr && (value & 1)) value = static_cast<std::int32_t>(target->id);
    const float f = in.Take<float>();
    object_test::RunGuestFuzzStep(world, [&] { object_test::RunGuestOp(world, g, op, value, f); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return object_test::RunGuestFuzzInput(data, size, Run);
}
