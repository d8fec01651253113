/*
 * Loads a pack's JSON catalog into one WorldParams record. LoadPack reads the index, then the
 * documents it lists for each kind, and converts them only once all are parsed, so a reference
 * resolves whichever kind is converted first. Conversion runs on per-kind field lists that tie a
 * JSON name to a record member or to a small reader function. An entity's id is its position in
 * the index list. Value readers throw on bad input, and LoadPack turns the exception into its
 * error text. The last good result is kept under a lock and copied while its source files stay the
 * same.
 */
#include "content/catalog.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "building_def.h"
#include "catalog_readers.h"
#include "content_registry.h"
#include "pack_file.h"

namespace vux::catalog {
namespace {

using nlohmann::json;

// Indexed by Kind, so the rows must stay in the order of its enumerators. The first column serves
// as member name in the index, as directory name below catalog and in the message for a missing
// reference; the last is the largest number of documents LoadPack accepts.
constexpr KindInfo kKinds[kKindCount] = {
    {"commodity_families", "vux.commodity_family", tables::kMaxCommodityFamilies},
    {"commodities", "vux.commodity", tables::kMaxCommodities},
    {"opening_hours", "vux.opening_hours", tables::kMaxOpeningHours},
    {"desires", "vux.desire", tables::kMaxDesires},
    {"desire_slots", "vux.desire_slot", tables::kDesireSlotCount},
    {"staff", "vux.staff", tables::kMaxStaff},
    {"events", "vux.event", tables::kMaxEvents},
    {"beers", "vux.beer", tables::kMaxBeers},
    {"fines", "vux.fine", tables::kMaxFines},
    {"vehicles", "vux.vehicle", tables::kMaxVehicles},
    {"tables", "vux.table", tables::kMaxTables},
    {"scenery", "vux.scenery", tables::kMaxScenery},
    {"buildings", "vux.building", tables::kMaxBuildings},
};

// ReadEnum stores the position in these lists, so reordering one changes the stored values:
// "vandalise" gives 2.
constexpr const char* kBeerEffects[] = {"fight", "flirt", "vandalise", "happy", "sad"};
// The vehicle reader adds 1 to the position, so "points" is stored as 1 and "boundary" as 2.
constexpr const char* kMoveTypes[] = {"points", "boundary"};
// Clockwise from north: "n" is 0, "se" is 3 and "nw" is 7.
constexpr const char* kDirections[] = {"n", "ne", "e", "se", "s", "sw", "w", "nw"};
constexpr const char* kSceneryCategories[] = {"furniture", "paths", "plants", "ornaments",
                                              "trees",     "shrubs", "billboard", "other"};

// Throws the JSON library's own type error, so a wrong type looks the same to callers whether this
// code or the library found it.
[[noreturn]] void ThrowNotNumber(const json& value) {
  throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

[[noreturn]] void ThrowOutOfRange(const json& value) {
  throw ReadError("number outside engine range: " + value.dump());
}

// Reads a number into an integer of [lo, hi]; fractions are cut toward zero.
std::int64_t ReadBoundedInteger(const json& value, std::int64_t lo, std::int64_t hi) {
  // Must come before the signed test, which is also true for unsigned values: a number above the
  // int64 maximum would turn negative there. No check against lo is needed, since each caller
  // passes a lo of 0 or less.
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) ThrowOutOfRange(value);
    return static_cast<std::int64_t>(u);
  }
  // Reached by negative integers from the parser; a -1 meant for ReadUint32 fails here because lo
  // is 0.
  if (value.is_number_integer()) {
    const std::int64_t i = value.get<std::int64_t>();
    if (i < lo || i > hi) ThrowOutOfRange(value);
    return i;
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The negated form also refuses NaN. The range is tested before the fraction is cut, so
    // 2147483647.5 is refused for an int32 and -0.5 for an unsigned type, while 32.9 passes and
    // becomes 32.
    if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) ThrowOutOfRange(value);
    return static_cast<std::int64_t>(d);
  }
  ThrowNotNumber(value);
}

// One member of a catalog record and how the document gives it: texts and
// fixed texts by JSON pointer below the document, numbers and flags by member
// name; the few members that need more are read by a function of their own.
// The fields are read in list order, so the first failure is the same one a
// hand-written reader would find first.
template <class R>
using ReadSpecial = void (*)(const LoaderState& state, const json& d, R& r);

// One entry of a field list. The type of the member pointer selects the variant alternative and
// with it the reader, so a new member of a listed type needs only a new row.
template <class R>
struct Field {
  // For text members this may be a nested path such as "waiter/sprite". For entries with a reader
  // function it is a label only: ReadFields does not look it up, and "options" or "definition"
  // need not exist in the document.
  const char* name;
  std::variant<std::string R::*, tables::FixedText R::*, float R::*, std::int32_t R::*, bool R::*, ReadSpecial<R>>
      read;
};

// Inherits the call operator of each lambda, so that std::visit can choose the one matching the
// held alternative by overload resolution.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// An absent text reads as empty, because ReadText allows it, but an absent number or flag throws
// from at(). A member that may be left out and is not a text therefore needs a reader function.
template <class R>
void ReadFields(const LoaderState& state, const json& d, R& r, std::span<const Field<R>> fields) {
  for (const Field<R>& field : fields) {
    std::visit(Overloaded{
                   [&](std::string R::*m) { r.*m = ReadText(d, std::string("/") + field.name); },
                   [&](tables::FixedText R::*m) { r.*m = ReadFixedText(d, std::string("/") + field.name); },
                   [&](float R::*m) { r.*m = ReadFloat(d.at(field.name)); },
                   [&](std::int32_t R::*m) { r.*m = ReadInt32(d.at(field.name)); },
                   [&](bool R::*m) { r.*m = ReadBool(d.at(field.name)); },
                   [&](ReadSpecial<R> special) { special(state, d, r); },
               },
               field.read);
  }
}

using tables::BeerDef;
using tables::BuildingDef;
using tables::CommodityDef;
using tables::CommodityFamilyDef;
using tables::DesireDef;
using tables::DesireSlotDef;
using tables::EventDef;
using tables::FineDef;
using tables::OpeningHoursDef;
using tables::SceneryDef;
using tables::StaffDef;
using tables::TableDef;
using tables::VehicleDef;

constexpr Field<CommodityFamilyDef> kCommodityFamilyFields[] = {
    {"key", &CommodityFamilyDef::key},
    {"name", &CommodityFamilyDef::name},
};

constexpr Field<CommodityDef> kCommodityFields[] = {
    {"key", &CommodityDef::key},
    {"name", &CommodityDef::name},
    {"family", +[](const LoaderState& s, const json& d, CommodityDef& r) {
       // Stores the family's id, which is its position in the index list, not its key.
       r.family = ReadReference(s, kCommodityFamilies, d.at("family"));
     }},
};

constexpr Field<OpeningHoursDef> kOpeningHoursFields[] = {
    {"key", &OpeningHoursDef::key},
    {"open", &OpeningHoursDef::open},
    {"close", &OpeningHoursDef::close},
};

constexpr Field<DesireDef> kDesireFields[] = {
    {"key", &DesireDef::key},
    {"name", &DesireDef::name},
    {"families", +[](const LoaderState& s, const json& d, DesireDef& r) {
       const json& families = d.at("families");
       // Count and list are filled from the same array in document order; a family named twice
       // stays twice, and an empty array gives a count of 0.
       r.family_count = static_cast<std::uint32_t>(families.size());
       for (const json& f : families) r.families.push_back(ReadReference(s, kCommodityFamilies, f));
     }},
};

constexpr Field<DesireSlotDef> kDesireSlotFields[] = {
    {"key", &DesireSlotDef::key},
    {"script_name", &DesireSlotDef::script_name},
};

// Gender is 1 for "f" and 0 for any other value, without an error, unlike members read through
// ReadEnum.
constexpr Field<StaffDef> kStaffFields[] = {
    {"key", &StaffDef::key},
    {"name", &StaffDef::name},
    {"sprite", &StaffDef::sprite},
    {"script", &StaffDef::script},
    {"menu", &StaffDef::menu},
    {"gender", +[](const LoaderState&, const json& d, StaffDef& r) { r.gender = d.at("gender") == "f" ? 1 : 0; }},
    {"wage", &StaffDef::wage},
    {"recommended_wage", &StaffDef::recommended_wage},
    {"scale", &StaffDef::scale},
    {"expectation_growth", &StaffDef::expectation_growth},
    {"initial_happiness", &StaffDef::initial_happiness},
    {"hours", +[](const LoaderState&, const json& d, StaffDef& r) {
       // A pair of start and end hour: [9, 17] gives a shift start of 9 and an end of 17. A
       // shorter array throws from at().
       const json& hours = d.at("hours");
       r.shift_start_hour = ReadInt32(hours.at(0));
       r.shift_end_hour = ReadInt32(hours.at(1));
     }},
};

constexpr Field<EventDef> kEventFields[] = {
    {"key", &EventDef::key},
    {"cost", &EventDef::cost},
    {"price", &EventDef::price},
    {"intensity", +[](const LoaderState&, const json& d, EventDef& r) {
       // The first number is for men, the second for women; swapping the two lines would go
       // unnoticed by any check here.
       const json& intensity = d.at("intensity");
       r.intensity_men = ReadFloat(intensity.at(0));
       r.intensity_women = ReadFloat(intensity.at(1));
       // Shows are offered only once the world script switches them on.
       r.available = false;
     }},
};

constexpr Field<BeerDef> kBeerFields[] = {
    {"key", &BeerDef::key},
    {"brand", &BeerDef::brand},
    {"cocktail", &BeerDef::cocktail},
    {"base_cost", &BeerDef::base_cost},
    {"strength_cost", &BeerDef::strength_cost},
    {"alcohol_strength", &BeerDef::alcohol_strength},
    {"price", &BeerDef::price},
    {"effect", +[](const LoaderState&, const json& d, BeerDef& r) {
       // The position in kBeerEffects, so "happy" is stored as 3. Beers are available from the
       // start, whereas events begin switched off.
       r.effect = ReadEnum(d.at("effect"), kBeerEffects);
       r.available = true;
     }},
};

constexpr Field<FineDef> kFineFields[] = {
    {"key", &FineDef::key},
    {"cost", &FineDef::cost},
};

constexpr Field<VehicleDef> kVehicleFields[] = {
    {"key", &VehicleDef::key},
    {"name", &VehicleDef::name},
    {"sprite", &VehicleDef::sprite},
    {"towed", &VehicleDef::towed},
    {"anim_set", &VehicleDef::anim_set},
    {"size", +[](const LoaderState&, const json& d, VehicleDef& r) { ReadSize(d, r.width, r.height); }},
    {"capacity", &VehicleDef::capacity},
    {"max_speed", &VehicleDef::max_speed},
    {"force", &VehicleDef::force},
    {"mass", &VehicleDef::mass},
    {"move_type", +[](const LoaderState&, const json& d, VehicleDef& r) {
       // Shifted by one, so a converted vehicle never holds 0 here.
       r.move_type = ReadEnum(d.at("move_type"), kMoveTypes) + 1;
     }},
    {"staff", +[](const LoaderState& s, const json& d, VehicleDef& r) {
       const auto it = d.find("staff");
       // Staff may be left out; the count and the list then keep the values of a fresh record.
       if (it == d.end()) return;
       r.staff_count = static_cast<std::int32_t>(it->size());
       for (const json& k : *it) r.staff.push_back(ReadReference(s, kStaff, k));
     }},
    {"creation_point", +[](const LoaderState&, const json& d, VehicleDef& r) {
       r.creation_point = ReadFloatPoint(d.at("creation_point"));
     }},
};

// A chair's position, direction, walk list and, for the first chairs, serve point.
void ReadChair(const json& chair, std::uint32_t j, TableDef& r) {
  // Writes by index: ReadChairs has already sized these lists to the chair count, and j lies below
  // it.
  r.chair_positions[j] = ReadFloatPoint(chair.at("pos"));
  r.chair_directions[j] = ReadEnum(chair.at("dir"), kDirections);
  const json& indices = chair.at("walk_points");
  std::vector<std::int32_t>& list = r.chair_walk_lists[j];
  // Each list begins with its own length, so the walk points [4, 7] are stored as {2, 4, 7}.
  list.push_back(static_cast<std::int32_t>(indices.size()));
  for (const json& i : indices) {
    // The walkers index the table's walk points with these: refuse what would reach past them.
    const std::int32_t index = ReadInt32(i);
    // Valid indices run from 0 to walk_point_count - 1, so the count must have been set before the
    // chairs are read.
    if (index < 0 || static_cast<std::uint32_t>(index) >= r.walk_point_count)
      throw ReadError("chair walk point " + std::to_string(index) + " is past the table's walk points");
    list.push_back(index);
  }
  // Includes the leading length entry: two walk points give a stride of 3.
  r.walk_list_stride = static_cast<std::int32_t>(list.size());
  if (const auto sp = chair.find("serve_point"); sp != chair.end()) {
    // The count equals j only if every earlier chair had a serve point. With points on chairs 0, 1
    // and 3, chair 3 finds a count of 2 and throws.
    if (j != static_cast<std::uint32_t>(r.serve_point_count)) throw ReadError("chair serve points must form a prefix");
    // Sized on the first serve point, so a table without any keeps an empty list. Otherwise there
    // is a slot for each chair, of which only the first serve_point_count are filled.
    if (r.serve_points.empty()) r.serve_points.resize(r.chair_count);
    r.serve_points[j] = ReadFloatPoint(*sp);
    ++r.serve_point_count;
  }
}

// Needs walk_point_count, which the "walk_points" entry sets; that entry must stay ahead of
// "chairs" in kTableFields.
void ReadChairs(const LoaderState&, const json& d, TableDef& r) {
  const json& chairs = d.at("chairs");
  const auto chair_count = static_cast<std::uint32_t>(chairs.size());
  r.chair_count = r.chair_count_2 = r.chair_count_3 = r.chair_count_4 = chair_count;
  // The per-chair lists get their full size first because ReadChair assigns to slots and does not
  // append.
  r.chair_positions.resize(chair_count);
  r.chair_directions.resize(chair_count);
  r.chair_walk_lists.resize(chair_count);
  for (std::uint32_t j = 0; j < chair_count; ++j) ReadChair(chairs.at(j), j, r);
}

// The members a table may leave out.
void ReadTableOptions(const LoaderState&, const json& d, TableDef& r) {
  // An option that is absent is skipped, which leaves the record's initial value in place.
  if (const auto it = d.find("sat_down_anims"); it != d.end()) {
    r.sat_down_anim_count = static_cast<std::uint32_t>(it->size());
    // Goes through ReadText with a pointer such as "/sat_down_anims/0", so these names get the
    // same code page conversion and check as other texts.
    for (std::size_t i = 0; i < it->size(); ++i) r.sat_down_anims.push_back(ReadText(d, "/sat_down_anims/" + std::to_string(i)));
  }
  if (const auto it = d.find("serve_table"); it != d.end()) r.serve_table = ReadBool(*it);
  if (const auto it = d.find("has_waiter"); it != d.end()) r.has_waiter = ReadBool(*it);
  if (const auto it = d.find("table_offset"); it != d.end()) r.table_offset = ReadIntPoint(*it);
}

// Order matters here: "walk_points" comes before "chairs", whose indices are checked against its
// count. The waiter texts sit in a nested object, and a table without that object gets empty texts
// instead of an error.
constexpr Field<TableDef> kTableFields[] = {
    {"key", &TableDef::key},
    {"name", &TableDef::name},
    {"table_sprite", &TableDef::table_sprite},
    {"chair_sprite", &TableDef::chair_sprite},
    {"sit_down_anim", &TableDef::sit_down_anim},
    {"get_up_anim", &TableDef::get_up_anim},
    {"size", +[](const LoaderState&, const json& d, TableDef& r) { ReadSize(d, r.width, r.height); }},
    {"walk_points", +[](const LoaderState&, const json& d, TableDef& r) {
       const json& walk = d.at("walk_points");
       // ReadChair uses this count as the upper bound for chair walk points.
       r.walk_point_count = static_cast<std::uint32_t>(walk.size());
       for (const json& p : walk) r.walk_points.push_back(ReadFloatPoint(p));
     }},
    {"chairs", ReadChairs},
    {"options", ReadTableOptions},
    {"waiter/sprite", &TableDef::waiter_sprite},
    {"waiter/walk_anim", &TableDef::waiter_walk_anim},
    {"waiter/serve_anim", &TableDef::waiter_serve_anim},
    {"waiter/call_anim", &TableDef::waiter_call_anim},
    {"waiter/wait_anim", &TableDef::waiter_wait_anim},
};

constexpr Field<SceneryDef> kSceneryFields[] = {
    {"key", &SceneryDef::key},
    {"name", &SceneryDef::name},
    {"sprite", &SceneryDef::sprite},
    {"anim", &SceneryDef::anim},
    {"menu", &SceneryDef::menu},
    {"category", +[](const LoaderState&, const json& d, SceneryDef& r) {
       r.category = ReadEnum(d.at("category"), kSceneryCategories);
     }},
    {"size", +[](const LoaderState&, const json& d, SceneryDef& r) { ReadSize(d, r.width, r.height); }},
    {"cost", &SceneryDef::cost},
    {"icon", &SceneryDef::icon},
    {"capacity", &SceneryDef::capacity},
    {"rating", &SceneryDef::rating},
    {"path_flag", &SceneryDef::path_flag},
    {"build_on", +[](const LoaderState&, const json& d, SceneryDef& r) { r.build_on = ReadTerrainSet(d.at("build_on")); }},
    {"collide", &SceneryDef::collide},
    {"clean", &SceneryDef::clean},
    {"repair", &SceneryDef::repair},
    {"burn", &SceneryDef::burn},
    {"user_remove", &SceneryDef::user_remove},
    {"vegetation", &SceneryDef::vegetation},
    {"water", &SceneryDef::water},
};

// The key is read here and the id is set by ConvertKind; these are the two members ReadBuildingDef
// leaves to its caller.
constexpr Field<BuildingDef> kBuildingFields[] = {
    {"key", &BuildingDef::key},
    {"definition", +[](const LoaderState& s, const json& d, BuildingDef& r) { ReadBuildingDef(s, r, d); }},
};

// Both LoadPack and Unchanged build document paths here, so a kept path and a freshly resolved one
// differ only if the resolution itself gives another file.
std::filesystem::path DocumentPath(const std::filesystem::path& pack, Kind kind, const std::string& key) {
  return pack_path::Resolve(pack, std::filesystem::path("catalog") / kKinds[kind].name / (key + ".json"));
}

// Converts every document of one kind into `records` and sets `count`;
// `context` follows the document being converted.
template <typename Record, std::size_t N>
void ConvertKind(const LoaderState& state, Kind kind, std::uint32_t& count, std::vector<Record>& records,
                 const Field<Record> (&fields)[N], std::string& context) {
  const std::vector<json>& docs = state.documents[kind];
  count = static_cast<std::uint32_t>(docs.size());
  // Starts from fresh records, so members that a document leaves out have their initial values and
  // the lists that readers append to are empty.
  records.assign(docs.size(), Record{});
  for (std::size_t i = 0; i < docs.size(); ++i) {
    // Set before any field is read, so that an exception from the readers is reported with this
    // document's path.
    context = DocumentPath(state.pack, kind, docs[i].at("key").get<std::string>()).string();
    // The same number ReadReference returns for this document, as both count positions in
    // state.documents. Sorting or filtering the records would break stored references.
    records[i].id = static_cast<std::int32_t>(i);
    // The record type is spelled out because it cannot be deduced from an array passed as a span.
    ReadFields<Record>(state, docs[i], records[i], fields);
  }
}

}  // namespace

std::span<const KindInfo, kKindCount> Kinds() { return std::span<const KindInfo, kKindCount>(kKinds); }

// Converts from UTF-8 through UTF-16 to the engine code page, then checks that nothing was lost on
// the way.
std::string ReadText(const json& document, const std::string& pointer) {
  const json::json_pointer ptr(pointer);
  // Only an absent value reads as empty; one that is present but not a string, null included,
  // throws a type error.
  if (!document.contains(ptr)) return {};
  const std::string utf8 = document.at(ptr).get<std::string>();
  std::string narrow = code_page::Narrow(code_page::Utf8ToUtf16(utf8));
  // Converts back and compares: a character replaced or dropped by the narrowing makes the two
  // differ, so a lossy text is refused and not stored altered.
  if (code_page::Utf16ToUtf8(code_page::Widen(narrow)) != utf8) {
    throw ReadError(pointer + ": text is not representable in the engine code page");
  }
  return narrow;
}

std::string ReadBoundedText(const json& document, const std::string& pointer, std::size_t limit) {
  std::string text = ReadText(document, pointer);
  // Counts bytes after conversion, so "é" takes one and not the two it has in UTF-8. Refusing a
  // size equal to the limit leaves room for a NUL: a limit of 64 admits 63 bytes.
  if (text.size() >= limit) throw ReadError(pointer + ": engine string capacity exceeded");
  return text;
}

tables::FixedText ReadFixedText(const json& document, const std::string& pointer) {
  const std::string text = ReadBoundedText(document, pointer, tables::kFixedTextSize);
  // The zeroed array supplies the NUL and the padding, since the copy below brings over only the
  // text's own bytes.
  tables::FixedText out{};
  std::memcpy(out.data(), text.data(), text.size());
  return out;
}

float ReadFloat(const json& value) {
  if (!value.is_number()) ThrowNotNumber(value);
  const double d = value.get<double>();
  // Tested before the cast, because converting a double outside float's range is undefined
  // behaviour; 1e39 is refused here.
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) ThrowOutOfRange(value);
  return static_cast<float>(d);
}

std::int32_t ReadInt32(const json& value) {
  return static_cast<std::int32_t>(ReadBoundedInteger(value, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
}

// The range check makes the narrowing cast exact: 40000 is refused, where a bare cast would give
// -25536.
std::int16_t ReadInt16(const json& value) {
  return static_cast<std::int16_t>(ReadBoundedInteger(value, std::numeric_limits<std::int16_t>::min(),
                                                      std::numeric_limits<std::int16_t>::max()));
}

std::uint32_t ReadUint32(const json& value) {
  return static_cast<std::uint32_t>(ReadBoundedInteger(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Accepts only true and false; the numbers 0 and 1 throw a type error.
bool ReadBool(const json& value) { return value.get<bool>(); }

// A pair with fewer than two elements throws from at(); elements after the second are ignored.
tables::FloatPoint ReadFloatPoint(const json& pair) { return {ReadFloat(pair.at(0)), ReadFloat(pair.at(1))}; }

tables::IntPoint ReadIntPoint(const json& pair) { return {ReadInt32(pair.at(0)), ReadInt32(pair.at(1))}; }

void ReadSize(const json& document, std::int32_t& width, std::int32_t& height) {
  const tables::IntPoint size = ReadIntPoint(document.at("size"));
  width = size.x;
  height = size.y;
}

std::int32_t ReadEnum(const json& value, std::span<const char* const> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The match is exact, case included, and a value that is not a string equals no name.
    if (value == names[i]) return static_cast<std::int32_t>(i);
  }
  throw ReadError("unrecognized enum value " + value.dump());
}

// Searches the parsed documents, not the converted records, so the target kind may be converted
// before or after the one that refers to it.
std::int32_t ReadReference(const LoaderState& state, Kind kind, const json& value) {
  const std::vector<json>& docs = state.documents[kind];
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const auto key = docs[i].find("key");
    if (key != docs[i].end() && *key == value) return static_cast<std::int32_t>(i);
  }
  throw ReadError(std::string("missing ") + kKinds[kind].name + " reference " + value.dump());
}

std::int32_t ReadTerrainSet(const json& value) {
  static constexpr const char* kNames[] = {"land", "beach", "shallow_water", "deep_sea", "path"};
  // Runs parallel to kNames: the position ReadEnum finds there picks the bit here, so both lists
  // must change together.
  static constexpr std::int32_t kBits[] = {tables::kTerrainLand, tables::kTerrainBeach, tables::kTerrainShallowWater,
                                           tables::kTerrainDeepSea, tables::kTerrainPath};
  std::int32_t mask = 0;
  // ["land", "path"] gives 1 | 128 = 129. A repeated name changes nothing, and an empty list gives
  // 0.
  for (const json& name : value) mask |= kBits[ReadEnum(name, kNames)];
  return mask;
}

namespace {

// The last catalog made, with the path and bytes of every file it was made
// from. Every World reads the catalog again (each load of a save makes one);
// when each of those files reads back the same bytes from the same path, a
// new load would make the same record, so it is copied instead.
struct KeptCatalog {
  // Kind and key are enough to resolve the path again; the path and text saved beside them are
  // what Unchanged compares against.
  struct Source {
    int kind;  // -1 for the index
    std::string key;
    std::filesystem::path path;
    std::string text;
  };
  std::filesystem::path pack;
  std::vector<Source> sources;  // in the order a load reads them
  tables::WorldParams params;
};

std::mutex& KeptLock() {
  static std::mutex lock;
  return lock;
}

// Null until a load has succeeded. Hold KeptLock while using the pointer or what it points to, as
// another thread may replace the catalog.
std::unique_ptr<KeptCatalog>& Kept() {
  static std::unique_ptr<KeptCatalog> kept;
  return kept;
}

std::filesystem::path IndexPath(const std::filesystem::path& pack) {
  return pack_path::Resolve(pack, "catalog/index.json");
}

// The paths are resolved again: a mod layer's copy may have come or gone.
bool Unchanged(const KeptCatalog& kept, const std::filesystem::path& pack) {
  if (kept.pack != pack) return false;
  std::string text;
  std::string error;
  // The index is the first source, so a changed list of keys ends the loop at once. If the index
  // is the same, the remaining sources are exactly the documents a new load would read.
  for (const KeptCatalog::Source& source : kept.sources) {
    const std::filesystem::path path =
        source.kind < 0 ? IndexPath(pack) : DocumentPath(pack, static_cast<Kind>(source.kind), source.key);
    if (path != source.path) return false;
    // A file that cannot be read counts as changed; its error text is dropped here, and the full
    // load that follows reports its own.
    if (!os::ReadRegularFile(path, os::kDocumentLimit, text, error) || text != source.text) return false;
  }
  return true;
}

}  // namespace

bool LoadPack(const std::filesystem::path& pack, tables::WorldParams& params, std::string& error) {
  error.clear();
  {
    // Held while the files are compared and the record is copied, then released before a full
    // load. Two threads may therefore load at the same time, and the one that finishes last leaves
    // its catalog kept.
    const std::lock_guard<std::mutex> lock(KeptLock());
    if (Kept() != nullptr && Unchanged(*Kept(), pack)) {
      params = tables::WorldParams::CopyOf(Kept()->params);
      return true;
    }
  }
  // Names what is being worked on for the error text: first the catalog directory, then the index,
  // and during conversion each document in turn.
  std::string context = (pack / "catalog").string();
  try {
    // The record is large (the name pool alone is 56 KiB): keep it off the stack.
    auto temp = std::make_unique<tables::WorldParams>();
    const json_schema::Registry& registry = content_detail::ContentRegistry();

    // Built up beside the load and published only at the end, so a failed load leaves the
    // previously kept catalog in place.
    auto kept = std::make_unique<KeptCatalog>();
    kept->pack = pack;
    const std::filesystem::path index_path = IndexPath(pack);
    context = index_path.string();
    // This reference is valid only until the next emplace_back, which may move the elements, so it
    // must not be used after the index has been read.
    KeptCatalog::Source& index_source = kept->sources.emplace_back(KeptCatalog::Source{-1, {}, index_path, {}});
    const json index =
        content_detail::ReadSchemaDocument(registry, index_path, "vux.catalog_index", index_source.text);

    LoaderState state;
    state.pack = pack;
    // Parses all kinds before converting any, since a reference can be resolved only against
    // documents already in state.
    for (int k = 0; k < kKindCount; ++k) {
      const KindInfo& kind = kKinds[k];
      const json& keys = index.at(kind.name);
      // Checked before this kind's documents are read; a list exactly as long as the capacity is
      // accepted.
      if (keys.size() > kind.capacity) throw ReadError(std::string(kind.name) + ": engine capacity exceeded");
      std::vector<json>& docs = state.documents[k];
      docs.reserve(keys.size());
      for (const json& element : keys) {
        const std::string key = element.get<std::string>();
        const std::filesystem::path path = DocumentPath(pack, static_cast<Kind>(k), key);
        KeptCatalog::Source& source = kept->sources.emplace_back(KeptCatalog::Source{k, key, path, {}});
        json doc = content_detail::ReadSchemaDocument(registry, path, kind.schema_id, source.text);
        // Ids follow the index while references match the key inside the document, so the two must
        // agree. The path is part of the message because context still names the index at this
        // point.
        if (doc.at("key") != key) throw ReadError(path.string() + ": key differs from index");
        docs.push_back(std::move(doc));
      }
    }

    tables::WorldParams& t = *temp;
    // The order of these calls decides which failure is reported first; references do not depend
    // on it.
    ConvertKind(state, kCommodityFamilies, t.commodity_family_count, t.commodity_families, kCommodityFamilyFields, context);
    ConvertKind(state, kCommodities, t.commodity_count, t.commodities, kCommodityFields, context);
    ConvertKind(state, kOpeningHours, t.opening_hours_count, t.opening_hours, kOpeningHoursFields, context);
    ConvertKind(state, kDesires, t.desire_count, t.desires, kDesireFields, context);
    // The capacity check above already refuses too many slots, so this one catches lists that are
    // too short.
    if (state.documents[kDesireSlots].size() != tables::kDesireSlotCount) {
      throw ReadError("desire_slots: every guest desire slot must be listed");
    }
    std::uint32_t desire_slot_count = 0;  // the record keeps no count of its own
    ConvertKind(state, kDesireSlots, desire_slot_count, t.desire_slots, kDesireSlotFields, context);
    ConvertKind(state, kStaff, t.staff_count, t.staff, kStaffFields, context);
    ConvertKind(state, kEvents, t.event_count, t.events, kEventFields, context);
    ConvertKind(state, kBeers, t.beer_count, t.beers, kBeerFields, context);
    ConvertKind(state, kFines, t.fine_count, t.fines, kFineFields, context);
    ConvertKind(state, kVehicles, t.vehicle_count, t.vehicles, kVehicleFields, context);
    ConvertKind(state, kTables, t.table_count, t.tables, kTableFields, context);
    ConvertKind(state, kScenery, t.scenery_count, t.scenery, kSceneryFields, context);
    ConvertKind(state, kBuildings, t.building_count, t.buildings, kBuildingFields, context);

    // Must come before the move below, which empties t. The kept record is a separate copy, so
    // changes the caller makes to params do not reach it.
    kept->params = tables::WorldParams::CopyOf(t);
    params = std::move(t);
    const std::lock_guard<std::mutex> lock(KeptLock());
    Kept() = std::move(kept);
    return true;
  } catch (const std::exception& e) {
    // Catches ReadError and the JSON library's errors alike. A failure in reading or converting
    // leaves params as the caller passed it, because the results went into temp.
    error = pack_file::Describe(context, e);
    return false;
  }
}

}  // namespace vux::catalog
