#pragma once
// Scenery (object type 1): benches and loungers that guests sit on, bins that
// fill and are emptied, lamps, fountains and fires that light the night,
// hoardings, decoration and dropped litter.
//
// An item keeps its catalog definition (ObjectServices::world_params) for
// its whole life. Seats: a guest takes a seat with {guest -> item, type 3,
// data 4} and leaves with type 3 and any other data. A take-a-seat with
// every seat taken and a leave by a guest holding no seat touch no seat and
// leave `attached_count` as it is; a seated guest that no longer exists counts
// as gone at the next update.
//
// Failures that end the game (vux::game::FatalError):
//  "Unrecognized scenery type \"%s\" in the gameplay data" (constructor);
//  "A script read unrecognized scenery variable \"%s\"" (GetVariableText);
//  "Update of scenery \"%s\" failed".
// RestoreScenery refuses a saved record that does not fit the item:
//  "scenery.<key>: ..." in `error`, the item unchanged.
#include <cstdint>
#include <string>

#include "objects/object.h"
#include "objects/things.h"

namespace vux::tables { struct SceneryDef; }

namespace vux::object {

class Scenery;
using SceneryDraw = void (*)(Scenery&);

inline constexpr std::uint32_t kNoGuest = 0xFFFFFFFFu;
// Rounds of the lounger's search for shallow water before it keeps direction 0.
inline constexpr int kLoungerSearchRounds = 128;

class Scenery : public Prop {
 public:
  explicit Scenery(const char* key);
  ~Scenery() override;

  bool HasState(unsigned state) override;  // 0, 1, 3, 4
  bool OnEnterState(unsigned state) override;
  bool Update() override;
  bool OnExitState() override { return true; }
  bool ReceiveMessage(messages::Message* message) override;
  // "BIN_LITTER", "BI_CALL_CLEANER_STATE", "BI_CALL_MECHANIC_STATE",
  // "SCENERY_REPAIRSTATUS", "SCENERY_CLEANINGSTATUS" (UTF-16, terminated).
  void GetVariableText(const char* key, char16_t* out) override;
  void Draw() override;
  void OnSelect(unsigned open_dialog, unsigned centre) override;
  bool IsSelectable() override;
  const char* GetName() override { return definition_key; }

  void SetName(const char* name);
  // Chooses no seat (free_seat = max_attached); the number of free seats.
  std::uint32_t UpdateFreeSeat();
  void SetBinFill(std::uint32_t fill);
  void GetApproachPosition(float out[3]);
  void RequestRemoval();
  void Vandalise();
  // Marks (non-zero) or unmarks the item as a vandal's target: the low byte
  // becomes `vandalised`; a change wakes the item (message 84 to itself).
  void SetVandalClaim(unsigned claim);

  char definition_key[kNameCapacity] = {};
  std::uint32_t attached_guests[2] = {kNoGuest, kNoGuest};
  std::uint32_t items = 0;
  std::uint32_t attached_count = 0;
  std::uint32_t max_attached = 1;
  std::uint32_t free_seat = 0;
  std::uint8_t vandalised = 0;
  std::uint32_t repair_state = 0;
  std::uint8_t flash_light = 0;
  std::int32_t pre_vandalism_anim = 0;
  std::uint32_t reburn_rect[4] = {};
  std::int32_t screen_rect[4] = {};
  std::unique_ptr<ThingSprite> light_sprite;
  float lights_on = 0.0f;
  float lights_off = 0.0f;
  std::uint8_t sound_playing = 0;
  std::int32_t owner_building = 0;
  std::uint8_t can_select = 0;
  std::uint8_t has_menu = 0;
  SceneryDraw draw_routine = nullptr;
  SceneryDraw light_routine = nullptr;
  const tables::SceneryDef* definition = nullptr;
  // The day time of the previous draw, to see the light hours cross.
  float last_day_time = -1.0f;

  bool IsNamed(const char* name) const;
  void FootprintPass(int s);
  void ReceiveSeatMessage(messages::Message* message, bool& consumed);
};

// The draw routines and the mode worker behind them.
void SceneryDrawByMode(Scenery& item, int mode);
void SceneryDrawPreview(Scenery& item);
void SceneryDrawLounger(Scenery& item);
void SceneryDrawBench(Scenery& item);
void SceneryDrawBurned(Scenery& item);
void SceneryDrawLight(Scenery& item);
void SceneryDrawGeneric(Scenery& item);
void SceneryDrawNothing(Scenery& item);
// Run by the save loader after an item's fields are restored.
void ScenerySetDraw(Scenery& item);
void SceneryJoinFootprint(Scenery& item);

// The saved fields of an item, in the save's order.
struct ScenerySaved {
  std::uint32_t attached_guests[2] = {kNoGuest, kNoGuest};
  std::uint32_t items = 0;
  std::uint32_t attached_count = 0;
  std::uint32_t max_attached = 1;
  std::uint32_t free_seat = 0;
  std::uint8_t vandalised = 0;
  std::uint32_t repair_state = 0;
  std::uint8_t flash_light = 0;
  std::int32_t pre_vandalism_anim = 0;
  std::uint32_t reburn_rect[4] = {};
  std::int32_t screen_rect[4] = {};
  float lights_on = 0.0f;
  float lights_off = 0.0f;
  std::uint8_t sound_playing = 0;
  std::int32_t owner_building = 0;
  std::uint8_t can_select = 0;
};
// Checks the record against the item (seat counts within the item's two
// seats and its kind), stores it and runs ScenerySetDraw and
// SceneryJoinFootprint; false with "scenery.<key>: ..." otherwise.
bool RestoreScenery(Scenery& item, const ScenerySaved& saved, std::string& error);

// Whether the gameplay data has a scenery item of that key (no other can be made).
bool HasSceneryDef(const char* key);
void RegisterSceneryFactory();

}  // namespace vux::object
