// The restaurant waiter: walked about by its table, it plays what it is
// told and reports back.
#include "base/call_counter.h"
#include "game/fatal_error.h"
#include "objects/service_staff.h"
#include "performers_internal.h"
#include "scripting/script_text.h"

namespace vux::object {
namespace {

using namespace show_detail;

test::CallCounter g_snooty("objects.snooty-staff");

}  // namespace

SnootyStaff::SnootyStaff(const char* name) : Staff(name) {
  g_snooty.Count();
  look.reset(CreateSprite(name));
  if (look) look->SetAnimByName("d_stand_snooty", GameTime(), nullptr);
  max_force = 20.0f;
  max_velocity = 60.0f;
}

SnootyStaff::~SnootyStaff() { g_snooty.Count(); }

ShowSprite* SnootyStaff::Look() const { return dynamic_cast<ShowSprite*>(look.get()); }

bool SnootyStaff::OnEnterState(unsigned) {
  g_snooty.Count();
  return true;
}

bool SnootyStaff::OnExitState() {
  g_snooty.Count();
  return true;
}

bool SnootyStaff::Update() {
  g_snooty.Count();
  if (!Mover::Update()) game::FatalError("Update of staff member \"%s\" failed", name);
  return true;
}

void SnootyStaff::SetHome(int building) {
  g_snooty.Count();
  home = building;
  Deliver(MessageOf(static_cast<std::int32_t>(id), home, 30, 0, 0));
}

bool SnootyStaff::ReceiveMessage(messages::Message* m) {
  g_snooty.Count();
  const auto self = static_cast<std::int32_t>(id);
  if (m->type == 60) {
    // The employer must send a handle of the script text table; any other
    // word names no animation.
    const char* animation = script::text::TextOfHandle(static_cast<std::uint32_t>(m->data));
    if (animation == nullptr) return true;
    const float length = look ? look->SetAnimByName(animation, GameTime(), position) : 0.0f;
    if (look) look->SetAnimType(2);
    if (m->flags == 0) DeliverAfter(MessageOf(self, home, 83, 0, 0), length);
    return true;
  }
  if (m->type == 22) {
    Deliver(MessageOf(self, home, 22, 0, 0));
    return true;
  }
  return Mover::ReceiveMessage(m);
}

}  // namespace vux::object
