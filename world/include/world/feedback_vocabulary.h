#pragma once
// The feedback vocabulary, "scripts/feedback_vocabulary.json" of the pack: the
// message key of each desire slot, the message types scenarios can silence,
// the message of each missing staff class and the professions the hire
// commands name. Read once at start-up into one process-wide record.
//
// ParseVocabulary's messages, first failure wins (the output is emptied):
//  "not valid JSON", "unsupported format/version",
//  "commodity_keys must list one key per commodity family",
//  "commodity_keys holds an empty or non-text key", "message_types missing",
//  "a message type has no word", "a message type needs a type number or a
//  silences scope" (also for a type number above 2^31 - 1),
//  "missing_staff missing", "a missing_staff row needs class, key and type",
//  "a missing_staff row names no staff class", "a missing_staff row names no
//  message type", "professions missing",
//  "a profession needs a name and a hire_type of 0..5".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vux::feedback {

struct MessageTypeRow {
  std::string word;
  std::int32_t type = 0;  // 0 for a scope row
  std::uint8_t world_scope = 0;
  std::uint8_t object_scope = 0;
};

struct MissingStaffRow {
  std::int32_t object_type = 0;  // 6..12
  std::string key;
  std::int32_t type = 0;
};

struct Profession {
  std::string name;
  std::int32_t hire_type = 0;  // 0..5
};

struct Vocabulary {
  std::vector<std::string> commodity_keys;  // 26 when loaded
  std::vector<MessageTypeRow> message_types;
  std::vector<MissingStaffRow> missing_staff;
  std::vector<Profession> professions;
};

bool ParseVocabulary(std::string_view text, Vocabulary& out, std::string& error);
// Reads the selected pack's document (mod layer first) below the game
// directory; logs "feedback vocabulary loaded" or "feedback vocabulary
// unavailable (<why>)".
bool LoadFeedbackVocabulary(const std::u16string& game_directory);
const Vocabulary& CurrentVocabulary();
void SetVocabulary(Vocabulary vocabulary);

}  // namespace vux::feedback
