#pragma once
// Buildings: the record behind every hotel, bar, stall, pool and hut, its
// show slots (stages), its queue of waiting guests, the thoughts guests leave
// with it, the texts its dialogs show and the per-desire provider lists that
// guests search.
//
// A building reads its catalog through ObjectServices::world_params and the
// map through the game context's grid. Saved sub-records and replayed
// commands are outside input: an event, slot, beer or thought index out of
// range reads as 0 / "none" and a write with it changes nothing; a saved queue
// that cannot hold its guests is refused with a "building.queue.<key>: ..."
// message. Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "objects/object.h"

namespace vux::tables { struct BuildingDef; struct WorldParams; }

namespace vux::world_save {

struct BuildingEventsSlotJson {
  std::int32_t event = -1;
  std::int32_t actor_count = 0;
  std::vector<std::int32_t> actors;
  std::int32_t guest_count = 0;
  std::vector<std::int32_t> guests;
  float start = 0.0f;
  float duration = 0.0f;
  float price = 0.0f;
};
struct BuildingEventsJson {
  std::int32_t owner = 0;
  bool active = false;
  BuildingEventsSlotJson slots[3];
};
struct BuildingQueueJson {
  std::int32_t owner = 0;
  std::uint32_t max_length = 0;
  float serve_point[2] = {};
  float direction[2] = {};
  std::vector<std::int32_t> guests;
  std::vector<std::int32_t> commodities;
};
struct BuildingThoughtJson {
  std::int32_t object = 0;
  std::u16string text;
};

}  // namespace vux::world_save

namespace vux::object {

inline constexpr int kCommoditySlots = 5;
inline constexpr int kMaxThoughts = 8;
// Units GetVariableText writes at most, terminator included.
inline constexpr std::size_t kBuildingTextCapacity = 512;

struct BuildingEvents;
struct BuildingQueue;

struct Thought {
  std::u16string text;
  std::int32_t object = 0;
};

class Building : public Prop {
 public:
  // Looks the key up among the catalog's buildings; an unknown key ends the
  // game ("Unrecognized building type \"%s\" in the gameplay data").
  explicit Building(const char* key);
  ~Building() override;

  bool HasState(unsigned state) override;
  // Entering and leaving states only succeed until the building's behaviour
  // states are built.
  bool OnEnterState(unsigned) override { return true; }
  bool OnExitState() override { return true; }
  int GetOverlayOffset() override;
  void OnSelect(unsigned open_dialog, unsigned centre_camera) override;
  bool IsSelectable() override;
  // Writes at most kBuildingTextCapacity units, always terminated; see
  // building_texts.cpp for the keys. An unknown key ends the game.
  void GetVariableText(const char* key, char16_t* out) override;

  // Mode 0 opens beach and sea of `influence_area`, 1 the beach only, 2 none.
  void SetBeachOpenMode(int mode);
  bool IsBeachOpenMode(int mode) const;
  void BeginDemolish();

  const tables::BuildingDef* def = nullptr;
  std::int32_t rotation = 0;
  std::int32_t staff[10] = {};
  std::int32_t male_staff = 0, female_staff = 0;
  bool entrance = false;
  float serve_point[3] = {};
  float entrance_point[3] = {};
  float queue_direction[3] = {};
  float top_world_pos[3] = {};
  float placed = 0.0f;
  std::int32_t lilos = 0, boards = 0, snorkels = 0;
  BuildingQueue* queue = nullptr;
  BuildingEvents* events = nullptr;
  std::uint32_t walk_point_count = 0;
  float lights_on = 0.0f;
  float lights_off = 0.0f;
  std::int32_t open_status = 1;
  std::int32_t guests = 0;
  float satisfaction = 0.0f;
  float commodity_intensity[kCommoditySlots][2] = {};
  float commodity_price[kCommoditySlots] = {};
  float commodity_price_factor[kCommoditySlots] = {};
  float commodity_cost[kCommoditySlots] = {};
  float beer_strength = 0.5f;
  std::int32_t beer = -1;
  float income_today = 0.0f, cost_today = 0.0f, profit_today = 0.0f, average_profit = 0.0f;
  std::int32_t age = 0;
  float last_fault_day_time = -1.0f;
  std::int32_t last_fault_day = 0;
  std::int32_t faults = 0;
  std::int32_t user_repair_interval = 8;
  std::int32_t repair_interval = 0;
  std::int32_t repair_state = 0;
  std::int32_t last_repair_call = 0;
  float last_repair_day_time = -1.0f;
  std::int32_t last_repair_day = 0;
  std::int32_t visits_today = 0;
  std::int32_t visits_since_cleaned = 0;
  std::int32_t last_fail_time = 0;
  std::int32_t power_consumption = 0;
  bool closed_for_power = false;
  bool user_closed = false;
  std::deque<Thought> thoughts;  // newest first
  std::int32_t influence_area = -1;
  std::int32_t cleaned_today = 0;  // cleanings by cleaners today
};

// Current game hour count: game_day x 24 + the whole hour of the day.
std::int32_t GameHourCount();

namespace building_api {
void SetTopWorldPosition(Building* b, float x, float y, float z);
void SetEntrancePoint(Building* b, float x, float y, float z);
void SetServePoint(Building* b, float x, float y, float z);
// Rotations 0..3; any other changes nothing.
void SetQueueDirectionFromRotation(Building* b, int rotation);
void GetServePosition(const Building* b, float out[3]);
void GetQueueTailPosition(const Building* b, float out[3]);
bool HasState(const Building* b, unsigned state);
bool IsOpen(const Building* b);
bool IsSelectable(const Building* b);
bool HasBuildJob(const Building* b);
bool HasDemolishJob(const Building* b);
void GetAverageMaleIntensity(const Building* b, double& out);
void GetAverageFemaleIntensity(const Building* b, double& out);
void GetOverlayYOffset(const Building* b, int& out);
// 0 for an index outside the thoughts.
std::int32_t GetThoughtObjectId(const Building* b, int index);
// False ("no point", `out` untouched) for an index outside the walk points.
bool GetWalkPoint(const Building* b, float out[2], int index);
void GetProviderScore(const Building* b, int slot, int sex, float& out);
// A beer outside the catalog changes nothing.
void SetBeerType(Building* b, int beer);
void SetBeerStrength(Building* b, float strength);
// The first slot whose commodity is "beer", -1 none.
int BeerSlot(const Building& b);
extern void (*g_providerScoreObserver)(const Building* b, int slot, int sex, float score);
}  // namespace building_api

// Closed by the player or for power while the day time lies in the opening
// hours, bounds included.
bool BuildingIsUserOrPowerClosedDuringHours(const Building* b);

// ---- show slots ----
struct BuildingEventSlot {
  std::deque<std::int32_t> actors;
  std::int32_t actor_count = 0;
  std::deque<std::int32_t> guests;
  std::int32_t guest_count = 0;
  float start = 0.0f;
  float duration = 0.0f;
  float price = 0.0f;
  float cost = 0.0f;
  float male_intensity = 0.0f, female_intensity = 0.0f;
  std::int32_t event = -1;  // -1: no event (price, cost and intensities 0, no performers)
};

enum BuildingEventsCall : int { kEventsUpdate = 0, kEventsAdvance = 1 };

struct BuildingEvents {
  BuildingEventSlot slots[3];
  std::int32_t owner = 0;
  bool active = false;
  float intensity_scale = 1.0f;
  std::int32_t current = 0;

  void Update();
  void AdvanceSlot();
  void CancelCurrent();
  void ShowActors();
  void HideActors();
  void AddActor(std::int32_t id);
  void AddGuest(std::int32_t id);
  // A slot outside 0..2 or an event outside the catalog (other than -1) changes nothing.
  void SetSlotEvent(int slot, int event);
  void PostToGuestsDelayed(messages::Message* message, float delay);
  void LoadSaved(const world_save::BuildingEventsJson& record);
  std::int32_t GetActiveEventId() const;
  std::int32_t GetSlotEventId(int slot) const;  // -1 outside 0..2
  bool IsSlotActive(int slot) const;
  const BuildingEventSlot& Current() const { return slots[current]; }
};

BuildingEvents* CreateBuildingEvents(BuildingEvents* memory, int owner);
void DestroyBuildingEvents(BuildingEvents* events);
void SetBuildingEventsLoadObserver(void (*observer)(BuildingEvents*));
void SetBuildingEventsCallObserver(void (*observer)(BuildingEventsCall, BuildingEvents*, bool after));

// ---- queue ----
struct QueuePoint {
  float x = 0.0f, y = 0.0f;
};
struct BuildingQueue {
  std::int32_t owner = 0;
  std::uint32_t max_length = 0;
  std::deque<std::int32_t> guests;
  std::deque<std::int32_t> commodities;
  QueuePoint tail;
  QueuePoint serve_point;
  QueuePoint direction;
  std::vector<QueuePoint> points;  // max_length + 1 for capacities 1..10, else empty
};

inline constexpr std::uint32_t kMaxQueuePoints = 10;

BuildingQueue* BuildingQueueConstruct(BuildingQueue* memory, std::uint32_t max_length, float serve_x, float serve_y,
                                      float direction_x, float direction_y, std::int32_t owner);
void BuildingQueueDelete(BuildingQueue* queue);
void BuildingQueueRebuildPoints(void* queue, float out[2], std::uint32_t start);
void BuildingQueueFindNextPoint(void* queue, float out[2]);
bool BuildingQueueEnqueue(void* queue, std::int32_t guest, std::int32_t slot, bool notify);
bool BuildingQueueDequeue(void* queue, std::int32_t& guest, std::int32_t& slot);
void BuildingQueueGetTailPoint(void* queue, float out[2]);
void BuildingQueueClearForClosing(void* queue);
void BuildingQueueClearForBreakdown(void* queue);
void BuildingQueueBoardQueuedGuests(void* queue, std::int32_t vehicle);
// False with "building.queue.<key>: ..." when the saved record does not fit
// the queue (another capacity, unequal guest and slot lists, more guests than
// places); the queue is then left empty.
bool BuildingQueueLoadJson(void* queue, const world_save::BuildingQueueJson& record, std::string& error);

// ---- thoughts and saved sub-records ----
void BuildingAddThought(Building* b, const char16_t* text, std::int32_t object);
void BuildingRemoveThoughtsOf(Building* b, std::int32_t object);
void BuildingLoadEventsJson(Building& b, const world_save::BuildingEventsJson& record);
bool BuildingLoadQueueJson(Building& b, const world_save::BuildingQueueJson& record, std::string& error);
void BuildingLoadThoughtsJson(Building& b, const std::vector<world_save::BuildingThoughtJson>& list);
bool RegisterBuildingThoughtDriver();
// The thought driver's work on the manager's buildings (count c).
void RunBuildingThoughtDriver(int count);

// Installs the building factory (type 2).
void RegisterBuildingFactory();

}  // namespace vux::object
