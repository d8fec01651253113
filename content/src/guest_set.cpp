/*
 * Loads a guest set, made of guest types and name pools, from a pack's JSON file into the world
 * parameters. LoadPack validates the document, then fills a temporary WorldParams through ReadType
 * and FillPool, and copies the results over only when everything has succeeded. The helpers below
 * it report trouble by throwing, and LoadPack turns that into its error string. The name tables at
 * the top tie JSON member names to array positions, so their order is part of the data layout.
 */
#include "content/guest_set.h"

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/pack_path.h"
#include "content_registry.h"
#include "pack_file.h"

namespace vux::guest_set {
namespace {

using nlohmann::json;
using tables::GuestTypeDef;
using tables::Range;

// A name's position is its index in the preferences of a guest type: "alcohol" is 0 and "sleep" is
// 12. Reordering the list would silently move values to other slots.
constexpr const char* kPreferences[] = {"alcohol",    "amusement",  "meals",     "party_fun", "snacks",
                                        "soft_drinks", "souvenirs", "sports_fun", "sunbathe",  "swimming",
                                        "water_fun",  "stroll",     "sleep"};
// Shared by tolerances, opinion_effects and opinion_start, so one index means the same opinion in
// all three.
constexpr const char* kOpinions[] = {"beauty", "crowding", "attractiveness", "price", "variety", "cleanliness", "safety"};
constexpr const char* kMaxima[] = {"accommodation", "alcohol",     "amusement", "first_aid",        "headache",
                                   "meals",         "party_fun",   "shower",    "snacks",           "soft_drinks",
                                   "souvenirs",     "sports_fun",  "sunbathe",  "swim_fun",         "toilet",
                                   "water_sports_fun", "stroll",   "leave",     "vandalise",        "fight",
                                   "flirt",         "umbrellas",   "suntan",    "intimacy",         "sleep",
                                   "scared"};
// The position is the stored drunk_type number, "none" being 0 and "vandalise" 4.
constexpr const char* kDrunkTypes[] = {"none", "tired", "flirt", "fight", "vandalise"};
// These checks catch a changed count, but not a changed order.
static_assert(std::size(kPreferences) == tables::kGuestPreferences);
static_assert(std::size(kOpinions) == tables::kGuestOpinions);
static_assert(std::size(kMaxima) == tables::kDesireSlotCount);

// Guest numbers take no range checks, but the conversions must stay defined:
// a float beyond its range becomes infinite, an integer keeps its low bits.
float Float(const json& v) {
  // Converting a double outside the range of float is undefined in C++, hence the two comparisons
  // before the cast.
  const double d = v.get<double>();
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

std::int64_t Integer(const json& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // The bounds lie just inside the 64-bit limits of about 9.22e18, because casting a double
    // beyond them is undefined. Values outside are clamped by sign, and a fraction within them is
    // cut towards zero.
    if (!(d > -9.2e18 && d < 9.2e18)) return d > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  return v.get<std::int64_t>();
}

// A member of `object` as a float; absent members count as 0.
float OptionalFloat(const json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? 0.0f : Float(*it);
}

Range ReadRange(const json& pair) { return {Float(pair.at(0)), Float(pair.at(1))}; }

// Fills `out` from the ranges of a group object; positions follow `names`.
template <std::size_t N>
void ReadRanges(const json& type, const char* group, const char* const (&names)[N], std::vector<Range>& out) {
  // An absent group leaves the output as it was. The vector must already hold N elements, since
  // the assignments below index it without growing it.
  const auto it = type.find(group);
  if (it == type.end()) return;
  for (std::size_t i = 0; i < N; ++i) {
    // A missing member keeps the slot's present value and does not shift the ones after it.
    if (const auto r = it->find(names[i]); r != it->end()) out[i] = ReadRange(*r);
  }
}

std::string BoundedString(const json& value, std::size_t limit, const char* label) {
  std::string text = value.get<std::string>();
  // The limit counts bytes and leaves one free for a terminator: with a limit of 64, a key of 63
  // bytes passes and one of 64 throws.
  if (text.size() >= limit) throw std::runtime_error(std::string(label) + ": engine string capacity exceeded");
  return text;
}

// Expects a freshly constructed definition, because several optional members are written only when
// present. Numbers read through OptionalFloat become 0 when absent. The id is set by LoadPack, not
// here.
void ReadType(const json& t, GuestTypeDef& r) {
  r.key = BoundedString(t.at("key"), 64, "guest key");
  r.name = BoundedString(t.at("name"), 128, "guest name");
  r.sprite = BoundedString(t.at("sprite"), 256, "guest sprite");
  r.gender = t.at("gender") == "f" ? 1 : 0;
  if (const auto it = t.find("default_sprite"); it != t.end()) r.default_sprite = static_cast<std::int32_t>(Integer(*it));
  if (const auto it = t.find("colour"); it != t.end()) r.colour = static_cast<std::uint8_t>(Integer(*it));
  r.drunk_type = 0;
  if (const auto it = t.find("drunk_type"); it != t.end()) {
    const std::string name = it->get<std::string>();
    for (std::size_t i = 0; i < std::size(kDrunkTypes); ++i) {
      // A name not in the list leaves the 0 set above, the same number as "none".
      if (name == kDrunkTypes[i]) r.drunk_type = static_cast<std::uint8_t>(i);
    }
  }
  r.money = OptionalFloat(t, "money");
  r.litter = OptionalFloat(t, "litter");
  r.attractive = OptionalFloat(t, "attractive");
  r.attractive_preference = OptionalFloat(t, "attractive_pref");
  r.swim_energy = OptionalFloat(t, "swim_energy");
  r.swim_distance = OptionalFloat(t, "swim_dist");
  r.sunburn_time = OptionalFloat(t, "sunburn_time");
  if (const auto it = t.find("nights"); it != t.end()) {
    r.nights_min = static_cast<std::uint8_t>(Integer(it->at(0)));
    r.nights_max = static_cast<std::uint8_t>(Integer(it->at(1)));
  }
  if (const auto it = t.find("sleep_time"); it != t.end()) r.sleep_time = ReadRange(*it);
  if (const auto it = t.find("wake_time"); it != t.end()) r.wake_time = ReadRange(*it);
  ReadRanges(t, "preferences", kPreferences, r.preferences);
  ReadRanges(t, "tolerances", kOpinions, r.tolerances);
  ReadRanges(t, "opinion_effects", kOpinions, r.opinion_effects);
  ReadRanges(t, "opinion_start", kOpinions, r.opinion_start);
  // Without this group the start fields keep their defaults; with it, a member it lacks is written
  // as 0. The decay group works the same way.
  if (const auto it = t.find("start"); it != t.end()) {
    r.start_bladder = OptionalFloat(*it, "bladder");
    r.start_fight = OptionalFloat(*it, "fight");
    r.start_flirt = OptionalFloat(*it, "flirt");
    r.start_ill = OptionalFloat(*it, "ill");
    r.start_drunk = OptionalFloat(*it, "drunk");
    r.start_sunburn = OptionalFloat(*it, "sunburn");
    r.start_vandalise = OptionalFloat(*it, "vandalise");
  }
  if (const auto it = t.find("decay"); it != t.end()) {
    r.decay_drunk = OptionalFloat(*it, "drunk");
    r.decay_flirt = OptionalFloat(*it, "flirt");
    r.decay_fight = OptionalFloat(*it, "fight");
    r.decay_vandalise = OptionalFloat(*it, "vandalise");
    r.decay_illness = OptionalFloat(*it, "ill");
  }
  if (const auto it = t.find("max"); it != t.end()) {
    for (std::size_t i = 0; i < std::size(kMaxima); ++i) {
      // Only the maxima named in the document are written, each to the slot of its name in
      // kMaxima.
      if (const auto m = it->find(kMaxima[i]); m != it->end()) r.maxima[i] = static_cast<std::int32_t>(Integer(*m));
    }
  }
}

// Copies one list of names into its own section of the shared pool, beginning at slot start. The
// capacity is the length of that section, and exceeding it would run into whatever follows.
void FillPool(const json& names, const char* label, std::size_t start, std::size_t capacity,
              tables::WorldParams& out, std::uint32_t& count) {
  if (names.size() > capacity) throw std::runtime_error(std::string(label) + ": engine name pool capacity exceeded");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = BoundedString(names.at(i), tables::kFixedTextSize, label);
    // The copy adds no terminator. It relies on the pool being zero-filled and on BoundedString
    // keeping the name shorter than its slot, so at least one zero byte follows.
    std::memcpy(out.name_pool[start + i].data(), name.data(), name.size());
  }
  count = static_cast<std::uint32_t>(names.size());
}

}  // namespace

// On failure the parameters are left as they were and the error describes the file and the cause.
// On success the error string is empty.
bool LoadPack(const std::filesystem::path& pack, const char* set, tables::WorldParams& params, std::string& error) {
  error.clear();
  const std::filesystem::path path = pack_path::Resolve(pack, "guests/" + std::string(set) + ".json");
  try {
    // Inside the try block because a registry that fails to load throws too, as does an unreadable
    // or invalid document.
    const json doc = content_detail::ReadSchemaDocument(content_detail::ContentRegistry(), path, "vux.guest_set");

    // Zero-filled; large, so kept off the stack.
    auto temp = std::make_unique<tables::WorldParams>();
    const json& types = doc.at("types");
    if (types.size() > tables::kMaxGuestTypes) throw std::runtime_error("more than 20 guest types");
    temp->guest_types.assign(types.size(), GuestTypeDef{});
    for (std::size_t j = 0; j < types.size(); ++j) {
      const json& type = types.at(j);
      const std::string key = type.at("key").get<std::string>();
      // Compares the key with those of all earlier types; type 3 is checked against 0, 1 and 2.
      // The limit on the number of types keeps this pairwise search short.
      for (std::size_t k = 0; k < j; ++k) {
        if (types.at(k).at("key") == key) throw std::runtime_error("guest key appears twice");
      }
      // The id is the type's position in the document, so reordering the file renumbers the
      // guests.
      temp->guest_types[j].id = static_cast<std::int32_t>(j);
      ReadType(type, temp->guest_types[j]);
    }
    temp->guest_type_count = static_cast<std::uint32_t>(types.size());

    const json& names = doc.at("names");
    FillPool(names.at("male"), "male names", tables::kMaleNamesStart, tables::kMaxMaleNames, *temp,
             temp->male_name_count);
    FillPool(names.at("female"), "female names", tables::kFemaleNamesStart, tables::kMaxFemaleNames, *temp,
             temp->female_name_count);
    FillPool(names.at("surnames"), "surnames", tables::kSurnamesStart, tables::kMaxSurnames, *temp,
             temp->surname_count);

    // Nothing is written to the caller's parameters before this point. Only the guest and name
    // fields are replaced; the rest of the structure is untouched.
    params.guest_type_count = temp->guest_type_count;
    params.guest_types = std::move(temp->guest_types);
    params.name_pool = temp->name_pool;
    params.male_name_count = temp->male_name_count;
    params.female_name_count = temp->female_name_count;
    params.surname_count = temp->surname_count;
    return true;
  } catch (const std::exception& e) {
    error = pack_file::Describe(path, e);
    return false;
  }
}

}  // namespace vux::guest_set
