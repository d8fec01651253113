// ConvertMaps: the inputs digest, the stamp that lets an unchanged
// installation skip the work, and the writer's run in between.
#include "convert/map_convert.h"

#include <exception>
#include <map>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "base/sha256.h"
#include "convert/byte_source.h"
#include "convert/map_decode.h"
#include "convert/pack_sink.h"
#include "map_writer.h"

namespace vux::convert {

namespace {

using map_conversion::kPisCap;

constexpr std::string_view kStampPath = "maps/conversion.stamp";
// Part of the stamp's header, so changing it makes existing stamps fail the comparison and forces
// a new conversion.
constexpr std::string_view kStampVersion = "1";

// Lower-case input path -> the spelling the source has it under, empty for an
// optional input that is absent.
using InputTable = std::map<std::string, std::string>;

// Enters one named file, keyed in lower case so that scenarios spelling the same path differently
// share a row. An absent optional file still gets a row, with an empty spelling, so that its later
// appearance changes the digest. An absent required file returns false, which leaves the whole run
// without a digest.
bool AddInput(const ByteSource& source, InputTable& table, const std::string& path, bool optional) {
  // An empty path means the scenario names no such file; that is accepted for optional inputs only
  // and adds no row.
  if (path.empty()) return optional;
  const std::optional<std::string> found = FindFile(source, path);
  if (!found && !optional) return false;
  table[ascii::ToLower(path)] = found.value_or(std::string());
  return true;
}

// Enters one scenario's ".pis" file and the inputs it names.
bool AddScenarioInputs(const ByteSource& source, InputTable& table, const std::string& pis_path) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  // The message is dropped because a failure while collecting inputs only costs the stamp; it does
  // not end the conversion.
  if (!ReadBoundedFile(source, pis_path, kPisCap, bytes, ignored)) return false;
  table[ascii::ToLower(pis_path)] = pis_path;
  const std::vector<pis::Entry> entries =
      pis::ParseEntries(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
  const std::string script = map_conversion::WorldScriptPath(entries);
  if (script.empty()) return false;
  using map_conversion::FindPisPath;
  return AddInput(source, table, FindPisPath(entries, "WORLD_MAPFILENAME"), false) &&
         AddInput(source, table, FindPisPath(entries, "WORLD_MAPGRID"), false) &&
         AddInput(source, table, FindPisPath(entries, "WORLD_MAPHEIGHTMAP"), true) &&
         AddInput(source, table, FindPisPath(entries, "WORLD_WATERANIM"), true) &&
         AddInput(source, table, script, false);
}

// Enters the building list, then the scenario files found exactly one folder below the scenario
// directory. Files directly in that directory and folders nested deeper are passed over.
bool CollectInputs(const ByteSource& source, InputTable& table) {
  const std::optional<std::string> list = FindFile(source, map_conversion::kBuildingListPath);
  const std::optional<std::string> dir = FindFile(source, map_conversion::kScenarioDir);
  const std::optional<std::vector<DirEntry>> entries = dir ? source.List(*dir) : std::nullopt;
  if (!list || !entries) return false;
  table[ascii::ToLower(*list)] = *list;
  for (const DirEntry& entry : *entries) {
    if (!entry.is_directory) continue;
    const std::string folder = *dir + "/" + entry.name;
    const std::optional<std::vector<DirEntry>> files = source.List(folder);
    // An unlisted folder fails the collection instead of being skipped, since a digest without its
    // files would not notice changes to them.
    if (!files) return false;
    for (const DirEntry& file : *files) {
      if (file.is_directory || !map_conversion::IsPisName(file.name)) continue;
      if (!AddScenarioInputs(source, table, folder + "/" + file.name)) return false;
    }
  }
  return true;
}

// SHA-256 over one line per input in key order; nothing when an input is
// missing or unreadable, and the conversion then runs without a stamp.
std::optional<std::string> InputsDigest(const ByteSource& source) {
  InputTable table;
  if (!CollectInputs(source, table)) return std::nullopt;
  sha256::Hasher hasher;
  // The map iterates in key order, so the digest does not depend on the order in which the source
  // lists its files.
  for (const auto& [key, spelling] : table) {
    std::string line = key;
    if (spelling.empty()) {
      line += " absent\n";
    } else {
      std::vector<std::uint8_t> bytes;
      std::string ignored;
      if (!ReadBoundedFile(source, spelling, kMapSourceByteCap, bytes, ignored)) return std::nullopt;
      line += " " + std::to_string(bytes.size()) + " " + sha256::Hex(bytes) + "\n";
    }
    hasher.Update(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(line.data()), line.size()));
  }
  return hasher.HexDigest();
}

// Whether the stored stamp begins with `header`, ends with "end", and every
// line between names a file that the sink still lists.
bool StampIsCurrent(const PackSink& sink, const std::string& header) {
  const std::optional<std::vector<std::uint8_t>> stored = sink.Read(kStampPath);
  if (!stored) return false;
  const std::string stamp(stored->begin(), stored->end());
  // The header ends with a line feed, which may also serve as the one that opens "\nend\n". A
  // stamp without outputs is therefore exactly the header plus the four bytes "end\n".
  if (stamp.size() < header.size() + 4 || !stamp.starts_with(header) || !stamp.ends_with("\nend\n")) return false;
  const std::vector<std::string> listed = sink.Files();
  // The transparent comparison lets the loop look up a string_view without building a string for
  // each line.
  const std::set<std::string, std::less<>> files(listed.begin(), listed.end());
  std::size_t at = header.size();
  // Index of the closing "end\n". The byte before it is a line feed, so the search below finds one
  // before this point for each line.
  const std::size_t end_line = stamp.size() - 4;
  while (at < end_line) {
    const std::size_t feed = stamp.find('\n', at);
    const std::string_view line = std::string_view(stamp).substr(at, feed - at);
    // The five bytes of "file " are cut off and the rest must match a listed path exactly. Only
    // the name is compared, not the file's content.
    if (line.size() < 5 || !line.starts_with("file ") || files.count(line.substr(5)) == 0) return false;
    at = feed + 1;
  }
  return at == end_line;
}

// Writes the format that StampIsCurrent parses, so the two must change together.
std::string StampText(const std::string& header, const std::set<std::string>& outputs) {
  std::string text = header;
  for (const std::string& path : outputs) text += "file " + path + "\n";
  return text + "end\n";
}

// Skips the work when the stamp matches; otherwise removes the stamp, runs the writer and stores a
// new stamp last. A stamp is thus written only after a run that succeeded.
bool Convert(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& written,
             std::string& error, const MapProgress& progress, bool* up_to_date, int jobs,
             const UnitExchange* exchange) {
  map_conversion::Writer writer(source, sink, registry, written, error, progress, jobs, exchange);
  // A shard neither reads nor writes the stamp: the coordinator owns it.
  if (exchange != nullptr && exchange->shard != nullptr) return writer.Run();
  // Taken before the writer runs: if an input changes during the run, the stamp keeps the earlier
  // digest and the next call converts again.
  const std::optional<std::string> digest = InputsDigest(source);
  const std::string header =
      digest ? "vux.map output " + std::string(kStampVersion) + "\ninputs " + *digest + "\n" : std::string();
  // Without a digest the header is empty and would match the start of any stamp, so the stored one
  // must not be consulted.
  if (!header.empty() && StampIsCurrent(sink, header)) {
    if (up_to_date != nullptr) *up_to_date = true;
    return true;
  }
  // Must happen before the writer changes outputs, or a run that fails halfway would leave an old
  // stamp vouching for a mixed set of files.
  if (!sink.Remove(kStampPath)) {
    error = "cannot remove " + sink.Describe(kStampPath);
    return false;
  }
  if (!writer.Run()) return false;
  if (header.empty()) return true;
  return sink.WriteText(kStampPath, StampText(header, writer.outputs), error);
}

}  // namespace

// Resets both results first, so a caller reusing its variables sees no values from an earlier
// call. Standard exceptions from the conversion are turned into an error message and false.
bool ConvertMaps(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& written,
                 std::string& error, const MapProgress& progress, bool* up_to_date, int jobs,
                 const UnitExchange* exchange) {
  written = 0;
  if (up_to_date != nullptr) *up_to_date = false;
  try {
    return Convert(source, sink, registry, written, error, progress, up_to_date, jobs, exchange);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
