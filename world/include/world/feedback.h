#pragma once
// The feedback manager (World subsystem 11): turns notices of the simulation
// into messages on the GUI's message strip, one at a time, with a queue of at
// most 16 pending messages and a history of the last 6 shown; the scenario
// can silence message types; one staff-message mask per staff class; every
// half hour of day time it reports a guest need that buildings failed to
// serve. Nothing fails: unknown words, staff types outside 6-12, a full
// suppressed list and a full queue are ignored or drop the oldest.
#include <cstdint>
#include <deque>
#include <string>

namespace vux::feedback {

inline constexpr std::size_t kMaxPending = 16;
inline constexpr std::size_t kMaxHistory = 6;
inline constexpr std::size_t kMaxSuppressed = 100;

struct PendingEntry {
  std::int32_t object = -2;
  bool wide = false;
  std::u16string text;
  std::string key;
};

struct HistoryEntry {
  std::int32_t object = -2;
  std::int32_t day = 0;
  float hour = 0.0f;
  bool wide = false;
  std::u16string text;
  std::string key;
};

struct Manager {
  std::deque<PendingEntry> pending;
  std::deque<HistoryEntry> history;
  std::size_t history_cursor = 0;
  // lifeguard, cleaner, security guard, mechanic, rep, builder, service staff
  std::uint32_t staff_masks[7] = {};
  std::uint32_t suppressed_count = 0;
  std::uint32_t suppressed[kMaxSuppressed] = {};
  std::uint8_t suppress_world = 0;
  std::uint8_t suppress_objects = 0;
  float last_missed_desires_check = 25.0f;
};

class Feedback {
 public:
  explicit Feedback(Manager* manager) : manager_(manager) {}
  static Feedback OfWorld();
  static Manager* Create();
  static void Destroy(Manager* manager);

  Manager* manager() const { return manager_; }
  void AddKey(const char* key, int object, unsigned type);
  void AddText(const char16_t* text, int object, unsigned type);
  void AppendHistoryKey(const char* key, int object);
  void AppendHistoryText(const char16_t* text, int object);
  void Update();
  void InvalidateObject(int object);
  void RemoveByObject(unsigned object);
  void RemoveByText(const char* key);
  void AddScenarioMessage(const char* word);
  void MarkStaffMessage(unsigned bits, int object_type);
  void ClearStaffMessages(int object_type);
  std::uint32_t StaffMessages(int object_type) const;
  static const char* CommodityMessageKey(unsigned slot);
  // Oldest first; null with hour and day 0 past the end. A key entry's text
  // is the text table's text for the key.
  const char16_t* BeginHistory(float* hour, unsigned* day, unsigned* object);
  const char16_t* NextHistory(float* hour, unsigned* day, unsigned* object);

 private:
  // Null-safe: every operation on a null manager does nothing.
  Manager* manager_;
};

// Installs the self-check driver on "feedback.manager-add-key"; true.
bool RegisterFeedbackTestDriver();

}  // namespace vux::feedback
