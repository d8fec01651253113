// Any key, and any saved thought, through a building's dialog texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "objects_testsupport/building_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux;
  if (size < 2) return 0;
  static auto* world = new object_test::BuildingWorld();
  object_test::BuildingWorld& w = *world;
  object_test::Day().posted.clear();
  object_test::Day().texts["BI_LAST_FAULT_FORMAT"] = u"%d:%02d day %d %s %n %%";
  object_test::Day().texts["BI_EVENT_TIME"] = u"%d %d %d %d %ls";
  object_test::Day().texts["BI_BUILD_AGE_N"] = u"%99999999d";
  const char* keys[] = {"BAR", "STAGE", "HIREHUT", "SHOP"};
  object::Building* b = w.Build(keys[data[0] % 4]);
  if (data[0] % 4 == 1) b->events = object::CreateBuildingEvents(new object::BuildingEvents(), static_cast<int>(b->id));
  b->age = data[1];
  b->last_fault_day_time = static_cast<float>(data[1]) / 7.0f - 3.0f;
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
  w.manager->DeleteObject(b->id);
  return 0;
}
