// The feedback manager's self-check driver: random operations on the current
// World's manager from a fixed-seed generator of its own; the harness judges
// the run by the counters and the log.
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "world/feedback.h"
#include "world/feedback_vocabulary.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::feedback {
namespace {

// The state wraps modulo 2^32. Next drops the low eight bits, which have short periods in such a
// generator. Below gives 0 to n - 1, and 0 for an empty range.
struct Lcg {
  std::uint32_t state = 0x2545F491u;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  std::uint32_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(Next() % n); }
};

constexpr const char16_t* kNotices[] = {u"Notice one", u"Notice two", u"Notice three", u"Notice four"};
// 13 and 3 have no staff mask, so the calls that must do nothing are exercised too.
constexpr int kStaffTypes[] = {6, 7, 8, 9, 10, 11, 12, 13, 3};

struct Material {
  std::vector<std::string> keys;
  std::vector<std::string> words;
};

// The two fixed words keep the word list from being empty, so Step can index it freely. The keys
// have no such entry, which is why Drive checks them.
Material Gather() {
  const Vocabulary& v = CurrentVocabulary();
  Material m;
  m.keys = v.commodity_keys;
  for (const MissingStaffRow& row : v.missing_staff) m.keys.push_back(row.key);
  m.words = {"mess_type_guest", "MESS_TYPE_NOTHING"};
  for (const MessageTypeRow& row : v.message_types) m.words.push_back(row.word);
  return m;
}

void AdvanceDay(world::World& w, Lcg& rng) {
  // Moves the clock by 0 to 0.81 hours, on either side of the half hour that Update waits for.
  w.day_time += static_cast<float>(rng.Below(10)) * 0.09f;
  if (w.day_time >= 24.0f) {
    w.day_time -= 24.0f;
    ++w.game_day;
  }
  // A last check at 25 lies after any time of day, which forces the midnight branch: due only when
  // the hour is above 1.5.
  if (rng.Below(4) == 0) w.feedback->last_missed_desires_check = 25.0f;
  const auto& links = world::GetObjectLinks();
  if (rng.Below(3) == 0 && w.providers && links.failed_searches) {
    std::int32_t* failed = links.failed_searches(*w.providers);
    // Values of 0 to 9 fall on both sides of the threshold of 5.
    for (int slot = 0; slot < 26; ++slot) failed[slot] = static_cast<std::int32_t>(rng.Below(10));
  }
}

// The operands are drawn before the operation is chosen, even if it does not use them. Adding or
// moving a draw changes the whole sequence that follows.
void Step(world::World& w, Feedback fb, const Material& m, Lcg& rng) {
  const auto& host = world::GetHostLinks();
  if (rng.Below(3) < 2 && host.clear_message_shown) host.clear_message_shown();
  // The small range makes invalidation and removal likely to meet existing entries; -2 is the
  // object Update gives its own messages.
  const int object = rng.Below(13) == 12 ? -2 : static_cast<int>(rng.Below(12));
  const unsigned type = rng.Below(14);
  const std::string& key = m.keys[rng.Below(m.keys.size())];
  const char16_t* notice = kNotices[rng.Below(4)];
  switch (rng.Below(17)) {
    case 0: case 1: case 2: fb.AddKey(key.c_str(), object, type); break;
    case 3: case 4: fb.AddText(notice, object, type); break;
    case 5: case 6: case 7:
      AdvanceDay(w, rng);
      fb.Update();
      break;
    case 8: fb.InvalidateObject(object); break;
    case 9: fb.RemoveByObject(static_cast<unsigned>(object)); break;
    case 10: fb.RemoveByText(rng.Below(2) ? key.c_str() : "FEEDBACK_NOT_THERE"); break;
    case 11:
      // Emptying the list at three entries keeps the driver from silencing most of its 14 types.
      if (w.feedback->suppressed_count > 2) {
        w.feedback->suppressed_count = 0;
        w.feedback->suppress_world = 0;
      }
      fb.AddScenarioMessage(m.words[rng.Below(m.words.size())].c_str());
      break;
    case 12: {
      const int staff = kStaffTypes[rng.Below(9)];
      const unsigned pick = rng.Below(3);
      if (pick == 0) fb.ClearStaffMessages(staff);
      if (pick == 1) fb.StaffMessages(staff);
      if (pick == 2) fb.MarkStaffMessage(1u << rng.Below(12), staff);
      break;
    }
    // Slots 26 to 29 lie beyond a loaded vocabulary and take the null path.
    case 13: Feedback::CommodityMessageKey(rng.Below(30)); break;
    case 14: {
      float hour = 0;
      unsigned day = 0, who = 0;
      for (const char16_t* t = fb.BeginHistory(&hour, &day, &who); t != nullptr; t = fb.NextHistory(&hour, &day, &who)) {
      }
      break;
    }
    case 15: fb.AppendHistoryKey(key.c_str(), object); break;
    default: fb.AppendHistoryText(notice, object); break;
  }
}

void Drive(int count) {
  world::World* w = game::GetContext().world;
  const auto& host = world::GetHostLinks();
  // Step dereferences these without further checks, so nothing runs unless all are present.
  if (w == nullptr || w->feedback == nullptr || w->providers == nullptr || host.can_show_message == nullptr) {
    log::Write("autotest: FAILED call-drive feedback.manager-add-key: no world");
    return;
  }
  const Material m = Gather();
  if (m.keys.empty()) {
    log::Write("autotest: FAILED call-drive feedback.manager-add-key: no feedback vocabulary");
    return;
  }
  Lcg rng;
  // Works on the World's own clock and manager; the changes remain after the run.
  for (int i = 0; i < count; ++i) Step(*w, Feedback(w->feedback), m, rng);
}

}  // namespace

bool RegisterFeedbackTestDriver() {
  test::SetCallDriver("feedback.manager-add-key", Drive);
  return true;
}

}  // namespace vux::feedback
