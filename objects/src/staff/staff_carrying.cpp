// The lifeguard's and the rep's shared part: animations that return to a
// state ("MessData" and "ReturnAnimation" names), the carried item and its
// drawing.
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "scripting/script_text.h"
#include "staff_internal.h"

namespace vux::object {
namespace {

using namespace staff_detail;

// Plays animations named by script and keeps what is needed to return from them. PlayAnimation
// stores the return name and state, lets Lifeguard or Rep send its own follow-up through
// AnimationSwitch, then may post a delayed message for the animation's end. SetValue and
// SharedValue give scripts access to the carried sprite and its fields, which DrawCarried uses.
test::CallCounter g_actions("objects.staff-actions");

// Cuts long names to fit and ends the field with a zero; name must not be null.
void CopyName(char (&field)[kStaffAnimationName], const char* name) {
  std::size_t n = 0;
  while (n + 1 < kStaffAnimationName && name[n] != 0) {
    field[n] = name[n];
    ++n;
  }
  field[n] = 0;
}

const char* TextOfScriptValue(int tag, int payload) {
  (void)tag;
  return script::text::TextOfHandle(static_cast<std::uint32_t>(payload));
}

}  // namespace

CarryingProfession::CarryingProfession(const char* name, unsigned char type) : Profession(name, type) {}

float CarryingProfession::PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                                        const char* finish_name) {
  g_actions.Count();
  if (name != nullptr && std::strcmp(name, "MessData") == 0)
    name = current_message ? script::text::TextOfHandle(static_cast<std::uint32_t>(current_message->data)) : nullptr;
  else if (name != nullptr && std::strcmp(name, "ReturnAnimation") == 0)
    name = return_animation;
  // No name (a bad handle, no message being received): nothing to play.
  if (name == nullptr) return 1.0f;
  // A copy is needed because name may point into return_animation, which CopyName overwrites
  // below.
  const std::string played(name);
  if (look) look->SetAnimType((reverse & 0xFFu) != 0 ? 1 : (loop != 0 ? 0 : 2));
  if (loop == 0) {
    CopyName(return_animation, finish_name != nullptr ? finish_name : played.c_str());
    // An exit_state of -1 means return to the current state. This must be set before
    // AnimationSwitch, because the rep's version compares it with state.
    leave_state = exit_state != -1 ? exit_state : static_cast<std::int32_t>(state);
    AnimationSwitch(played.c_str(), finish_name);
  }
  float duration = look ? look->SetAnimByName(played.c_str(), GameTime(), position) : 0.0f;
  // The self-comparison catches NaN. Zero, NaN or a missing look all become 1, so the delayed
  // message below gets a usable delay.
  if (duration == 0.0f || duration != duration) duration = 1.0f;
  CopyName(current_animation, played.c_str());
  if (exit_state != -1 && loop == 0) PostDelayed(ToSelf(*this, 3, 1, leave_state), duration);
  return duration;
}

void Lifeguard::AnimationSwitch(const char* name, const char*) {
  // PlayAnimation has just filled return_animation, so it differs from name when another finish
  // name was given.
  if (std::strcmp(return_animation, name) != 0 && state != 21) Send(ToSelf(*this, 3, 0, 85));
}

void Rep::AnimationSwitch(const char*, const char* finish_name) {
  // With an exit_state of -1 the two states are equal, so a finish name alone decides whether the
  // message is posted.
  if (finish_name != nullptr || static_cast<std::int32_t>(state) != leave_state) Post(ToSelf(*this, 3, 0, 10));
}

void CarryingProfession::SetValue(int value_id, long operand, int tag, int payload) {
  const StaffServices& s = GetStaffServices();
  switch (value_id) {
    case 50: stop_action = LowByte(payload); return;
    case 57: {
      const char* key = TextOfScriptValue(tag, payload);
      if (key == nullptr) return;  // only a script string names a sprite
      // The old item goes first, so "none" or an unset create_sprite service leaves the hands
      // empty. A null key returns earlier and keeps the item.
      attached.reset();
      if (!ascii::EqualsNoCase(key, "none") && s.create_sprite) attached.reset(s.create_sprite(key));
      return;
    }
    case 58: {
      const char* anim = TextOfScriptValue(tag, payload);
      if (attached && anim != nullptr) attached->SetAnimByName(anim, GameTime(), position);
      return;
    }
    case 59: {
      const char* which = TextOfScriptValue(tag, payload);
      if (attached && look && which != nullptr && ascii::EqualsNoCase(which, "MyDir"))
        FaceDirection(*attached, look->Dir());
      return;
    }
    case 62: attached_offset_x = ConvertScriptInt(tag, payload); return;
    case 63: attached_offset_y = ConvertScriptInt(tag, payload); return;
    case 64: action_state = ConvertScriptInt(tag, payload); return;
    default: Profession::SetValue(value_id, operand, tag, payload);
  }
}

// False means the id is not shared and out was not written, so a caller can try its own values.
bool CarryingProfession::SharedValue(script::ScriptValue* out, int value_id) {
  switch (value_id) {
    case 50: SetTruth(out, stop_action); return true;
    case 61: SetHandle(out, current_animation); return true;
    case 64: SetUnsigned(out, static_cast<std::uint32_t>(action_state)); return true;
    default: return false;
  }
}

void CarryingProfession::DrawCarried() {
  if (!attached) return;
  // Turned on each draw, so the item follows the carrier's direction.
  if (look) FaceDirection(*attached, look->Dir());
  const float at[3] = {position[0] - static_cast<float>(static_cast<std::uint32_t>(attached_offset_x)),
                       position[1] - static_cast<float>(static_cast<std::uint32_t>(attached_offset_y)),
                       position[2]};
  attached->DrawInWorld(at, GameTime());
}

}  // namespace vux::object
