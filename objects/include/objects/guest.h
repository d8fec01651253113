#pragma once
// Guests: the resort's visitors from arrival to removal. A guest's state
// machine is the "GuestLogic" object script; the native parts here keep the
// record, grow and settle its 26 desires, tie it to sun and sea, give it its
// looks, judge the resort through seven opinions, remember its last three
// thoughts and answer the panel's variable texts.
//
// Services of layers above the object model (weather, statistics, feedback,
// scripted sounds, the GUI, drawing primitives, the script programs) come
// through GuestServices; a missing entry does nothing and answers 0, false or
// null. Saved and scripted values are outside input: a commodity slot, a
// spotted-event kind, a lodging or destination id that names nothing reads as
// "none" and changes nothing. Every random choice draws vux::game::Rand.
//
// Failures:
//  - "Update of guest \"%s\" failed" (FatalError) when the Person update fails;
//  - "A script read unrecognized guest variable \"%s\"" (FatalError) from
//    GetVariableText for a key no row answers;
//  - the unhandled-input stops (vux::fatal::UnhandledInput) named by the
//    operations below, such as "objects.guest-play-animation" with "the guest
//    has no sprite". Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objects/object.h"

namespace vux::tables { struct GuestTypeDef; struct BuildingDef; }
namespace vux::script { struct ScriptProgram; }

namespace vux::object {

class Building;

enum DesireSlot : int {
  kDesireAccommodation = 0, kDesireAlcohol, kDesireAmusement, kDesireFirstAid, kDesirePills, kDesireMeals,
  kDesirePartyFun, kDesireShower, kDesireSnacks, kDesireSoftDrinks, kDesireSouvenir, kDesireSportFun,
  kDesireSunbathe, kDesireSwimFun, kDesireRelief, kDesireWaterFun, kDesireStroll, kDesireLeave, kDesireVandal,
  kDesireFight, kDesireFlirt, kDesireUmbrellas, kDesireLotion, kDesireHardSex, kDesireSleep, kDesireScared,
};
inline constexpr int kDesireCount = 26;
// The slot's key ("ACCOMDTN" ... "SCARED"); the empty text outside 0..25.
const char* DesireSlotKey(int slot);

enum GuestOpinion : int { kBeauty = 0, kCrowding, kAttractiveness, kPrice, kVariety, kCleanliness, kSafety };
inline constexpr int kOpinionCount = 7;

inline constexpr std::size_t kAnimationNameSize = 40;  // 39 characters and the NUL
// Units the panel texts fill when the caller names no capacity.
inline constexpr std::size_t kGuestTextCapacity = 512;

// The guest's view of a sprite-bank instance (the guest sprite, the carried
// item, the mood face and the thought bubble). The bank's instances implement
// it; destroying one releases it to the bank.
class GuestSprite {
 public:
  virtual ~GuestSprite() = default;
  virtual const char* SpriteName() const = 0;  // null when the sprite has none
  virtual int PaletteCount() const = 0;
  virtual int Palette() const = 0;
  virtual void SetPalette(int palette) = 0;
  virtual int Frame() const = 0;
  virtual void SetFrame(int frame) = 0;
  virtual int AnimType() const = 0;  // 0 loop, 1 reverse once, 2 once
  virtual void SetAnimType(int type) = 0;
  virtual int Dir() const = 0;
  virtual void SetDir(int dir) = 0;
  // Of the current animation: directions, frame height and hotspot y.
  virtual int AnimationDirections() const = 0;
  virtual int AnimationFrameHeight() const = 0;
  virtual int AnimationHotspotY() const = 0;
  // Starts the named animation (the bank's fallback when the sprite lacks it)
  // at `time` and answers its length in seconds.
  virtual float SetAnimByName(const char* name, float time, const float position[3]) = 0;
  virtual void DrawInWorldAt(const float position[3], float time) = 0;
  virtual void DrawToned(const float position[3], float time, float tone, float brightness, int extra) = 0;
  virtual void DrawClipped(int x, int y, int depth, float time) = 0;
  // The instance's lit mark (drawn into the light buffer); sprites without
  // one ignore it.
  virtual void SetLit(bool) {}
};

// Two world points (x, y, z each).
struct GuestPointPair {
  float first[3] = {};
  float second[3] = {};
};

class Guest;

// What one provider search tells the desire search: the building and slot it
// returned, whether it found one, whether it advises skipping the desire
// without complaint, and the suitable buildings passed over.
struct GuestProviderAnswer {
  std::int32_t building_id = 0;
  std::int32_t slot = 0;
  bool found = false;
  bool skip = false;
  std::int32_t broken = 0, closed = 0, beach_closed = 0;
};

struct GuestServices {
  // The world-script host's object program of that logic name; null none.
  script::ScriptProgram* (*find_program)(const char* name) = nullptr;
  // The game parameter "iDAY_LENGTH_IN_SECONDS"; false when missing.
  bool (*day_length_seconds)(int* out) = nullptr;
  // The weather's 26 desire modifiers in slot order; null without weather.
  const float* (*weather_desire_modifiers)() = nullptr;
  // The World's scenic value and litter count.
  float (*scenic_value)() = nullptr;
  std::int32_t (*litter_count)() = nullptr;
  // Raises one World statistic ("guests_drowned", "guests_eaten") by one.
  void (*raise_statistic)(const char* name) = nullptr;
  // The World's feedback: a notice text about the object, of a type.
  void (*add_notice)(const char16_t* text, std::int32_t object, unsigned type) = nullptr;
  // Plays a scripted-sound event at a world position.
  void (*play_sound_event)(const char* event, const float position[3]) = nullptr;
  // A new sprite-bank instance of the named sprite in animation mode 3; null none.
  GuestSprite* (*create_sprite)(const char* name) = nullptr;
  // The current text table: a key's text id (-1 absent) and an id's text.
  // Missing: the render layer's current table, when there is one.
  int (*find_text)(const char* key) = nullptr;
  const char16_t* (*text_of)(int id) = nullptr;
  // The GUI manager: closes the provider's dialogs; a context value.
  void (*close_dialogs)(const Base& provider) = nullptr;
  int (*gui_context)(int slot) = nullptr;
  // A random walk point of the world (StartStomachIllness).
  bool (*random_walk_point)(float out[2]) = nullptr;
  // The developer flag of the World's key chord.
  bool (*developer_flag)() = nullptr;
  // Drawing primitives of the renderer (scene buffer, RGB).
  void (*draw_line)(int x0, int y0, int x1, int y1, int r, int g, int b) = nullptr;
  void (*fill_rect)(int x, int y, int width, int height, int r, int g, int b) = nullptr;
  // The commodity-provider search for a desire slot from a tile. Missing: the
  // running World's providers, nothing found without a World.
  GuestProviderAnswer (*find_provider)(const Guest& guest, int slot, const std::int32_t tile[2]) = nullptr;
  // Whether the building definition may be built in this world. Missing: the
  // running World's answer, false without a World.
  bool (*building_allowed)(std::int32_t def_id) = nullptr;
  // Plays a sound sample at a world position (flags 1, no owner).
  void (*play_sample)(const char* name, const float position[3]) = nullptr;
  // A scenery object's "scenery.items" and its bin fill; only asked for
  // objects of type scenery.
  std::int32_t (*scenery_items)(const Base& scenery) = nullptr;
  void (*set_bin_fill)(Base& scenery, std::int32_t fill) = nullptr;
  // More of a scenery object: its definition's capacity, its vandalised
  // flag, and the vandal's claim on it.
  std::int32_t (*scenery_capacity)(const Base& scenery) = nullptr;
  bool (*scenery_vandalised)(const Base& scenery) = nullptr;
  void (*set_vandal_claim)(Base& scenery, bool claimed) = nullptr;
  // A bench's free seat (0 none; may claim it, as the bench's own check does).
  std::int32_t (*free_seat)(Base& bench) = nullptr;
  // The World's litter-allowed flag and its placement request for a litter
  // object of that kind on a tile (the World caps the litter).
  bool (*litter_allowed)() = nullptr;
  void (*place_litter)(const char* kind, std::int32_t tx, std::int32_t ty, std::int32_t direction) = nullptr;
  // A vehicle object's "vehicle_type" (5 the coach); -1 unknown.
  std::int32_t (*vehicle_type)(const Base& vehicle) = nullptr;
};
void SetGuestServices(const GuestServices& services);
const GuestServices& GetGuestServices();
// The running World's commodity-provider search: what find_provider answers
// when it is missing (nothing found without a World or its providers).
GuestProviderAnswer WorldProviderSearch(const Guest& guest, int slot, const std::int32_t tile[2]);

// Gives a new guest the sprite of its guest type, keylined as the manager
// says: a guest without one cannot take its first palette step. Nothing
// happens without the sprite service or when the bank lacks the sprite.
void GiveGuestSprite(Guest& guest, const std::string& sprite_name, std::uint8_t keyline);

// The process-wide table of replaceable decision steps. Every call site reads
// the member at the time of the call; a member set to null makes its calls
// do nothing.
struct GuestSeams {
  void (*updateDesires)(Guest&);
  void (*updateOpinions)(Guest&);
  void (*alterQueueOpinion)(Guest&);
  void (*alterSafetyOpinion)(Guest&);
  void (*updatePriceScore)(Guest&);
  void (*alterPriceOpinion)(Guest&);
  void (*updatePurchaseOpinion)(Guest&);
  void (*doSpotOpinion)(Guest&);
  bool (*checkBedTime)(Guest&);
  bool (*checkLeaveResort)(Guest&);
  void (*updateDrowning)(Guest&);
  void (*decideSwimAction)(Guest&);
  bool (*startStomachIllness)(Guest&);
  void (*lookForVandalItem)(Guest&);
  void (*vandaliseBin)(Guest&);
  void (*findFightPoint)(Guest&);
  void (*findFightPerson)(Guest&);
  void (*sendOutFightingMsgs)(Guest&);
  void (*setRepeatAction)(Guest&, int slot, float strength);
  GuestPointPair (*findSunbathePoint)(Guest&);
  std::optional<GuestPointPair> (*findSwimPoint)(float x, float y);
  void (*applyWeatherModifiers)(Guest&);
};
extern GuestSeams g_guestSeams;

class Guest : public Person {
 public:
  // Builds a guest of the running guest set's type with that key.
  explicit Guest(const char* key);
  ~Guest() override;

  bool HasState(unsigned state) override;
  bool OnEnterState(unsigned state) override;
  bool Update() override;
  bool OnExitState() override;
  bool ReceiveMessage(messages::Message* message) override;
  // Writes at most kGuestTextCapacity units.
  void GetVariableText(const char* key, char16_t* out) override;
  // Writes at most `capacity` units, always terminated (nothing for 0).
  void GetVariableText(const char* key, char16_t* out, std::size_t capacity);
  void Send(messages::Message message) override;
  // The "GuestLogic" script's native functions and values. A function id the
  // guest does not have stops with "A script called a function guests do not
  // have" (FatalError); value ids it does not answer go to the Person part.
  void CallFunction(int id) override;
  void GetValue(script::ScriptValue* out, int id, long index) override;
  void SetValue(int id, long index, int type, int value) override;
  void SendDelayed(messages::Message message, float delay) override;
  float PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                      const char* finish_name) override;
  void Draw() override;
  void DrawOverlay() override;
  bool HasOverlay() const override;
  void OnSelect(unsigned select, unsigned centre) override;
  void ReduceSelectionToHover() override;
  void ClearSelection() override;

  void SetupStartValues();
  // Desires.
  void UpdateDesires();
  void AlterDesires();
  void MissedDesire();
  // Opinions.
  void UpdateOpinions();
  void AlterQueueOpinion();
  void AlterSafetyOpinion();
  void UpdatePriceScore();
  void AlterPriceOpinion();
  void UpdatePurchaseOpinion();
  void ReactToSpottedEvent();
  bool CheckBedTime();
  bool CheckLeaveResort();
  // Sea and body.
  void DecideSwimAction();
  void UpdateDrowning();
  void SendOutDeathMessage();
  bool StartStomachIllness();
  GuestPointPair FindSunbathePoint();
  // Decisions: picks the strongest desire that can be met now and sets off.
  // Stops with "Guest \"<name>\" has no desire to walk to" (FatalError) when
  // nothing is wanted and the stroll rate is 0 or less.
  void SearchDesire();
  void SetRepeatAction(int slot, float strength);
  // Walking targets. Stops through UnhandledInput: "no ray meets a walkable
  // tile" (StartPathWalk), "no vehicle object or sprite"
  // (GotoWorldUnloadPoint), "no beach chain to walk" (WanderBeach), "no
  // sprite or board sprite" (WindSurfStraight), "no building, sprite or a
  // rotation past 3" (WalkToWindsurf), "no dance floor or no reachable tile"
  // (GotoDancePoint, after 1,000,000 draws).
  void WalkAlongPath();
  void StartPathWalk();
  void HeadForEntryPoint();
  void GetSeaEntry();
  void GotoWorldUnloadPoint();
  void HeadForBin();
  void WanderBeach();
  void SurfToShore();
  void WindSurfStraight();
  void WalkToWindsurf();
  void GotoDancePoint();
  // The pool and its slide; a missing pool, sprite or animation stops through
  // UnhandledInput ("no building, sprite or animation chain", "no building,
  // sprite, direction or animation chain").
  void GetNextPoolPoint();
  void ChooseFunSlideAction();
  void SetupFunPoolSwim();
  // Fights and vandalism.
  void FindFightPoint();
  void FindFightPerson();
  void TellNearbyOfFight();
  void TellNearbyOfTopless();
  void LookForVandalItem();
  void VandaliseBin();
  // Destinations. The hut, wharf, lodging, snog and face steps stop through
  // UnhandledInput when what they need is missing ("no complaints hut",
  // "no wharf", "no hotel: ...", "no sprite, step or partner", "no partner
  // or sprite").
  void LookForIllPoint();
  void LookForBench();
  void QueueAtComplaints();
  void QueueAtWharf();
  void CreateLitter();
  void GetConsumePoint();
  void FindFlirtTarget();
  void MoveActionPerson();
  void SetupSnogOffset();
  void FaceEachOther();
  void FindLodging();
  void SetSurfacePoint();
  // Looks.
  void RandomizePalette();
  void RandomizeAttachedPalette();
  // Thoughts.
  void AddIllPurchaseThought();
  void AddCommodBeachClosed();
  void AddThoughtIDidnt();
  void AddThoughtIDidIt();
  void NoRouteToLodging();
  void AddBuildingFullThought();
  void AddDrowningThought();
  void DemolishedAsleep();
  void GenerateBlockedMessage();

  GuestSprite* Look() const;  // the guest sprite's guest view; null none
  bool IsFemale() const;

  const tables::GuestTypeDef* def = nullptr;  // the save's "type"
  script::ScriptProgram* logic = nullptr;
  messages::Message* current_message = nullptr;
  float tolerance[14] = {};
  float person[13] = {};
  float desires[kDesireCount] = {};
  float opinion[kOpinionCount] = {};
  std::int32_t rides_last[5] = {};
  std::int32_t rides_start = 0;
  std::int32_t rides_end = 0;
  std::int32_t inventory[5] = {};
  std::int32_t desired_commodity_slot = 0;
  std::int32_t vehicle = 0;
  std::uint8_t activity = 0;
  std::uint8_t stop_action = 0;
  float walk_points_xyz[3][3] = {};  // the save's "walk_points"
  std::int32_t walk_point = 0;
  float drunk = 0.0f;
  std::int32_t oxygen = 100;
  float cash = 0.0f;
  std::u16string display_name;  // the save's "name"
  float happiness = 0.0f;
  char walk_animation[kAnimationNameSize] = {};
  char stand_animation[kAnimationNameSize] = {};
  std::uint8_t fidget = 0;
  char current_animation[kAnimationNameSize] = {};
  char return_animation[kAnimationNameSize] = {};
  std::int32_t leave_state = 0;
  std::unique_ptr<GuestSprite> attached;
  std::int32_t event = 0;
  std::int32_t action_state = 0;
  std::int32_t repeat_action = 0;
  std::int32_t attached_offset_x = 0;
  std::int32_t attached_offset_y = 0;
  std::int32_t fight_person = -1;
  std::int32_t activity_person = 0;
  std::uint8_t just_littered = 0;
  float time_littered = 0.0f;
  std::int32_t staying_at = -1;
  float wake_time = 0.0f;
  float bed_time = 0.0f;
  std::int32_t nights_to_stay = 0;
  float time_to_leave = 0.0f;
  float sunburn = 0.0f;
  std::int32_t lotion = 0;
  std::int32_t day_arrived = 0;
  float time_arrived = 0.0f;
  std::uint8_t applied_lotion = 0;
  float food_ill = 0.0f;
  std::uint8_t ill = 0;
  std::uint8_t best_spot_opinion = 0;
  std::int32_t best = -2;
  std::int32_t best_type = -1;
  float best_score = 0.0f;
  std::uint8_t worst_spot_opinion = 0;
  std::int32_t worst = -2;
  std::int32_t worst_type = -1;
  float worst_score = 0.0f;
  std::uint8_t last_good = 0;
  std::uint8_t last_bad = 0;
  std::int32_t current = -1;
  std::int32_t current_type = 0;
  float current_score = 0.0f;
  float price_score = 0.0f, queue_score = 0.0f, safety_score = 0.0f, clean_score = 0.0f;
  std::uint8_t missed_purchase = 1;
  std::int32_t last_ids[2] = {};
  std::uint8_t last_activity[2] = {};
  std::int32_t array_pos = 0;
  std::uint8_t has_sat_down = 0;
  std::unique_ptr<GuestSprite> mood_icon;
  std::unique_ptr<GuestSprite> thought_bubble;
  float mood_icon_time = 0.0f;
  std::uint8_t leaving_early = 0;
  std::uint8_t topless = 0;
  std::uint8_t leave_due = 0;
  std::uint8_t missed_retry_active = 0;
  std::uint8_t missed_retry_pending = 0;
  std::int32_t times_blocked = 0;
  std::int32_t offence_state = 0;
  float time_of_offence = 0.0f;
  float last_update = 0.0f;
  std::int32_t thoughts[3] = {-1, -1, -1};

 private:
  std::int32_t class_index_ = -1;  // the live-guest counter this guest raised
};

// A random standing tile within 7 tiles of the nearest open bar (the first
// building when none sells alcohol); the guest's own tile when there is no
// building or no standing tile turns up in 1,000 draws.
void GuestPickBarTile(Guest& guest, int& tx, int& ty);
// Whether standing ground lies within 7 tiles of the object's tile.
bool GuestBarGroundWalkable(Base* object);

// Whether the tile of the first walk point and its four edge neighbours are
// free of the 0x10 cell bit.
bool GuestIsEntryPointClear(Guest& guest);

// Fills the table of script functions that run guest members; true.
bool RegisterGuestScriptDelegates();

// Installs the guest class in the object factory (type 3) and fills the
// guest entries of the World's links record.
void RegisterGuestClass();

// Live guests by gender and attractiveness class: index 3 x (1 female, else
// 0) + class (0 below 0.26, 2 above 0.74, else 1); 0 outside 0..5.
std::int32_t GuestClassCount(int index);
int AttractivenessClass(float value);

// Desires.
void DecayDesires(Guest& guest, const tables::GuestTypeDef& type, float dt);
void ApplyWeatherModifiers(Guest& guest);
void GuestApplyWeatherModifiers(Guest* guest);

// Sea and body.
std::optional<GuestPointPair> GuestFindSwimPoint(float x, float y);
GuestPointPair GuestFindNearestSeaPoint(float x, float y);
void GuestAddFoodIll(Guest& guest, float amount);
float GuestFoodIllness(Guest& guest);
float GuestSunburnSeverity(const Guest& guest);

// Looks.
float GuestPaletteTone(Guest& guest);
bool GuestIsApproachable(Guest& guest);
void GuestOverlayAnchor(Guest& guest, int& x, int& y);
void GuestDrawStatBar(Guest& guest, int x, int y);
void GuestDrawSelectionMarker(int x, int y, GuestSprite& mood_icon, float happiness);
// Asks for the lines of a guest's record that its Draw and HasOverlay read
// beyond the first two, and for its sprite's record, so that a drawing pass
// can have them on the way ahead of the draw; nothing for other objects.
void PrefetchGuestDraw(const Base& object);
// While set, the guest's drawing computes everything but draws nothing.
extern bool g_guestDrawSuppressed;

// Opinions and thoughts.
void GuestBadVisitMood(Guest& guest);
void GuestBadVisitSound(Guest& guest);
void GuestGoodVisitSound(Guest& guest);
int GuestThought(Guest& guest, const char* key);
void GuestBuildingThought(Guest& guest, Building* building, int text_id);
// Null when the slot lies outside the definition's commodity list.
const char* GuestCommodityName(const tables::BuildingDef& def, int slot);
void GuestStateChange(Guest& guest, int state);
Base* FindObjectById(std::int32_t id);

// Selection.
bool GuestTrySelectAtScreenPoint(Guest& guest, int* point);

// Self-checks of the automation harness, each on the first guest and each
// leaving it as it was. While ForceGuestSelection runs, selecting opens and
// closes no dialog, moves no camera, and the probe that
// SetGuestClearSelectionProbe installs stops class-wide selection clearing.
bool GuestSelectionCheckRunning();
void SetGuestClearSelectionProbe();
void ForceGuestSelection();
void ForceGuestVariableText();
void ForceGuestAppearance();
// With a second guest as partner: the snog offset and facing in each of the
// eight directions, the entry-point check, and the surface point from the
// first water tile of every third row and column; both guests keep their
// places and sprites. Nothing without two guests with guest sprites.
void ForceGuestPlacement();
// Installs the probe at start-up; always true.
bool RegisterGuestTestDrivers();

}  // namespace vux::object
