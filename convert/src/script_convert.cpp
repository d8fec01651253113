/*
 * Decodes the object and world scripts of an installation into headed text files in the pack, and
 * writes three JSON vocabularies beside them. ConvertScripts resets the count and turns exceptions
 * into an error; Convert does the work in order: find both folders, plan and write the object
 * scripts, plan and write the world scripts, then write the vocabularies. Planning yields
 * ScriptTarget lists that are checked for clashing pack paths before their first write. A failing
 * step stops the run with false and a message in `error`, and nothing here takes back what the
 * sink has already accepted.
 */
#include "convert/script_convert.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "content/script_pack.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert/script_vocabulary.h"
#include "convert/game_executable.h"

namespace vux::convert {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view kObjectFolder = "Data/Script/Object";
constexpr std::string_view kScenarioFolder = "Data/Scenario";
constexpr std::string_view kScriptExtension = ".mvx";

std::string FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The ".mvx" files directly inside `folder`, sorted byte-wise.
bool ListScripts(const ByteSource& source, const std::string& folder, std::vector<std::string>& paths,
                 std::string& error) {
  // No value means the listing failed; an empty list is a valid result and leaves `paths` empty
  // for the caller to judge.
  const std::optional<std::vector<DirEntry>> entries = source.List(folder);
  if (!entries) {
    error = "cannot list " + source.Describe(folder);
    return false;
  }
  paths.clear();
  for (const DirEntry& entry : *entries) {
    // The extension starts at the last dot, so "Bar.MVX" is taken and "Bar.mvx.bak" is not. A dot
    // at position 0 is refused because nothing would be left to name the output.
    const std::size_t dot = entry.name.rfind('.');
    if (entry.is_directory || dot == std::string::npos || dot == 0) continue;
    if (!ascii::EqualsNoCase(std::string_view(entry.name).substr(dot), kScriptExtension)) continue;
    paths.push_back(folder + "/" + entry.name);
  }
  // Sorting makes the write order, and which of two clashing files is named first, independent of
  // the order the listing came in.
  std::sort(paths.begin(), paths.end());
  return true;
}

// A failed read passes its error on unchanged, while a decoding error knows only a byte position
// and gets the file name put in front.
bool ReadScriptFile(const ByteSource& source, const std::string& path, std::string& text, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(source, path, kScriptCap, bytes, error)) return false;
  if (DecodeScript(bytes, text, error)) return true;
  error = FileName(path) + ": " + error;
  return false;
}

// The header for `kind` goes before the decoded text in one string, so the sink gets a whole file
// in one call. The count rises only after that call succeeds.
bool WriteScript(const ByteSource& source, PackSink& sink, const std::string& from, const std::string& to,
                 script_pack::Kind kind, int& count, std::string& error) {
  std::string text;
  if (!ReadScriptFile(source, from, text, error)) return false;
  std::string file(script_pack::Header(kind));
  file += text;
  if (!sink.WriteText(to, file, error)) return false;
  ++count;
  return true;
}

// One script of the installation, how messages name it, and the pack path
// it converts to.
struct ScriptTarget {
  std::string from;
  std::string label;
  std::string to;
};

// Refuses two inputs that would land on one pack path (names differing only
// in case), which would otherwise overwrite each other silently.
bool CheckDistinctTargets(const std::vector<ScriptTarget>& targets, std::string& error) {
  // Keys and pointers refer into `targets`, so the vector must not change while the map is in use.
  std::map<std::string_view, const ScriptTarget*> seen;
  for (const ScriptTarget& target : targets) {
    // A failed emplace leaves the earlier entry in place, so `at` still points to the first target
    // and the message can name both.
    const auto [at, inserted] = seen.emplace(target.to, &target);
    if (!inserted) {
      error = at->second->label + " and " + target.label + " both convert to " + target.to;
      return false;
    }
  }
  return true;
}

// Plans one output per script, for example "Bar.MVX" to "scripts/object/bar.obs". A folder without
// scripts is an error.
bool ObjectTargets(const ByteSource& source, const std::string& folder, std::vector<ScriptTarget>& targets,
                   std::string& error) {
  std::vector<std::string> paths;
  if (!ListScripts(source, folder, paths, error)) return false;
  if (paths.empty()) {
    error = "no object scripts in " + source.Describe(folder);
    return false;
  }
  for (const std::string& path : paths) {
    const std::string file = FileName(path);
    // ListScripts let through only names with a dot after the first character, so the cut finds a
    // dot and leaves a stem. Only the last extension goes: "Foo.Bar.mvx" gives "foo.bar.obs".
    // Lowering can make two names equal, which the closing check catches.
    const std::string to = "scripts/object/" + ascii::ToLower(file.substr(0, file.rfind('.'))) + ".obs";
    if (!ascii::IsPackPath(to)) {
      error = file + ": does not make a pack path (" + to + ")";
      return false;
    }
    targets.push_back(ScriptTarget{path, file, to});
  }
  return CheckDistinctTargets(targets, error);
}

// Treats each subfolder as a scenario and ignores plain files beside them. One folder without an
// id, or without exactly one script, fails the whole plan. With no subfolders the plan is empty
// and still succeeds.
bool WorldTargets(const ByteSource& source, const std::string& folder, std::vector<ScriptTarget>& targets,
                  std::string& error) {
  const std::optional<std::vector<DirEntry>> entries = source.List(folder);
  if (!entries) {
    error = "cannot list " + source.Describe(folder);
    return false;
  }
  std::vector<std::string> scenarios;
  for (const DirEntry& entry : *entries) {
    if (entry.is_directory) scenarios.push_back(folder + "/" + entry.name);
  }
  std::sort(scenarios.begin(), scenarios.end());
  for (const std::string& scenario : scenarios) {
    const std::string name = FileName(scenario);
    std::string id;
    // Two folders that yield the same id would share one world.wsc path; CheckDistinctTargets
    // refuses them at the end.
    if (!script_pack::ScenarioId(name, id)) {
      error = "scenario folder " + name + " has no id (expected Scenario<n> or SandScenario<n>)";
      return false;
    }
    std::vector<std::string> scripts;
    if (!ListScripts(source, scenario, scripts, error)) return false;
    // The pack path has no part taken from the script's own name, so there is room for just one
    // script per scenario.
    if (scripts.size() != 1) {
      error = name + ": expected one .mvx script, found " + std::to_string(scripts.size());
      return false;
    }
    // The label carries the folder name because scripts of different scenarios may have the same
    // file name.
    targets.push_back(ScriptTarget{scripts.front(), name + "/" + FileName(scripts.front()), "scenarios/" + id + "/world.wsc"});
  }
  return CheckDistinctTargets(targets, error);
}

// Keeps the rows in table order. Each inner pair starts with a string, which is what makes the
// JSON library build an object here and not an array.
ordered_json NameRows(const std::vector<ScriptName>& rows) {
  ordered_json array = ordered_json::array();
  for (const ScriptName& row : rows) array.push_back(ordered_json{{"id", row.id}, {"name", row.name}});
  return array;
}

// Indents by one space and ends with a newline. The ordered JSON type keeps members in insertion
// order, so reordering assignments changes the output text.
std::string VocabularyText(const ordered_json& document) { return document.dump(1) + "\n"; }

// Both tables come out of the game executable before the first write, so a failure to read, parse
// or extract leaves no vocabulary written.
bool WriteVocabularies(const ByteSource& source, PackSink& sink, std::string& error) {
  std::string path;
  std::vector<std::uint8_t> bytes;
  if (!ReadGameExecutable(source, path, bytes, error)) return false;
  // The bytes move into the parsed file here; `bytes` must not be read afterwards.
  const std::optional<PeFile> pe = PeFile::Parse(std::move(bytes), error);
  if (!pe) return false;
  ScriptTables tables;
  if (!ExtractScriptVocabulary(*pe, tables, error)) return false;
  ordered_json object;
  object["format"] = "vux.object_script_vocabulary";
  object["version"] = 1;
  object["states"] = NameRows(tables.states);
  object["messages"] = NameRows(tables.messages);
  ordered_json world;
  world["format"] = "vux.world_script_vocabulary";
  world["version"] = 1;
  // World scripts get the same message rows as object scripts but no states.
  world["messages"] = object["messages"];
  // The chain stops at the first failed write, so `error` belongs to that write and the later
  // files are not attempted.
  return sink.WriteText("scripts/object_vocabulary.json", VocabularyText(object), error) &&
         sink.WriteText("scripts/world_vocabulary.json", VocabularyText(world), error) &&
         sink.WriteText("scripts/feedback_vocabulary.json", FeedbackVocabularyJson(), error);
}

bool Convert(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  const std::optional<std::string> objects = FindFile(source, kObjectFolder);
  const std::optional<std::string> scenarios = FindFile(source, kScenarioFolder);
  // Both folders must exist before anything is written.
  if (!objects || !scenarios) {
    error = "no Data/Script/Object or Data/Scenario in the installation";
    return false;
  }
  std::vector<ScriptTarget> object_targets;
  if (!ObjectTargets(source, *objects, object_targets, error)) return false;
  for (const ScriptTarget& t : object_targets) {
    if (!WriteScript(source, sink, t.from, t.to, script_pack::kObject, count, error)) return false;
  }
  std::vector<ScriptTarget> world_targets;
  // This plan is made after the object scripts went out, so a bad scenario folder is reported with
  // those scripts already written and counted.
  if (!WorldTargets(source, *scenarios, world_targets, error)) return false;
  for (const ScriptTarget& t : world_targets) {
    if (!WriteScript(source, sink, t.from, t.to, script_pack::kWorld, count, error)) return false;
  }
  return WriteVocabularies(source, sink, error);
}

// Builds the document from constants alone. In two of the tables the position of a word decides
// its number, so inserting or reordering entries renumbers those that follow.
ordered_json FeedbackVocabulary() {
  static constexpr const char* kCommodityKeys[] = {
      "FEEDBACK_ACCOMMODATION", "FEEDBACK_ALCOHOL",    "FEEDBACK_AMUSEMENT",   "FEEDBACK_FIRSTAID",
      "FEEDBACK_HEADACHE",      "FEEDBACK_MEALS",      "FEEDBACK_PARTYFUN",    "FEEDBACK_SHOWER",
      "FEEDBACK_SNACKS",        "FEEDBACK_SOFTDRINKS", "FEEDBACK_SOUVENIRS",   "FEEDBACK_SPORTSFUN",
      "FEEDBACK_SUNBATHING",    "FEEDBACK_SWIMMINGFUN", "FEEDBACK_TOILET",     "FEEDBACK_WATERSPORTSFUN",
      "FEEDBACK_STROLLAROUND",  "FEEDBACK_LEAVERESORT", "FEEDBACK_VANDALISE",  "FEEDBACK_FIGHT",
      "FEEDBACK_FLIRT",         "FEEDBACK_UMBRELLAS",  "FEEDBACK_SUNTANLOTION", "FEEDBACK_HARDSEX",
      "FEEDBACK_SLEEP",         "FEEDBACK_SCARED"};
  // Numbered from 3 in this order: MESS_TYPE_SCENERY is 3, MESS_TYPE_GUEST is 5 and
  // MESS_TYPE_SECURITYGUARD is 13.
  static constexpr const char* kTypedWords[] = {
      "MESS_TYPE_SCENERY", "MESS_TYPE_BUILDING", "MESS_TYPE_GUEST",   "MESS_TYPE_VEHICLE",
      "MESS_TYPE_STAFF",   "MESS_TYPE_LIFEGUARD", "MESS_TYPE_MECHANIC", "MESS_TYPE_REP",
      "MESS_TYPE_BUILDER", "MESS_TYPE_CLEANER",  "MESS_TYPE_SECURITYGUARD"};
  // Columns are class, key and message type. The third must repeat a word of kTypedWords; nothing
  // checks this.
  static constexpr const char* kMissingStaff[][3] = {
      {"Cleaner", "FEEDBACK_NO_CLEANERS", "MESS_TYPE_CLEANER"},
      {"Rep", "FEEDBACK_NO_REPS", "MESS_TYPE_REP"},
      {"Mechanic", "FEEDBACK_NO_MECHANICS", "MESS_TYPE_MECHANIC"},
      {"SecurityGuard", "FEEDBACK_NO_SECURITY", "MESS_TYPE_SECURITYGUARD"},
      {"Lifeguard", "FEEDBACK_NO_LIFEGUARDS", "MESS_TYPE_LIFEGUARD"}};
  // The index becomes `hire_type`: Cleaner is 0 and SecurityGuard is 5.
  static constexpr const char* kProfessions[] = {"Cleaner", "Builder", "Mechanic", "Rep", "Lifeguard", "SecurityGuard"};

  ordered_json document;
  document["format"] = "vux.feedback_vocabulary";
  document["version"] = 1;
  document["commodity_keys"] = ordered_json::array();
  for (const char* key : kCommodityKeys) document["commodity_keys"].push_back(key);
  ordered_json types = ordered_json::array();
  // These two words carry a "silences" member in place of a type number, so a reader must accept
  // both row shapes.
  types.push_back(ordered_json{{"word", "MESS_TYPE_WORLD"}, {"silences", "world"}});
  types.push_back(ordered_json{{"word", "MESS_TYPE_OBJECT"}, {"silences", "object"}});
  int type = 3;
  for (const char* word : kTypedWords) types.push_back(ordered_json{{"word", word}, {"type", type++}});
  document["message_types"] = std::move(types);
  document["missing_staff"] = ordered_json::array();
  for (const auto& row : kMissingStaff) {
    document["missing_staff"].push_back(ordered_json{{"class", row[0]}, {"key", row[1]}, {"type", row[2]}});
  }
  document["professions"] = ordered_json::array();
  int hire_type = 0;
  for (const char* name : kProfessions) {
    document["professions"].push_back(ordered_json{{"name", name}, {"hire_type", hire_type++}});
  }
  return document;
}

}  // namespace

// Each stored byte is the bitwise complement of an ASCII character: 0xBE becomes 0x41, "A". On
// failure `text` holds whatever was decoded before the bad byte, so use it only after true.
bool DecodeScript(std::span<const std::uint8_t> bytes, std::string& text, std::string& error) {
  text.clear();
  if (bytes.empty()) {
    error = "script is empty";
    return false;
  }
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A clear top bit would turn into a set one: 0x41 would decode to 0xBE, which is outside
    // ASCII.
    if ((bytes[i] & 0x80) == 0) {
      error = "byte " + std::to_string(i) + " is not ASCII";
      return false;
    }
    // The complement is computed as an int and comes out negative; the inner cast cuts it back to
    // its low eight bits.
    text.push_back(static_cast<char>(static_cast<std::uint8_t>(~bytes[i])));
  }
  return true;
}

// After false, `count` still tells how many scripts were written before the failure.
bool ConvertScripts(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  count = 0;
  try {
    return Convert(source, sink, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

std::string FeedbackVocabularyJson() { return VocabularyText(FeedbackVocabulary()); }

}  // namespace vux::convert
