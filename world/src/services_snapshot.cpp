// The ferry timetable, the feedback strip and the delayed messages as
// snapshot entries.
#include <cstdint>
#include <vector>

#include "world/feedback.h"
#include "world/ferry.h"
#include "world/messages.h"
#include "world/world_snapshot.h"

namespace vux::world_snapshot {
namespace {

namespace st = snapshot_type;

// The count goes in ahead of the boats, whose fields then follow one after the other with no mark
// between them. Names and order match BoatSaveFields.
void EmitBoats(WorldSnapshot& s, const char* name, const std::vector<ferry::Boat>& boats) {
  s.AddCount(name, boats.size());
  for (const ferry::Boat& boat : boats) {
    s.AddValue("guest_info", st::kInt32, boat.guest_info);
    s.AddValue("guest_random", st::kBlock, boat.guest_random);
    // The whole array size is passed, not the length of the word in it.
    for (const auto& keyword : boat.guest_keywords) s.String("guest_keywords[]", keyword, sizeof keyword);
    s.AddValue("guest_counts", st::kBlock, boat.guest_counts);
    s.AddValue("guests", st::kInt32, boat.guests);
    s.AddValue("time", st::kFloat, boat.time);
    s.AddValue("day", st::kInt32, boat.day);
    s.AddValue("time_flags", st::kInt32, boat.time_flags);
  }
}

// The queued and the shown messages keep either a UTF-16 text or a text key.
template <class Entry>
void EmitFeedbackText(WorldSnapshot& s, const Entry& entry) {
  // The flag precedes the text because both forms are emitted under the same name, and only the
  // flag tells which one follows. The size counts UTF-16 units for the wide form and bytes for the
  // key.
  s.AddValue("wide", st::kByte, entry.wide);
  if (entry.wide) {
    s.String16("text", entry.text.data(), entry.text.size());
  } else {
    s.String("text", entry.key.data(), entry.key.size());
  }
}

}  // namespace

void EmitFerry(WorldSnapshot& s, const ferry::Manager& ferry) {
  s.Class("FerryManager");
  EmitBoats(s, "boats", ferry.timetable);
  // Same rule as in FerrySaveFields: an unset cursor or one at the end becomes -1. With 4 boats,
  // cursor 3 gives 3 and cursor 4 gives -1.
  const std::int32_t next_boat =
      ferry.cursor_set && ferry.cursor < ferry.timetable.size() ? static_cast<std::int32_t>(ferry.cursor) : -1;
  s.AddValue("next_boat", st::kCount, next_boat);
  EmitBoats(s, "performances", ferry.performances);
  s.AddValue("departures.average_happiness", st::kFloatArray, ferry.average_happiness);
  s.AddValue("departures.happy", st::kCount, ferry.happy);
  s.AddValue("departures.unhappy", st::kCount, ferry.unhappy);
}

// Follows the order of FeedbackSaveFields: pending messages, history, masks, then the suppression
// state. History entries carry a day and an hour between the object and the text.
void EmitFeedback(WorldSnapshot& s, const feedback::Manager& feedback) {
  s.Class("FeedbackManager");
  s.AddCount("pending", feedback.pending.size());
  for (const feedback::PendingEntry& entry : feedback.pending) {
    s.AddValue("object", st::kInt32, entry.object);
    EmitFeedbackText(s, entry);
  }
  s.AddCount("history", feedback.history.size());
  for (const feedback::HistoryEntry& entry : feedback.history) {
    s.AddValue("object", st::kInt32, entry.object);
    s.AddValue("day", st::kInt32, entry.day);
    s.AddValue("hour", st::kFloat, entry.hour);
    EmitFeedbackText(s, entry);
  }
  // The masks are stored lifeguard, cleaner, security guard, mechanic, rep,
  // builder, service staff.
  const std::uint32_t* masks = feedback.staff_masks;
  // The entries start with the cleaner although slot 0 is the lifeguard's, so the first two
  // indices are swapped on purpose. The pairs must agree with kMasks in FeedbackSaveFields.
  s.AddValue("cleaner_messages", st::kInt32, masks[1]);
  s.AddValue("lifeguard_messages", st::kInt32, masks[0]);
  s.AddValue("security_guard_messages", st::kInt32, masks[2]);
  s.AddValue("mechanic_messages", st::kInt32, masks[3]);
  s.AddValue("rep_messages", st::kInt32, masks[4]);
  s.AddValue("builder_messages", st::kInt32, masks[5]);
  s.AddValue("staff_messages", st::kInt32, masks[6]);
  s.AddValue("suppressed_count", st::kInt32, feedback.suppressed_count);
  s.AddValue("suppress_world", st::kByte, feedback.suppress_world);
  s.AddValue("suppress_objects", st::kByte, feedback.suppress_objects);
  // Emitted as one block with its full size, including slots beyond suppressed_count.
  s.AddValue("suppressed", st::kBlock, feedback.suppressed);
  s.AddValue("last_missed_desires_check", st::kFloat, feedback.last_missed_desires_check);
}

// The messages go out in the order in which the handler holds them, with six fields each;
// float_data and extra are not emitted.
void EmitMessages(WorldSnapshot& s, const messages::Handler& handler) {
  s.Class("MessageHandler");
  s.AddCount("delayed", handler.pending.size());
  for (const messages::Message& m : handler.pending) {
    s.AddValue("sender", st::kInt32, m.sender);
    s.AddValue("receiver", st::kInt32, m.receiver);
    s.AddValue("type", st::kInt32, m.type);
    s.AddValue("flags", st::kInt32, m.flags);
    s.AddValue("data", st::kInt32, m.data);
    s.AddValue("time", st::kFloat, m.time);
  }
}

}  // namespace vux::world_snapshot
