/*
 * Maintains a building's list of thoughts, newest first, and restores its events, queue and
 * thoughts from saved JSON records. Each loader discards what the building held before filling in
 * the record, and only the queue loader can report failure, through its return value and error
 * string. A driver registered under a test name fills the lists of the active buildings with
 * fixture texts.
 */
#include <string>

#include "base/call_counter.h"
#include "building_internal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/manager.h"

namespace vux::object {
namespace {

test::CallCounter g_add("objects.building-add-thought");
test::CallCounter g_remove("objects.building-remove-thoughts-of");
test::CallCounter g_driver("objects.building-serial-thought-fixture");

std::int32_t QueueCapacity(const Building& b) { return b.def != nullptr ? b.def->max_queue : 0; }

}  // namespace

void BuildingAddThought(Building* b, const char16_t* text, std::int32_t object) {
  g_add.Count();
  // A full list drops its oldest thought, at the back, before the new one goes to the front.
  if (b->thoughts.size() >= static_cast<std::size_t>(kMaxThoughts)) b->thoughts.pop_back();
  // Null text is stored as an empty string, since building a u16string from a null pointer is
  // undefined.
  b->thoughts.push_front({text != nullptr ? std::u16string(text) : std::u16string(), object});
}

void BuildingRemoveThoughtsOf(Building* b, std::int32_t object) {
  g_remove.Count();
  std::erase_if(b->thoughts, [object](const Thought& t) { return t.object == object; });
}

void BuildingLoadEventsJson(Building& b, const world_save::BuildingEventsJson& record) {
  DestroyBuildingEvents(b.events);
  b.events = CreateBuildingEvents(new BuildingEvents(), 0);
  b.events->LoadSaved(record);
}

bool BuildingLoadQueueJson(Building& b, const world_save::BuildingQueueJson& record, std::string& error) {
  BuildingQueueDelete(b.queue);
  const std::int32_t capacity = QueueCapacity(b);
  // A negative capacity is raised to 0 first; cast directly to unsigned, -1 would become
  // 4294967295.
  b.queue = BuildingQueueConstruct(new BuildingQueue(), capacity < 0 ? 0u : static_cast<std::uint32_t>(capacity),
                                   b.serve_point[0], b.serve_point[1], b.queue_direction[0], b.queue_direction[1],
                                   static_cast<std::int32_t>(b.id));
  return BuildingQueueLoadJson(b.queue, record, error);
}

void BuildingLoadThoughtsJson(Building& b, const std::vector<world_save::BuildingThoughtJson>& list) {
  b.thoughts.clear();
  // Appended in record order, so the first saved thought counts as the newest.
  for (const world_save::BuildingThoughtJson& t : list) b.thoughts.push_back({t.text, t.object});
}

void RunBuildingThoughtDriver(int count) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return;
  const std::vector<Base*> buildings = m->active_buildings;
  int n = 0;
  for (Base* o : buildings) {
    auto* b = dynamic_cast<Building*>(o);
    if (b == nullptr) continue;
    for (int i = 0; i < count; ++i) {
      std::u16string text = u"fixture thought";
      text += static_cast<char16_t>(u'a' + (n + i) % 26);
      if (i % 5 == 0) text += u'!';
      if (count < 16) BuildingAddThought(b, text.c_str(), 100 + i);
      else b->thoughts.push_front({text, 100 + i});
    }
    g_driver.Count();
    ++n;
  }
}

bool RegisterBuildingThoughtDriver() {
  test::SetCallDriver("objects.building-serial-thought-fixture", RunBuildingThoughtDriver);
  return true;
}

}  // namespace vux::object
