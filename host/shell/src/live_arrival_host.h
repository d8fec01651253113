#pragma once
// The arrival host of the running game: one World's object manager, guest
// types, message queue and feedback.
#include "host/world_test_state.h"

namespace vux::game {

class LiveArrivalHost : public ArrivalHost {
 public:
  explicit LiveArrivalHost(world::World& world) : world_(world) {}

  std::vector<int> ObjectsNamed(const char* name) override;
  int GuestTypeCount() override;
  int CreateVehicle(const char* name) override;
  int CreateGuest(int type_index, int vehicle) override;
  float ResortRating() override;
  void SetOpinions(int guest, const float (&opinions)[8]) override;
  void PostMessage(int receiver, int type, int data, float delay_seconds) override;
  void SetPassengers(int vehicle, const std::vector<int>& guests) override;
  std::u16string Text(const char* key) override;
  void AddFeedback(const std::u16string& text, int target) override;

 private:
  world::World& world_;
};

}  // namespace vux::game
