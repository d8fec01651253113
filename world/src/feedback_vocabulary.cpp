/*
 * Reads the pack's feedback vocabulary from JSON, validates it and makes it the process-wide one.
 * Loading goes from file to text to a local Vocabulary, which replaces the current one only if the
 * whole document is valid, so a failed load leaves the old one in use. The section readers share a
 * convention: null for success, otherwise a fixed error text. They run in a set order, because
 * staff rows refer to message types read before them.
 */
#include "world/feedback_vocabulary.h"

#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/file_message.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"

namespace vux::feedback {
namespace {

using nlohmann::json;

// The position gives the object type, counted from 6: ServiceStaff is 6, Rep 9, SecurityGuard 12.
// Reordering the names changes the types.
constexpr const char* kStaffClasses[] = {"ServiceStaff", "Lifeguard", "Mechanic", "Rep",
                                         "Builder",      "Cleaner",   "SecurityGuard"};
constexpr int kFirstStaffType = 6;
constexpr std::size_t kCommodityKeyCount = 26;

// Built on first use and empty until a load succeeds, so readers need no check for a missing
// vocabulary.
Vocabulary& Process() {
  static Vocabulary vocabulary;
  return vocabulary;
}

// A missing, non-text or empty member all give null. The pointer refers into the JSON row and
// lives no longer than the document.
const std::string* NonEmptyText(const json& row, const char* name) {
  const auto it = row.find(name);
  if (it == row.end() || !it->is_string()) return nullptr;
  const std::string& text = it->get_ref<const std::string&>();
  return text.empty() ? nullptr : &text;
}

// An integer member within [low, high]; a larger unsigned value is out of range.
std::optional<std::int64_t> IntegerIn(const json& row, const char* name, std::int64_t low, std::int64_t high) {
  const auto it = row.find(name);
  if (it == row.end() || !it->is_number_integer()) return std::nullopt;
  std::int64_t value = 0;
  // Compared while still unsigned, because a value of 2^63 or more would turn negative in the cast
  // and could pass as small. This needs a non-negative upper bound, which both callers give.
  if (it->is_number_unsigned()) {
    const std::uint64_t u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(high)) return std::nullopt;
    value = static_cast<std::int64_t>(u);
  } else {
    value = it->get<std::int64_t>();
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The position of a key is its slot number, so the count must match exactly. Keys read before a
// failure stay in the output; ParseVocabulary clears them.
const char* ReadCommodityKeys(const json& doc, Vocabulary& out) {
  const auto it = doc.find("commodity_keys");
  if (it == doc.end() || !it->is_array() || it->size() != kCommodityKeyCount) {
    return "commodity_keys must list one key per commodity family";
  }
  for (const json& key : *it) {
    if (!key.is_string() || key.get_ref<const std::string&>().empty()) {
      return "commodity_keys holds an empty or non-text key";
    }
    out.commodity_keys.push_back(key.get<std::string>());
  }
  return nullptr;
}

const char* ReadMessageTypes(const json& doc, Vocabulary& out) {
  const auto it = doc.find("message_types");
  if (it == doc.end() || !it->is_array()) return "message_types missing";
  for (const json& row : *it) {
    if (!row.is_object()) return "a message type has no word";
    const std::string* word = NonEmptyText(row, "word");
    if (word == nullptr) return "a message type has no word";
    MessageTypeRow parsed;
    parsed.word = *word;
    const auto type = IntegerIn(row, "type", 0, std::numeric_limits<std::int32_t>::max());
    // A valid number takes precedence over a silences member. A number outside the range, such as
    // -1, counts as absent, and the row then needs a scope to be accepted.
    if (type) {
      parsed.type = static_cast<std::int32_t>(*type);
    } else {
      const std::string* scope = NonEmptyText(row, "silences");
      if (scope != nullptr && *scope == "world") {
        parsed.world_scope = 1;
      } else if (scope != nullptr && *scope == "object") {
        parsed.object_scope = 1;
      } else {
        return "a message type needs a type number or a silences scope";
      }
    }
    out.message_types.push_back(std::move(parsed));
  }
  return nullptr;
}

// 0 can stand for an unknown name because the staff types start at 6.
int StaffClass(const std::string& name) {
  for (int i = 0; i < 7; ++i) {
    if (name == kStaffClasses[i]) return kFirstStaffType + i;
  }
  return 0;
}

// The last typed row with the word.
const MessageTypeRow* TypedRow(const Vocabulary& vocabulary, const std::string& word) {
  const MessageTypeRow* found = nullptr;
  for (const MessageTypeRow& row : vocabulary.message_types) {
    // Scoped rows are skipped since they carry no type number. Among equal words the later row
    // wins here, whereas AddScenarioMessage stops at the first.
    if (row.world_scope == 0 && row.object_scope == 0 && row.word == word) found = &row;
  }
  return found;
}

// Resolves each row's type word to its number right away, so the message types must already be in
// the output.
const char* ReadMissingStaff(const json& doc, Vocabulary& out) {
  const auto it = doc.find("missing_staff");
  if (it == doc.end() || !it->is_array()) return "missing_staff missing";
  for (const json& row : *it) {
    const std::string* name = row.is_object() ? NonEmptyText(row, "class") : nullptr;
    const std::string* key = row.is_object() ? NonEmptyText(row, "key") : nullptr;
    const std::string* type = row.is_object() ? NonEmptyText(row, "type") : nullptr;
    if (name == nullptr || key == nullptr || type == nullptr) return "a missing_staff row needs class, key and type";
    const int object_type = StaffClass(*name);
    if (object_type == 0) return "a missing_staff row names no staff class";
    const MessageTypeRow* typed = TypedRow(out, *type);
    if (typed == nullptr) return "a missing_staff row names no message type";
    out.missing_staff.push_back({object_type, *key, typed->type});
  }
  return nullptr;
}

const char* ReadProfessions(const json& doc, Vocabulary& out) {
  const auto it = doc.find("professions");
  if (it == doc.end() || !it->is_array()) return "professions missing";
  for (const json& row : *it) {
    const std::string* name = row.is_object() ? NonEmptyText(row, "name") : nullptr;
    // 0 is a valid hire type, so presence is tested through the optional and not through the
    // value.
    const auto hire = row.is_object() ? IntegerIn(row, "hire_type", 0, 5) : std::nullopt;
    if (name == nullptr || !hire) return "a profession needs a name and a hire_type of 0..5";
    out.professions.push_back({*name, static_cast<std::int32_t>(*hire)});
  }
  return nullptr;
}

const char* Read(std::string_view text, Vocabulary& out) {
  // With exceptions turned off, malformed text comes back as a discarded value and is reported
  // like the other errors.
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "not valid JSON";
  const auto format = doc.find("format");
  const auto version = doc.find("version");
  const bool format_ok = format != doc.end() && format->is_string() && *format == "vux.feedback_vocabulary";
  // The integer test refuses 1.0, which would compare equal to 1.
  const bool version_ok = version != doc.end() && version->is_number_integer() && *version == 1;
  if (!format_ok || !version_ok) return "unsupported format/version";
  if (const char* e = ReadCommodityKeys(doc, out)) return e;
  if (const char* e = ReadMessageTypes(doc, out)) return e;
  if (const char* e = ReadMissingStaff(doc, out)) return e;
  if (const char* e = ReadProfessions(doc, out)) return e;
  return nullptr;
}

}  // namespace

// The output is emptied first and again on failure, so the caller gets a complete vocabulary or an
// empty one, never part of one. The error text is empty on success.
bool ParseVocabulary(std::string_view text, Vocabulary& out, std::string& error) {
  out = Vocabulary{};
  if (const char* failure = Read(text, out)) {
    out = Vocabulary{};
    error = failure;
    return false;
  }
  error.clear();
  return true;
}

bool LoadFeedbackVocabulary(const std::u16string& game_directory) {
  const std::filesystem::path pack = os::PathFromUtf16(game_directory) / pack_path::Selected();
  const std::filesystem::path path = pack_path::Resolve(pack, "scripts/feedback_vocabulary.json");
  std::string text;
  std::string error;
  if (!os::ReadRegularFile(path, os::kDocumentLimit, text, error)) {
    log::Write("feedback vocabulary %s (%s)", "unavailable", error.c_str());
    return false;
  }
  // Parsed into a local so that the current vocabulary is untouched until everything has passed.
  Vocabulary vocabulary;
  if (!ParseVocabulary(text, vocabulary, error)) {
    log::Write("feedback vocabulary %s (%s)", "unavailable", file_message::Value(path, error).c_str());
    return false;
  }
  SetVocabulary(std::move(vocabulary));
  log::Write("feedback vocabulary loaded");
  return true;
}

const Vocabulary& CurrentVocabulary() { return Process(); }
// References from CurrentVocabulary stay valid, but pointers to strings inside the replaced
// content do not.
void SetVocabulary(Vocabulary vocabulary) { Process() = std::move(vocabulary); }

}  // namespace vux::feedback
