// One World tick of 1,000 staff of all six professions, each with a bound
// (empty) script program: the common update, feedback checks, drift and
// the script's update list.
#include <benchmark/benchmark.h>

#include <vector>

#include "objects_testsupport/staff_fixtures.h"

namespace {

using namespace vux;

// 1,000 members, the six professions in turn, spread over the island.
std::vector<object::Staff*> HireAllKinds(object_test::StaffWorld& world) {
  const std::pair<unsigned char, const char*> kinds[] = {
      {object::kBuilder, "builder"}, {object::kCleaner, "cleaner"}, {object::kLifeguard, "lifeguard"},
      {object::kMechanic, "mechanic"}, {object::kRep, "rep"},       {object::kSecurityGuard, "security"}};
  std::vector<object::Staff*> staff;
  for (int i = 0; i < 1000; ++i) {
    const auto& [type, name] = kinds[i % 6];
    auto* member = world.Hire<object::Staff>(type, name);
    const float xyz[3] = {static_cast<float>(100 + (i * 37) % 3000), static_cast<float>(100 + (i * 91) % 3000), 0.0f};
    member->SetPosition(xyz);
    staff.push_back(member);
  }
  return staff;
}

void StaffTick(benchmark::State& state) {
  object_test::StaffWorld world;
  object::StaffServices s = object::GetStaffServices();
  s.find_program = [](const char*) -> script::ScriptProgram* { return &object_test::Records().program; };
  object::SetStaffServices(s);
  std::vector<object::Staff*> staff = HireAllKinds(world);
  for (std::size_t i = 0; i < staff.size(); ++i) staff[i]->happiness = 0.3f + 0.0005f * static_cast<float>(i);
  object_test::TheClock().delta = 0.05f;
  for (auto _ : state) {
    object_test::TheClock().game_time += 0.05f;
    for (object::Staff* member : staff) member->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(staff.size()));
}
BENCHMARK(StaffTick)->Unit(benchmark::kMicrosecond);

// One round of the professions' own script calls for 1,000 staff among
// 1,500 guests and 20 buildings: wander points, the rep's guest search, the
// guard's offender search, the lifeguard's nearest beach, the cleaner's and
// mechanic's job searches (answered at once), and the selection marker.
void StaffProfessionCalls(benchmark::State& state) {
  object_test::StaffWorld world;
  // Pavement that is also beach: walkable for routes and for wandering.
  for (auto& cell : world.grid->cells) cell.flags = 0x82;
  map::Area beach;
  for (std::int32_t t = 0; t < 40; ++t) beach.tiles.emplace_back(10 + t, 20 + t);
  world.grid->beach_areas = {beach, beach};
  for (int i = 0; i < 1500; ++i)
    world.AddGuest("tourist", static_cast<float>(100 + (i * 53) % 3000), static_cast<float>(100 + (i * 29) % 3000))
        ->offence_state = i % 7 == 0 ? 1 : 0;
  for (int i = 0; i < 20; ++i) world.Build("BAR", static_cast<float>(200 + i * 140), 600.0f);
  std::vector<object::Staff*> staff = HireAllKinds(world);
  const int calls[][2] = {{object::kBuilder, 92},  {object::kCleaner, 125},      {object::kLifeguard, 145},
                          {object::kMechanic, 153}, {object::kRep, 163},         {object::kSecurityGuard, 126}};
  for (auto _ : state) {
    object_test::Day().posted.clear();
    for (object::Staff* member : staff) {
      member->CallFunction(118);
      for (const auto& c : calls)
        if (c[0] == member->type) member->CallFunction(c[1]);
      member->select_level = 1;
      member->DrawOverlay();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(staff.size()));
}
BENCHMARK(StaffProfessionCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
