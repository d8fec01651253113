#pragma once
// Sharks (object type 13): movers that patrol a rectangle of the sea, smell
// and hunt swimming guests and warn swimmers nearby. Their behaviour is the
// object script "SharkLogic" (ThingServices::find_script); the class answers
// the script's values and runs its two engine functions, "DecideSwimAction"
// (4) and "AlertGuests" (179).
//
// Values 246-248 of a victim that no longer exists answer 0. Rectangle spans
// are taken in 64 bits, so no saved rectangle overflows.
//
// Failures that end the game (vux::game::FatalError):
//  "Movement update of shark \"%s\" failed";
//  "A script called a function sharks do not have".
#include <cstdint>

#include "objects/object.h"
#include "objects/things.h"

namespace vux::object {

class Shark : public Mover {
 public:
  explicit Shark(const char* key);

  bool HasState(unsigned state) override;  // 0, 1, 133-136
  bool OnEnterState(unsigned state) override;
  bool Update() override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  // "SHARK_GUESTS_EATEN"; any other name leaves `out` untouched.
  void GetVariableText(const char* name, char16_t* out) override;
  void Send(messages::Message message) override;
  void SendDelayed(messages::Message message, float delay) override;
  float PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                      const char* finish_name) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void CallFunction(int function_id) override;
  bool IsSelectable() override { return false; }

  void SetBounds(int x0, int y0, int x1, int y1);
  void SetInitParam(int owner_value);
  void AlertGuests();
  void DecideSwimAction();

  const messages::Message* current_message = nullptr;
  std::int32_t alert_range = 5;
  std::int32_t sniff_range = 10;
  std::int32_t swim_rect[4] = {};
  std::int32_t action_state = 0;
  std::int32_t victim = -1;
  script::ScriptProgram* script = nullptr;
  std::int32_t guests_eaten = 0;
  std::int32_t owner_value = 0;
};

void RegisterSharkFactory();

}  // namespace vux::object
