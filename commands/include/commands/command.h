/*
 * Defines one plain record per player action and joins them in the `Command` variant, so that a
 * single value can be stored, compared or passed on whatever the action is. Code that makes a
 * command fills in a record and assigns it to a `Command`; code that receives one picks the case
 * by the variant's index. Each record carries its text name as `kName`, and `Name` gives the name
 * for a whole command. Records check nothing themselves: ranges, unknown keys and ids of objects
 * that are gone are left to the code that uses them.
 */
#pragma once
// Player commands: every change the player makes to the running resort is one
// of these 36 small values. A command never points into the world: objects are
// named by id (uint32; 4294967295 is the id -1, "none") and definitions by key.
//
// The position of a record in `Command` is its type index; the text names,
// text formatters and appliers are all indexed by it, so the order is fixed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vux::command {

// Comes first in the variant, so a default-constructed `Command` is a PlaceBuilding with an empty
// key at 0, 0.
struct PlaceBuilding {
  // Being static, the name takes no room in the record and plays no part in comparisons.
  static constexpr std::string_view kName = "place-building";
  std::string key;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dir = 0;
  // Compares the fields in order. A field added to the record is included without further work,
  // which holds for all the records here.
  bool operator==(const PlaceBuilding&) const = default;
};
// Has the same fields as PlaceBuilding but is a type of its own, so two commands with equal fields
// still differ if one places a building and the other scenery.
struct PlaceScenery {
  static constexpr std::string_view kName = "place-scenery";
  std::string key;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dir = 0;
  bool operator==(const PlaceScenery&) const = default;
};
// Carries no direction, unlike the two placing commands.
struct PaintSurface {
  static constexpr std::string_view kName = "paint-surface";
  std::string key;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PaintSurface&) const = default;
};
// Names a position, where Demolish names an object by id.
struct Dozer {
  static constexpr std::string_view kName = "dozer";
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Dozer&) const = default;
};
struct Demolish {
  static constexpr std::string_view kName = "demolish";
  // The default 0 can be a real id. A command meant to name no object has to say 4294967295.
  std::uint32_t object = 0;
  bool operator==(const Demolish&) const = default;
};
struct HireStaff {
  static constexpr std::string_view kName = "hire-staff";
  // The profession is given by text, since there is no staff id yet when the command is made.
  std::string profession;
  bool operator==(const HireStaff&) const = default;
};
struct DismissStaff {
  static constexpr std::string_view kName = "dismiss-staff";
  std::uint32_t staff = 0;
  bool operator==(const DismissStaff&) const = default;
};
struct SetStaffWage {
  static constexpr std::string_view kName = "set-staff-wage";
  std::uint32_t staff = 0;
  // Wages are whole numbers, whereas the price commands use float.
  std::int32_t wage = 0;
  bool operator==(const SetStaffWage&) const = default;
};
// The same fields as SetStaffWage; only the type tells an applier which of the two was asked for.
struct CopyStaffWage {
  static constexpr std::string_view kName = "copy-staff-wage";
  std::uint32_t staff = 0;
  std::int32_t wage = 0;
  bool operator==(const CopyStaffWage&) const = default;
};
// Start and end are kept as given: the record does not demand that start comes before end.
struct SetStaffShift {
  static constexpr std::string_view kName = "set-staff-shift";
  std::uint32_t staff = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  bool operator==(const SetStaffShift&) const = default;
};
struct SendStaff {
  static constexpr std::string_view kName = "send-staff";
  std::uint32_t staff = 0;
  // The target is a point in float coordinates, not a whole-number position as in the placing
  // commands.
  float x = 0;
  float y = 0;
  float z = 0;
  bool operator==(const SendStaff&) const = default;
};
// Both fields are object ids of the same type, so swapping them compiles without complaint; staff
// comes first.
struct SendStaffTo {
  static constexpr std::string_view kName = "send-staff-to";
  std::uint32_t staff = 0;
  std::uint32_t target = 0;
  bool operator==(const SendStaffTo&) const = default;
};
struct SetBuildingOpen {
  static constexpr std::string_view kName = "set-building-open";
  std::uint32_t building = 0;
  // Carries the wanted state and not a toggle, so applying it twice asks for the same result.
  bool open = false;
  bool operator==(const SetBuildingOpen&) const = default;
};
struct CallRepair {
  static constexpr std::string_view kName = "call-repair";
  std::uint32_t building = 0;
  bool operator==(const CallRepair&) const = default;
};
struct CallCleaner {
  static constexpr std::string_view kName = "call-cleaner";
  std::uint32_t building = 0;
  bool operator==(const CallCleaner&) const = default;
};
struct SetPrice {
  static constexpr std::string_view kName = "set-price";
  std::uint32_t building = 0;
  std::int32_t slot = 0;
  float price = 0;
  // Compares the price as a float: 0.0 equals -0.0, and a NaN price makes a command unequal even
  // to its own copy. The same goes for the other records with float fields.
  bool operator==(const SetPrice&) const = default;
};
// Kept apart from SetPrice although the fields match, so `slot` has to be read according to the
// command's type.
struct SetEventPrice {
  static constexpr std::string_view kName = "set-event-price";
  std::uint32_t building = 0;
  std::int32_t slot = 0;
  float price = 0;
  bool operator==(const SetEventPrice&) const = default;
};
struct SetBeer {
  static constexpr std::string_view kName = "set-beer";
  std::uint32_t building = 0;
  // The definition is named by key and the building by id.
  std::string key;
  bool operator==(const SetBeer&) const = default;
};
struct SetShow {
  static constexpr std::string_view kName = "set-show";
  std::uint32_t building = 0;
  std::int32_t slot = 0;
  std::string key;
  bool operator==(const SetShow&) const = default;
};
// Has no fields, so any two of them are equal; the type alone is the message.
struct ResumeGame {
  static constexpr std::string_view kName = "resume-game";
  bool operator==(const ResumeGame&) const = default;
};
struct BreakObject {
  static constexpr std::string_view kName = "break-object";
  std::uint32_t object = 0;
  bool operator==(const BreakObject&) const = default;
};
struct SetGameSpeed {
  static constexpr std::string_view kName = "set-game-speed";
  // A signed level with no limits set here, so whoever applies it has to handle values out of
  // range.
  std::int32_t level = 0;
  bool operator==(const SetGameSpeed&) const = default;
};
struct SetPaused {
  static constexpr std::string_view kName = "set-paused";
  // States the wanted condition outright, as SetBuildingOpen does, so a repeated command does not
  // flip it back.
  bool paused = false;
  bool operator==(const SetPaused&) const = default;
};

// Object controls (types 23 to 35): a dialog control set on the object `object`.
struct SetRepairInterval {
  // This record has index 23, the first of the object controls. They all have the same shape, an
  // object id and one value, and differ in whether that value is an integer or a float.
  static constexpr std::string_view kName = "set-repair-interval";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetRepairInterval&) const = default;
};
struct SetBeerStrength {
  static constexpr std::string_view kName = "set-beer-strength";
  std::uint32_t object = 0;
  // A float, while the control just before it takes an integer, so code that handles the object
  // controls alike must still keep the two kinds apart.
  float value = 0;
  bool operator==(const SetBeerStrength&) const = default;
};
struct SetBeerPrice {
  static constexpr std::string_view kName = "set-beer-price";
  std::uint32_t object = 0;
  float value = 0;
  bool operator==(const SetBeerPrice&) const = default;
};
struct SetBuildingOpenPolicy {
  static constexpr std::string_view kName = "set-building-open-policy";
  std::uint32_t object = 0;
  // An integer and not a bool, unlike `open` in SetBuildingOpen, so it can hold more than two
  // choices.
  std::int32_t value = 0;
  bool operator==(const SetBuildingOpenPolicy&) const = default;
};
struct SetBeachOpenPolicy {
  static constexpr std::string_view kName = "set-beach-open-policy";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetBeachOpenPolicy&) const = default;
};
struct SetCleanerToilets {
  static constexpr std::string_view kName = "set-cleaner-toilets";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetCleanerToilets&) const = default;
};
struct SetCleanerBins {
  static constexpr std::string_view kName = "set-cleaner-bins";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetCleanerBins&) const = default;
};
struct SetCleanerLitter {
  static constexpr std::string_view kName = "set-cleaner-litter";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetCleanerLitter&) const = default;
};
struct SetMechanicRepair {
  static constexpr std::string_view kName = "set-mechanic-repair";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetMechanicRepair&) const = default;
};
struct SetMechanicVandals {
  static constexpr std::string_view kName = "set-mechanic-vandals";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetMechanicVandals&) const = default;
};
struct SetMechanicWater {
  static constexpr std::string_view kName = "set-mechanic-water";
  std::uint32_t object = 0;
  std::int32_t value = 0;
  bool operator==(const SetMechanicWater&) const = default;
};
struct SetRepGuestTime {
  // The value is a float again from here on, after seven integer controls in a row.
  static constexpr std::string_view kName = "set-rep-guest-time";
  std::uint32_t object = 0;
  float value = 0;
  bool operator==(const SetRepGuestTime&) const = default;
};
struct SetSecurityHarshness {
  static constexpr std::string_view kName = "set-security-harshness";
  std::uint32_t object = 0;
  float value = 0;
  bool operator==(const SetSecurityHarshness&) const = default;
};

// The player command. A command that holds no type (valueless) only exists
// for a moment; Name, Format and the applier throw std::bad_variant_access on it.
using Command = std::variant<
    PlaceBuilding, PlaceScenery, PaintSurface, Dozer, Demolish, HireStaff, DismissStaff,
    SetStaffWage, CopyStaffWage, SetStaffShift, SendStaff, SendStaffTo, SetBuildingOpen,
    CallRepair, CallCleaner, SetPrice, SetEventPrice, SetBeer, SetShow, ResumeGame,
    BreakObject, SetGameSpeed, SetPaused, SetRepairInterval, SetBeerStrength, SetBeerPrice,
    SetBuildingOpenPolicy, SetBeachOpenPolicy, SetCleanerToilets, SetCleanerBins,
    SetCleanerLitter, SetMechanicRepair, SetMechanicVandals, SetMechanicWater,
    SetRepGuestTime, SetSecurityHarshness>;

// Taken from the variant itself, so tables sized by it follow the list of types.
inline constexpr std::size_t kCommandTypeCount = std::variant_size_v<Command>;
// Stops the build when a type is added or removed, as a reminder to update what is indexed by
// type. It does not notice two types changing places: swapping Dozer (3) and Demolish (4) still
// gives 36. A new type belongs at the end, where it leaves indexes 0 to 35 as they are.
static_assert(kCommandTypeCount == 36);

// The text name of the command's type ("dozer", "set-building-open-policy").
std::string_view Name(const Command& command);

}  // namespace vux::command
