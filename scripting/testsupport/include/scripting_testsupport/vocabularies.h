#pragma once
// The vocabularies the scripts of tests, benchmarks and fuzz targets are
// written in: messages "MSG_0" to "MSG_107" with the engine's own functions
// and values, and the states, beers and desire slots each fixture names.
#include <string>
#include <utility>
#include <vector>

#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"

namespace vux::testsupport {

inline std::vector<script_program::VocabularyEntry> NumberedMessages() {
  std::vector<script_program::VocabularyEntry> messages;
  for (int i = 0; i < 108; ++i) messages.push_back({i, "MSG_" + std::to_string(i)});
  return messages;
}

inline script_program::Vocabulary ObjectScriptVocabulary(std::vector<script_program::VocabularyEntry> states) {
  script_program::Vocabulary v;
  v.states = std::move(states);
  v.messages = NumberedMessages();
  v.functions = script_program::EngineFunctions();
  v.values = script_program::EngineValues();
  return v;
}

inline world_script_parse::Vocabulary WorldScriptVocabulary(
    std::vector<script_program::VocabularyEntry> beers = {},
    std::vector<script_program::VocabularyEntry> desire_slots = {}) {
  world_script_parse::Vocabulary v;
  v.messages = NumberedMessages();
  v.functions = world_script_parse::EngineFunctions();
  v.values = world_script_parse::EngineValues();
  v.beers = std::move(beers);
  v.desire_slots = std::move(desire_slots);
  return v;
}

}  // namespace vux::testsupport
