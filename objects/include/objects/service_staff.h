#pragma once
// Service staff and the restaurant waiter: staff without a script whose
// behaviour is native.
//
// ServiceStaff works inside one building: bar staff (sprite keys "barman",
// "BARWOMAN") hand on drink orders and clean glasses when idle (only
// "barman"), kitchen staff ("CHEF", "CHEFFETTE" and "CHEFFFETTE", both
// spellings of the cheffette accepted) catch and serve burgers, and a server
// whose name holds "DJ" plays a fixed 14-step routine at its desk. A disc
// jockey or chef whose home names no object is neither moved nor turned; a
// saved routine step outside 0..13 plays nothing.
//
// SnootyStaff, the waiter, is walked about by the table that employs it: it
// plays the animation a message 60 names (a script text handle), reports 83
// to its home when it is done (flags 0), and passes on its arrival (22). A
// message 60 whose data is no text handle of the table is ignored.
//
// Failures: "Update of staff member \"%s\" failed" (vux::game::FatalError)
// when the movement update fails; the Staff constructor's failures.
#include <cstdint>

#include "objects/performers.h"
#include "objects/staff.h"

namespace vux::object {

class ServiceStaff : public Staff {
 public:
  explicit ServiceStaff(const char* name);
  ~ServiceStaff() override;

  bool HasState(unsigned state) override;  // 0, 1 and 75
  bool OnEnterState(unsigned state) override;
  bool Update() override;
  bool OnExitState() override { return true; }
  bool ReceiveMessage(messages::Message* message) override;
  void Send(messages::Message message) override;  // posts at once
  void SendDelayed(messages::Message message, float delay) override;
  void Draw() override;
  void OnSelect(unsigned select, unsigned centre) override;  // counts the call only
  void SetHome(int building) override;

  // The sprite, when it is the one the constructor made.
  ShowSprite* Look() const;
  bool IsBar() const;
  bool IsKitchen() const;
  bool IsDiscJockey() const;

  std::int32_t action_state = 0;

 private:
  float Play(const char* animation);
  void SendSelfAfter(int data, float delay, float float_data = 0.0f);
  void ServeCustomer(const messages::Message& order);
  void BarStep(int data);
  void KitchenStep(int data);
  void GlassTimer();
  void RoutineStep();
  void PlaceDiscJockey(std::int32_t building);
  void PlaceChef(std::int32_t building);
};

class SnootyStaff : public Staff {
 public:
  explicit SnootyStaff(const char* name);
  ~SnootyStaff() override;

  bool HasState(unsigned state) override { return state <= 1; }
  bool OnEnterState(unsigned state) override;
  bool Update() override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  void Send(messages::Message message) override { Mover::Send(message); }
  void SendDelayed(messages::Message message, float delay) override { Mover::SendDelayed(message, delay); }
  void SetHome(int building) override;

  ShowSprite* Look() const;

  // Carried through saves ("service.action_state"); the waiter's own states
  // do not use it.
  std::int32_t action_state = 0;
};

}  // namespace vux::object
