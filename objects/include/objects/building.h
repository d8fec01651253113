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
  // game ("Unrecognized building type \"%s\" in the gameplay data"). The
  // building's object sprite answers its facing (the rotation, limited to
  // the main sprite's directions) and draws nothing: the map view draws
  // the building (BuildingView).
  explicit Building(const char* key);
  ~Building() override;

  bool HasState(unsigned state) override;
  // The life of a building: 1 under construction, 0 and 4 working, 2 being
  // demolished, 3 demolished. Each answers true.
  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;  // the start-up when leaving construction
  // A failing Prop update ends the game ("Update of building \"%s\" failed").
  bool Update() override;
  // Sales, staff, vehicle, table and lounger reports, new day, repairs, the
  // toilet's smell and the end of building work; other types go to the Prop.
  bool ReceiveMessage(messages::Message* message) override;
  // See building_states.cpp for the names; an unknown name ends the game
  // ("A script set unrecognized building variable \"%s\"").
  void SetVariable(const char* name, const void* value) override;
  // The frame's additions to the baked map: previews while building or
  // demolishing, night lights or shadow, animations, a dirty toilet's smell
  // and flies, a broken building's smoke. See BuildingView.
  void Draw() override;
  // The shortage icon while closed for power, else the spanner while broken.
  void DrawOverlay() override;
  // Cuts the lights of the buildings behind this one (earlier in the
  // building list) out of the light buffer where this one covers them.
  void DrawLightMask(std::uint8_t* light_buffer);
  // The main sprite's rectangle in map-view pixels (also kept in screen_rect).
  const std::int32_t* UpdateScreenRect();
  // The map-view blocks the sprite covers at a world point (screen_extents).
  void UpdateScreenCells(float x, float y, float z);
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

  // ---- people, vehicles, tables and loungers; the lists' capacities hold:
  // a report past them is logged and not stored ----
  std::int32_t non_serve_staff[10] = {};
  std::int32_t non_serve_staff_count = 0;
  bool staff_busy[10] = {};
  std::int32_t current_capacity = 0;
  std::int32_t vehicle_count = 0;
  std::int32_t vehicles[6] = {};
  bool vehicle_in_use[6] = {};
  std::int32_t table_count = 0;
  std::int32_t tables[10] = {};
  std::int32_t lounger_count = 0;
  std::int32_t loungers[20] = {};
  // ---- working state ----
  float queue_point[3] = {};
  float last_message_time = 0.0f;
  bool has_ball = false;
  float ball_position[3] = {};
  float profit_history[64] = {};
  std::int32_t cleaned_today = 0;
  bool was_broken = false;
  bool called_for_inspection = false;
  bool called_for_repair = false;
  bool built_by_user = false;
  bool sound_playing = false;
  std::int32_t sound_id = 0;
  // ---- drawing ----
  bool burn = true;
  bool burn_limbo = false;
  float time_in_limbo = 0.0f;
  float anim_time = 0.0f;
  std::int32_t screen_extents[4] = {};
  std::int32_t screen_rect[4] = {};
  std::int32_t shadow_offset = -1;
  std::int32_t pick_offset = -1;
  std::int32_t light_map_offset = -1;
};

inline constexpr int kMaxStaff = 10;
inline constexpr int kMaxVehicles = 6;
inline constexpr int kMaxTables = 10;
inline constexpr int kMaxLoungers = 20;
inline constexpr int kSpawnedVehicles = 5;

// What a running building needs of the layers above the object model (the
// GUI and the sound glue). The game fills it; a missing entry does nothing.
struct BuildingLinks {
  // Loop sounds by object id (the toilet's flies, a hire hut's idle engine).
  void (*start_loop)(const char* sample, std::int32_t id, float volume, bool keep_audible) = nullptr;
  void (*stop_loop)(std::int32_t id) = nullptr;
  // The scripted sound's building sound.
  void (*start_building_sound)(std::int32_t id) = nullptr;
  void (*stop_building_sound)(std::int32_t id) = nullptr;
  // The GUI manager closes the dialogs opened for the object.
  void (*close_dialogs_of)(std::int32_t id) = nullptr;
  // The first animation sprite of the building plays `animation`, from
  // `frame` (-1: restarted at 0 only when the animation changes).
  void (*flag_animation)(std::int32_t id, int animation, int frame) = nullptr;
  // The main sprite's first animation named exactly `name`; -1 none.
  std::int32_t (*animation_index)(std::int32_t id, const char* name) = nullptr;
  // Turns the definition's animation sprites to the building's rotation.
  void (*turn_animations)(std::int32_t id, int rotation) = nullptr;
  // The saved state of animation sprite `index` (below the definition's
  // count, or 8 for the extra sprite, which few buildings have), and putting
  // one back; missing: a record of zeros with the definition's sprite name
  // (no extra sprite), and nothing.
  bool (*animation_sprite)(std::int32_t id, int index, world_save::SavedSprite& out) = nullptr;
  void (*restore_animation_sprite)(std::int32_t id, int index, const world_save::SavedSprite& in) = nullptr;
};
void SetBuildingLinks(const BuildingLinks& links);
const BuildingLinks& GetBuildingLinks();

// What drawing a building needs of the renderer, the map view and the sprite
// bank. The game fills it; a missing entry draws nothing and answers 0.
struct BuildingView {
  bool (*light_effects)() = nullptr;        // the player's "LightEffects" option
  float (*previous_day_time)() = nullptr;   // the day time of the previous tick
  void (*request_full_redraw)() = nullptr;
  int (*zoom_level)() = nullptr;
  std::uint8_t* (*light_buffer)() = nullptr;  // null: the renderer draws no lights
  // The main sprite: baked into the map view's blocks (depth from the footprint).
  void (*bake)(Building& b) = nullptr;
  // A split preview of the main sprite (construction false) or the
  // construction sprite, showing `fraction` of its rows.
  void (*draw_preview)(Building& b, bool construction, float fraction, bool last) = nullptr;
  // Frame heights of the main and the construction sprite.
  void (*frame_heights)(Building& b, std::int32_t out[2]) = nullptr;
  // The frame of the main sprite's animation: expanded into the light buffer,
  // or drawn depth-tested in the world; the sprite goes back to animation 0.
  void (*expand_light)(Building& b, std::int32_t animation, bool zoomed_out) = nullptr;
  void (*draw_frame)(Building& b, std::int32_t animation) = nullptr;
  // The definition's animation sprites on the clock `time`.
  void (*draw_animations)(Building& b, float time) = nullptr;
  // A sprite created and released for one draw at a world point.
  void (*draw_effect)(const char* sprite, const float position[3], float time) = nullptr;
  void (*draw_icon)(const char* icon, const float position[3]) = nullptr;
  // The frame rectangle of the main sprite's animation (-1: the current one)
  // at the building: x and y offsets, width, height; false without a frame.
  bool (*frame_rect)(const Building& b, std::int32_t animation, std::int32_t out[4]) = nullptr;
  // Whether the map-area point lies on an opaque pixel of the building's
  // pick mask (its main sprite's "pick" animation, else its first), drawn
  // where the building stands. A building's object sprite has no frames:
  // the cursor's hit tests ask this.
  bool (*pick)(const Building& b, std::int32_t x, std::int32_t y) = nullptr;
  // The directions of the main sprite's first animation, the one the
  // building is baked with (0 without such a sprite). Missing: the object
  // sprite's direction is the building's rotation as it is.
  std::int32_t (*main_directions)(const Building& b) = nullptr;
  // The map view: its origin, its block size and the view rectangle (left,
  // top, width, height).
  void (*view_origin)(std::int32_t out[2]) = nullptr;
  std::int32_t (*block_size)() = nullptr;
  void (*view_rect)(std::int32_t out[4]) = nullptr;
  // Clears the light buffer inside `rect` (left, top, right, bottom, view
  // pixels) under the opaque pixels of the building's mask frame.
  void (*clear_lights)(std::uint8_t* light_buffer, const Building& b, const std::int32_t rect[4]) = nullptr;
};
void SetBuildingView(const BuildingView& view);
const BuildingView& GetBuildingView();
// The rows each sprite of a split preview shows: out[0] the construction
// sprite's fraction, out[1] the main sprite's, both cut to one visible height.
void SplitPreviewFractions(float main_height, float construction_height, float progress, bool demolish,
                           float out[2]);

inline constexpr const char* kFliesSound = "flies";
inline constexpr const char* kJetskiIdleSound = "newjetskiidle";

// ---- staff, vehicles, tables, opening and power ----
// Every new member, vehicle, table and lounger is a place request to the
// World, which links it to the building through the owner id it carries.
void BuildingSpawnVehicles(Building* b);
void BuildingSpawnTables(Building* b);
void BuildingSpawnInitialStaff(Building* b);
// False (and nothing posted) from min("max", 10) members on, and for a first
// staff type that is serving or of no kind.
bool BuildingHireStaff(Building* b);
// An id outside the staff list, or naming no staff object, changes nothing.
// The busy flags move with the ids.
void BuildingDismissStaff(Building* b, unsigned int staff_id);
void BuildingHideStaffAndEvents(Building* b);
void BuildingShowStaffAndEvents(Building* b);
void BuildingUpdateOpenState(Building* b);
void BuildingOpen(Building* b);
void BuildingClose(Building* b);
std::int32_t BuildingGetPowerOutput(Building* b);
void BuildingShedPower(Building* b);
void BuildingSetBroken(Building* b);
void BuildingApplyLightningDamage(Building* b);
void StartUpBuilding(Building* b);
bool BuildingOnExitState(Building* b);
// Whether a day time lies inside opening hours. The three users bound the
// close hour differently, each as its own rule has it:
//  - kBeforeClose: the open state (22-6 is closed at 6.0);
//  - kAtClose: closed by the player or for power "during hours" (6.0 inside);
//  - kAtCloseOvernight: the dialog's open text (6 inside only across midnight).
// Equal open and close hours are open all day.
enum class CloseBound { kBeforeClose, kAtClose, kAtCloseOvernight };
bool WithinOpeningHours(float time, float open, float close, CloseBound bound);

// The object type of a staff kind word ("SERVE" ... "SECURITYGUARD"); 0 none.
int StaffObjectTypeOfKind(const char* word);
// The builder spawn offset of crew number n (none from 10 on).
void BuilderOffset(int n, float out[2]);
// Power of a generator by wear state: 1, 0.75, 0.5, 0.25.
double PowerFactor(std::int32_t repair_state);

// Test setters of the automation drivers.
void SetBuildingVisitsSinceCleaned(Building& b, int visits);
void SetBuildingAge(Building& b, int age);
void SetBuildingCommodityPrices(Building& b, float price);
bool PollBuildingClosedFlag(Building& b);
void CompleteBuildingStartup(Building& b);
void ArmBuildingFailure(Building& b, int now_hours, int interval);
void ResetBuildingWear(Building& b);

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
// Whether the gameplay data has a building of that key (a building of any
// other key cannot be made).
bool HasBuildingDef(const char* key);

}  // namespace vux::object
