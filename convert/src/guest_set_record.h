/*
 * Holds the in-memory form of a guest set and the name tables that its reader and its writer
 * share. A field table is paired with arrays in GuestType of the same size, and an entry's index
 * in the table is the slot of its value there. ReadScript finds a script field in a table to learn
 * the slot to fill, and the document writer walks the same table to name the slot. Moving a table
 * entry therefore reorders the document but keeps both sides in step.
 */
#pragma once
// One declared guest type of a guest-set script, and the tables that name
// its fields in the script and in the document, in document order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vux::convert::guest_set {

struct FieldName {
  const char* field;   // in the script
  const char* member;  // in the document
};

inline constexpr std::array<FieldName, 7> kPlainNumbers = {{
    {"MONEY", "money"},
    {"LITTER", "litter"},
    {"ATTRACTIVE", "attractive"},
    {"ATTRACTIVE_PREF", "attractive_pref"},
    {"SWIM_ENERGY", "swim_energy"},
    {"SWIM_DIST", "swim_dist"},
    {"SUNBURN_TIME", "sunburn_time"},
}};

inline constexpr std::array<FieldName, 5> kDecays = {{
    {"DRUNKDECAY", "drunk"},
    {"FLIRTDECAY", "flirt"},
    {"FIGHTDECAY", "fight"},
    {"VANDALISEDECAY", "vandalise"},
    {"ILL_DECAY", "ill"},
}};

// Shares member names such as "fight" with kDecays; they do not clash because the document keeps
// the two groups in separate objects.
inline constexpr std::array<FieldName, 7> kStarts = {{
    {"START_BLADDER", "bladder"},
    {"START_FIGHT", "fight"},
    {"START_FLIRT", "flirt"},
    {"START_ILL", "ill"},
    {"START_DRUNK", "drunk"},
    {"START_SUNBURN", "sunburn"},
    {"START_VANDALISE", "vandalise"},
}};

// Each of these fields takes two script values, unlike those in the tables above, which take one.
inline constexpr std::array<FieldName, 13> kPreferences = {{
    {"ALCOHOLPREF", "alcohol"},
    {"AMUSEMENTPREF", "amusement"},
    {"MEALSPREF", "meals"},
    {"PARTYFUNPREF", "party_fun"},
    {"SNACKSPREF", "snacks"},
    {"SOFTDRINKSPREF", "soft_drinks"},
    {"SOUVENIRSPREF", "souvenirs"},
    {"SPORTSFUNPREF", "sports_fun"},
    {"SUNBATHEPREF", "sunbathe"},
    {"SWIMMINGPREF", "swimming"},
    {"WATERFUNPREF", "water_fun"},
    {"STROLLPREF", "stroll"},
    {"SLEEPPREF", "sleep"},
}};

// One opinion has three script fields, each a pair of numbers. They share one member name in three
// document groups: TOTTYTOL, TOTTY_EFFECT and TOTTY_START all appear as "attractiveness".
struct OpinionName {
  const char* member;
  const char* tolerance;
  const char* effect;
  const char* start;
};

inline constexpr std::array<OpinionName, 7> kOpinions = {{
    {"beauty", "BEAUTYTOL", "BEAUTY_EFFECT", "BEAUTY_START"},
    {"crowding", "CROWDINGTOL", "CROWDING_EFFECT", "CROWDING_START"},
    {"attractiveness", "TOTTYTOL", "TOTTY_EFFECT", "TOTTY_START"},
    {"price", "PRICETOL", "PRICE_EFFECT", "PRICE_START"},
    {"variety", "VARIETYTOL", "VARIETY_EFFECT", "VARIETY_START"},
    {"cleanliness", "CLEANLINESSTOL", "CLEANLINESS_EFFECT", "CLEANLINESS_START"},
    {"safety", "SAFETYTOL", "SAFETY_EFFECT", "SAFETY_START"},
}};

// The names after "MAX_".
inline constexpr std::array<FieldName, 26> kLimits = {{
    {"ACCOMODATION", "accommodation"},
    {"ALCOHOL", "alcohol"},
    {"AMUSEMENT", "amusement"},
    {"FIRSTAID", "first_aid"},
    {"HEADACHE", "headache"},
    {"MEALS", "meals"},
    {"PARTYFUN", "party_fun"},
    {"SHOWER", "shower"},
    {"SNACKS", "snacks"},
    {"SOFTDRINKS", "soft_drinks"},
    {"SOUVENIRS", "souvenirs"},
    {"SPORTSFUN", "sports_fun"},
    {"SUNBATHE", "sunbathe"},
    {"SWIMFUN", "swim_fun"},
    {"TOILET", "toilet"},
    {"WATERSPORTSFUN", "water_sports_fun"},
    {"STROLL", "stroll"},
    {"LEAVE", "leave"},
    {"VANDALISE", "vandalise"},
    {"FIGHT", "fight"},
    {"FLIRT", "flirt"},
    {"UMBRELLAS", "umbrellas"},
    {"SUNTAN", "suntan"},
    {"HARDSEX", "intimacy"},
    {"SLEEP", "sleep"},
    {"SCARED", "scared"},
}};

// Drunk types by number.
inline constexpr std::array<const char*, 5> kDrunkTypes = {"none", "tired", "flirt", "fight", "vandalise"};

using Range = std::array<float, 2>;

// Numbers start at zero, so a field that the script leaves out cannot be told from one set to
// zero.
struct GuestType {
  std::string key;  // as the script declared it
  std::string name;
  // Set when GENDER is read. Without it a type lacking that field would pass as male, since female
  // starts out false.
  bool has_gender = false;
  bool female = false;
  std::string sprite;
  std::int32_t default_sprite = 0;
  std::uint8_t colour = 0;
  // Index into kDrunkTypes. The writer uses it unchecked, so code that sets it must keep it within
  // 0..4.
  std::uint8_t drunk_type = 0;
  // NIGHTS_MIN, then NIGHTS_MAX.
  std::array<std::uint8_t, 2> nights{};
  std::array<float, kPlainNumbers.size()> plain{};
  Range sleep_time{};
  Range wake_time{};
  std::array<Range, kPreferences.size()> preferences{};
  std::array<Range, kOpinions.size()> tolerances{};
  std::array<Range, kOpinions.size()> opinion_effects{};
  std::array<Range, kOpinions.size()> opinion_start{};
  std::array<float, kStarts.size()> start{};
  std::array<float, kDecays.size()> decay{};
  std::array<std::int32_t, kLimits.size()> max{};
};

// Names keep their script order, and repeated names are kept too.
struct NamePools {
  std::vector<std::string> surnames;
  std::vector<std::string> male;
  std::vector<std::string> female;
};

// Reads the script's items into declared types and name pools and checks
// the types; false with the message ParseGuestSet reports.
bool ReadScript(std::string_view text, std::vector<GuestType>& types, NamePools& pools, std::string& error);

}  // namespace vux::convert::guest_set
