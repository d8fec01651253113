// The world snapshot of records filled from the input: the World's fields
// and map id, a small grid with its areas, the player's name, boats with
// unterminated guest keywords, events, repair, cleaning and construction jobs
// (roster counts of any size), feedback texts with and without zero units,
// delayed messages, the weather, and one object of every kind whose type
// byte, 32-byte name, route, queue, staff counts and vehicle are arbitrary,
// in id lists that may run past their regions and object lists with gaps.
// The snapshot is emitted, normalised, written, hashed and digested, and the
// digests must read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/section_digest.h"
#include "commands/world_snapshot.h"
#include "objects/guest.h"
#include "objects/scenery.h"
#include "objects/world_snapshot.h"
#include "objects_testsupport/snapshot_world.h"
#include "testsupport/fuzz_input.h"
#include "world/map.h"
#include "world/path.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The world holds a pointer to grid, so a Fixture must stay at one address once it is set up. The
// order of objects matters too, since Restore derives each type byte from the position.
struct Fixture {
  object_test::SnapshotWorld world;
  std::vector<object::Base*> objects;
  map::Grid grid;  // small, so that a run stays short
};

Fixture& TheFixture() {
  // The lambda runs once, on the first input. The fixture is never deleted, so no destructor runs
  // at exit, and the static pointer keeps it reachable for leak checks.
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    f->objects = f->world.AddEveryKind();
    f->world.world.map_grid = &f->grid;
    return f;
  }();
  return *fixture;
}

// The limit itself can be drawn: Small(in, 3) gives 0 to 3, and byte 7 gives 3. One byte is used,
// so limits above 255 would never be reached.
std::size_t Small(FuzzInput& in, std::size_t limit) { return in.Take<std::uint8_t>() % (limit + 1); }
bool Flag(FuzzInput& in) { return (in.Take<std::uint8_t>() & 1) != 0; }

// Fills the whole array and adds no terminator, so code reading these names and keys has to stop
// at N rather than at a zero.
template <std::size_t N>
void Bytes(FuzzInput& in, char (&out)[N]) {
  for (char& c : out) c = static_cast<char>(in.Take<std::uint8_t>());
}

std::u16string Text16(FuzzInput& in) {
  std::u16string text(Small(in, 12), u'\0');
  for (char16_t& c : text) {
    // A 16-bit draw is zero once in 65536, so a separate byte makes about a quarter of the units
    // zero. A text may then hold zeros in the middle, with a size() greater than its length up to
    // the first zero.
    const bool zero = in.Take<std::uint8_t>() % 4 == 0;
    c = static_cast<char16_t>(zero ? 0 : in.Take<std::uint16_t>());
  }
  return text;
}

std::string Text8(FuzzInput& in) {
  std::string text(Small(in, 12), '\0');
  for (char& c : text) c = static_cast<char>(in.Take<std::uint8_t>());
  return text;
}

// Every field set here is overwritten on each input, so Restore does not have to put any of them
// back.
void FillWorld(FuzzInput& in, world::World& w, map::Grid& grid, player::Player& player) {
  Bytes(in, w.map_id);
  w.game_day = in.Take<std::int32_t>();
  w.game_time = in.Take<float>();
  w.available_building_count = in.Take<std::int32_t>();
  w.boat_count = in.Take<std::int32_t>();
  for (std::int32_t& s : w.objective_status) s = in.Take<std::int32_t>();
  w.paused = Flag(in);
  grid.width = in.Take<std::uint8_t>() % 20;
  grid.height = in.Take<std::uint8_t>() % 20;
  // The cell count is independent of the size above: a grid of 12 x 10 claims 120 cells while at
  // most 100 exist. assign also drops the cells of the previous input.
  grid.cells.assign(Small(in, 100), map::GridCell{});
  for (map::GridCell& c : grid.cells) c.flags = in.Take<std::uint32_t>();
  grid.beach_areas.assign(Small(in, 4), map::Area{});
  for (map::Area& a : grid.beach_areas) a.closed = in.Take<std::uint8_t>();
  grid.sea_areas.assign(Small(in, 4), map::Area{});
  player.name = Text16(in);
  player.cash = in.Take<float>();
}

void FillBoats(FuzzInput& in, std::vector<ferry::Boat>& boats) {
  boats.assign(Small(in, 3), ferry::Boat{});
  for (ferry::Boat& b : boats) {
    // The keywords may lack a terminating zero, as Bytes writes each array to its end.
    for (auto& keyword : b.guest_keywords) Bytes(in, keyword);
    b.day = in.Take<std::int32_t>();
    b.time_flags = in.Take<std::int32_t>();
    b.time = in.Take<float>();
  }
}

void FillServices(FuzzInput& in, object_test::SnapshotWorld& w) {
  FillBoats(in, w.ferry.timetable);
  FillBoats(in, w.ferry.performances);
  // The cursor reaches 4 while the timetable has at most 3 boats, so it can stand at or beyond the
  // end.
  w.ferry.cursor = Small(in, 4);
  w.ferry.cursor_set = Flag(in);
  // assign repeats one drawn value, so the list varies in length, 0 to 6, and in that value, but
  // its entries are all equal. The other assign calls here work alike.
  w.events.current_events.assign(Small(in, 6), in.Take<std::int32_t>());
  w.events.next_event = in.Take<std::int32_t>();
  w.repair.building_jobs.assign(Small(in, 3), repair::WaitingJob{in.Take<std::int32_t>(), in.Take<std::int32_t>()});
  w.repair.scenery_jobs.assign(Small(in, 3), repair::WaitingJob{});
  w.repair.active_jobs.assign(Small(in, 3), repair::ActiveJob{in.Take<std::int32_t>(), Flag(in), Flag(in)});
  // This list is built by push_back, so without the clear the texts of earlier inputs would pile
  // up. The count is drawn once, before the loop.
  w.feedback.pending.clear();
  for (std::size_t n = Small(in, 4); n > 0; --n)
    w.feedback.pending.push_back({in.Take<std::int32_t>(), Flag(in), Text16(in), Text8(in)});
  w.feedback.history.clear();
  for (std::size_t n = Small(in, 4); n > 0; --n)
    w.feedback.history.push_back(
        {in.Take<std::int32_t>(), in.Take<std::int32_t>(), in.Take<float>(), Flag(in), Text16(in), Text8(in)});
  w.handler->pending.assign(Small(in, 5), messages::Message{in.Take<std::int32_t>(), in.Take<std::int32_t>()});
  w.cleaning.jobs.assign(Small(in, 3), cleaning::WaitingJob{in.Take<std::int32_t>()});
  w.cleaning.active_jobs.assign(Small(in, 3), cleaning::ActiveJob{in.Take<std::int32_t>(), Flag(in), Flag(in)});
}

void FillConstruction(FuzzInput& in, construction::Manager& m) {
  // Destroys the jobs of the previous input, which the manager owns through unique_ptr.
  m.jobs.clear();
  for (std::size_t n = Small(in, 3); n > 0; --n) {
    auto job = std::make_unique<construction::Job>();
    job->hoardings.assign(Small(in, 4), construction::Hoarding{in.Take<std::int32_t>()});
    // The last value is -1, 0 or 1, because the remainder of a negative byte keeps its sign: -3 %
    // 2 is -1.
    for (construction::WorkPoint& p : job->work_points) p = {in.Take<std::uint32_t>(), 0, in.Take<std::int8_t>() % 2};
    job->finished = Flag(in);
    m.jobs.push_back(std::move(job));
  }
  // Any 32-bit number, unrelated to the 0 to 3 jobs in the list, so code reading the manager
  // cannot take it as a length.
  m.count = in.Take<std::uint32_t>();
  for (construction::BuilderEntry& b : m.builders) b = {in.Take<std::int32_t>(), 0, 0, -1, Flag(in)};
}

void FillWeather(FuzzInput& in, weather::Weather& w) {
  w.light_flash = in.Take<std::uint8_t>() % 2;
  w.flash_time = in.Take<float>();
  // An even byte multiplies a finite time by zero, so no strike time is as common as some strike
  // time, which a raw float would hardly ever give.
  w.strike_time = in.Take<float>() * static_cast<float>(in.Take<std::uint8_t>() % 2);
  w.strikes = in.Take<std::uint8_t>() % 2;
  w.strike_area.top = in.Take<std::int32_t>();
  w.state = in.Take<std::uint32_t>();
  // The four bytes are left unset; the input only decides whether there is a buffer at all.
  w.lightning_lightmap.reset(Flag(in) ? new std::uint8_t[4] : nullptr);
}

void FillObject(FuzzInput& in, object::Base& o) {
  // Only the type byte changes, not the class, so the two usually disagree. The casts below go by
  // the class and still work.
  o.type = in.Take<std::uint8_t>();
  Bytes(in, o.name);
  if (auto* scenery = dynamic_cast<object::Scenery*>(&o)) Bytes(in, scenery->definition_key);
  if (auto* b = dynamic_cast<object::Building*>(&o)) {
    b->male_staff = in.Take<std::int32_t>();
    b->female_staff = in.Take<std::int32_t>();
    b->non_serve_staff_count = in.Take<std::int32_t>();
    // The guests and the commodities get separate lengths, so a queue may have 5 guests and no
    // commodities.
    b->queue->guests.assign(Small(in, 5), in.Take<std::int32_t>());
    b->queue->commodities.assign(Small(in, 5), 1);
  }
  if (auto* g = dynamic_cast<object::Guest*>(&o)) g->vehicle = in.Take<std::int32_t>();
  if (o.IsMover() && Flag(in)) {
    auto route = std::make_shared<path::Route>();
    route->tiles.assign(Small(in, 6), {in.Take<std::int32_t>(), in.Take<std::int32_t>()});
    // The cursor shares ownership of the route, which therefore outlives this block. Its last
    // value is any 32-bit number, not held to the 0 to 6 tiles. The old pointer is overwritten
    // unseen, so Restore must have released it after the previous input.
    static_cast<object::Mover&>(o).path = new path::RouteCursor{route, 0, in.Take<std::int32_t>()};
  }
}

// Back to the objects' own types, no routes, the lists as made.
void Restore(Fixture& f, const object::Manager& saved) {
  object::Manager& m = *f.world.manager;
  for (std::size_t i = 0; i < f.objects.size(); ++i) {
    object::Base& o = *f.objects[i];
    // Relies on AddEveryKind returning the objects in the order of their types, starting at 1:
    // objects[0] gets type 1, objects[1] type 2.
    o.type = static_cast<std::uint8_t>(i + 1);
    if (o.IsMover()) {
      auto& mover = static_cast<object::Mover&>(o);
      // The result has to be stored, or the mover would keep pointing at a cursor already released
      // and the next Restore would release it again.
      mover.path = path::ReleaseCursor(mover.path);
    }
  }
  // Copying the lists back removes the null entry and the surplus ids from FillLists. next_id is
  // not restored, as FillLists draws it anew each time.
  m.active_buildings = saved.active_buildings;
  m.active_guests = saved.active_guests;
  m.active_others = saved.active_others;
  m.building_ids = saved.building_ids;
  m.guest_ids = saved.guest_ids;
  m.other_ids = saved.other_ids;
}

void FillLists(FuzzInput& in, object::Manager& m) {
  // Puts a gap at position 0, 1 or 2, which needs at least two objects in the list already, or the
  // iterator would pass its end.
  if (Flag(in)) m.active_others.insert(m.active_others.begin() + static_cast<std::ptrdiff_t>(Small(in, 2)), nullptr);
  // Now and then lists past their regions (a long run's worth of ids).
  const auto overflow = [&in](std::vector<std::uint32_t>& ids, std::size_t region) {
    // One byte value in eight triggers this. The list grows to between 1 and 9 ids past its
    // region, so a region of 100 gives 101 to 109; the ids already there stay and the added ones
    // are all equal.
    if (in.Take<std::uint8_t>() % 8 == 0) ids.resize(region + 1 + Small(in, 8), in.Take<std::uint32_t>());
  };
  overflow(m.building_ids, object::kBuildingCapacity);
  overflow(m.guest_ids, object::kGuestCapacity);
  overflow(m.other_ids, object::kOtherCapacity);
  m.next_id = in.Take<std::uint32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Fixture& f = TheFixture();
  object_test::SnapshotWorld& w = f.world;
  // Serves only as a holder for the six lists. They must be copied before FillLists runs, or
  // Restore would bring back the gap and the surplus ids.
  object::Manager saved;
  saved.active_buildings = w.manager->active_buildings;
  saved.active_guests = w.manager->active_guests;
  saved.active_others = w.manager->active_others;
  saved.building_ids = w.manager->building_ids;
  saved.guest_ids = w.manager->guest_ids;
  saved.other_ids = w.manager->other_ids;

  FillWorld(in, w.world, f.grid, w.player);
  FillServices(in, w);
  FillConstruction(in, w.construction);
  FillWeather(in, *w.weather);
  // Goes through the fixture's own pointers rather than the manager's lists, so it never meets a
  // null entry.
  for (object::Base* o : f.objects) FillObject(in, *o);
  FillLists(in, *w.manager);

  const WorldSnapshot snapshot = world_snapshot::CaptureWorld(w.world, in.Take<std::uint64_t>());
  const std::string text = snapshot.Text();
  // The hash must be 16 characters long whatever the length of the text.
  Check(WorldSnapshot::HashOf(text).size() == 16);
  const SectionDigests digests = DigestSections(text);
  std::string error;
  const auto back = ParseSectionDigests(FormatSectionDigests(digests), &error);
  // has_value comes first because an empty optional must not be dereferenced. Equality then shows
  // that formatting and parsing lose nothing.
  Check(back.has_value() && *back == digests);
  // A text compared with itself must report no difference.
  Check(WorldSnapshot::FirstDifference(text, text, "a", "b").empty());
  // Has to run before returning: the fixture outlives this input, and the next one would otherwise
  // start from changed types, live cursors and overlong lists.
  Restore(f, saved);
  return 0;
}
