#pragma once
// Mirtavale's catalog script "Data/Script/BuildingList.mvx": every byte stored
// complemented, then double-quoted tokens ("KEYWORD" "value" ...) outside of
// which everything is ignored. A keyword splits at its first underscore into
// a prefix and a rest ("SECURITY_" and "JETTY_" keys keep their underscore);
// the prefix either opens a record ("BUILD_BAR") or names an opened record
// whose field the rest sets ("BAR_NAME" "Beach bar"). Records name each other
// by index in their list; keys are unique within a list.
//
// Numbers: int32 values are the leading decimal integer of the token (blanks,
// an optional sign, digits; no digits read as 0) and are refused outside the
// 32-bit range; int16 values are read the same way and cut to 16 bits; floats
// are read as C's atof reads them; a flag is an int32 that is not 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/world_params.h"

namespace vux::convert {

class ByteSource;

// Largest building list read; Mirtavale's own is about 100 KiB.
inline constexpr std::uint64_t kBuildingListCap = 4u << 20;

enum BuildingCategory : std::int32_t { kCategoryHotel = 0, kCategoryFood, kCategoryLeisure, kCategoryOther };
// Bits of build_on.
enum BuildOnMask : std::uint32_t {
  kBuildOnLand = 1,
  kBuildOnBeach = 2,
  kBuildOnShallowWater = 4,
  kBuildOnDeepSea = 8,
  kBuildOnPath = 128,
};
enum SceneryCategory : std::int32_t {
  kSceneryFurniture = 0,
  kSceneryPaths,
  kSceneryPlants,
  kSceneryOrnaments,
  kSceneryTrees,
  kSceneryShrubs,
  kSceneryBillboard,
  kSceneryOther
};
enum VehicleMoveType : std::int32_t { kMoveNotGiven = 0, kMovePoints = 1, kMoveBoundary = 2 };
enum ChairDirection : std::int32_t { kDirN = 0, kDirNE, kDirE, kDirSE, kDirS, kDirSW, kDirW, kDirNW };
enum BeerEffect : std::int32_t { kEffectFight = 0, kEffectFlirt, kEffectVandal, kEffectHappy, kEffectSad };

struct CommodityFamilyRecord {
  std::string key;
  std::string name;
};

struct CommodityRecord {
  std::string key;
  std::string name;
  std::int32_t family = 0;
};

struct OpeningHoursRecord {
  std::string key;
  float open = 0.0f;
  float close = 0.0f;
};

struct DesireRecord {
  std::string key;
  std::string name;
  std::vector<std::int32_t> families;  // at most 24
};

struct StaffRecord {
  std::string key;
  std::string name;
  bool female = false;
  std::int32_t wage = 0;
  std::string sprite;
  std::string script;
  std::string menu;
  std::int32_t recommended_wage = 0;
  float scale = 0.0f;
  float expectation_growth = 0.0f;
  float initial_happiness = 0.0f;
  std::int32_t hours[2] = {0, 0};
};

struct EventRecord {
  std::string key;
  float cost = 0.0f;
  float price = 0.0f;
  float male_intensity = 0.0f;
  float female_intensity = 0.0f;
};

struct BeerRecord {
  std::string key;
  std::string brand;
  std::string cocktail;
  float base_cost = 0.0f;
  float strength_cost = 0.0f;
  float alcohol_strength = 0.0f;
  float price = 0.0f;
  std::int32_t effect = 0;  // BeerEffect
};

struct FineRecord {
  std::string key;
  float cost = 0.0f;
};

struct VehicleRecord {
  std::string key;
  std::string name;
  std::string sprite;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t capacity = 0;
  float max_speed = 0.0f;
  std::string towed;
  float force = 0.0f;
  float mass = 0.0f;
  std::int32_t move_type = 0;  // VehicleMoveType
  std::string anim_set;
  std::vector<std::int32_t> staff;  // at most 2
  tables::FloatPoint creation_point;
};

struct ChairRecord {
  tables::FloatPoint pos;
  std::int32_t dir = 0;  // ChairDirection
  std::vector<std::int32_t> walk_points;
  std::optional<tables::FloatPoint> serve_point;
};

struct TableRecord {
  std::string key;
  std::string name;
  std::string table_sprite;
  std::string chair_sprite;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<tables::FloatPoint> walk_points;
  std::vector<ChairRecord> chairs;
  std::string sit_down_anim;
  std::string get_up_anim;
  std::vector<std::string> sat_down_anims;
  bool serve_table = false;
  bool has_waiter = false;
  tables::IntPoint table_offset;
  std::string waiter_sprite;
  std::string waiter_walk_anim;
  std::string waiter_serve_anim;
  std::string call_waiter_anim;
  std::string wait_waiter_anim;
};

struct SceneryRecord {
  std::string key;
  std::string name;
  std::string sprite;
  std::string anim;
  std::string menu;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t cost = 0;
  std::int32_t capacity = 0;
  std::int32_t icon = 0;
  std::int32_t category = 0;  // SceneryCategory
  std::int32_t path_flag = 0;
  std::uint32_t build_on = 0;  // BuildOnMask
  float rating = 0.0f;
  bool collide = false;
  bool clean = false;
  bool repair = false;
  bool burn = false;
  bool user_remove = false;
  bool vegetation = false;
  bool water = false;
};

struct BuildingCommodityRecord {
  std::int32_t commodity = 0;
  float intensity[2] = {0.0f, 0.0f};
  float daily_intensity_factor = 0.0f;
  float price = 0.0f;
  float daily_price_factor = 0.0f;
  float cost = 0.0f;
};

struct BuildingAnimRecord {
  std::string sprite;
  tables::IntPoint points[4];
  bool flag = false;
};

struct VehiclePlaceRecord {
  std::int32_t dir = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct TablePlaceRecord {
  std::int32_t table = 0;
  float x = 0.0f;
  float y = 0.0f;
};

struct BuildingRecord {
  std::string key;
  std::string name;
  std::string sprite;
  std::string requires_;  // the TREE line ("requires" is a C++20 keyword)
  std::string menu;
  std::string construction_anim;
  std::string male_file;
  std::string female_file;
  bool has_construction = false;
  std::int32_t icon = 0;
  std::int32_t category = 0;  // BuildingCategory
  std::int32_t cost = 0;
  std::int32_t refund = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t guest_capacity = 0;
  std::int32_t build_time = 0;
  std::int32_t demolish_time = 0;
  std::int32_t opening_hours = 0;
  std::int32_t max_instances = 0;
  std::int32_t attractor = 0;
  std::int32_t max_queue = 0;
  std::int32_t max_staff = 0;
  std::int32_t power = 0;
  std::int32_t failure_percent = 0;
  std::int32_t failure_age = 0;
  std::int32_t max_builders = 0;
  float failure_average_time = 0.0f;
  tables::ShortPoint serve_offset;
  tables::ShortPoint staff_offset;
  tables::ShortPoint entrance_offset;
  std::uint32_t build_on = 0;  // BuildOnMask
  std::vector<BuildingCommodityRecord> commodities;  // at most 5
  std::vector<std::int32_t> staff;                   // at most 10
  std::vector<std::int32_t> vehicles;                // at most 5
  std::vector<std::int32_t> events;                  // at most 5
  std::vector<std::int32_t> baseplates;
  std::vector<VehiclePlaceRecord> vehicle_places;  // at most 5
  std::vector<TablePlaceRecord> tables;            // at most 10
  std::vector<BuildingAnimRecord> anims;           // at most 8
  std::vector<tables::FloatPoint> walk_points;
};

struct BuildingList {
  std::vector<CommodityFamilyRecord> families;
  std::vector<CommodityRecord> commodities;
  std::vector<OpeningHoursRecord> opening_hours;
  std::vector<DesireRecord> desires;
  std::vector<StaffRecord> staff;
  std::vector<EventRecord> events;
  std::vector<BeerRecord> beers;
  std::vector<FineRecord> fines;
  std::vector<VehicleRecord> vehicles;
  std::vector<TableRecord> tables;
  std::vector<SceneryRecord> scenery;
  std::vector<BuildingRecord> buildings;
};

// Finds the list without ASCII case, reads it through the capped reader,
// complements it and parses it. Errors, besides ParseBuildingList's:
//   "Data/Script/BuildingList.mvx not found in <the source's description of the root>"
//   "cannot read <file>"
//   "<file>: larger than 4194304 bytes"
bool ReadBuildingList(const ByteSource& source, BuildingList& list, std::string& error);

// Parses decoded text into `list` (emptied first; on failure it holds what was
// parsed before the failing line and is not to be used). Every message is
// "BuildingList.mvx: <message>" or "BuildingList.mvx: <message> - <subject>":
//   "odd number of quotes"
//   "keyword without '_'", "guest data is not part of the catalog",
//   "unrecognized keyword prefix", "line ends early", "duplicate key"
//                                                       - the keyword
//   "unrecognized <building|vehicle|table|event|beer|fine|scenery> field",
//   "desire field is not COMFAM", "list past its capacity", "list past its count"
//                                                       - <record key>_<field keyword>
//   "<commodity family|commodity|opening hours|staff|vehicle|table|event> not found"
//                                                       - the value looked up
//   "invalid BUILDON type", "invalid scenery BUILDON", "unrecognized building
//   category", "unrecognized scenery category", "invalid movement type",
//   "invalid direction in table", "invalid beer effect", "number outside the
//   32-bit range"                                      - the value
//   "too many COMMODITY lines", "too many ANIMSPRITE lines", "too many
//   families", "too many staff", "sex isn't M or F"    - the record key
//   "WALKPOINT without NUM_WALKPOINTS", "BASEPLATETYPE without NUM_BASEPLATES",
//   "TABLE_POSY without any TABLE in the list", "building event count past its
//   slots"                                              - the building key
//   "second CAPACITY", "second NUM_WALK_PTS", "second NUM_CHAIRPOS_PTS",
//   "second NUM_SAT_DOWN_ANIM", "CHAIR_WALKPNT before CHAIR_NUM_WALKPNT",
//   "chair counts disagree", "chair walk list incomplete" - the table key
// A table place appended without a preceding TABLE line names table 0; when
// the list holds no table at all that place could name nothing, and the
// building is refused with "TABLE_POSY without any TABLE in the list".
bool ParseBuildingList(std::string_view text, BuildingList& list, std::string& error);

}  // namespace vux::convert
