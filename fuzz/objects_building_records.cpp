// Saved show slots, queue and thoughts from arbitrary JSON on a small
// catalog, then the queue and slot operations a running building performs.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "objects_testsupport/building_fixtures.h"

namespace {

using nlohmann::json;
using namespace vux;

// A missing key or a value of another type reads as 0. The key is tested before j[key] because
// indexing a const json object requires it to exist. Larger numbers are clamped, so 5000000000
// becomes 2147483647.
std::int32_t Int(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return 0;
  const std::int64_t v = j[key].get<std::int64_t>();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The clamp keeps the conversion from double within float's range: 1e300 arrives as 1e30. Integers
// are accepted too.
float Float(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return 0.0f;
  return static_cast<float>(std::clamp(j[key].get<double>(), -1e30, 1e30));
}

// Elements that are not integers are skipped without leaving a gap, so [1, "a", 2] gives 1 and 2.
// At most 64 are kept.
std::vector<std::int32_t> Ints(const json& j, const char* key) {
  std::vector<std::int32_t> out;
  if (!j.is_object() || !j.contains(key) || !j[key].is_array()) return out;
  for (const json& v : j[key])
    if (v.is_number_integer() && out.size() < 64)
      out.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(v.get<std::int64_t>(), INT32_MIN, INT32_MAX)));
  return out;
}

void Run(const json& doc, object_test::BuildingWorld& w) {
  object::Building* stage = w.Build("STAGE");
  object::Building* bar = w.Build("BAR");
  world_save::BuildingEventsJson events;
  // The conditional yields a temporary whose life the reference extends. Without "events" it is a
  // null json, from which the helpers read zeros and empty lists.
  const json& e = doc.is_object() && doc.contains("events") ? doc["events"] : json();
  events.owner = Int(e, "owner");
  events.active = e.is_object() && e.contains("active") && e["active"].is_boolean() && e["active"].get<bool>();
  for (int i = 0; i < 3; ++i) {
    // A short or missing array leaves the remaining slots null, so all three slots are still
    // filled, with zeros.
    const json& s = e.is_object() && e.contains("slots") && e["slots"].is_array() && e["slots"].size() > std::size_t(i)
                        ? e["slots"][static_cast<std::size_t>(i)]
                        : json();
    events.slots[i] = {Int(s, "event"), Int(s, "actor_count"), Ints(s, "actors"), Int(s, "guest_count"),
                       Ints(s, "guests"), Float(s, "start"), Float(s, "duration"), Float(s, "price")};
  }
  object::BuildingLoadEventsJson(*stage, events);

  world_save::BuildingQueueJson queue;
  const json& q = doc.is_object() && doc.contains("queue") ? doc["queue"] : json();
  queue.owner = Int(q, "owner");
  // A negative length wraps to a huge one: -1 becomes 4294967295.
  queue.max_length = static_cast<std::uint32_t>(Int(q, "max_length"));
  // Guests and commodities are read independently, so the loader can meet lists of different
  // lengths.
  queue.guests = Ints(q, "guests");
  queue.commodities = Ints(q, "commodities");
  std::string error;
  object::BuildingLoadQueueJson(*bar, queue, error);

  std::vector<world_save::BuildingThoughtJson> thoughts;
  if (doc.is_object() && doc.contains("thoughts") && doc["thoughts"].is_array())
    for (const json& t : doc["thoughts"])
      if (thoughts.size() < 32) {
        const std::string text = t.is_object() && t.contains("text") && t["text"].is_string() ? t["text"].get<std::string>() : "";
        // Each byte of the string becomes one UTF-16 unit without decoding, so a character of two
        // UTF-8 bytes gives two units.
        thoughts.push_back({Int(t, "object"), std::u16string(text.begin(), text.end())});
      }
  object::BuildingLoadThoughtsJson(*bar, thoughts);

  const std::int32_t slot = Int(doc, "slot");
  stage->events->SetSlotEvent(slot, Int(doc, "event"));
  (void)stage->events->GetSlotEventId(slot);
  stage->open_status = 0;
  // The clock only moves forward, and each hour updates the events before a guest is added and the
  // slot advanced.
  for (float hour : {8.0f, 10.0f, 12.0f, 14.0f, 20.0f}) {
    object_test::Day().day_time = hour;
    stage->events->Update();
    stage->events->AddGuest(Int(doc, "guest"));
    stage->events->AdvanceSlot();
  }
  stage->events->CancelCurrent();
  for (int i = 0; i < 4; ++i) object::BuildingQueueEnqueue(bar->queue, 1000 + i, i, true);
  std::int32_t g = 0, s = 0;
  // Drains the loaded entries as well as the four just added, so the tail position below is asked
  // of an empty queue.
  while (object::BuildingQueueDequeue(bar->queue, g, s)) {
  }
  float tail[3];
  object::building_api::GetQueueTailPosition(bar, tail);
  char16_t text[object::kBuildingTextCapacity];
  bar->GetVariableText("BUILDING_THOUGHTS_0", text);
  (void)object::building_api::GetThoughtObjectId(bar, Int(doc, "thought"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line rejects.
  const json doc = json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  // One world for the whole run; each input starts without objects.
  static auto* w = new object_test::BuildingWorld(0x10000001u);
  // Run leaves the clock at its last hour, 20, so it is set again for each input.
  object_test::Day().day_time = 10.0f;
  object_test::Day().posted.clear();
  try {
    Run(doc, *w);
  } catch (const object_test::FatalErrorSeen&) {
  }
  while (!w->manager->by_id.empty()) w->manager->DeleteObject(w->manager->by_id.begin()->first);
  return 0;
}
