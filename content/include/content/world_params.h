#pragma once
// The catalog and guest-set tables of a running world. A definition's id is
// its position in its kind's key list of "catalog/index.json" (a guest type's
// its position in the guest set); records are stored in id order and refer to
// each other by id.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vux::tables {

// Engine capacities of the kinds.
inline constexpr std::uint32_t kMaxCommodityFamilies = 24;
inline constexpr std::uint32_t kMaxCommodities = 41;
inline constexpr std::uint32_t kMaxOpeningHours = 5;
inline constexpr std::uint32_t kMaxDesires = 14;
inline constexpr std::uint32_t kDesireSlotCount = 26;  // exactly this many
inline constexpr std::uint32_t kMaxStaff = 21;
inline constexpr std::uint32_t kMaxEvents = 20;
inline constexpr std::uint32_t kMaxBeers = 5;
inline constexpr std::uint32_t kMaxFines = 2;
inline constexpr std::uint32_t kMaxVehicles = 6;
inline constexpr std::uint32_t kMaxTables = 19;
inline constexpr std::uint32_t kMaxScenery = 94;
inline constexpr std::uint32_t kMaxBuildings = 59;
inline constexpr std::uint32_t kMaxGuestTypes = 20;

// Name pool: male first names, female first names, surnames, one block.
inline constexpr std::size_t kFixedTextSize = 64;  // 63 bytes and the NUL
inline constexpr std::size_t kNamePoolEntries = 880;
inline constexpr std::size_t kMaleNamesStart = 0;
inline constexpr std::size_t kMaxMaleNames = 140;
inline constexpr std::size_t kFemaleNamesStart = 140;
inline constexpr std::size_t kMaxFemaleNames = 140;
inline constexpr std::size_t kSurnamesStart = 280;
inline constexpr std::size_t kMaxSurnames = 600;

// Slots of a building definition.
inline constexpr std::size_t kBuildingCommoditySlots = 5;
inline constexpr std::size_t kBuildingStaffTypes = 10;
inline constexpr std::size_t kBuildingVehicleSlots = 5;
inline constexpr std::size_t kBuildingVehiclePlaces = 5;
inline constexpr std::size_t kBuildingEventSlots = 5;
inline constexpr std::size_t kBuildingTableSlots = 10;
inline constexpr std::size_t kBuildingAnims = 8;

// Guest-type vectors.
inline constexpr std::size_t kGuestPreferences = 13;  // alcohol ... sleep
inline constexpr std::size_t kGuestOpinions = 7;      // beauty ... safety

// Terrain mask bits (scenery and buildings).
inline constexpr std::int32_t kTerrainLand = 1;
inline constexpr std::int32_t kTerrainBeach = 2;
inline constexpr std::int32_t kTerrainShallowWater = 4;
inline constexpr std::int32_t kTerrainDeepSea = 8;
inline constexpr std::int32_t kTerrainPath = 128;

using FixedText = std::array<char, kFixedTextSize>;

// Low then high, stored as written (low may exceed high).
struct Range {
  float low = 0.0f;
  float high = 0.0f;
};
struct FloatPoint {
  float x = 0.0f;
  float y = 0.0f;
};
struct IntPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct ShortPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct CommodityFamilyDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;  // display name or text-table key
};

struct CommodityDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;
  std::int32_t family = 0;  // commodity family id
};

struct OpeningHoursDef {
  std::int32_t id = 0;
  std::string key;
  float open = 0.0f;  // game hours
  float close = 0.0f;
};

struct DesireDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;
  std::uint32_t family_count = 0;
  std::vector<std::int32_t> families;  // commodity family ids, duplicates kept
};

struct DesireSlotDef {
  std::int32_t id = 0;
  std::string key;
  std::string script_name;  // world-script word of the slot; empty for none
};

struct StaffDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;
  std::int32_t gender = 0;  // 1 female, 0 male
  std::int32_t wage = 0;
  std::string sprite;
  std::string script;  // object script that drives the staff member
  std::string menu;    // GUI dialog
  std::int32_t recommended_wage = 0;
  float scale = 0.0f;
  float expectation_growth = 0.0f;
  float initial_happiness = 0.0f;
  std::int32_t shift_start_hour = 0;
  std::int32_t shift_end_hour = 0;
};

struct EventDef {
  std::int32_t id = 0;
  std::string key;
  bool available = false;  // switched on by the world script
  float price = 0.0f;
  float cost = 0.0f;
  float intensity_men = 0.0f;
  float intensity_women = 0.0f;
};

enum class BeerEffect : std::int32_t { kFight = 0, kFlirt = 1, kVandalise = 2, kHappy = 3, kSad = 4 };

struct BeerDef {
  std::int32_t id = 0;
  std::string key;
  FixedText brand{};
  FixedText cocktail{};
  float base_cost = 0.0f;
  float strength_cost = 0.0f;
  float price = 0.0f;
  float alcohol_strength = 0.0f;
  std::int32_t effect = 0;  // BeerEffect
  bool available = false;   // true once loaded; the world script may change it
};

struct FineDef {
  std::int32_t id = 0;
  std::string key;
  float cost = 0.0f;
};

struct VehicleDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;
  std::string sprite;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t capacity = 0;
  float force = 0.0f;
  float max_speed = 0.0f;
  float mass = 0.0f;
  std::int32_t move_type = 0;  // 1 follows points, 2 follows the boundary
  std::int32_t staff_count = 0;
  std::string towed;  // name of the towed object; empty for none
  std::string anim_set;
  std::vector<std::int32_t> staff;  // staff-type ids
  FloatPoint creation_point;
};

struct TableDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;
  std::string table_sprite;
  std::string chair_sprite;
  std::string sit_down_anim;
  std::vector<std::string> sat_down_anims;
  std::string get_up_anim;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t chair_count = 0;
  std::uint32_t sat_down_anim_count = 0;
  std::int32_t serve_point_count = 0;  // the first chairs have serve points
  std::uint32_t walk_point_count = 0;
  std::vector<FloatPoint> walk_points;
  std::uint32_t chair_count_2 = 0;
  std::vector<FloatPoint> chair_positions;
  std::uint32_t chair_count_3 = 0;
  std::vector<std::int32_t> chair_directions;  // 0 n, 1 ne ... 7 nw
  // Per chair: [n, i1, ..., in], indices into walk_points.
  std::vector<std::vector<std::int32_t>> chair_walk_lists;
  std::int32_t walk_list_stride = 0;  // length of the last chair's walk list
  std::uint32_t chair_count_4 = 0;
  bool has_waiter = false;
  std::string waiter_call_anim;
  std::string waiter_wait_anim;
  std::string waiter_walk_anim;
  std::string waiter_serve_anim;
  std::string waiter_sprite;
  std::vector<FloatPoint> serve_points;
  IntPoint table_offset;
  bool serve_table = false;
};

enum class SceneryCategory : std::int32_t {
  kFurniture = 0, kPaths, kPlants, kOrnaments, kTrees, kShrubs, kBillboard, kOther
};

struct SceneryDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;
  std::string sprite;
  std::string anim;
  std::int32_t category = 0;  // SceneryCategory
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t cost = 0;
  std::int32_t build_on = 0;  // terrain mask
  bool collide = false;
  std::int32_t capacity = 0;
  std::string menu;
  std::int32_t icon = 0;
  float rating = 0.0f;
  bool clean = false;
  bool repair = false;
  bool water = false;
  std::int32_t path_flag = 0;
  bool burn = false;
  bool user_remove = false;
  bool vegetation = false;
};

// The four cell layers of a building and its one-cell border.
struct BuildingFootprint {
  static constexpr int kLayers = 4;  // placement, work, depth, body
  static constexpr int kSide = 25;   // at most 23 cells and the border
  static constexpr int kMaxSize = kSide - 2;
  enum Layer { kPlacement = 0, kWork = 1, kDepth = 2, kBody = 3 };

  std::int32_t width = 0;
  std::int32_t height = 0;
  // cells[layer][row][column]; cells outside (width + 2) x (height + 2) are 0.
  std::array<std::array<std::array<std::uint32_t, kSide>, kSide>, kLayers> cells{};
};

struct BuildingAnim {
  std::string sprite;
  std::array<std::int32_t, 4> x{};  // the four corner points
  std::array<std::int32_t, 4> y{};
  bool flag = false;
};

enum class BuildingCategory : std::int32_t { kHotel = 0, kFood = 1, kLeisure = 2, kOther = 3 };

struct BuildingDef {
  std::int32_t id = 0;
  std::string key;
  std::string name;    // under 128 bytes
  std::string sprite;  // under 256 bytes
  std::int32_t icon = 0;
  std::int32_t category = 0;  // BuildingCategory
  std::int32_t build_cost = 0;
  std::int32_t refund = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t guest_capacity = 0;
  std::int32_t build_time = 0;
  std::int32_t demolish_time = 0;
  std::int32_t opening_hours = 0;  // opening-hours id
  std::int32_t max_instances = 0;
  std::int32_t attractor = 0;  // commodity family id
  std::int32_t commodity_slot_count = 0;
  std::int32_t max_queue = 0;
  // Slot vectors keep their full length; the count says how many are used.
  std::vector<std::int32_t> slot_commodities = std::vector<std::int32_t>(kBuildingCommoditySlots);
  std::vector<Range> slot_intensities = std::vector<Range>(kBuildingCommoditySlots);  // men, women
  std::vector<float> slot_daily_intensity_factors = std::vector<float>(kBuildingCommoditySlots);
  std::vector<float> slot_prices = std::vector<float>(kBuildingCommoditySlots);
  std::vector<float> slot_daily_price_factors = std::vector<float>(kBuildingCommoditySlots);
  std::vector<float> slot_costs = std::vector<float>(kBuildingCommoditySlots);
  std::int32_t staff_max = 0;
  std::int32_t staff_type_count = 0;
  std::array<std::int32_t, kBuildingStaffTypes> staff_types{};
  std::int32_t vehicle_count = 0;
  std::vector<std::int32_t> vehicles = std::vector<std::int32_t>(kBuildingVehicleSlots);
  std::int32_t vehicle_place_count = 0;
  std::vector<IntPoint> vehicle_place_offsets = std::vector<IntPoint>(kBuildingVehiclePlaces);
  std::vector<std::int32_t> vehicle_place_directions = std::vector<std::int32_t>(kBuildingVehiclePlaces);
  std::int32_t behavior = 0;  // 0 to 30
  ShortPoint serve_point;
  ShortPoint staff_point;
  std::int32_t build_on = 0;  // terrain mask without the path bit
  std::string prerequisite;   // "requires", under 64 bytes: prerequisite in the build tree
  std::string menu;           // under 32 bytes
  std::int32_t animation_count = 0;
  std::vector<BuildingAnim> animations;
  ShortPoint entrance_point;
  std::vector<std::int32_t> events = std::vector<std::int32_t>(kBuildingEventSlots);
  std::int32_t event_count = 0;
  bool has_construction_animation = false;
  std::string construction_animation;  // under 51 bytes
  std::int32_t power = 0;
  float failure_average_time = 0.0f;
  std::int32_t failure_percent = 0;
  std::int32_t failure_age = 0;
  std::string male_staff_file;    // under 64 bytes
  std::string female_staff_file;  // under 64 bytes
  std::vector<FloatPoint> walk_points;
  std::int32_t walk_point_count = 0;
  std::int32_t baseplate_count = 0;
  std::vector<std::int32_t> baseplates;
  float max_builders = 0.0f;
  std::array<std::int32_t, kBuildingTableSlots> tables{};
  std::vector<FloatPoint> table_positions = std::vector<FloatPoint>(kBuildingTableSlots);
  std::int32_t table_count = 0;
  std::shared_ptr<BuildingFootprint> footprint;  // null without one
  std::int32_t default_beer = 0;                 // set by the world script
};

struct GuestTypeDef {
  std::int32_t id = 0;
  std::string key;     // under 64 bytes
  std::string name;    // under 128 bytes; empty takes a name from the pools
  std::string sprite;  // under 256 bytes
  std::int32_t gender = 0;  // 1 female, 0 male
  float money = 0.0f;
  float swim_energy = 0.0f;
  float swim_distance = 0.0f;
  float attractive = 0.0f;
  std::int32_t default_sprite = 0;
  std::uint8_t drunk_type = 0;  // 0 none, 1 tired, 2 flirt, 3 fight, 4 vandalise
  float attractive_preference = 0.0f;
  std::uint8_t colour = 0;
  std::uint8_t nights_min = 0;
  std::uint8_t nights_max = 0;
  float litter = 0.0f;
  float decay_drunk = 0.0f;
  float decay_fight = 0.0f;
  float decay_flirt = 0.0f;
  float decay_vandalise = 0.0f;
  std::vector<Range> preferences = std::vector<Range>(kGuestPreferences);
  std::vector<Range> opinion_start = std::vector<Range>(kGuestOpinions);
  std::vector<Range> opinion_effects = std::vector<Range>(kGuestOpinions);
  std::vector<Range> tolerances = std::vector<Range>(kGuestOpinions);
  Range sleep_time;
  Range wake_time;
  std::vector<std::int32_t> maxima = std::vector<std::int32_t>(kDesireSlotCount);  // desire-slot order
  float sunburn_time = 0.0f;
  float decay_illness = 0.0f;
  float start_bladder = 0.0f;
  float start_fight = 0.0f;
  float start_flirt = 0.0f;
  float start_drunk = 0.0f;
  float start_ill = 0.0f;
  float start_sunburn = 0.0f;
  float start_vandalise = 0.0f;
};

struct WorldParams {
  // Fixed part: plain data, copied as one block when records move.
  std::uint32_t commodity_family_count = 0;
  std::uint32_t commodity_count = 0;
  std::uint32_t opening_hours_count = 0;
  std::uint32_t building_count = 0;
  std::uint32_t desire_count = 0;
  std::uint32_t staff_count = 0;
  std::uint32_t guest_type_count = 0;
  std::uint32_t vehicle_count = 0;
  std::uint32_t event_count = 0;
  std::uint32_t beer_count = 0;
  std::uint32_t fine_count = 0;
  std::uint32_t table_count = 0;
  std::uint32_t scenery_count = 0;
  // NUL-terminated guest-name keys; unused entries are all zero.
  std::array<FixedText, kNamePoolEntries> name_pool{};
  std::uint32_t male_name_count = 0;
  std::uint32_t female_name_count = 0;
  std::uint32_t surname_count = 0;

  std::vector<OpeningHoursDef> opening_hours;
  std::vector<TableDef> tables;
  std::vector<StaffDef> staff;
  std::vector<GuestTypeDef> guest_types;
  std::vector<EventDef> events;
  std::vector<BeerDef> beers;
  std::vector<FineDef> fines;
  std::vector<CommodityFamilyDef> commodity_families;
  std::vector<CommodityDef> commodities;
  std::vector<DesireDef> desires;
  std::vector<DesireSlotDef> desire_slots;  // 26 once loaded
  std::vector<VehicleDef> vehicles;
  std::vector<SceneryDef> scenery;
  std::vector<BuildingDef> buildings;

  WorldParams() = default;
  WorldParams& operator=(const WorldParams&) = delete;
  // Copies the fixed part and moves every vector.
  WorldParams(WorldParams&&) = default;
  WorldParams& operator=(WorldParams&&) = default;
  // A whole copy, asked for by name: the record is large.
  static WorldParams CopyOf(const WorldParams& params) { return WorldParams(params); }

 private:
  WorldParams(const WorldParams&) = default;
};

}  // namespace vux::tables
