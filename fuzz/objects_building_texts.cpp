// Any key, and any saved thought, through a building's dialog texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include <climits>
#include <cmath>

#include "objects/links.h"
#include "objects_testsupport/building_fixtures.h"

namespace {

// The World's counters and job services answer from the input byte,
// extremes included.
std::uint8_t g_byte = 0;

// Starts from the current services and replaces four of them. The lambdas read g_byte when called,
// so installing them once is enough for all inputs.
void InstallLinkedServices() {
  vux::object::ObjectServices s = vux::object::Services();
  s.guest_counts = [](std::int32_t counter, std::int32_t out[2]) {
    // Both counts are written even when the result is false.
    out[0] = g_byte & 1 ? INT_MAX : counter * g_byte;
    out[1] = g_byte & 2 ? INT_MIN : -g_byte;
    return (g_byte & 4) == 0;
  };
  s.repair_job_status = [](std::int32_t) { return static_cast<std::int32_t>(g_byte % 9) - 1; };
  s.cleaning_job_status = [](std::int32_t) { return static_cast<std::int32_t>(g_byte % 8) - 1; };
  s.job_progress = [](std::int32_t, bool demolish) {
    // Demolition is chosen by the lowest two bits, other jobs by the next two: a byte of 6 gives
    // -1e30 and 1e30. The last entry can exceed 1, up to 1.275.
    const float odd[4] = {std::nanf(""), 1e30f, -1e30f, static_cast<float>(g_byte) / 200.0f};
    return demolish ? odd[g_byte % 4] : odd[(g_byte / 4) % 4];
  };
  vux::object::SetObjectServices(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux;
  if (size < 2) return 0;
  static auto* world = new object_test::BuildingWorld();
  static const bool linked = (InstallLinkedServices(), true);
  (void)linked;
  object_test::BuildingWorld& w = *world;
  g_byte = data[1];
  object_test::Day().posted.clear();
  // These formats ask for extra numbers, strings, %n and an enormous width, so the code that fills
  // them in must cope with conversions it did not expect.
  object_test::Day().texts["BI_LAST_FAULT_FORMAT"] = u"%d:%02d day %d %s %n %%";
  object_test::Day().texts["BI_EVENT_TIME"] = u"%d %d %d %d %ls";
  object_test::Day().texts["BI_BUILD_AGE_N"] = u"%99999999d";
  object_test::Day().texts["FP_GUEST_FORMAT"] = u"%d %d %d %d %s";
  const char* keys[] = {"BAR", "STAGE", "HIREHUT", "SHOP"};
  object::Building* b = w.Build(keys[data[0] % 4]);
  if (data[0] % 4 == 1) b->events = object::CreateBuildingEvents(new object::BuildingEvents(), static_cast<int>(b->id));
  b->age = data[1];
  // Runs from -3 to about 33.4, past both ends of a 24-hour day.
  b->last_fault_day_time = static_cast<float>(data[1]) / 7.0f - 3.0f;
  // Runs from -1e9 to about 2.45e10, beyond the range of a 32-bit integer.
  b->income_today = static_cast<float>(data[1]) * 1e8f - 1e9f;
  std::u16string thought(static_cast<std::size_t>(data[1]) * 9, u'x');
  object::BuildingLoadThoughtsJson(*b, {{static_cast<std::int32_t>(data[1]), thought}});
  const std::string key(reinterpret_cast<const char*>(data + 2), size - 2);
  char16_t out[object::kBuildingTextCapacity];
  out[0] = 0;
  try {
    b->GetVariableText(key.c_str(), out);
  } catch (const object_test::FatalErrorSeen&) {
  }
  // Reached after a fatal error too, so the shared world does not collect buildings.
  w.manager->DeleteObject(b->id);
  return 0;
}
