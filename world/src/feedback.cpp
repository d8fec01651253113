/*
 * Routes guest feedback messages to the host and remembers them. A message of a suppressed type is
 * dropped; otherwise it is shown and recorded at once if the host can take it, or waits in a
 * bounded queue. Update shows at most one waiting message per call, then checks about every half
 * game hour whether visitors' searches failed often enough to raise a message of its own. Queue,
 * history, suppression list and staff masks all live in one Manager, reached through a handle
 * whose pointer may be null.
 */
#include "world/feedback.h"

#include <cstring>

#include "base/call_counter.h"
#include "game/context.h"
#include "game/rand.h"
#include "world/feedback_vocabulary.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::feedback {
namespace {

test::CallCounter g_add_key("feedback.manager-add-key");
test::CallCounter g_add_text("feedback.manager-add-text");
test::CallCounter g_history_key("feedback.manager-append-history-key");
test::CallCounter g_history_text("feedback.manager-append-history-text");
test::CallCounter g_update("feedback.manager-update");
test::CallCounter g_invalidate("feedback.manager-invalidate-object");
test::CallCounter g_remove_object("feedback.manager-remove-by-object");
test::CallCounter g_remove_text("feedback.manager-remove-by-text");
test::CallCounter g_scenario("feedback.manager-add-scenario-message");
test::CallCounter g_mark("feedback.manager-mark-staff-message");
test::CallCounter g_clear("feedback.manager-clear-staff-messages");
test::CallCounter g_staff("feedback.manager-staff-messages");
test::CallCounter g_commodity("feedback.manager-commodity-message-key");
test::CallCounter g_begin("feedback.manager-begin-history");
test::CallCounter g_next("feedback.manager-next-history");
test::CallCounter g_construct("feedback.manager-construct");
test::CallCounter g_destruct("feedback.manager-destruct");

constexpr int kShowMode = 2;
constexpr int kBusyShowMode = 1;
// The queue length from which Update uses the busy mode: five waiting messages still show with
// mode 2, six with mode 1.
constexpr std::size_t kBusyQueue = 6;
// Exclusive: a slot counts as missed from six failed searches on.
constexpr std::int32_t kMissedDesireThreshold = 5;
constexpr unsigned kMissedDesireType = 5;
constexpr std::size_t kDesireSlots = 26;

// Object types 6..12 to their mask: lifeguard, cleaner, security guard,
// mechanic, rep, builder, service staff.
int MaskIndex(int object_type) {
  switch (object_type) {
    case 7: return 0;
    case 11: return 1;
    case 12: return 2;
    case 8: return 3;
    case 9: return 4;
    case 10: return 5;
    case 6: return 6;
    default: return -1;
  }
}

// Compares only the low byte of the type, so 261 is looked up as 5. The count is capped at the
// array's size to keep the scan inside it.
bool Suppressed(const Manager& m, unsigned type) {
  const std::uint32_t low = type & 0xFFu;
  const std::uint32_t count = m.suppressed_count < kMaxSuppressed ? m.suppressed_count : kMaxSuppressed;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (m.suppressed[i] == low) return true;
  }
  return false;
}

// A host without the callback counts as unable to show, so messages queue up instead of being
// lost.
bool CanShow() {
  const auto& host = world::GetHostLinks();
  return host.can_show_message && host.can_show_message();
}

void Show(const PendingEntry& entry, int mode) {
  const auto& host = world::GetHostLinks();
  if (entry.wide) {
    if (host.show_message) host.show_message(entry.text.c_str(), mode);
  } else if (host.show_message_key) {
    host.show_message_key(entry.key.c_str(), mode);
  }
}

// Stamps the entry with the World's day and hour at the moment of showing, not of queueing. The
// oldest entry goes once the limit is passed.
void AppendHistory(Manager& m, const PendingEntry& entry) {
  HistoryEntry h;
  h.object = entry.object;
  h.wide = entry.wide;
  h.text = entry.text;
  h.key = entry.key;
  if (const world::World* w = game::GetContext().world) {
    h.day = w->game_day;
    h.hour = w->day_time;
  }
  m.history.push_back(std::move(h));
  if (m.history.size() > kMaxHistory) m.history.pop_front();
}

// The order matters: suppression comes first, so a silenced message reaches neither screen nor
// history. A message that can be shown at once goes ahead of those still waiting. When the queue
// is full, the oldest waiting message makes room for the new one.
void Add(Manager& m, PendingEntry entry, unsigned type) {
  if (Suppressed(m, type)) return;
  if (CanShow()) {
    Show(entry, kShowMode);
    AppendHistory(m, entry);
    return;
  }
  if (m.pending.size() >= kMaxPending) m.pending.pop_front();
  m.pending.push_back(std::move(entry));
}

// Null when the World, its providers or the link is absent; otherwise the caller reads and writes
// 26 counters through the pointer.
std::int32_t* FailedSearches() {
  world::World* w = game::GetContext().world;
  const auto& links = world::GetObjectLinks();
  if (w == nullptr || w->providers == nullptr || links.failed_searches == nullptr) return nullptr;
  return links.failed_searches(*w->providers);
}

float DayTime() {
  const world::World* w = game::GetContext().world;
  return w ? w->day_time : 0.0f;
}

// The second test handles midnight: with the last check at 23.8 and now at 0.4, the plain
// difference is negative, but 0.4 + 24 - 23.8 gives 0.6, which is due.
bool MissedDesiresDue(float now, float last) {
  return now - last > 0.5f || (now < last && now + 24.0f - last > 0.5f);
}

// Keys are looked up at reading time. A key without text gives an empty string, never null,
// because null means the end of the history to the callers of HistoryAt.
const char16_t* EntryText(const HistoryEntry& entry) {
  if (entry.wide) return entry.text.c_str();
  const auto& host = world::GetHostLinks();
  const char16_t* text = host.lookup_text ? host.lookup_text(entry.key.c_str()) : nullptr;
  return text ? text : u"";
}

// Past the end, hour and day are zeroed but object keeps the caller's value. Each output pointer
// may be null.
const char16_t* HistoryAt(const Manager* m, std::size_t index, float* hour, unsigned* day, unsigned* object) {
  if (m == nullptr || index >= m->history.size()) {
    if (hour) *hour = 0.0f;
    if (day) *day = 0;
    return nullptr;
  }
  const HistoryEntry& e = m->history[index];
  if (hour) *hour = e.hour;
  if (day) *day = static_cast<unsigned>(e.day);
  if (object) *object = static_cast<unsigned>(e.object);
  return EntryText(e);
}

}  // namespace

Feedback Feedback::OfWorld() {
  world::World* w = game::GetContext().world;
  return Feedback(w ? w->feedback : nullptr);
}

Manager* Feedback::Create() {
  g_construct.Count();
  return new Manager();
}

void Feedback::Destroy(Manager* manager) {
  g_destruct.Count();
  delete manager;
}

void Feedback::AddKey(const char* key, int object, unsigned type) {
  g_add_key.Count();
  if (manager_ == nullptr || key == nullptr) return;
  PendingEntry entry;
  entry.object = object;
  entry.key = key;
  Add(*manager_, std::move(entry), type);
}

void Feedback::AddText(const char16_t* text, int object, unsigned type) {
  g_add_text.Count();
  if (manager_ == nullptr || text == nullptr) return;
  PendingEntry entry;
  entry.object = object;
  entry.wide = true;
  entry.text = text;
  Add(*manager_, std::move(entry), type);
}

// Writes to the history directly: no display, no queue and no suppression check.
void Feedback::AppendHistoryKey(const char* key, int object) {
  g_history_key.Count();
  if (manager_ == nullptr || key == nullptr) return;
  PendingEntry entry;
  entry.object = object;
  entry.key = key;
  AppendHistory(*manager_, entry);
}

void Feedback::AppendHistoryText(const char16_t* text, int object) {
  g_history_text.Count();
  if (manager_ == nullptr || text == nullptr) return;
  PendingEntry entry;
  entry.object = object;
  entry.wide = true;
  entry.text = text;
  AppendHistory(*manager_, entry);
}

void Feedback::Update() {
  g_update.Count();
  if (manager_ == nullptr) return;
  Manager& m = *manager_;
  if (!m.pending.empty() && CanShow()) {
    // The mode is chosen before the pop, so the message about to be shown counts towards the busy
    // limit.
    const int mode = m.pending.size() < kBusyQueue ? kShowMode : kBusyShowMode;
    // Taken out of the queue before the host is called, so the entry being shown is no longer part
    // of the queue during that call.
    PendingEntry entry = std::move(m.pending.front());
    m.pending.pop_front();
    Show(entry, mode);
    AppendHistory(m, entry);
  }
  const float now = DayTime();
  // The stored time stays as it is when the check is not due, so short steps add up to the half
  // hour.
  if (!MissedDesiresDue(now, m.last_missed_desires_check)) return;
  if (std::int32_t* failed = FailedSearches()) {
    std::size_t missed[kDesireSlots];
    std::size_t count = 0;
    for (std::size_t slot = 0; slot < kDesireSlots; ++slot) {
      // Slots 12 and 13 never raise a message, though their counters are reset below like the
      // others.
      if (slot != 12 && slot != 13 && failed[slot] > kMissedDesireThreshold) missed[count++] = slot;
    }
    if (count > 0) {
      // The random number is drawn only when there is a candidate, which also keeps the modulo
      // from dividing by zero. Going through AddKey makes the message subject to suppression and
      // queueing.
      const std::size_t pick = missed[static_cast<std::size_t>(game::Rand()) % count];
      if (const char* key = CommodityMessageKey(static_cast<unsigned>(pick))) AddKey(key, -2, kMissedDesireType);
    }
    // Each slot over the threshold starts again, not just the one picked. Counters of 5 or less
    // are kept and go on growing towards the next check.
    for (std::size_t slot = 0; slot < kDesireSlots; ++slot) {
      if (failed[slot] > kMissedDesireThreshold) failed[slot] = 0;
    }
  }
  // Stored even if no counters were available, so the next attempt waits its half hour too.
  m.last_missed_desires_check = now;
}

// Keeps the messages and only cuts their tie to the object, in queue and history alike.
// RemoveByObject instead drops the messages, but only waiting ones.
void Feedback::InvalidateObject(int object) {
  g_invalidate.Count();
  if (manager_ == nullptr) return;
  for (PendingEntry& e : manager_->pending) {
    if (e.object == object) e.object = -1;
  }
  for (HistoryEntry& e : manager_->history) {
    if (e.object == object) e.object = -1;
  }
}

void Feedback::RemoveByObject(unsigned object) {
  g_remove_object.Count();
  if (manager_ == nullptr) return;
  std::erase_if(manager_->pending,
                [object](const PendingEntry& e) { return static_cast<unsigned>(e.object) == object; });
}

// Matches waiting key messages only; wide texts and the history are left alone.
void Feedback::RemoveByText(const char* key) {
  g_remove_text.Count();
  if (manager_ == nullptr || key == nullptr) return;
  std::erase_if(manager_->pending, [key](const PendingEntry& e) { return !e.wide && e.key == key; });
}

// The first row with the word decides and ends the search; an unknown word changes nothing. A
// world scope wins over an object scope, and only a row with neither adds its type to the list, as
// long as there is room.
void Feedback::AddScenarioMessage(const char* word) {
  g_scenario.Count();
  if (manager_ == nullptr || word == nullptr) return;
  for (const MessageTypeRow& row : CurrentVocabulary().message_types) {
    if (row.word != word) continue;
    if (row.world_scope) {
      manager_->suppress_world = 1;
    } else if (row.object_scope) {
      manager_->suppress_objects = 1;
    } else if (manager_->suppressed_count < kMaxSuppressed) {
      manager_->suppressed[manager_->suppressed_count++] = static_cast<std::uint32_t>(row.type);
    }
    return;
  }
}

// Bits accumulate until ClearStaffMessages; a type without a mask is ignored.
void Feedback::MarkStaffMessage(unsigned bits, int object_type) {
  g_mark.Count();
  const int i = MaskIndex(object_type);
  if (manager_ != nullptr && i >= 0) manager_->staff_masks[i] |= bits;
}

void Feedback::ClearStaffMessages(int object_type) {
  g_clear.Count();
  const int i = MaskIndex(object_type);
  if (manager_ != nullptr && i >= 0) manager_->staff_masks[i] = 0;
}

std::uint32_t Feedback::StaffMessages(int object_type) const {
  g_staff.Count();
  const int i = MaskIndex(object_type);
  return manager_ != nullptr && i >= 0 ? manager_->staff_masks[i] : 0;
}

// The pointer refers into the current vocabulary and must not be kept across SetVocabulary. Null
// for a slot beyond the list.
const char* Feedback::CommodityMessageKey(unsigned slot) {
  g_commodity.Count();
  const auto& keys = CurrentVocabulary().commodity_keys;
  return slot < keys.size() ? keys[slot].c_str() : nullptr;
}

const char16_t* Feedback::BeginHistory(float* hour, unsigned* day, unsigned* object) {
  g_begin.Count();
  if (manager_ != nullptr) manager_->history_cursor = 0;
  return HistoryAt(manager_, 0, hour, day, object);
}

// Continues from BeginHistory by index. With three entries the cursor stops at 4, and repeated
// calls keep returning null. If an append trims the oldest entry during a walk, the indexes shift
// and one entry is passed over.
const char16_t* Feedback::NextHistory(float* hour, unsigned* day, unsigned* object) {
  g_next.Count();
  if (manager_ == nullptr) return HistoryAt(nullptr, 0, hour, day, object);
  if (manager_->history_cursor <= manager_->history.size()) ++manager_->history_cursor;
  return HistoryAt(manager_, manager_->history_cursor, hour, day, object);
}

}  // namespace vux::feedback
