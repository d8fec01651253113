// Sequences of construction, cleaning and repair operations over a small
// resort of stand-ins: after every step the roster holds at most 50
// builders, no job count is negative, the cleaning counter matches its list,
// progress stays within 0..1 and the cells away from the buildings are
// unchanged (one in eight after each step, all at the end).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "testsupport/fuzz_input.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/map.h"
#include "world/repair.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace {

namespace rt = vux::construction::runtime;
namespace cf = vux::cleaning::cleaning_facade;
namespace rf = vux::repair::repair_facade;
using vux::testsupport::FuzzInput;

// Thrown by the trap that the entry point installs. Nothing in this harness catches it, so a game
// fatal error raised during a step leaves the entry point and ends the run as a finding.
struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Traps instead of throwing, so a broken rule stops the process at the failing step and no handler
// in between can swallow it.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Buildings stand within columns and rows 20..52 (piers 101..104); their
// footprints, rings and serve tiles stay inside this box.
bool NearBuildings(std::uint32_t x, std::uint32_t y) {
  // Both ranges are inclusive. The constructor and CheckInvariants must skip exactly the same
  // cells through this test, because far_cells stores no coordinates.
  return ((x >= 12 && x <= 60) || (x >= 95 && x <= 112)) && y >= 12 && y <= 60;
}

// One world serves every input of the process. The constructor builds it and takes snapshots,
// Reset rewinds to them, and the step functions change it in between.
struct Resort {
  vux::world::World* world = nullptr;
  // Holds 33 ids: the hut, 6 buildings, 8 builders, 2 other staff, 12 scenery objects and 4
  // guests. Reset puts the same objects back, so the list stays valid across inputs.
  std::vector<std::int32_t> ids;  // every object made here
  // Flags of the cells outside the box, row by row. The position in this list is the only link
  // back to a cell.
  std::vector<std::uint32_t> far_cells;

  Resort() {
    using namespace vux::testsupport;
    world = CreateJobsWorld();
    const std::int32_t hut = AddJobBuilding(*world, kHut, 20, 20).id;
    ids.push_back(hut);
    const std::int32_t defs[] = {kKiosk, kSquare, kPier, kToilet, kLine, kSquare};
    // Places the buildings on a diagonal, except the pier: i = 2 goes to column 103, row 32, while
    // the last square, i = 5, goes to column 49, row 44.
    for (std::uint32_t i = 0; i < 6; ++i) {
      const bool pier = defs[i] == kPier;
      ids.push_back(AddJobBuilding(*world, defs[i], pier ? 103 : 24 + 5 * i, 24 + 4 * i, static_cast<int>(i % 4)).id);
    }
    for (std::int32_t i = 0; i < 8; ++i) ids.push_back(AddStandInBuilder(*world, hut, i + 1).id);
    ids.push_back(Fakes(*world).Add(11, "cleaner").id);
    ids.push_back(Fakes(*world).Add(8, "mechanic").id);
    // Bins and litter alternate along row 40, columns 25 to 30, and the trees stand on row 45, so
    // everything stays inside the box.
    for (std::uint32_t i = 0; i < 6; ++i) {
      ids.push_back(AddSceneryAt(*world, i % 2 ? "litter" : "bin", 25 + i, 40).id);
      ids.push_back(AddSceneryAt(*world, "tree", 30 + 3 * i, 45, kTreeScenery).id);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
      FakeObject& g = Fakes(*world).Add(3, "guest");
      g.guest_type = static_cast<std::int32_t>(i % 2);
      g.tile[0] = 28 + i;
      g.tile[1] = 30;
      ids.push_back(g.id);
    }
    const vux::map::Grid& grid = *world->map_grid;
    // Read only after all objects are placed, so whatever placing them did to the far cells
    // belongs to the baseline.
    for (std::uint32_t y = 0; y < grid.height; ++y) {
      for (std::uint32_t x = 0; x < grid.width; ++x) {
        if (!NearBuildings(x, y)) far_cells.push_back(grid.CellAt(x, y).flags);
      }
    }
    // Taken last, so both copies include the finished setup. An object added below this point
    // would vanish at the first Reset while its id stayed in the list.
    initial_objects = vux::testsupport::Fakes(*world);
    initial_cells = grid.cells;
  }
  ~Resort() { vux::world::Destroy(world); }

  // Back to the state after construction: a new world per input would spend
  // the run making grids.
  void Reset() {
    namespace vt = vux::testsupport;
    vt::Fakes(*world) = initial_objects;
    world->map_grid->cells = initial_cells;
    // Messages still queued by the previous input would otherwise be delivered by this input's
    // first Update.
    world->message_handler->pending.clear();
    world->message_handler->ready.clear();
    // The managers are replaced, not emptied, so their addresses change with every input. The step
    // functions therefore fetch the pointer from the world on each call.
    rt::Destroy(world->construction);
    world->construction = rt::Create();
    cf::Destroy(world->cleaning);
    world->cleaning = cf::Create();
    rf::Destroy(world->repair);
    world->repair = rf::Create();
    world->game_time = 450.0f;
    world->delta_time = 0.0f;
    world->startup = false;
    world->player->cash = 25000.0f;
    world->demolition_income_today = 0.0f;
    // This counter lives in the global game context, so restoring the world's own fields would
    // leave it at the last input's value.
    vux::game::GetContext().builder_check = 0;
  }

  vux::testsupport::FakeObjects initial_objects;
  std::vector<vux::map::GridCell> initial_cells;

  std::int32_t Pick(FuzzInput& in) {
    // With 33 ids, byte 35 picks index 2. Bytes 240 to 255 map to -10 to 5 without consulting the
    // list.
    const std::uint8_t b = in.Take<std::uint8_t>();
    // Mostly known objects, sometimes an id nobody has.
    return b < 240 ? ids[b % ids.size()] : static_cast<std::int32_t>(b) - 250;
  }

  // Every step checks the counts and one far cell in eight; the end of the
  // input checks every far cell.
  void CheckInvariants(bool every_cell) {
    const vux::construction::Manager& m = *world->construction;
    Check(m.count <= vux::construction::kMaxBuilders);
    for (const auto& job : m.jobs) {
      Check(job->builders >= 0);
      const float p = rt::BuildProgress(world->construction, job->building);
      const float q = rt::DemolishProgress(world->construction, job->building);
      // Written as ranges that must hold, so a NaN progress also traps: every comparison with NaN
      // is false.
      Check(p >= 0.0f && p <= 1.0f && q >= 0.0f && q <= 1.0f);
    }
    Check(world->cleaning->active_count == static_cast<std::int32_t>(world->cleaning->active_jobs.size()));
    Check(world->repair->active_count >= 0);
    const vux::map::Grid& grid = *world->map_grid;
    // Counts far cells only, in the order the constructor stored them, so it must advance even for
    // cells that are not compared. The sampled ones are always 0, 8, 16 and so on; a change to far
    // cell 9 shows up only in the final full check.
    std::size_t k = 0;
    for (std::uint32_t y = 0; y < grid.height; ++y) {
      for (std::uint32_t x = 0; x < grid.width; ++x) {
        if (NearBuildings(x, y)) continue;
        if (every_cell || (k & 7) == 0) Check(grid.CellAt(x, y).flags == far_cells[k]);
        ++k;
      }
    }
  }
};

// Gives whole coordinates from 0 to 8999 at height zero. Separate statements fix the order in
// which the input is read.
void Point(FuzzInput& in, float out[3]) {
  out[0] = static_cast<float>(in.Take<std::uint16_t>() % 9000);
  out[1] = static_cast<float>(in.Take<std::uint16_t>() % 9000);
  out[2] = 0.0f;
}

// The object is picked before the switch and from the mixed pool, so a call meant for a builder
// may just as well get a tree, a guest or an unknown id.
void ConstructionStep(Resort& r, FuzzInput& in, int op) {
  vux::construction::Manager* m = r.world->construction;
  const std::int32_t a = r.Pick(in);
  float p[3];
  float out[3];
  std::int32_t kind = 0;
  switch (op) {
    case 0: rt::StartBuild(m, a); break;
    case 1: rt::StartDemolish(m, a); break;
    case 2:
      // Between 0 and 12.75. No other step sets it, so later steps run with the same value until
      // this case comes up again or Reset clears it.
      r.world->delta_time = static_cast<float>(in.Take<std::uint8_t>()) * 0.05f;
      rt::RemoveCostPoint(m, a);
      break;
    case 3: rt::FinishBuild(m, a); break;
    case 4: rt::FinishDemolish(m, a); break;
    case 5: rt::SetStarted(m, a, (in.Take<std::uint8_t>() & 1) != 0); break;
    case 6: rt::ReallocateBuilders(m); break;
    case 7: Point(in, p); rt::AssignBuilderToNearestJob(m, a, p, in.Take<std::uint8_t>() % 4, &kind); break;
    case 8: rt::AssignBuilderToJob(m, a, r.Pick(in)); break;
    case 9: rt::FreeBuilderOfJob(m, a); break;
    case 10: rt::ClearBuilderJobEntries(m, a); break;
    case 11: rt::AddBuilder(m, a); break;
    case 12: rt::RemoveBuilder(m, a); break;
    // A signed byte, so negative indices are tried too.
    case 13: Point(in, p); rt::BuildEntryPoint(a, in.Take<std::int8_t>(), p, out); break;
    case 14: rt::GetWorkDirection(m, a, in.Take<std::int8_t>()); break;
    case 15: vux::construction::CheckForFemaleGuests(a); break;
    case 16: vux::construction::FindNearestValidTile(a); break;
    case 17: rt::TickHoarding(m, a); break;
    default: rt::CollectWorkPoints(m, a); break;
  }
}

void CleaningStep(Resort& r, FuzzInput& in, int op) {
  vux::cleaning::Manager* m = r.world->cleaning;
  const std::int32_t a = r.Pick(in);
  // Read for every operation, even those that ignore it, so the bytes used before the switch don't
  // depend on the case.
  const std::uint8_t switches = in.Take<std::uint8_t>();
  float p[3];
  int kind = 0;
  switch (op) {
    case 0: cf::AddJob(m, a); break;
    case 1: cf::AddUrgentJob(m, a); break;
    case 2: cf::FindUrgentJob(m, &kind, switches & 1, switches & 2, switches & 4); break;
    case 3: Point(in, p); cf::FindBestScoredJob(m, p, &kind, switches & 1, switches & 2, switches & 4); break;
    case 4: cf::DidNotClean(m, a); break;
    case 5: cf::ClaimObject(m, a); break;
    case 6: cf::CancelJob(m, a); break;
    case 7: cf::ClaimJob(m, a, switches); break;
    case 8: cf::StartedCleaning(m, a); break;
    case 9: cf::GetJobStatus(m, a); break;
    default: cf::RemoveJob(m, a); break;
  }
}

void RepairStep(Resort& r, FuzzInput& in, int op) {
  vux::repair::Manager* m = r.world->repair;
  const std::int32_t a = r.Pick(in);
  // Reduced per call below: 0 to 4 when adding a job, 0 to 3 when finding or returning one.
  const std::uint8_t b = in.Take<std::uint8_t>();
  float p[3];
  std::int32_t type = 0;
  switch (op) {
    case 0: rf::AddJob(m, a, b % 5); break;
    case 1: rf::AddUrgentJob(m, a); break;
    case 2: Point(in, p); rf::FindJob(m, p, b % 4, &type); break;
    case 3: Point(in, p); rf::LookForBetterJob(m, p, a, &type); break;
    case 4: rf::ReturnJob(m, a, b % 4); break;
    case 5: rf::ClaimObject(m, a, &type); break;
    case 6: Point(in, p); rf::FindWateringJob(m, p); break;
    case 7: rf::ReleaseJob(m, a); break;
    case 8: rf::StartedJob(m, a); break;
    case 9: rf::GetJobStatus(m, a); break;
    default: rf::RemoveJob(m, a); break;
  }
}

// Changes the stand-ins' answers: shift, home, flags, position.
void NudgeObject(Resort& r, FuzzInput& in) {
  vux::testsupport::FakeObject* o = vux::testsupport::Fakes(*r.world).Find(r.Pick(in));
  const std::uint8_t b = in.Take<std::uint8_t>();
  // The second byte is already consumed here, so an unknown id uses up as much input as a known
  // one.
  if (o == nullptr) return;
  switch (b % 6) {
    case 0: o->on_shift = !o->on_shift; break;
    case 1: o->open = !o->open; break;
    case 2: o->prop_flags = b >> 3; break;
    case 3: o->in_hut = !o->in_hut; break;
    // Covers -1 to 4: byte 4 gives -1, byte 28 gives 2 and byte 40 gives 4.
    case 4: o->rotation = static_cast<int>(b >> 3) % 6 - 1; break;
    default: o->state = b; break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static initializer installs the trap once per process, before the resort is first built.
  static const bool trapped = [] {
    vux::game::SetFatalErrorTrap([](const char* m) { throw Fatal(m); });
    return true;
  }();
  (void)trapped;
  FuzzInput in(data, size);
  vux::game::SeedGameRand(in.Take<std::uint8_t>());
  static Resort resort;
  Resort& r = resort;
  r.Reset();
  int steps = 0;
  // Bytes left after 200 steps are ignored, which bounds the time one input can take.
  while (in.More() && steps++ < 200) {
    const std::uint8_t op = in.Take<std::uint8_t>();
    r.world->game_time += static_cast<float>(op & 7) * 0.5f;
    // One byte drives three choices. Byte 34 adds 1.0 to the clock (low bits 2), selects
    // construction (bits 3 and 4 are zero) and runs operation 34 % 19 = 15.
    switch (op >> 3 & 3) {
      case 0: ConstructionStep(r, in, op % 19); break;
      case 1: CleaningStep(r, in, op % 11); break;
      case 2: RepairStep(r, in, op % 11); break;
      default: NudgeObject(r, in); break;
    }
    // Delivers messages before the checks, so the effects of their handlers are checked in the
    // same step.
    vux::messages::message_facade::Update(r.world->message_handler);
    r.CheckInvariants(false);
  }
  r.CheckInvariants(true);
  return 0;
}
