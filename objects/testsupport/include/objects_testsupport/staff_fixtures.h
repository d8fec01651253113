/*
 * Lets staff code run against recorded answers: StaffWorld installs StaffServices callbacks that
 * write to, or answer from, the single StaffLog behind Log(). The callbacks look the log up on
 * each call, so a test can change day_length, home_open or approachable at any time after
 * construction. The constructor clears the log, fills the catalog and saves the old factories
 * before it registers the staff classes; the destructor puts them back.
 */
#pragma once
// Staff test support: the guest world with six staff definitions, a fake
// staff sprite, recorders for feedback, buttons, masks and wages, and the
// professions installed in the factory (restored on exit).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/world_params.h"
#include "objects/staff.h"
#include "objects_testsupport/guest_fixtures.h"
#include "world/world_links.h"

namespace vux::object_test {

using object::Staff;

class FakeStaffSprite : public object::StaffSprite, public FakeSpriteState {
 public:
  int Dir() const override { return dir; }
  void SetDir(int d) override { dir = d; }
  int AnimationDirections() const override { return directions; }
  void SetAnimType(int t) override { anim_type = t; }
  void SetKeyline(bool on) override { keyline = on; }
  // Answers with length whatever the name is. The name must not be null, since it is assigned to a
  // std::string.
  float SetAnimByName(const char* name, float, const float*) override {
    played = name;
    return length;
  }
  int dir = 0, directions = 8, anim_type = -1;
  bool keyline = false;
  float length = 2.0f;
  std::string played;
};

struct StaffLog {
  std::vector<std::string> feedback;
  std::vector<std::string> removed;
  std::vector<std::pair<int, bool>> buttons;
  // Bits accumulate per key; a key that was not marked reads as 0, because the callback looks it
  // up with operator[].
  std::map<int, std::uint32_t> masks;
  std::int64_t paid = 0;
  int day_length = 2400;
  bool home_open = true;
  bool approachable = true;
};
inline StaffLog& Log() {
  static StaffLog log;
  return log;
}

inline tables::StaffDef StaffDefinition(const char* key, int wage, int recommended) {
  tables::StaffDef d;
  // Overwritten by AddStaffDefinitions with the entry's position in the list.
  d.id = 0;
  d.key = key;
  d.wage = wage;
  d.recommended_wage = recommended;
  d.sprite = key;
  d.initial_happiness = 0.5f;
  d.expectation_growth = 1.05f;
  d.scale = 1.0f;
  d.shift_start_hour = 8;
  d.shift_end_hour = 20;
  return d;
}

class StaffWorld : public GuestWorld {
 public:
  StaffWorld() {
    Log() = StaffLog{};
    AddStaffDefinitions();
    object::StaffServices s;
    s.day_length_seconds = [](int* out) {
      *out = Log().day_length;
      return true;
    };
    // The requested name is ignored and no pointer is kept here, so the sprite belongs to the
    // caller. Look casts unchecked and relies on the sprite having come from this callback.
    s.create_sprite = [](const char*) -> object::StaffSprite* { return new FakeStaffSprite; };
    s.add_feedback = [](const char* key, std::int32_t, unsigned) { Log().feedback.push_back(key); };
    s.remove_feedback_text = [](const char* key) { Log().removed.push_back(key); };
    s.update_staff_buttons = [](int type, bool on) { Log().buttons.emplace_back(type, on); };
    s.staff_messages = [](int c) { return Log().masks[c]; };
    s.mark_staff_message = [](int c, std::uint32_t bits) { Log().masks[c] |= bits; };
    s.pay_wage = [](std::int32_t amount) { Log().paid += amount; };
    s.building_open = [](std::int32_t) { return Log().home_open; };
    s.guest_is_approachable = [](object::Base&) { return Log().approachable; };
    object::SetStaffServices(s);
    previous_links_ = world::GetObjectLinks();
    // Has to run before RegisterStaffClasses, and counts on the staff types being consecutive
    // numbers.
    for (unsigned char t = object::kLifeguard; t <= object::kSecurityGuard; ++t)
      previous_factories_[t] = object::GetObjectFactory(t);
    object::RegisterStaffClasses();
  }
  // Runs before GuestWorld's destructor, so the staff services are already empty while the base
  // world is torn down.
  ~StaffWorld() {
    for (auto& [t, f] : previous_factories_) object::SetObjectFactory(t, f);
    world::SetObjectLinks(previous_links_);
    object::SetStaffServices({});
  }

  // The six staff definitions in the current catalog (again after Reset).
  static void AddStaffDefinitions() {
    auto& staff = Day().params->staff;
    // Clearing first keeps a repeated call at six entries, with ids equal to their index: cleaner
    // 0 up to security 5.
    staff.clear();
    for (const char* k : {"cleaner", "builder", "lifeguard", "mechanic", "rep", "security"})
      staff.push_back(StaffDefinition(k, 10, 12));
    for (std::size_t i = 0; i < staff.size(); ++i) staff[i].id = static_cast<std::int32_t>(i);
  }

  // The cast is unchecked: T must be the class that the factory for this type creates.
  template <typename T>
  T* Hire(unsigned char type, const char* name) {
    return static_cast<T*>(Create(name, type));
  }
  static FakeStaffSprite& Look(Staff& s) { return static_cast<FakeStaffSprite&>(*s.look); }

  world::ObjectLinks previous_links_;
  std::map<unsigned char, object::ObjectFactory> previous_factories_;
};

}  // namespace vux::object_test
