/*
 * Builds one complete save document as ordered JSON, with a fixed value for each member. Small
 * helpers supply floats, arrays and shared pieces; section builders parse JSON text with those
 * pieces put in; Object and its wrappers join sections into records; and FullSaveDocument
 * assembles the top level. Members keep insertion order throughout, so the order of the text and
 * of the assignments is the order of the output. Nothing mutable is shared between calls, so each
 * call yields a fresh, equal document. Text and parts that disagree end in an exception instead of
 * a partial document.
 */
#include "content_testsupport/fixture_save.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace vux::testsupport {

using nlohmann::ordered_json;

namespace {

using Parts = std::initializer_list<std::pair<const char*, ordered_json>>;

// The file's two special float forms, and the largest float.
constexpr const char* kNaN = "f32:7fc00000";
// JSON has no literal for infinity or NaN, and nlohmann dumps a non-finite double as null. These
// values therefore travel as strings that hold the IEEE 754 single-precision bits in hex.
constexpr const char* kNegInf = "f32:ff800000";
// As a double this is slightly above the largest float, but it rounds to exactly that float when
// narrowed. The section texts spell it the same way, so both routes give the same number.
constexpr double kMax = 3.4028235e+38;

// The floats members take in turn: every form a writer may produce.
ordered_json Float(int i) {
  // Mixes numbers and strings, so a reader of any float member has to accept both JSON types. 0.1
  // has no exact binary form, while 1.5 and -2.25 are exact. The index must not be negative, since
  // i % 6 would then point before the array; Float(7) wraps to entry 1, negative infinity.
  static const ordered_json kCycle[] = {0.1, kNegInf, kMax, kNaN, 1.5, -2.25};
  return kCycle[i % 6];
}

// Array form of a triple, taking three neighbouring entries of the cycle. Pos(4) reads entries 4,
// 5 and 0 and gives [1.5, -2.25, 0.1].
ordered_json Pos(int i) { return ordered_json::array({Float(i), Float(i + 1), Float(i + 2)}); }
ordered_json Point(int i) { return {{"x", Float(i)}, {"y", Float(i + 1)}, {"z", Float(i + 2)}}; }

// Starts from an explicit empty array, so a count of zero gives [] and not null, which is what a
// default-constructed value would be.
ordered_json Repeat(const ordered_json& value, int count) {
  ordered_json list = ordered_json::array();
  for (int i = 0; i < count; ++i) list.push_back(value);
  return list;
}

// Both ends are included: Count(1, 10) has ten entries and Count(-16, 15) has 32. A last below
// first gives [].
ordered_json Count(int first, int last) {
  ordered_json list = ordered_json::array();
  for (int i = first; i <= last; ++i) list.push_back(i);
  return list;
}

// The members of `text` in its order; each of `parts` takes the place of the
// member the text holds as "?".
ordered_json Members(std::string_view text, Parts parts = {}) {
  // Malformed text throws here, and so do bytes that are not valid UTF-8. The names with accented
  // letters in the texts below depend on reaching the parser as UTF-8.
  ordered_json members = ordered_json::parse(text);
  for (const auto& [name, value] : parts) {
    const auto it = members.find(name);
    // Looks at the top level only, so a nested object with a "?" of its own must be built by its
    // own Members call first. The test rejects a misspelt name, and also a name given twice,
    // because the first pass has already replaced the "?". Assigning through the iterator keeps
    // the member's place; a new key would land at the end.
    if (it == members.end() || *it != "?") throw std::logic_error(std::string("no place for ") + name);
    *it = value;
  }
  // Only the given parts are walked, so each "?" in the text needs an entry in parts to be filled.
  return members;
}

// ---- Pieces many objects share --------------------------------------------------

ordered_json Sprite(ordered_json start_time) {
  // Only start_time varies between callers. It may be a number or one of the "f32:" strings, since
  // both convert to a JSON value.
  return Members(R"({"start_time":"?","anim_type":3,"fps":3,"anim":3,"frame":3,"dir":3,"palette":3,"lit":true,
"keyline":true,"triggered_sound":true})",
                 {{"start_time", std::move(start_time)}});
}

// A sprite carried along, such as a hat.
ordered_json Attached(ordered_json start_time) {
  // The doubled braces make a one-member object. Here "sprite" is the name of the picture, and
  // update appends the sprite members beside it, with start_time next. In an object record
  // "sprite" holds the nested sprite members instead.
  ordered_json attached = {{"sprite", "hat"}};
  attached.update(Sprite(std::move(start_time)));
  return attached;
}

// 4294967295 is the largest 32-bit unsigned value, and the parser stores it as an unsigned
// integer. A reader that takes these members as signed 32-bit numbers cannot hold it. The "sprite"
// here is a plain string inside "base", separate from the record's own "sprite" object.
ordered_json Base() {
  return Members(R"({"waiting_for_death":true,"requires_attention":true,"owner":200,"state":"STATE_WALK",
"visible":true,"draw_offset_x":4294967295,"draw_offset_y":4294967295,"sprite":"guy","debug_break":true,
"select_level":4294967295})");
}

// Goes into records with Body::kFixed, in the place where moving ones carry Moving().
ordered_json Static() {
  return Members(R"({"grid_w":200,"grid_h":200,"cleaner_claimed":true,"mechanic_claimed":true,
"called_cleaning":true,"called_repairing":true,"urgent_cleaning":true,"urgent_repairing":true})");
}

// Outside "path", the floats follow Float's cycle in text order, starting at -2.25 and wrapping to
// 0.1, so every form turns up in this section. Inside "path", start and stop repeat the first and
// last of its two steps, {1,2} and {3,4}.
ordered_json Moving() {
  return Members(R"({"last_time_remaining":-2.25,"moving":true,"mass":0.1,"position":{"x":"f32:ff800000",
"y":3.4028235e+38},"velocity":{"x":"f32:7fc00000","y":1.5},"steer_force":{"x":-2.25,"y":0.1},
"max_force":"f32:ff800000","max_velocity":3.4028235e+38,"target":{"x":"f32:7fc00000","y":1.5},
"destination":{"x":-2.25,"y":0.1,"z":"f32:ff800000"},"destination_object":-7,"leaving_building":-7,
"behaviour":4294967295,"group":-7,"following":true,"follow_object":-7,"follow_distance":4294967295,
"reached_follow_distance":true,"path":{"time_stamp":1.5,"ref_count":2,"steps":[{"x":1,"y":2},{"x":3,"y":4}],
"start":{"x":1,"y":2},"stop":{"x":3,"y":4},"type":"shallow_or_land","valid":true,"reverse":false,
"current_step":1},"walk_in_building":true,"building":-7,"building_traversal":200,"walk_points":4294967295,
"current_walk_point":4294967295,"entered_sea":true,"inside_building":true,"move_to_entrance":true,
"control_direction":true,"vehicle_path":true,"position_offset":4294967295,"last_dir":4294967295,
"anim_half_time":3.4028235e+38,"waiting_for_arrival":true,"message_received":"f32:7fc00000",
"turn_type":4294967295,"target_tolerance":1.5})");
}

// Written by Worker after the class's own section. Here "thoughts" is a list of strings, whereas a
// building lists objects and a guest lists numbers under the same name, so the shape depends on
// the enclosing section.
ordered_json Staff() {
  return Members(R"({"home":-7,"wage":-7,"walk_point":-7,"happiness":"f32:ff800000",
"salary_expectation":3.4028235e+38,"start_time":-7,"end_time":-7,"hours_in_row":4294967295,
"overwork_reduction":4294967295,"idle_time_per_hour":-7,"hired_on":-7,"directed":true,"goto_object":-7,
"last_action":-7,"direct_pos":{"x":"f32:7fc00000","y":1.5},"found_directing":true,"feedback_messages":-7,
"cant_do_job":true,"wander_pos":{"x":-2.25,"y":0.1,"z":"f32:ff800000"},"debug_info":-7,
"thoughts":["Tired","","Zoë"],"sacked":true,"ended_shift":true,"gone_past_shift":true,"target_happiness":-2.25,
"happiness_rate":0.1,"happiness_changing":true})");
}

// Decides whether Object writes a "static" or a "moving" section; a record gets exactly one of
// them.
enum class Body { kFixed, kMoving };

// An object: its identity, its position (the floats from `pos` on), its own
// sections, then the sections every object of its body writes.
ordered_json Object(int id, const char* kind, const char* type, const char* klass, int pos, Parts own, Body body,
                    ordered_json sprite_start) {
  // The order of the assignments below is the member order of the record: identity, pos, own
  // sections, static or moving, base, sprite.
  ordered_json object = {{"id", id}, {"kind", kind}, {"type", type}};
  // A null class leaves the member out altogether instead of writing a JSON null. Buildings,
  // guests and sharks, for instance, have no "class" member.
  if (klass != nullptr) object["class"] = klass;
  object["pos"] = Pos(pos);
  // Entries keep the order the caller gives and need no "?" placeholder. They need not be objects
  // either: the scenery record passes the plain string "created_as" ahead of its section. A name
  // already present would be overwritten without an exception.
  for (const auto& [name, section] : own) object[name] = section;
  if (body == Body::kFixed) {
    object["static"] = Static();
  } else {
    object["moving"] = Moving();
  }
  // Common to both bodies, and written after the static or moving section so that each record ends
  // with base and sprite, unless the caller adds more members.
  object["base"] = Base();
  object["sprite"] = Sprite(std::move(sprite_start));
  return object;
}

// The section name is separate from the class because they can differ: class "waiter" stores its
// data under "service", as class "service" does. The class section comes before the common "staff"
// section, and the body is moving in every case.
ordered_json Worker(int id, const char* klass, int pos, const char* section_name, ordered_json section,
                    ordered_json sprite_start) {
  return Object(id, "staff", "worker", klass, pos, {{section_name, std::move(section)}, {"staff", Staff()}},
                Body::kMoving, std::move(sprite_start));
}

// ---- Object sections ------------------------------------------------------------

ordered_json BuildingSection() {
  // The long arrays come in as parts: ten entries for staff, non_serve_staff, staff_busy and
  // tables, 20 for loungers and 64 for profit_history. In events and queue, owner 1 and guest 2
  // are the ids Objects gives to the building and the guest, so renumbering there means changing
  // them here too. Each event slot's actor_count and guest_count equal the lengths of its lists;
  // the middle slot shows the form with a null event and empty lists.
  return Members(
      R"({"staff":"?","male_staff":-7,"female_staff":-7,"non_serve_staff":"?","non_serve_staff_count":-7,
"staff_busy":"?","burn":true,"entrance":true,"queue_point":{"x":0.1,"y":"f32:ff800000","z":3.4028235e+38},
"serve_point":{"x":"f32:7fc00000","y":1.5,"z":-2.25},"entrance_point":{"x":0.1,"y":"f32:ff800000",
"z":3.4028235e+38},"queue_direction":{"x":"f32:7fc00000","y":1.5,"z":-2.25},"top_world_pos":{"x":0.1,
"y":"f32:ff800000","z":3.4028235e+38},"placed":"f32:7fc00000","lilos":-7,"boards":-7,"snorkels":-7,
"current_capacity":-7,"vehicle_count":-7,"vehicles":[1,2,3,4,5,6],"vehicle_in_use":[1,1,1,1,1,1],
"last_message_time":1.5,"lights_on":-2.25,"lights_off":0.1,"has_ball":true,
"ball_position":{"x":"f32:ff800000","y":3.4028235e+38,"z":"f32:7fc00000"},"open_status":"closed","guests":-7,
"satisfaction":1.5,"commodity_intensity_male":[0.5,0.5,0.5,0.5,0.5],"commodity_intensity_female":[0.5,0.5,0.5,
0.5,0.5],"commodity_price":[0.5,0.5,0.5,0.5,0.5],"commodity_price_factor":[0.5,0.5,0.5,0.5,0.5],
"commodity_cost":[0.5,0.5,0.5,0.5,0.5],"beer_strength":-2.25,"beer":"lager","income_today":0.1,
"cost_today":"f32:ff800000","profit_today":3.4028235e+38,"average_profit":"f32:7fc00000","age":-7,
"profit_history":"?","last_fault_day_time":1.5,"last_fault_day":-7,"faults":-7,"user_repair_interval":-7,
"repair_interval":-7,"repair_state":"very_worn","was_broken":true,"last_repair_call":-7,
"last_repair_day_time":-2.25,"last_repair_day":-7,"visits_today":-7,"visits_since_cleaned":-7,
"last_fail_time":-7,"power_consumption":4294967295,"cleaned_today":-7,"closed_for_power":true,
"user_closed":true,"called_for_inspection":true,"called_for_repair":true,"built_by_user":true,
"table_count":4294967295,"tables":"?","burn_limbo":true,"screen_extents":{"left":1,"top":2,"right":3,
"bottom":4},"screen_rect":{"left":1,"top":2,"right":3,"bottom":4},"time_in_limbo":0.1,
"shadow_offset":4294967295,"pick_offset":4294967295,"light_map_offset":4294967295,"sound_playing":true,
"sound_id":4294967295,"sprites":"?","under_construction":true,"under_demolition":true,"events":{"owner":1,
"active":true,"slots":[{"event":"party","actor_count":1,"actors":[11],"guest_count":1,"guests":[2],
"start":1.5,"duration":-2.25,"price":0.1},{"event":null,"actor_count":0,"actors":[],"guest_count":0,
"guests":[],"start":0.0,"duration":0.0,"price":0.0},{"event":"show","actor_count":0,"actors":[],
"guest_count":2,"guests":[2,-1],"start":"f32:ff800000","duration":3.4028235e+38,"price":"f32:7fc00000"}]},
"thoughts":[{"object":2,"text":"Too dear"}],"queue":{"owner":1,"max_length":3,"serve_point":{"x":1.5,
"y":-2.25},"direction":{"x":0.1,"y":"f32:ff800000"},"guests":[2],"commodities":[4],"tail":{"x":3.4028235e+38,
"y":"f32:7fc00000"},"points":[{"x":1.5,"y":-2.25},{"x":0.1,"y":"f32:ff800000"},{"x":3.4028235e+38,
"y":"f32:7fc00000"},{"x":1.5,"y":-2.25}]},"lounger_count":4294967295,"loungers":"?","influence_area":-7,
"anim_time":"f32:ff800000"})",
      {{"staff", Count(1, 10)},
       {"non_serve_staff", Count(1, 10)},
       {"staff_busy", Repeat(1, 10)},
       {"profit_history", Repeat(0.5, 64)},
       {"tables", Count(1, 10)},
       {"sprites", {Sprite(kMax), Sprite(kNaN)}},
       {"loungers", Count(1, 20)}});
}

// The fixed-length float lists hold 14, 13 and 26 entries. best_type is null while worst_type and
// current_type are strings, so both forms of a type member occur. Attached(-2.25) continues the
// float cycle between happiness at 1.5 and time_littered at 0.1.
ordered_json GuestSection() {
  return Members(
      R"({"tolerance":"?","person":"?","desires":"?","opinion":[0.5,0.5,0.5,0.5,0.5,0.5,0.5],"rides":{"last":[1,2,
3,4,5],"start":6,"end":7},"inventory":[1,2,3,4,5],"desired_commodity_slot":-7,"vehicle":-7,"activity":true,
"stop_action":true,"walk_points":[{"x":-2.25,"y":0.1,"z":"f32:ff800000"},{"x":3.4028235e+38,
"y":"f32:7fc00000","z":1.5},{"x":-2.25,"y":0.1,"z":"f32:ff800000"}],"walk_point":-7,"drunk":3.4028235e+38,
"oxygen":-7,"cash":"f32:7fc00000","name":"Zoë","happiness":1.5,"walk_animation":"walk_anim",
"stand_animation":"walk_anim","fidget":true,"current_animation":"walk_anim","return_animation":"walk_anim",
"leave_state":-7,"attached":"?","event":-7,"action_state":-7,"repeat_action":-7,"attached_offset_x":-7,
"attached_offset_y":-7,"fight_person":-7,"activity_person":-7,"just_littered":true,"time_littered":0.1,
"staying_at":-7,"wake_time":"f32:ff800000","bed_time":3.4028235e+38,"nights_to_stay":-7,"day_arrived":-7,
"time_arrived":"f32:7fc00000","time_to_leave":1.5,"last_ids":[1,2],"last_activity":[1,1],"array_pos":-7,
"sunburn":-2.25,"lotion":-7,"applied_lotion":true,"best_spot_opinion":true,"best":-7,"best_type":null,
"best_score":0.1,"worst_spot_opinion":true,"worst_type":"bar","worst_score":"f32:ff800000","current":-7,
"current_type":"bar","current_score":3.4028235e+38,"price_score":"f32:7fc00000","queue_score":1.5,
"safety_score":-2.25,"clean_score":0.1,"missed_purchase":true,"food_ill":"f32:ff800000","ill":true,
"last_good":true,"last_bad":true,"has_sat_down":true,"leaving_early":true,"leave_due":true,
"missed_retry_active":true,"missed_retry_pending":true,"thoughts":[5,-1,9],
"offence_state":4294967295,"time_of_offence":3.4028235e+38,"last_update":"f32:7fc00000","topless":200,
"times_blocked":-7,"mood_icon_time":1.5,"worst":-7})",
      {{"tolerance", Repeat(0.5, 14)},
       {"person", Repeat(0.5, 13)},
       {"desires", Repeat(0.5, 26)},
       {"attached", Attached(-2.25)}});
}

// repair_state is a number here, while the building section writes a word such as "very_worn"
// under the same name. The two cannot share one conversion.
ordered_json ScenerySection() {
  return Members(R"({"attached_guests":[1,2],"items":-7,"attached_count":-7,"max_attached":-7,"free_seat":-7,
"vandalised":true,"repair_state":4294967295,"flash_light":true,"pre_vandalism_anim":4294967295,
"reburn_rect":{"left":1,"top":2,"right":3,"bottom":4},"screen_rect":{"left":1,"top":2,"right":3,"bottom":4},
"lights_on":3.4028235e+38,"lights_off":"f32:7fc00000","sound_playing":true,"owner_building":-7,
"can_select":true})");
}

// Builds the 64 way points first, because they are too repetitive to spell out in the text.
ordered_json VehicleSection() {
  ordered_json way_points = ordered_json::array();
  for (int i = 0; i < 32; ++i) {
    // Point(2) covers cycle entries 2, 3 and 4 and Point(5) covers 5, 0 and 1, so each pair of way
    // points holds all six float forms once.
    way_points.push_back(Point(2));
    way_points.push_back(Point(5));
  }
  // guests holds 300 ids, more than a one-byte count could express. Its length is independent of
  // current_capacity and guests_to_wait_for, which are both -7.
  return Members(
      R"({"guests":"?","guests_to_wait_for":-7,"current_capacity":-7,"ride_time":-2.25,"owner":-7,
"destroy_point":200,"unload_point":200,"unload_dir":4294967295,"turn_area":{"x":5,"y":6},"way_points":"?",
"way_point_count":4294967295,"current_way_point":4294967295,"roam_point":{"x":0.1,"y":"f32:ff800000",
"z":3.4028235e+38},"fish_point":{"x":"f32:7fc00000","y":1.5,"z":-2.25},"move_to_turn_point":true,
"fishing":true,"turn_anim":true,"turn_cw":true,"turns":4294967295,"turn_anim_start_time":0.1,
"turn_anim_length":"f32:ff800000","start_circuit_point":4294967295,"stop_circuit_point":4294967295,
"current_circuit_point":4294967295,"sprites":"?","vehicle_type":"coach","wait_for_guest_to_board":true,
"playing_door_anim":true,"ferry_entry_point":{"x":3.4028235e+38,"y":"f32:7fc00000","z":1.5},
"ferry_exit_point":{"x":-2.25,"y":0.1,"z":"f32:ff800000"},"ferry_entry_offset":{"x":3.4028235e+38,
"y":"f32:7fc00000"},"ferry_exit_offset":{"x":1.5,"y":-2.25},"ferry_entry_dir":4294967295,
"ferry_exit_dir":4294967295,"got_grid":true,"grid":{"x":5,"y":6}})",
      {{"guests", Count(1, 300)},
       {"way_points", std::move(way_points)},
       {"sprites", {Sprite(kMax), Sprite(kNaN), Sprite(1.5)}}});
}

// Two chairs and two plates, each with its own sprite start time. A chair's occupier 2 and the
// table's owner 1 are the ids of the guest and the building in Objects.
ordered_json TableSection() {
  // The chair text keeps a "?" for its sprite, which Members fills before the finished chair is
  // passed on as part of the outer list.
  const auto chair = [](ordered_json sprite_start) {
    return Members(R"({"seated":true,"occupier":2,"dir":1,"position":2,"waiting_for_waiter":false,"sprite":"?"})",
                   {{"sprite", Sprite(std::move(sprite_start))}});
  };
  // Both inner lists begin with a string and have two entries, so nlohmann reads the braces as an
  // object with members sprite and draw, in that order.
  const auto plate = [](ordered_json sprite_start) {
    return ordered_json{{"sprite", Sprite(std::move(sprite_start))}, {"draw", true}};
  };
  // Each braced list of chairs or plates holds objects, not name and value pairs, so it becomes an
  // array of two.
  return Members(R"({"chairs":"?","draw_waiter":true,"waiter_serving":-7,"waiter_pos":4294967295,"waiter":-7,
"waiter_ready":true,"rotation":4294967295,"owner":1,"serve_table":true,"guests_removed":4294967295,
"guests_added":4294967295,"plates":"?"})",
                 {{"chairs", {chair(1.5), chair(-2.25)}}, {"plates", {plate(0.1), plate(kNegInf)}}});
}

// has_beach_area is false, yet beach_area is still written as -7: the flag does not make the
// member optional in this layout. Unlike the mechanic, rep, builder, cleaner and security
// sections, this one has no class_count.
ordered_json LifeguardSection() {
  return Members(R"({"saving":true,"rescue_then_death":true,"saving_guest":-7,"beach_area":-7,"has_beach_area":false,
"exit_point":{"x":3.4028235e+38,"y":"f32:7fc00000","z":1.5},"return_animation":"walk_anim",
"current_animation":"walk_anim","leave_state":-7,"stop_action":true,"action_state":-7,"attached":"?",
"attached_offset_x":-7,"attached_offset_y":-7,"feedback_status":-7,"required_feedback":-7,
"current_feedback":-7,"saves":-7,"drowned":-7,"guest_drowned":true,"times_called_out":-7,
"times_path_blocked":-7,"influence_area":-7,"in_my_area":true,"in_sea":true,"entering_sea":true,
"at_hotel":true,"draw_guest":true})",
                 {{"attached", Attached(-2.25)}});
}

// The "_today" tallies are -7, so they have to be read as signed numbers; the fine counts in
// SecuritySection are large unsigned ones instead.
ordered_json MechanicSection() {
  return Members(R"({"class_count":3,"vandalism":true,"breakdown":true,"watering":true,"found_repair":true,
"found_better_job":true,"last_task_time":0.1,"feedback_status":-7,"required_feedback":-7,
"current_feedback":-7,"repair_type":-7,"watering_pos":{"x":"f32:ff800000","y":3.4028235e+38,
"z":"f32:7fc00000"},"inspections_today":-7,"repairs_today":-7,"vandals_today":-7,"watered_today":-7,
"action_state":-7})");
}

// counters is a table of seven rows with five numbers each. All the rows are equal, so a mix-up
// between rows would not show in the values.
ordered_json RepSection() {
  return Members(R"({"class_count":3,"talking_guest":-7,"counters":[[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5],
[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5],[1,2,3,4,5]],"return_animation":"walk_anim",
"current_animation":"walk_anim","leave_state":-7,"stop_action":true,"action_state":-7,"attached":"?",
"attached_offset_x":-7,"attached_offset_y":-7,"feedback_status":-7,"required_feedback":-7,
"current_feedback":-7,"guests_talked_to_today":-7,"min_talk_time":-7,"max_talk_time":-7,
"time_with_guests":-2.25,"sent_to_guest":true,"guest_offset_y":0.1,"guest_offset_x":"f32:ff800000",
"guest_opinion_value":-7})",
                 {{"attached", Attached(1.5)}});
}

// Some members whose names sound like flags are numbers here: whistling is 3, and night, in_hut
// and wait_till_morning are -7. Only check_for_jobs is a JSON boolean.
ordered_json BuilderSection() {
  return Members(R"({"class_count":3,"nearest_valid_tile_x":-7,"nearest_valid_tile_y":-7,"whistling":3,
"anim_repeats":-7,"last_task_time":1.5,"number":-7,"home_point":{"x":-2.25,"y":0.1,"z":"f32:ff800000"},
"action_state":-7,"night":-7,"in_hut":-7,"current_feedback":-7,"feedback_status":-7,"required_feedback":-7,
"location":-7,"job_type":-7,"last_start_time":-7,"check_for_jobs":true,"wait_till_morning":-7})");
}

// urgent_type is a signed number and urgent_clean a boolean, although the names are close.
ordered_json CleanerSection() {
  return Members(R"({"class_count":3,"litter_found":true,"toilet_found":true,"bin_found":true,
"clean_toilets":true,"clean_litter":true,"clean_bins":true,"last_task_time":3.4028235e+38,
"litter_distance":-7,"toilets_today":-7,"bins_today":-7,"litter_today":-7,"busy_toilet":-7,
"feedback_status":-7,"required_feedback":-7,"current_feedback":-7,"bin_pos":{"x":"f32:7fc00000","y":1.5,
"z":-2.25},"action_state":-7,"urgent_type":-7,"urgent_clean":true})");
}

// Counts such as minor_fines_today and jailed are 4294967295 and need an unsigned 32-bit type,
// while the feedback members and ids are -7 and need a signed one. The fine amounts and
// fine_total_today are floats.
ordered_json SecuritySection() {
  return Members(R"({"class_count":3,"offender":-7,"fight_with":-7,"tolerance":0.1,"tolerance_level":4294967295,
"severity":4294967295,"action":4294967295,"double_fine":true,"misdemeanour_found":true,
"should_reprimand":true,"should_detain":true,"not_enough_bins":true,"misdemeanour_pos":{"x":"f32:ff800000",
"y":3.4028235e+38,"z":"f32:7fc00000"},"minor_fines_today":4294967295,"serious_fines_today":4294967295,
"vandals":4294967295,"fights":4294967295,"jailed":4294967295,"feedback_status":-7,"required_feedback":-7,
"current_feedback":-7,"action_state":-7,"minor_fine_amount":1.5,"serious_fine_amount":-2.25,
"fine_total_today":0.1,"fine_offset":{"x":"f32:ff800000","y":3.4028235e+38,"z":"f32:7fc00000"},
"fine_level":-7,"cautioned":4294967295})");
}

// swim_rect is a bare array of four numbers, unlike the screen rectangles of buildings and
// scenery, which name their sides.
ordered_json SharkSection() {
  return Members(R"({"alert_range":-7,"sniff_range":-7,"swim_rect":[1,2,3,4],"action_state":-7,"victim":-7,
"guests_eaten":-7,"owner":-7})");
}

// The members every act writes, then those of its class.
ordered_json PerformerSection(Parts extra = {}) {
  // Extras are appended by key, so they need no "?" in the text and follow the four common members
  // in the order given. With no extras, as for the cabaret act, just those four remain.
  ordered_json section = Members(R"({"action_state":-7,"performer_type":4294967295,"owner":-7,"finished":true})");
  for (const auto& [name, value] : extra) section[name] = value;
  return section;
}

// Every act has kind "performer" and type "act"; the class alone tells them apart, and with it
// which extras the section carries.
ordered_json Performer(int id, const char* klass, int pos, ordered_json section, ordered_json sprite_start) {
  return Object(id, "performer", "act", klass, pos, {{"performer", std::move(section)}}, Body::kMoving,
                std::move(sprite_start));
}

// ---- Document sections ------------------------------------------------------------

ordered_json Header() {
  // The pack entry is built by an inner Members call because the outer one cannot reach a nested
  // "?". The explicit array call keeps "packs" a list although it has one entry. converted_from is
  // present as null, in contrast to an object's "class", which is left out when there is none.
  // guests is 1, matching the single guest record in Objects.
  return Members(R"({"saved_at":1700000000,"scenario":"s5","sandbox":false,"title":"MAINSS_S5_TITLE",
"title_text":"Île","day":12,"day_time":"f32:7fc00000","cash":1.5,"guests":1,"packs":"?","converted_from":null})",
                 {{"packs", ordered_json::array({Members(R"({"id":"base","content_version":"1.2.0","pack_hash":"?"})",
                                                         {{"pack_hash", kSavePackHash}})})}});
}

// script_variables gets 32 distinct values from -16 to 15, so a shifted or swapped entry is
// visible and the sign is exercised. The three histories hold 128 copies of 0.25, which a float
// stores exactly. Signed counts are -3, while objective_status mixes 4294967295 with small
// numbers.
ordered_json World() {
  return Members(
      R"({"map_id":"isle_a","game_start_time":"f32:ff800000","game_time":3.4028235e+38,"game_day":-3,
"day_time":"f32:7fc00000","last_day_time":1.5,"previous_day_time":-2.25,"delta_time":0.1,
"speed":"f32:ff800000","speed_level":-3,"next_staff_feedback_time":3.4028235e+38,"startup":true,
"available_buildings":["beach_bar","hut"],"breakdowns_allowed":true,"litter_allowed":true,
"power_use":"f32:7fc00000","max_power":1.5,"current_power":-2.25,"power_demand":0.1,"script_flags":-3,
"script_variables":"?","paused":true,"forced_paused":true,"guests":-3,"litter":-3,"buildings":-3,
"scenic_value":"f32:ff800000","water_contamination":3.4028235e+38,"objective_status":[4294967295,1,0,2],
"total_guest_arrivals":[3,4],"total_guest_departures":[3,4],"today_guest_arrivals":[3,4],
"today_guest_departures":[3,4],"total_unhappy_departures":[3,4],"today_unhappy_departures":[3,4],
"income_today":"f32:7fc00000","demolition_income_today":1.5,"fine_income_today":-2.25,
"accommodation_income_today":0.1,"attraction_income_today":"f32:ff800000","retail_income_today":3.4028235e+38,
"total_fines":"f32:7fc00000","costs_today":1.5,"construction_cost_today":-2.25,"scenery_cost_today":0.1,
"wages_cost_today":"f32:ff800000","stock_cost_today":3.4028235e+38,"average_profit":"f32:7fc00000",
"average_cost":1.5,"average_income":-2.25,"profit_history":"?","income_history":"?","cost_history":"?",
"buildings_constructed":-3,"different_buildings_constructed":-3,"bars_constructed":-3,
"buildings_left_to_build":-3,"average_attractiveness":0.1,"average_beauty":"f32:ff800000",
"average_safety":3.4028235e+38,"party_count":-3,"romance_count":-3,"drunk_count":-3,"guests_drowned":-3,
"guests_eaten":-3,"unbuilt_after_startup":-3,"script_state":-3})",
      {{"script_variables", Count(-16, 15)},
       {"profit_history", Repeat(0.25, 128)},
       {"income_history", Repeat(0.25, 128)},
       {"cost_history", Repeat(0.25, 128)}});
}

// Cell words with every bit pattern somewhere, and heights of every size.
ordered_json Map() {
  ordered_json flags = ordered_json::array();
  ordered_json heights = ordered_json::array();
  // 128 * 128 gives 16384 entries in each list, which must agree with the "cells" dimensions
  // below. The counter is unsigned so that the multiplication in the loop wraps in a defined way;
  // a signed one would overflow.
  for (std::uint32_t i = 0; i < 128 * 128; ++i) {
    // The product is kept modulo 2^32: i = 1 gives 2654435761 and i = 2 gives 1013904226. As the
    // multiplier is odd, no two cells get the same word.
    flags.push_back(i * 2654435761u);
    // Stays within 0 to 65535, the unsigned 16-bit range. Cell 13107 reaches 65535 exactly, and
    // cell 13108 wraps from 65540 to 4.
    heights.push_back((i * 5) % 65536);
  }
  return Members(R"({"cells":[128,128],"island_size":7,"areas_open":[true,false,true],"flags":"?","heights":"?"})",
                 {{"flags", std::move(flags)}, {"heights", std::move(heights)}});
}

// Builds the pieces that are used more than once or need loops, then fills in one member per
// manager in output order. Object ids in the jobs refer to the records made by Objects, with one
// exception in the cleaning jobs.
ordered_json Managers() {
  const ordered_json repair_job = Members(
      R"({"object":3,"calls":2,"distance":"f32:ff800000","time_called":3.4028235e+38,"urgent":true,"type":"breakdown"})");
  ordered_json guest_random = ordered_json::array();
  ordered_json guest_keywords = ordered_json::array();
  // Two entries per pass give lists of 20, the same length as guest_counts from Count(0, 19). The
  // alternating values make an entry that is off by one place noticeable.
  for (int i = 0; i < 10; ++i) {
    guest_random.push_back(1);
    guest_random.push_back(0);
    guest_keywords.push_back("tourist_m");
    guest_keywords.push_back("");
  }
  // Constant because the same boat is copied into both "boats" and "performances" further down.
  const ordered_json boat = Members(R"({"guest_info":2,"guest_random":"?","guest_keywords":"?","guest_counts":"?",
"guests":30,"time":1.5,"day":4,"time_flags":1})",
                                    {{"guest_random", guest_random},
                                     {"guest_keywords", guest_keywords},
                                     {"guest_counts", Count(0, 19)}});
  ordered_json work_points = ordered_json::array();
  // Starts with builder 11, then gets nine entries of -1, making ten owners for the ten work
  // points. The two lists run in parallel, so their lengths have to change together.
  ordered_json work_point_owners = ordered_json::array({11});
  // The braces form an object per point, running from x 0, y 1 to x 9, y 10, so each point can be
  // told from its neighbours.
  for (int i = 0; i < 10; ++i) work_points.push_back({{"x", i}, {"y", i + 1}, {"dir", -1}});
  for (int i = 1; i < 10; ++i) work_point_owners.push_back(-1);
  const ordered_json construction_job = Members(
      R"({"building":1,"builders":2,"hoardings":[{"dir":1,"x":2,"y":3,"extra":4}],
"construction_start":"f32:7fc00000","demolition_start":1.5,"construction_done":-2.25,"demolition_done":0.1,
"construction_progress":"f32:ff800000","demolition_progress":3.4028235e+38,"under_construction":true,
"under_demolition":true,"started":true,"finished":true,"work_points":"?","work_point_owners":"?"})",
      {{"work_points", std::move(work_points)}, {"work_point_owners", std::move(work_point_owners)}});

  ordered_json managers;
  // next_id is 100, above the ids 1 to 20 used in Objects, so an id handed out from it would not
  // collide with a record.
  managers["objects"] = Members(R"({"next_id":100,"keyline":true})");
  // The single repair job goes through ordered_json::array because a brace list with one JSON
  // value may be taken as a copy of that value instead of a one-entry array. Two jobs in braces
  // are unambiguous.
  managers["repair"] = Members(R"({"building_jobs":"?","scenery_jobs":"?",
"active_jobs":[{"object":1,"repairing":true,"urgent":false,"type":3}],"breakdowns":1,"vandalisms":2,
"active_count":1})",
                               {{"building_jobs", ordered_json::array({repair_job})}, {"scenery_jobs", {repair_job, repair_job}}});
  // The waiting job names object 999, which no record in Objects has, so a reader meets a
  // reference it cannot resolve. The active job names object 3, the scenery record.
  managers["cleaning"] = Members(R"({"jobs":[{"object":999,"calls":1,"time_called":"f32:7fc00000","urgent":false}],
"active_jobs":[{"object":3,"cleaning":true,"urgent":true}],"cleanings":4,"active_count":1})");
  // strike_area lists its sides as top, bottom, left, right, unlike the left, top, right, bottom
  // order of the other rectangles, and its right side needs an unsigned type.
  managers["weather"] = Members(
      R"({"light_index":4294967295,"light_previous_index":4294967295,"time":1.5,"desire_modifiers":"?",
"next_event":-7,"event_count":-7,"light_flash":true,"light_colour":-7,"flash_time":-2.25,"manual":true,
"manual_colour":4294967295,"strike_time":0.1,"strike_level":-7,"strike_building":-7,"striking_building":true,
"strike_area":{"top":1,"bottom":2,"left":3,"right":4294967295},"strike_point":{"x":"f32:ff800000",
"y":3.4028235e+38,"z":"f32:7fc00000"},"strikes":true,"lightning_lightmap":true,"previous_state":9,
"state":"thunderstorm","last_colour":4294967295,"day_offset":-7,"current_day_offset":-7})",
      {{"desire_modifiers", Repeat(0.75, 26)}});
  // current_event_count must equal the length of current_events, here two.
  managers["events"] = Members(R"({"next_event":1,"event_count":3,"current_event_count":2,"current_events":[0,2],
"day_offset":7,"current_day_offset":14})");
  // departures has its own "?" and is therefore filled by a nested Members call before it becomes
  // a part itself.
  managers["ferry"] = Members(R"({"boats":"?","next_boat":-1,"performances":"?","departures":"?"})",
                              {{"boats", ordered_json::array({boat})},
                               {"performances", ordered_json::array({boat})},
                               {"departures", Members(R"({"average_happiness":"?","happy":3,"unhappy":4294967295})",
                                                      {{"average_happiness", Repeat(0.5, 20)}})}});
  // cleaner_messages is -2147483648, the smallest signed 32-bit value, so negating it or reading
  // it as unsigned would go wrong. suppressed takes the 100 values from 0 to 99.
  managers["feedback"] = Members(
      R"({"pending":[{"object":2,"wide":true,"text":"Zoë is happy"}],"history":[{"object":-2,"day":3,
"hour":-2.25,"wide":false,"text":"MSG_KEY"}],"cleaner_messages":-2147483648,"lifeguard_messages":-7,
"security_guard_messages":-7,"mechanic_messages":-7,"rep_messages":-7,"builder_messages":-7,
"staff_messages":-7,"suppressed_count":-7,"suppress_world":true,"suppress_objects":true,"suppressed":"?",
"last_missed_desires_check":0.1})",
      {{"suppressed", Count(0, 99)}});
  managers["messages"] = Members(R"({"delayed":[{"sender":-2,"receiver":3,"type":3,"flags":0,"data":5,
"float_data":"f32:ff800000","time":3.4028235e+38,"extra":9}]})");
  // Staff 11 is the builder record in Objects and also the first work point owner of the job
  // above, so the three places have to stay in step.
  managers["construction"] = Members(R"({"jobs":"?","constructions":5,"builders":[{"staff":11,
"status":"unavailable","location":4294967295,"building":1,"manual":true}]})",
                                     {{"jobs", ordered_json::array({construction_job})}});
  // The doubled braces make an object with one member, not a nested array, because the inner list
  // starts with a string. The list has 26 entries, 0 to 25.
  managers["commodities"] = {{"complaints", Count(0, 25)}};
  managers["beer"] = {{"served", 19}};
  return managers;
}

// Coordinates are two-number arrays here, not objects with x and y. camera and move_start hold
// integers, while position and velocity hold floats and may contain an "f32:" string.
ordered_json View() {
  return Members(R"({"camera":[10,-20],"position":[10.5,-20.25],"velocity":[0.5,"f32:7fc00000"],
"burn_queue":[3,4],"locked":true,"moving":false,"move_duration":1.5,"move_start_time":-2.25,"move_start":[1,2],
"move_destination":[3,-4],"last_unburn_time":0.1,"guests_drawn":12})");
}

// Returns 20 records with ids 1 to 20 in order. Other sections refer to some of these ids by
// number, so a new record is best added at the end. The pos and sprite arguments vary to spread
// the float forms over the records.
ordered_json Objects() {
  ordered_json building =
      Object(1, "building", "beach_bar", nullptr, 0, {{"building", BuildingSection()}}, Body::kFixed, kNaN);
  building["sprite"].erase("dir");  // a building's direction is the record's own "dir"
  // Being a new key, it is appended after "sprite" and so is the last member of the building
  // record.
  building["dir"] = "w";
  // One section value serves both the service worker and the waiter; each Worker call receives its
  // own copy.
  const ordered_json service = {{"action_state", 4}};
  return ordered_json::array({
      std::move(building),
      Object(2, "guest", "tourist_m", nullptr, 4, {{"guest", GuestSection()}}, Body::kMoving, kNegInf),
      Object(3, "scenery", "palm", nullptr, 2, {{"created_as", "palm_tall"}, {"scenery", ScenerySection()}},
             Body::kFixed, -2.25),
      Object(4, "vehicle", "jetski", nullptr, 0, {{"vehicle", VehicleSection()}}, Body::kMoving, kNaN),
      Object(5, "table", "table_4", nullptr, 4, {{"table", TableSection()}}, Body::kFixed, kNegInf),
      Worker(6, "service", 2, "service", service, -2.25),
      Worker(7, "waiter", 0, "service", service, kNaN),
      Worker(8, "lifeguard", 4, "lifeguard", LifeguardSection(), kNegInf),
      Worker(9, "mechanic", 2, "mechanic", MechanicSection(), -2.25),
      Worker(10, "rep", 0, "rep", RepSection(), kNaN),
      Worker(11, "builder", 4, "builder", BuilderSection(), kNegInf),
      Worker(12, "cleaner", 2, "cleaner", CleanerSection(), -2.25),
      Worker(13, "security", 0, "security", SecuritySection(), kNaN),
      Object(14, "animal", "shark", nullptr, 4, {{"shark", SharkSection()}}, Body::kMoving, kNegInf),
      Performer(15, "cabaret", 2, PerformerSection(), -2.25),
      Performer(16, "singer", 0, PerformerSection({{"action_point", Point(3)}, {"attached", Attached(0.1)}}), kNegInf),
      Performer(17, "weightlifter", 2, PerformerSection({{"action_point", Point(5)}, {"attached", Attached(kMax)}}),
                kNaN),
      Performer(18, "catwalk", 4, PerformerSection({{"action_point", Point(1)}}), 1.5),
      Performer(19, "wettshirt", 5, PerformerSection({{"contestant", -7}, {"action_point", Point(2)}}), -2.25),
      Performer(20, "aerobic", 0, PerformerSection({{"action_point", Point(3)}}), 0.1),
  });
}

}  // namespace

// Assembles the top level in output order, with format and version ahead of the rest. A
// std::logic_error from any section passes through to the caller, so a returned document has had
// all its parts placed.
ordered_json FullSaveDocument() {
  // Starts as null; the first assignment by key turns it into an object.
  ordered_json doc;
  doc["format"] = "vux.save";
  doc["version"] = 2;
  doc["header"] = Header();
  doc["world"] = World();
  doc["player"] = Members(R"({"name":"Zoë","cash":"f32:7fc00000"})");
  doc["map"] = Map();
  doc["objects"] = Objects();
  doc["managers"] = Managers();
  doc["view"] = View();
  return doc;
}

}  // namespace vux::testsupport
