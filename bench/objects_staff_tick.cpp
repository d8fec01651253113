// One World tick of 1,000 staff of all six professions, each with a bound
// (empty) script program: the common update, feedback checks, drift and
// the script's update list.
#include <benchmark/benchmark.h>

#include <vector>

#include "objects_testsupport/staff_fixtures.h"

namespace {

using namespace vux;

void StaffTick(benchmark::State& state) {
  object_test::StaffWorld world;
  object::StaffServices s = object::GetStaffServices();
  s.find_program = [](const char*) -> script::ScriptProgram* { return &object_test::Records().program; };
  object::SetStaffServices(s);
  const std::pair<unsigned char, const char*> kinds[] = {
      {object::kBuilder, "builder"}, {object::kCleaner, "cleaner"}, {object::kLifeguard, "lifeguard"},
      {object::kMechanic, "mechanic"}, {object::kRep, "rep"},       {object::kSecurityGuard, "security"}};
  std::vector<object::Staff*> staff;
  for (int i = 0; i < 1000; ++i) {
    const auto& [type, name] = kinds[i % 6];
    auto* member = world.Hire<object::Staff>(type, name);
    const float xyz[3] = {static_cast<float>(100 + (i * 37) % 3000), static_cast<float>(100 + (i * 91) % 3000), 0.0f};
    member->SetPosition(xyz);
    member->happiness = 0.3f + 0.0005f * static_cast<float>(i);
    staff.push_back(member);
  }
  object_test::TheClock().delta = 0.05f;
  for (auto _ : state) {
    object_test::TheClock().game_time += 0.05f;
    for (object::Staff* member : staff) member->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(staff.size()));
}
BENCHMARK(StaffTick)->Unit(benchmark::kMicrosecond);

}  // namespace
