#pragma once
// Staff: the people the player hires. Staff holds what every member shares
// (the record, the working day with shift, wage and happiness drift, the
// script interface, player direction, the last three thoughts); the six
// professions (Builder, Cleaner, Lifeguard, Mechanic, Rep, SecurityGuard) add
// their blocks, accepted states, functions and values.
//
// Services of the layers above (feedback, cash, GUI buttons, the job
// managers, the script programs, the sprite bank, the guest checks) come
// through StaffServices; a missing entry does nothing and answers 0, false or
// null. Saved and scripted values are outside input: a home, target or guest
// id that names nothing reads as "none" and changes nothing, a table index
// outside its table reads 0, a script direction is clamped into the
// animation's directions. Every random choice draws vux::game::Rand.
//
// Failures (vux::game::FatalError):
//  - "Unrecognized staff type \"%s\" in the gameplay data" from the
//    constructor for a name that is neither "waiter" nor a staff definition;
//  - "Update of guest \"%s\" failed" when the Person update fails;
//  - "A script called a function staff members do not have"
//    (staff::call::kInvalidFunction) from CallFunction.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/object.h"

namespace vux::tables { struct StaffDef; }
namespace vux::script { struct ScriptProgram; }

namespace vux::staff::call {
inline constexpr const char* kInvalidFunction = "A script called a function staff members do not have";
}

namespace vux::object {

inline constexpr std::size_t kThoughtUnits = 256;        // 255 units and the NUL
inline constexpr std::size_t kStaffAnimationName = 40;   // 39 characters and the NUL
inline constexpr std::size_t kStaffTextCapacity = 512;   // GetVariableText without a capacity

// The member's view of its sprite-bank instance.
class StaffSprite {
 public:
  virtual ~StaffSprite() = default;
  virtual int Dir() const = 0;
  virtual void SetDir(int dir) = 0;
  virtual int AnimationDirections() const = 0;  // of the current animation
  virtual void SetAnimType(int type) = 0;       // 0 loop, 1 reverse once, 2 once
  virtual void SetKeyline(bool on) = 0;
  // Starts the named animation at `time` and answers its length in seconds.
  virtual float SetAnimByName(const char* name, float time, const float position[3]) = 0;
  // Turns the sprite to look from one world point towards another.
  virtual void FaceTowards(const float from[3], const float to[3]) { (void)from, (void)to; }
  // Draws the sprite at the world point at game time `time`.
  virtual void DrawInWorld(const float at[3], float time) { (void)at, (void)time; }
  // The marker anchor's offset from the screen point: draw offset x plus the
  // first opaque pixel's x, hotspot y plus its y.
  virtual void OverlayOffset(int out[2]) const { out[0] = out[1] = 0; }
};

struct StaffServices {
  // The world-script host's object program of a logic name; null none.
  script::ScriptProgram* (*find_program)(const char* name) = nullptr;
  // The game parameter "iDAY_LENGTH_IN_SECONDS"; false when missing.
  bool (*day_length_seconds)(int* out) = nullptr;
  // A new sprite-bank instance of the sprite key; null none.
  StaffSprite* (*create_sprite)(const char* key) = nullptr;
  bool (*keyline_switch)() = nullptr;
  // The World's feedback: queue a text key, drop by text or by object, and
  // the per-class (6 to 12) message masks.
  void (*add_feedback)(const char* key, std::int32_t object, unsigned type) = nullptr;
  void (*remove_feedback_text)(const char* key) = nullptr;
  void (*remove_feedback_object)(std::int32_t object) = nullptr;
  std::uint32_t (*staff_messages)(int staff_class) = nullptr;
  void (*mark_staff_message)(int staff_class, std::uint32_t bits) = nullptr;
  void (*clear_staff_messages)(int staff_class) = nullptr;
  // The GUI manager: staff buttons of a type, blinking icon buttons.
  void (*update_staff_buttons)(int type, bool on) = nullptr;
  void (*blink_action_buttons)(const char* icon, bool on) = nullptr;
  // Player cash falls by `amount`; today's costs and wage costs rise by it.
  void (*pay_wage)(std::int32_t amount) = nullptr;
  // Whether the building is open; false for an id that names none.
  bool (*building_open)(std::int32_t building) = nullptr;
  // The construction manager's builder roster and jobs.
  void (*add_builder)(std::int32_t id) = nullptr;
  void (*remove_builder)(std::int32_t id) = nullptr;
  void (*free_builder_of_job)(std::int32_t id) = nullptr;
  void (*reallocate_builders)() = nullptr;
  std::int32_t (*assign_builder_to_job)(std::int32_t id, std::int32_t target) = nullptr;  // -1 failed
  std::int32_t (*work_direction)(std::int32_t building, std::int32_t number) = nullptr;
  // The cleaning and repair managers' claims (-1 failed).
  std::int32_t (*claim_cleaning)(std::int32_t target) = nullptr;
  std::int32_t (*claim_repair)(std::int32_t target, std::int32_t* repair_type) = nullptr;
  // Guests: whether staff may approach one (GuestIsApproachable).
  bool (*guest_is_approachable)(Base& guest) = nullptr;
  // The construction manager's builder calls.
  void (*find_nearest_valid_tile)(std::int32_t builder) = nullptr;
  void (*check_for_female_guests)(std::int32_t builder) = nullptr;
  void (*remove_cost_point)(std::int32_t building) = nullptr;
  void (*clear_builder_job_entries)(std::int32_t builder) = nullptr;
  std::int32_t (*count_jobs)(int kind) = nullptr;
  // Building of the nearest job with room, -1 none; `type` 1 demolition.
  std::int32_t (*assign_builder_to_nearest_job)(std::int32_t builder, const float point[3], int kind,
                                                std::int32_t* type) = nullptr;
  void (*build_entry_point)(std::int32_t building, std::int32_t number, const float in[3], float out[3]) = nullptr;
  std::int64_t (*builder_location)(std::int32_t builder) = nullptr;
  void (*set_builder_location)(std::int32_t builder, std::uint32_t value) = nullptr;
  // The cleaning manager (-1 no job).
  std::int32_t (*find_urgent_clean)(int* kind, bool bins, bool litter, bool toilets) = nullptr;
  std::int32_t (*find_best_clean)(const float point[3], int* kind, bool bins, bool litter, bool toilets) = nullptr;
  void (*cancel_cleaning)(std::int32_t object) = nullptr;
  void (*did_not_clean)(std::int32_t object) = nullptr;
  void (*started_cleaning)(std::int32_t object) = nullptr;
  // The repair manager (-1 no job).
  std::int32_t (*find_repair)(const float point[3], int mode, std::int32_t* type) = nullptr;
  std::int32_t (*look_for_better_repair)(const float point[3], std::int32_t current, std::int32_t* type) = nullptr;
  std::int32_t (*find_watering)(const float point[3]) = nullptr;
  void (*return_repair)(std::int32_t object, std::int32_t type) = nullptr;
  void (*release_repair)(std::int32_t object) = nullptr;
  void (*started_repair)(std::int32_t object) = nullptr;
  std::int32_t (*repair_job_type)(std::int32_t object) = nullptr;  // -1 none
  int (*count_urgent_repairs)() = nullptr;
  // Player cash, today's income, fine income and total fines rise by it.
  void (*collect_fine)(float amount) = nullptr;
  // The GUI manager: a member's dialog, closing its dialogs, a dialog tab,
  // and centring the camera on a world point (following stops).
  void (*show_dialog)(const char* dialog, Base& member) = nullptr;
  void (*close_dialogs_of)(Base& member) = nullptr;
  void (*select_dialog_tab)(const char* dialog, int tab) = nullptr;
  void (*centre_camera)(const float position[3]) = nullptr;
  // Drawing: the screen point of a world point, the renderer's scale, a
  // bright (yellow) or dark line, the smile icon's frame at a point.
  bool (*world_to_screen)(const float position[3], int out[2]) = nullptr;
  float (*render_scale)() = nullptr;
  void (*draw_line)(int x1, int y1, int x2, int y2, bool bright) = nullptr;
  void (*draw_smile)(int frame, int x, int y) = nullptr;
  // Draws the guest's sprite toned at a world point.
  void (*draw_guest_at)(Base& guest, const float position[3]) = nullptr;
};
void SetStaffServices(const StaffServices& services);
// Fills the services the running World answers (feedback, cash and
// accounts, the construction, cleaning and repair managers); the others
// stay as they are. LinkWorld calls it.
void LinkStaffToWorld();
const StaffServices& GetStaffServices();

// Live members of the counted classes, by object type (0 for other types).
std::int32_t StaffClassCount(int type);
void SetStaffClassCount(int type, std::int32_t count);  // loading a save

class Rep;
void RepEvaluateOpinions(Rep& rep);

class Staff : public Person {
 public:
  explicit Staff(const char* name);
  ~Staff() override;

  bool Update() override;
  bool ReceiveMessage(messages::Message* message) override;
  void GetVariableText(const char* key, char16_t* out) override;
  void SetVariable(const char* key, const void* value) override;
  void Send(messages::Message message) override;
  void SendDelayed(messages::Message message, float delay) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void CallFunction(int function_id) override;
  void ReduceSelectionToHover() override;
  void ClearSelection() override;  // select level 0
  // The happiness marker over a hovered or selected, visible member.
  void DrawOverlay() override;
  // Centres the camera on the member when `centre` is set.
  void OnSelect(unsigned select, unsigned centre) override;

  virtual void SetHome(int building);
  virtual const char* GetFeedbackText(unsigned bits);
  virtual void Sack();
  virtual void DirectToObject(int object_id);
  // Writes at most `capacity` units, always terminated (nothing for 0).
  virtual void GetVariableText(const char* key, char16_t* out, std::size_t capacity);

  void SetShift(int start, int end);
  bool IsOnShift() const;

  // Unsaved.
  script::ScriptProgram* program = nullptr;
  std::u16string display_name;
  messages::Message* current_message = nullptr;
  std::unique_ptr<StaffSprite> look;
  // Saved ("staff").
  std::int32_t home = 0;
  const tables::StaffDef* definition = nullptr;
  std::int32_t wage = 0;
  float happiness = 0.0f;
  float salary_expectation = 0.0f;
  std::int32_t start_time = 0, end_time = 0;
  std::uint32_t hours_in_row = 0;
  std::uint32_t overwork_reduction = 0;
  bool found_directing = false;
  std::int32_t last_action = 0;
  float scale = 0.0f;
  float expectation_growth = 0.0f;
  std::int32_t walk_point = 0;
  bool directed = false;
  std::int32_t goto_object = -1;
  float direct_pos[2] = {};
  std::int32_t idle_time_per_hour = 0;
  std::int32_t hired_on = 0;
  std::int32_t feedback_messages = 0;
  char16_t thoughts[3][kThoughtUnits] = {};
  bool sacked = false;
  bool ended_shift = false;
  bool gone_past_shift = false;
  float target_happiness = 0.0f;
  float happiness_rate = 0.0f;
  bool happiness_changing = true;
  bool directed_thought_pending = false;
  bool cant_do_job = false;
  float wander_pos[3] = {};
  std::int32_t debug_info = 0;

 protected:
  // The common steps the professions run: the state 1 notice to the home,
  // the script lists (nothing without a program), the profession's
  // value fallbacks.
  void EnterCommon(unsigned state);
  void RunOnEntry(unsigned state);
  void RunOnExit();
  void RunOnUpdate();
  // Sets the sprite direction, clamped into the animation's directions.
  void SetDirection(int dir);
};

// The feedback words and the notice plumbing every profession shares.
class Profession : public Staff {
 public:
  Profession(const char* name, unsigned char type);
  ~Profession() override;

  bool OnEnterState(unsigned state) override;
  bool OnExitState() override;
  bool Update() override;
  bool ReceiveMessage(messages::Message* message) override;
  void CallFunction(int function_id) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  float PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                      const char* finish_name) override;
  void DirectToObject(int object_id) override;
  const char* GetFeedbackText(unsigned bits) override;
  // A click selects (opening the dialog) or deselects; a hover marks level 1.
  void OnSelect(unsigned select, unsigned centre) override;

  // Notices (bits of the feedback vocabulary).
  void GiveNotice(std::uint32_t bits);
  void GiveClassNotice(std::uint32_t bits);
  void CheckUnhappiness();
  // What every profession's feedback checks end with: a job the player
  // directed to that could not be done, then unhappiness.
  void EndFeedbackChecks();
  void DirectionFailed(std::uint32_t status_bit);

  std::uint32_t current_feedback = 0;
  std::uint32_t feedback_status = 0;
  std::uint32_t required_feedback = 1;

 protected:
  virtual void RunFeedbackChecks() {}
  virtual void OnMessage(messages::Message&) {}
  virtual void EntryStep(unsigned) {}
  virtual bool DirectWorker(int target) = 0;  // false: a failure already noted
  virtual unsigned NoticeType() const = 0;
  virtual const char* Icon() const = 0;
  virtual const char* Dialog() const = 0;
  virtual void ReArmOnEndShift() {}
  // Whether PlayAnimation sets the animation mode (not the Builder).
  virtual bool SetsAnimationMode() const { return true; }
  std::uint8_t class_type_ = 0;
};

class Builder : public Profession {
 public:
  explicit Builder(const char* name);
  ~Builder() override;
  bool HasState(unsigned state) override;
  void CallFunction(int function_id) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void Sack() override;
  bool Update() override;
  void SetNumber(int n) { number = n; }
  using Staff::GetVariableText;
  void GetVariableText(const char* key, char16_t* out, std::size_t capacity) override;

  std::int32_t nearest_valid_tile_x = 0, nearest_valid_tile_y = 0;
  std::int32_t anim_repeats = 0;
  std::int32_t wait_till_morning = 0;
  float last_task_time = 0.0f;
  bool check_for_jobs = false;
  std::int32_t action_state = 0;
  std::int32_t night = 0;
  std::int32_t in_hut = 0;
  std::int32_t number = 0;
  float home_point[3] = {};
  std::int32_t location = 0;
  std::int32_t job_type = 0;
  std::int32_t last_start_time = 0;

 protected:
  void RunFeedbackChecks() override;
  void OnMessage(messages::Message& m) override;
  void EntryStep(unsigned state) override;
  bool DirectWorker(int target) override;
  unsigned NoticeType() const override { return 11; }
  const char* Icon() const override { return "BuilderIcon"; }
  const char* Dialog() const override { return "BuilderDialog"; }
  bool SetsAnimationMode() const override { return false; }

 private:
  void ScheduleBreak();
};

class Cleaner : public Profession {
 public:
  explicit Cleaner(const char* name);
  bool HasState(unsigned state) override;
  void CallFunction(int function_id) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void Sack() override;
  using Staff::GetVariableText;
  void GetVariableText(const char* key, char16_t* out, std::size_t capacity) override;
  void SetVariable(const char* key, const void* value) override;
  // Gives the job back (when holding one) and leaves.
  void Leave();
  bool litter_found = false, toilet_found = false, bin_found = false;
  bool clean_toilets = true, clean_litter = true, clean_bins = true;
  float last_task_time = 0.0f;
  std::int32_t litter_distance = 0;
  std::int32_t toilets_today = 0, bins_today = 0, litter_today = 0;
  std::int32_t urgent_type = 0;
  std::int32_t busy_toilet = 0;
  float bin_pos[3] = {};  // x first, as BinPosX and BinPosY read it
  std::int32_t action_state = 0;
  bool urgent_clean = false;

 protected:
  void RunFeedbackChecks() override;
  void OnMessage(messages::Message& m) override;
  void EntryStep(unsigned state) override;
  bool DirectWorker(int target) override;
  unsigned NoticeType() const override { return 12; }
  const char* Icon() const override { return "CleanerIcon"; }
  const char* Dialog() const override { return "CleanerDialog"; }
  void ReArmOnEndShift() override;
};

// The lifeguard's and the rep's shared part: the animation bookkeeping that
// returns to a state after a once-only animation, and a carried item.
class CarryingProfession : public Profession {
 public:
  CarryingProfession(const char* name, unsigned char type);
  float PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop,
                      const char* finish_name) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  // Draws the carried item at the member's point less the offsets.
  void DrawCarried();

  char return_animation[kStaffAnimationName] = {};
  char current_animation[kStaffAnimationName] = {};
  std::int32_t leave_state = 0;
  bool stop_action = false;
  std::int32_t action_state = 0;
  std::unique_ptr<StaffSprite> attached;
  std::int32_t attached_offset_x = 0, attached_offset_y = 0;

 protected:
  // After the bookkeeping of a once-only animation: the switch to the
  // animation state (the lifeguard sends, the rep posts).
  virtual void AnimationSwitch(const char* name, const char* finish_name) = 0;
  // The answers of the values both share (false: not one of them).
  bool SharedValue(script::ScriptValue* out, int value_id);
};

class Lifeguard : public CarryingProfession {
 public:
  explicit Lifeguard(const char* name);
  bool HasState(unsigned state) override;
  void CallFunction(int function_id) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void Sack() override;
  void Draw() override;
  using Staff::GetVariableText;
  void GetVariableText(const char* key, char16_t* out, std::size_t capacity) override;
  void SetVariable(const char* key, const void* value) override;
  // Not saving: leaves; saving with action state 2 or more: leaves after the
  // rescue; else releases the guest and leaves.
  void Leave();
  bool has_beach_area = false;  // the patrolled area, rebuilt from beach_area
  std::int32_t beach_area = 0;
  std::int32_t times_path_blocked = 0;
  std::int32_t saving_guest = -1;
  bool saving = false;
  bool guest_drowned = false;
  std::int32_t times_called_out = 0;
  bool rescue_then_death = false;
  float exit_point[3] = {};
  std::int32_t saves = 0, drowned = 0;
  std::int32_t influence_area = 0;
  bool in_my_area = false;
  bool in_sea = false, entering_sea = false, at_hotel = false, draw_guest = false;

 protected:
  void RunFeedbackChecks() override;
  void OnMessage(messages::Message& m) override;
  void EntryStep(unsigned state) override;
  bool DirectWorker(int target) override;
  unsigned NoticeType() const override { return 8; }
  const char* Icon() const override { return "LifeguardIcon"; }
  const char* Dialog() const override { return "LifeguardDialog"; }
  void ReArmOnEndShift() override;
  void AnimationSwitch(const char* name, const char* finish_name) override;
};

class Mechanic : public Profession {
 public:
  explicit Mechanic(const char* name);
  ~Mechanic() override;
  bool HasState(unsigned state) override;
  void CallFunction(int function_id) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void Sack() override;
  using Staff::GetVariableText;
  void GetVariableText(const char* key, char16_t* out, std::size_t capacity) override;
  void SetVariable(const char* key, const void* value) override;
  // Gives the job back (when holding one) and leaves.
  void Leave();
  std::uint32_t switches = 7;  // bit 0 breakdown, 1 vandalism, 2 watering
  bool found_repair = false;
  bool found_better_job = false;
  float last_task_time = 0.0f;
  std::int32_t action_state = 0;
  std::int32_t repair_type = 0;
  std::int32_t inspections_today = 0, repairs_today = 0, vandals_today = 0, watered_today = 0;
  float watering_pos[3] = {};

 protected:
  void RunFeedbackChecks() override;
  void OnMessage(messages::Message& m) override;
  void EntryStep(unsigned state) override;
  bool DirectWorker(int target) override;
  unsigned NoticeType() const override { return 9; }
  const char* Icon() const override { return "MechanicIcon"; }
  const char* Dialog() const override { return "MechanicDialog"; }
  void ReArmOnEndShift() override;
};

class Rep : public CarryingProfession {
 public:
  explicit Rep(const char* name);
  bool HasState(unsigned state) override;
  void CallFunction(int function_id) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void Sack() override;
  void Draw() override;
  using Staff::GetVariableText;
  void GetVariableText(const char* key, char16_t* out, std::size_t capacity) override;
  void SetVariable(const char* key, const void* value) override;
  std::int32_t counters[7][5] = {};
  std::int32_t guest_opinion_value = 0;
  std::int32_t talking_guest = -1;
  bool sent_to_guest = false;
  float guest_offset[3] = {};
  std::int32_t guests_talked_to_today = 0;
  std::int32_t min_talk_time = 3, max_talk_time = 10;
  float boost_total = 0.0f;  // not saved
  float time_with_guests = 0.5f;

  // Releases a guest it is talking to (when it still exists) and leaves.
  void Leave();

 protected:
  void RunFeedbackChecks() override { RepEvaluateOpinions(*this); }
  void OnMessage(messages::Message& m) override;
  bool DirectWorker(int target) override;
  unsigned NoticeType() const override { return 10; }
  const char* Icon() const override { return "RepIcon"; }
  const char* Dialog() const override { return "RepDialog"; }
  void AnimationSwitch(const char* name, const char* finish_name) override;
};

class SecurityGuard : public Profession {
 public:
  explicit SecurityGuard(const char* name);
  bool HasState(unsigned state) override;
  void CallFunction(int function_id) override;
  void GetValue(script::ScriptValue* out, int value_id, long operand) override;
  void SetValue(int value_id, long operand, int tag, int payload) override;
  void Sack() override;
  using Staff::GetVariableText;
  void GetVariableText(const char* key, char16_t* out, std::size_t capacity) override;
  void SetVariable(const char* key, const void* value) override;
  std::int32_t offender = -1;
  std::int32_t severity = 0;
  std::int32_t action = 0;
  std::uint32_t vandals = 0, fights = 0;
  std::int32_t fine_level = 0;
  float tolerance = 0.5f;
  std::int32_t tolerance_level = 1;
  float fine_offset[3] = {};
  std::int32_t fight_with = -1;
  bool double_fine = false;
  bool misdemeanour_found = false;
  bool should_reprimand = false, should_detain = false;
  bool not_enough_bins = false;
  float misdemeanour_pos[3] = {};
  std::uint32_t minor_fines_today = 0, serious_fines_today = 0;
  std::uint32_t jailed = 0, cautioned = 0;
  std::int32_t action_state = 0;
  float minor_fine_amount = 0.0f, serious_fine_amount = 0.0f;
  float fine_total_today = 0.0f;

  // Releases an offender that still exists and leaves.
  void Leave();

 protected:
  void OnMessage(messages::Message& m) override;
  bool DirectWorker(int target) override;
  void RunFeedbackChecks() override;
  unsigned NoticeType() const override { return 13; }
  const char* Icon() const override { return "SecurityGuardIcon"; }
  const char* Dialog() const override { return "SecurityDialog"; }
};

// Profession actions. Each answers whether it succeeded; a failure changes
// nothing.
// Posts the wait at a toilet: 2 s below 4 visits, else visits / 2 up to 15.
bool CleanerCleanToiletTime(Cleaner& cleaner);
// The point in front of the bin (by its facing), stored x first in bin_pos
// and posted as message 8 (flags x, data y).
bool CleanerGoToBinFront(Cleaner& cleaner);
// Moves lifeguard and rescued guest to their hand-over points.
bool LifeguardOffsetAfterRescue(Lifeguard& lifeguard);
// A beach tile of the patrolled area (at most 1,000 draws, then the area's
// first tile); posts 8, 5 or 13 by times_path_blocked.
bool LifeguardFindBeachPoint(Lifeguard& lifeguard);
// Counts a guest's opinion (category = data 0..6, value = flags 0..4) and
// evaluates the counters; other categories and values count nothing.
bool RepAddOpinionData(Rep& rep, const messages::Message& message);
void RepEvaluateOpinions(Rep& rep);
// Chooses caution, fine or detention for the offender by harshness.
bool SecurityChooseAction(SecurityGuard& guard);
// The first offender near the guard (a new patrol building first when the
// guard stands); false when none or no building qualifies.
bool SecurityLookForOffender(SecurityGuard& guard);
// The rep's guest search, arrival at the guest and next building.
bool RepLookForGuests(Rep& rep);
bool RepArrivedAtGuest(Rep& rep);
bool RepMoveToNextBuilding(Rep& rep);
// The lifeguard's nearest beach area, tower seat, tower walk and sea entry.
bool LifeguardFindBeach(Lifeguard& lifeguard);
bool LifeguardSetDrawPosBuild(Lifeguard& lifeguard);
bool LifeguardSetDrawPosServe(Lifeguard& lifeguard);
bool LifeguardMove2Tower(Lifeguard& lifeguard);
bool LifeguardMove2SeaEntry(Lifeguard& lifeguard);
bool LifeguardHeadForShore(Lifeguard& lifeguard);
// The mechanic's job choice by its switches.
void MechanicFindJob(Mechanic& mechanic);
// A random point within 300 units of the member on walkable ground (after
// 1,000 rejected draws the next is taken), stored in wander_pos.
void FindWanderPos(Staff& staff);

// The marker's geometry for a screen point, happiness and render scale:
// the smile frame, the smile's corner and the 16 bracket lines in drawing
// order (x1, y1, x2, y2, bright).
struct HappinessMarker {
  int frame = 0;
  int smile_x = 0, smile_y = 0;
  int lines[16][5] = {};
};
HappinessMarker HappinessMarkerGeometry(const int point[2], float happiness, float scale);
void DrawHappinessMarker(const int point[2], float happiness);

// Happiness target from wage, expectation and hours worked in a row.
void StaffRecalculateHappinessTarget(Staff& staff);
// Pushes the thought of the feedback bits (newest first, three kept).
void StaffPushThought(Staff& staff, std::uint32_t bits);
// Copies at most 255 units and a NUL into a thought slot.
void StaffCopyThought(char16_t (&slot)[kThoughtUnits], const char16_t* text);

// Player direction (the "send-staff" commands).
void StaffDirectToPoint(Staff& staff, const float* point);
void StaffDirectToTarget(Staff& staff, int object_id);

// The sprite's direction = dir, clamped to 0 .. directions - 1.
void FaceDirection(StaffSprite& sprite, int dir);

// The number of whistling builders (script value NumBuildersWhistling).
std::int32_t& BuildersWhistling();

// Tries the four points (x + dx, y - dy), (x - dx, y + dy), (x - dx, y - dy),
// (x + dx, y + dy); the first on walkable pavement replaces x and y (true).
bool FindWalkablePointNear(Staff* staff, float* point, int dx, int dy);

// The builder's facing table entry `index` (0 outside 0..19).
int BuilderFacing(int index);

// The first member of the first non-empty list among types 8, 11, 7, 9, 12,
// 10, 6, 19; null when none or without an object manager.
Staff* FirstStaffMember();
// The first member of each of the types 7, 8, 9, 10, 11, 12, 6, 19.
std::vector<Staff*> StaffOfEveryClass();

// Whether a staff member of that name can be made: a waiter, or a staff type
// of the gameplay data.
bool HasStaffDef(const char* name);
// Installs the professions in the object factory and fills the staff entries
// of the World's links record.
void RegisterStaffClasses();

}  // namespace vux::object
