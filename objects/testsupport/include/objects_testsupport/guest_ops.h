#pragma once
// One guest operation chosen by number with a value, for the determinism
// digest and the fuzz target: ticks, messages, the seam steps, opinions,
// thoughts, animations, palettes, sea searches and panel texts. Operations
// that stop on unhandled input are the caller's to catch.
#include <cstdint>
#include <string>

#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"

namespace vux::object_test {

inline constexpr const char* kGuestOpAnimations[] = {
    "MessData", "WalkAnimation", "StandAnimation", "ReturnAnimation", "FidgetAnimation1", "fidgetanimation2",
    "D_WAVE", "D_STAND_SAD", ""};
inline constexpr const char* kGuestOpKeys[] = {
    "GUEST_NAME", "GUEST_CURRENTACTIVITY", "GUEST_DESIRE", "GUEST_DESIRE_0", "GUEST_THOUGHT_0", "GUEST_THOUGHT_1",
    "GUEST_THOUGHT_2", "GUEST_BEST_TODAY", "GUEST_WORST_TODAY", "GUEST_ILL", "GUEST_OPINION_OVERALL", "GUEST_DRUNK",
    "GUEST_DRUNK_LEVEL", "GUEST_SUNBURNT_LEVEL", "GUEST_OXYGEN_LEVEL", "GUEST_HAPPY_PERCENT", "GUEST_HAPPY_VALUE",
    "GUEST_CASH", "GUEST_ARRIVED", "GUEST_DEPART", "GUEST_DESIRE_HEADACHE", "GUEST_OPINION_TOTTY"};
inline constexpr int kGuestOpCount = 30;

// Runs operation `op` (taken modulo kGuestOpCount) on the guest with `value`
// as its argument and `f` as a float argument.
inline void RunGuestOp(GuestWorld& world, object::Guest& g, int op, std::int32_t value, float f) {
  using namespace object;
  auto message = [&](int type) {
    messages::Message m;
    m.sender = static_cast<std::int32_t>(g.id);
    m.receiver = static_cast<std::int32_t>(g.id);
    m.type = type;
    m.data = value;
    m.float_data = f;
    return m;
  };
  const unsigned pick = static_cast<unsigned>(value);
  switch (static_cast<unsigned>(op) % kGuestOpCount) {
    case 0: world.Tick(static_cast<float>(pick % 200) * 0.5f); break;
    case 1: g_guestSeams.updateDesires(g); break;
    case 2: g_guestSeams.updateOpinions(g); break;
    case 3: {
      messages::Message m = message(73);
      g.current_message = &m;
      g_guestSeams.doSpotOpinion(g);
      g.current_message = nullptr;
      break;
    }
    case 4: g_guestSeams.alterQueueOpinion(g); break;
    case 5: g_guestSeams.alterSafetyOpinion(g); break;
    case 6: g_guestSeams.updatePriceScore(g); break;
    case 7: {
      messages::Message m = message(60);
      g.current_message = &m;
      g_guestSeams.alterPriceOpinion(g);
      g.current_message = nullptr;
      break;
    }
    case 8: g_guestSeams.updatePurchaseOpinion(g); break;
    case 9: g_guestSeams.checkBedTime(g); break;
    case 10: g_guestSeams.checkLeaveResort(g); break;
    case 11: g_guestSeams.updateDrowning(g); break;
    case 12: g_guestSeams.decideSwimAction(g); break;
    case 13: g_guestSeams.startStomachIllness(g); break;
    case 14: {
      // The types the guest itself looks at; movement commands are the mover's.
      constexpr int kTypes[] = {38, 45, 55, 63, 73};
      messages::Message m = message(kTypes[pick % std::size(kTypes)]);
      g.ReceiveMessage(&m);
      break;
    }
    case 15: {
      messages::Message m = message(60);
      g.current_message = &m;
      g.PlayAnimation(kGuestOpAnimations[pick % std::size(kGuestOpAnimations)], pick & 1u,
                      (pick & 2u) ? -1 : static_cast<int>(pick % 64), (pick >> 2) & 1u,
                      (pick & 8u) ? "StandAnimation" : nullptr);
      g.current_message = nullptr;
      break;
    }
    case 16: g.RandomizePalette(); break;
    case 17: g.RandomizeAttachedPalette(); break;
    case 18: {
      char16_t text[64];
      g.GetVariableText(kGuestOpKeys[pick % std::size(kGuestOpKeys)], text, pick % 64);
      break;
    }
    case 19: GuestThought(g, ("GUEST_THOUGHT_" + std::to_string(pick % 4)).c_str()); break;
    case 20: g.NoRouteToLodging(); break;
    case 21: g.GenerateBlockedMessage(); break;
    case 22: g.DemolishedAsleep(); break;
    case 23: g.AddThoughtIDidnt(); break;
    case 24: g.destination_object = value; break;
    case 25: g.desired_commodity_slot = value; break;
    case 26: g.current = value; break;
    case 27: g.staying_at = value; break;
    case 28: g.opinion[pick % kOpinionCount] = f; break;
    case 29: g.desires[pick % kDesireCount] = f; break;
    default: break;
  }
}

}  // namespace vux::object_test
