// Checking the largest save the game can hold: 500 buildings, 1500 guests,
// 16500 other objects on the 128 x 128 map, each record with every member the
// section writers produce.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content/save_check.h"
#include "content/save_codec.h"
#include "content/save_forms.h"

namespace {

using nlohmann::json;

// One record of each group in the file's form (references point nowhere).
constexpr const char* kBuildingRecord =
R"json({"id":1,"kind":"building","type":"beach_bar","pos":[0.1,"f32:ff800000",3.4028235e+38],
"building":{"male_staff":-7,"female_staff":-7,"non_serve_staff_count":-7,"burn":true,"entrance":true,
"queue_point":{"x":0.1,"y":"f32:ff800000","z":3.4028235e+38},"serve_point":{"x":"f32:7fc00000","y":1.5,
"z":-2.25},"entrance_point":{"x":0.1,"y":"f32:ff800000","z":3.4028235e+38},
"queue_direction":{"x":"f32:7fc00000","y":1.5,"z":-2.25},"top_world_pos":{"x":0.1,"y":"f32:ff800000",
"z":3.4028235e+38},"placed":"f32:7fc00000","lilos":-7,"boards":-7,"snorkels":-7,"current_capacity":-7,
"vehicle_count":-7,"last_message_time":1.5,"lights_on":-2.25,"lights_off":0.1,"has_ball":true,
"ball_position":{"x":"f32:ff800000","y":3.4028235e+38,"z":"f32:7fc00000"},"open_status":"closed","guests":-7,
"satisfaction":1.5,"beer_strength":-2.25,"beer":"lager","income_today":0.1,"cost_today":"f32:ff800000",
"profit_today":3.4028235e+38,"average_profit":"f32:7fc00000","age":-7,"last_fault_day_time":1.5,
"last_fault_day":-7,"faults":-7,"user_repair_interval":-7,"repair_interval":-7,"repair_state":"very_worn",
"was_broken":true,"last_repair_call":-7,"last_repair_day_time":-2.25,"last_repair_day":-7,"visits_today":-7,
"visits_since_cleaned":-7,"last_fail_time":-7,"power_consumption":4294967295,"cleaned_today":-7,
"closed_for_power":true,"user_closed":true,"called_for_inspection":true,"called_for_repair":true,
"built_by_user":true,"table_count":4294967295,"burn_limbo":true,"screen_extents":{"left":1,"top":2,"right":3,
"bottom":4},"screen_rect":{"left":1,"top":2,"right":3,"bottom":4},"time_in_limbo":0.1,
"shadow_offset":4294967295,"pick_offset":4294967295,"light_map_offset":4294967295,"sound_playing":true,
"sound_id":4294967295,"sprites":[{"start_time":3.4028235e+38,"anim_type":3,"fps":3,"anim":3,"frame":3,"dir":3,
"palette":3,"lit":true,"keyline":true,"triggered_sound":true},{"start_time":"f32:7fc00000","anim_type":3,
"fps":3,"anim":3,"frame":3,"dir":3,"palette":3,"lit":true,"keyline":true,"triggered_sound":true}],
"under_construction":true,"under_demolition":true,"events":{"owner":1,"active":true,"slots":[{"event":"party",
"actor_count":1,"actors":[-1],"guest_count":1,"guests":[-1],"start":1.5,"duration":-2.25,"price":0.1},
{"event":null,"actor_count":0,"actors":[],"guest_count":0,"guests":[],"start":0.0,"duration":0.0,"price":0.0},
{"event":"show","actor_count":0,"actors":[],"guest_count":2,"guests":[-1,-1],"start":"f32:ff800000",
"duration":3.4028235e+38,"price":"f32:7fc00000"}]},"thoughts":[{"object":-1,"text":"Too dear"}],
"queue":{"owner":1,"max_length":3,"serve_point":{"x":1.5,"y":-2.25},"direction":{"x":0.1,"y":"f32:ff800000"},
"guests":[-1],"commodities":[4],"tail":{"x":3.4028235e+38,"y":"f32:7fc00000"},"points":[{"x":1.5,"y":-2.25},
{"x":0.1,"y":"f32:ff800000"},{"x":3.4028235e+38,"y":"f32:7fc00000"},{"x":1.5,"y":-2.25}]},
"lounger_count":4294967295,"influence_area":-7,"anim_time":"f32:ff800000","staff":[{"id":1,"busy":1},{"id":2,
"busy":1},{"id":3,"busy":1},{"id":4,"busy":1},{"id":5,"busy":1},{"id":6,"busy":1},{"id":7,"busy":1},{"id":8,
"busy":1},{"id":9,"busy":1},{"id":10,"busy":1}],"vehicles":[{"id":1,"in_use":1},{"id":2,"in_use":1},{"id":3,
"in_use":1},{"id":4,"in_use":1},{"id":5,"in_use":1},{"id":6,"in_use":1}],"commodities":[{"intensity_male":0.5,
"intensity_female":0.5,"price":0.5,"price_factor":0.5,"cost":0.5},{"intensity_male":0.5,
"intensity_female":0.5,"price":0.5,"price_factor":0.5,"cost":0.5},{"intensity_male":0.5,
"intensity_female":0.5,"price":0.5,"price_factor":0.5,"cost":0.5},{"intensity_male":0.5,
"intensity_female":0.5,"price":0.5,"price_factor":0.5,"cost":0.5},{"intensity_male":0.5,
"intensity_female":0.5,"price":0.5,"price_factor":0.5,"cost":0.5}],"non_serve_staff":[1,2,3,4,5,6,7,8,9,10],
"tables":[1,2,3,4,5,6,7,8,9,10],"loungers":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20],
"profit_history":[0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,
0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,
0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5]},"static":{"grid_w":200,"grid_h":200,
"cleaner_claimed":true,"mechanic_claimed":true,"called_cleaning":true,"called_repairing":true,
"urgent_cleaning":true,"urgent_repairing":true},"base":{"waiting_for_death":true,"requires_attention":true,
"owner":200,"state":"STATE_WALK","visible":true,"draw_offset_x":4294967295,"draw_offset_y":4294967295,
"sprite":"guy","debug_break":true,"select_level":4294967295},"sprite":{"start_time":"f32:7fc00000",
"anim_type":3,"fps":3,"anim":3,"frame":3,"palette":3,"lit":true,"keyline":true,"triggered_sound":true},
"dir":"w"})json";

constexpr const char* kGuestRecord =
R"json({"id":2,"kind":"guest","type":"tourist_m","pos":[1.5,-2.25,0.1],"guest":{"tolerance":{"beauty_low":0.5,
"beauty_high":0.5,"crowding_low":0.5,"crowding_high":0.5,"attractiveness_low":0.5,"attractiveness_high":0.5,
"price_low":0.5,"price_high":0.5,"variety_low":0.5,"variety_high":0.5,"cleanliness_low":0.5,
"cleanliness_high":0.5,"safety_low":0.5,"safety_high":0.5},"person":{"alcohol":0.5,"amusement":0.5,
"meals":0.5,"party_fun":0.5,"snacks":0.5,"soft_drinks":0.5,"souvenirs":0.5,"sports_fun":0.5,"sunbathe":0.5,
"swimming":0.5,"water_fun":0.5,"stroll":0.5,"sleep":0.5},"desires":{"accommodation":0.5,"alcohol":0.5,
"amusement":0.5,"first_aid":0.5,"headache":0.5,"meals":0.5,"party_fun":0.5,"shower":0.5,"snacks":0.5,
"soft_drinks":0.5,"souvenirs":0.5,"sports_fun":0.5,"sunbathe":0.5,"swim_fun":0.5,"toilet":0.5,
"water_sports_fun":0.5,"stroll":0.5,"leave":0.5,"vandalise":0.5,"fight":0.5,"flirt":0.5,"umbrellas":0.5,
"suntan":0.5,"intimacy":0.5,"sleep":0.5,"scared":0.5},"opinion":{"beauty":0.5,"crowding":0.5,
"attractiveness":0.5,"price":0.5,"variety":0.5,"cleanliness":0.5,"safety":0.5},"rides":{"last":[1,2,3,4,5],
"start":6,"end":7},"desired_commodity_slot":-7,"vehicle":-7,"activity":true,"stop_action":true,
"walk_points":[{"x":-2.25,"y":0.1,"z":"f32:ff800000"},{"x":3.4028235e+38,"y":"f32:7fc00000","z":1.5},
{"x":-2.25,"y":0.1,"z":"f32:ff800000"}],"walk_point":-7,"drunk":3.4028235e+38,"oxygen":-7,
"cash":"f32:7fc00000","name":"Zoë","happiness":1.5,"walk_animation":"walk_anim","stand_animation":"walk_anim",
"fidget":true,"current_animation":"walk_anim","return_animation":"walk_anim","leave_state":-7,
"attached":{"sprite":"hat","start_time":-2.25,"anim_type":3,"fps":3,"anim":3,"frame":3,"dir":3,"palette":3,
"lit":true,"keyline":true,"triggered_sound":true},"event":-7,"action_state":-7,"repeat_action":-7,
"attached_offset_x":-7,"attached_offset_y":-7,"fight_person":-7,"activity_person":-7,"just_littered":true,
"time_littered":0.1,"staying_at":-7,"wake_time":"f32:ff800000","bed_time":3.4028235e+38,"nights_to_stay":-7,
"day_arrived":-7,"time_arrived":"f32:7fc00000","time_to_leave":1.5,"last_ids":[1,2],"last_activity":[1,1],
"array_pos":-7,"sunburn":-2.25,"lotion":-7,"applied_lotion":true,"best_spot_opinion":true,"best":-7,
"best_type":null,"best_score":0.1,"worst_spot_opinion":true,"worst_type":"bar","worst_score":"f32:ff800000",
"current":-7,"current_type":"bar","current_score":3.4028235e+38,"price_score":"f32:7fc00000",
"queue_score":1.5,"safety_score":-2.25,"clean_score":0.1,"missed_purchase":true,"food_ill":"f32:ff800000",
"ill":true,"last_good":true,"last_bad":true,"has_sat_down":true,"leaving_early":true,
"offence_state":4294967295,"time_of_offence":3.4028235e+38,"last_update":"f32:7fc00000","topless":200,
"times_blocked":-7,"mood_icon_time":1.5,"worst":-7,"inventory":[1,2,3,4,5],"thoughts":[5,-1,9]},
"moving":{"last_time_remaining":-2.25,"moving":true,"mass":0.1,"position":{"x":"f32:ff800000",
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
"turn_type":4294967295,"target_tolerance":1.5},"base":{"waiting_for_death":true,"requires_attention":true,
"owner":200,"state":"STATE_WALK","visible":true,"draw_offset_x":4294967295,"draw_offset_y":4294967295,
"sprite":"guy","debug_break":true,"select_level":4294967295},"sprite":{"start_time":"f32:ff800000",
"anim_type":3,"fps":3,"anim":3,"frame":3,"dir":3,"palette":3,"lit":true,"keyline":true,
"triggered_sound":true}})json";

constexpr const char* kSceneryRecord =
R"json({"id":3,"kind":"scenery","type":"palm","pos":[3.4028235e+38,"f32:7fc00000",1.5],"created_as":"palm_tall",
"scenery":{"items":-7,"attached_count":-7,"max_attached":-7,"free_seat":-7,"vandalised":true,
"repair_state":4294967295,"flash_light":true,"pre_vandalism_anim":4294967295,"reburn_rect":{"left":1,"top":2,
"right":3,"bottom":4},"screen_rect":{"left":1,"top":2,"right":3,"bottom":4},"lights_on":3.4028235e+38,
"lights_off":"f32:7fc00000","sound_playing":true,"owner_building":-7,"can_select":true,"attached_guests":[1,
2]},"static":{"grid_w":200,"grid_h":200,"cleaner_claimed":true,"mechanic_claimed":true,"called_cleaning":true,
"called_repairing":true,"urgent_cleaning":true,"urgent_repairing":true},"base":{"waiting_for_death":true,
"requires_attention":true,"owner":200,"state":"STATE_WALK","visible":true,"draw_offset_x":4294967295,
"draw_offset_y":4294967295,"sprite":"guy","debug_break":true,"select_level":4294967295},
"sprite":{"start_time":-2.25,"anim_type":3,"fps":3,"anim":3,"frame":3,"dir":3,"palette":3,"lit":true,
"keyline":true,"triggered_sound":true}})json";

const vux::json_schema::Registry& Schemas() {
  static const vux::json_schema::Registry* registry = [] {
    auto* r = new vux::json_schema::Registry;
    std::string error;
    if (!vux::formats::LoadEmbeddedSchemas(*r, error)) std::abort();
    return r;
  }();
  return *registry;
}

vux::formats::SaveOrigin Origin() {
  vux::formats::SaveOrigin origin;
  origin.id = "base";
  origin.content_version = "1.2.0";
  origin.pack_hash = std::string(64, 'a');
  return origin;
}

const json& MaximalSave() {
  static const json document = [] {
    json runs = json::object();
    for (const char* field : {"terrain", "building", "border", "border_blocked", "around_building", "beach", "margin",
                              "unnamed", "built", "grass", "blocked", "neighbours", "surface", "path", "free_deep",
                              "free_shallow", "free_land"}) {
      // A varied map: a run change every 7 cells.
      json list = json::array();
      for (int cell = 0; cell < 16384; cell += 7) list.push_back({std::min(7, 16384 - cell), (cell / 7) % 2});
      runs[field] = std::move(list);
    }
    json doc = {{"format", "vux.save"},
                {"version", 2},
                {"header", {{"packs", {{{"id", "base"}, {"content_version", "1.2.0"}, {"pack_hash", std::string(64, 'a')}}}}}},
                {"world", {{"game_time", 0.0}, {"game_day", 1}, {"script_state", 0}}},
                {"map", {{"cells", {128, 128}}, {"areas_open", {true, false}}, {"cell_state", runs},
                         {"heights", std::vector<int>(16384, 9)}}},
                {"objects", json::array()},
                {"managers", {{"objects", {{"next_id", 18500}, {"keyline", false}}}}}};
    const json building = json::parse(kBuildingRecord);
    const json guest = json::parse(kGuestRecord);
    const json scenery = json::parse(kSceneryRecord);
    json& objects = doc["objects"];
    int id = 0;
    for (int i = 0; i < 500; ++i, ++id) {
      objects.push_back(building);
      objects.back()["id"] = id;
      objects.back()["building"]["queue"]["owner"] = id;
      objects.back()["building"]["events"]["owner"] = id;
    }
    for (int i = 0; i < 1500; ++i, ++id) {
      objects.push_back(guest);
      objects.back()["id"] = id;
    }
    for (int i = 0; i < 16500; ++i, ++id) {
      objects.push_back(scenery);
      objects.back()["id"] = id;
    }
    std::vector<std::string> warnings;
    std::string error;
    if (!vux::formats::ValidateVuxSaveDocument(doc, Origin(), Schemas(), warnings, error, 128)) {
      std::fprintf(stderr, "the benchmark save is not valid: %s\n", error.c_str());
      std::abort();
    }
    return doc;
  }();
  return document;
}

// The semantic checks alone.
void BM_CheckMaximalSave(benchmark::State& state) {
  const json& doc = MaximalSave();
  const vux::formats::SaveOrigin origin = Origin();
  for (auto _ : state) {
    vux::formats::SaveCheckResult result = vux::formats::CheckVuxSaveDocument(doc, origin, 128);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CheckMaximalSave)->Unit(benchmark::kMillisecond);

// What a load checks before anything else: the schema, then the semantic checks.
void BM_ValidateMaximalSave(benchmark::State& state) {
  const json& doc = MaximalSave();
  const vux::formats::SaveOrigin origin = Origin();
  for (auto _ : state) {
    std::vector<std::string> warnings;
    std::string error;
    benchmark::DoNotOptimize(vux::formats::ValidateVuxSaveDocument(doc, origin, Schemas(), warnings, error, 128));
  }
}
BENCHMARK(BM_ValidateMaximalSave)->Unit(benchmark::kMillisecond);

// The rest of a load's document work: defaults, then the engine's form.
void BM_DefaultsAndSlotsOfMaximalSave(benchmark::State& state) {
  const json& doc = MaximalSave();
  json copy;
  for (auto _ : state) {
    state.PauseTiming();
    copy = doc;  // copying, and freeing the last copy, are not timed
    state.ResumeTiming();
    vux::formats::FillSaveDefaults(copy, Schemas());
    vux::formats::RecordsToSlots(copy);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_DefaultsAndSlotsOfMaximalSave)->Unit(benchmark::kMillisecond);

}  // namespace
