/*
 * Turns the installation's guest-set scripts into JSON documents in the pack. ConvertGuestSets
 * takes the entries of kScenarioGuestSets in turn, and ConvertSet finds, decodes, parses,
 * validates and writes one of them. ParseGuestSet is the step in between that needs no files:
 * ReadScript fills the records, and Document lays them out as JSON. The first failure ends the
 * run, and count then tells how many sets were written before it.
 */
#include "convert/guest_sets.h"

#include <array>
#include <bit>
#include <exception>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/float_number.h"
#include "convert/pack_sink.h"
#include "document_text.h"
#include "guest_set_record.h"

namespace vux::convert {

namespace {

using nlohmann::ordered_json;
using namespace guest_set;

// Compares the bits, so just +0 counts as zero. -0 has its sign bit set and is still written.
bool IsZero(float value) { return std::bit_cast<std::uint32_t>(value) == 0; }

ordered_json RangeJson(const Range& range) { return ordered_json::array({FloatNumber(range[0]), FloatNumber(range[1])}); }

// Only the non-zero members of a group are written.
template <std::size_t N, typename Names, typename Member>
ordered_json RangeGroup(const std::array<Range, N>& values, const Names& names, Member member) {
  ordered_json group = ordered_json::object();
  for (std::size_t i = 0; i < N; ++i) {
    // A pair is left out when both values are zero; 0 and 5 are written together as a pair.
    if (!IsZero(values[i][0]) || !IsZero(values[i][1])) group[member(names[i])] = RangeJson(values[i]);
  }
  return group;
}

// The two sizes are deduced separately, and names must have at least N entries. The callers pass
// arrays sized from the very table they name.
template <std::size_t N, std::size_t M>
ordered_json NumberGroup(const std::array<float, N>& values, const std::array<FieldName, M>& names) {
  ordered_json group = ordered_json::object();
  for (std::size_t i = 0; i < N; ++i) {
    if (!IsZero(values[i])) group[names[i].member] = FloatNumber(values[i]);
  }
  return group;
}

ordered_json LimitGroup(const std::array<std::int32_t, kLimits.size()>& values) {
  ordered_json group = ordered_json::object();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Negative limits are written too; zero alone is left out.
    if (values[i] != 0) group[kLimits[i].member] = values[i];
  }
  return group;
}

// ordered_json keeps insertion order, so the order of these statements is the order of the
// document. The plain numbers, nights and times are written even when zero, unlike the members of
// the groups, and a group without members becomes an empty object.
ordered_json TypeJson(const GuestType& type) {
  ordered_json out;
  out["key"] = ascii::ToLower(type.key);
  out["name"] = type.name;
  out["gender"] = type.female ? "f" : "m";
  out["sprite"] = ascii::ToLower(type.sprite);
  out["default_sprite"] = type.default_sprite;
  out["colour"] = static_cast<unsigned>(type.colour);
  // Both ways of setting the drunk type keep it within 0..4, so the index stays inside the table.
  out["drunk_type"] = kDrunkTypes[type.drunk_type];
  for (std::size_t i = 0; i < kPlainNumbers.size(); ++i) out[kPlainNumbers[i].member] = FloatNumber(type.plain[i]);
  out["nights"] = ordered_json::array({static_cast<unsigned>(type.nights[0]), static_cast<unsigned>(type.nights[1])});
  out["sleep_time"] = RangeJson(type.sleep_time);
  out["wake_time"] = RangeJson(type.wake_time);
  const auto by_member = [](const FieldName& name) { return name.member; };
  const auto opinion = [](const OpinionName& name) { return name.member; };
  out["preferences"] = RangeGroup(type.preferences, kPreferences, by_member);
  out["tolerances"] = RangeGroup(type.tolerances, kOpinions, opinion);
  out["opinion_effects"] = RangeGroup(type.opinion_effects, kOpinions, opinion);
  out["opinion_start"] = RangeGroup(type.opinion_start, kOpinions, opinion);
  out["start"] = NumberGroup(type.start, kStarts);
  out["decay"] = NumberGroup(type.decay, kDecays);
  out["max"] = LimitGroup(type.max);
  return out;
}

ordered_json Document(const std::vector<GuestType>& types, const NamePools& pools) {
  ordered_json document;
  document["format"] = "vux.guest_set";
  document["version"] = 2;
  document["types"] = ordered_json::array();
  for (const GuestType& type : types) document["types"].push_back(TypeJson(type));
  document["names"]["surnames"] = pools.surnames;
  document["names"]["male"] = pools.male;
  document["names"]["female"] = pools.female;
  return document;
}

bool ConvertSet(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                const ScenarioGuestSet& file, std::string& error) {
  const std::string name = std::string(file.script) + ".mvx";
  const std::optional<std::string> path = FindFile(source, "Data/Script/" + name);
  if (!path) {
    error = "missing installation Data/Script/" + name;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(source, *path, kGuestSetCap, bytes, error)) return false;
  std::string text(bytes.size(), '\0');
  // The file stores each character with all its bits flipped: 0xDD becomes 0x22, the quote. The
  // complement is computed as an int, and the cast keeps its low 8 bits.
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<char>(~bytes[i]);
  ordered_json document;
  if (!ParseGuestSet(text, document, error)) {
    // The parser does not know the file name, so it is added here. Decoding keeps the length, so a
    // byte position in the message is also the position in the file.
    error = name + ": " + error;
    return false;
  }
  // Comes before the write, so a document that breaks the schema does not reach the sink.
  if (!formats::ValidateDocument(registry, "vux.guest_set", document, error)) return false;
  return sink.WriteText("guests/" + std::string(file.set) + ".json", DocumentText(document), error);
}

}  // namespace

// Assigns the document on success; on failure the caller's document stays as it was.
bool ParseGuestSet(std::string_view text, ordered_json& document, std::string& error) {
  std::vector<GuestType> types;
  NamePools pools;
  if (!ReadScript(text, types, pools, error)) return false;
  document = Document(types, pools);
  return true;
}

bool ConvertGuestSets(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                      std::string& error) {
  count = 0;
  try {
    for (const ScenarioGuestSet& file : kScenarioGuestSets) {
      if (!ConvertSet(source, sink, registry, file, error)) return false;
      ++count;
    }
    return true;
  } catch (const std::exception& e) {
    // Exceptions, for instance from the JSON library, are turned into the same false and message
    // as other failures.
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
