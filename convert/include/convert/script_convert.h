#pragma once
// Mirtavale's logic scripts (".mvx", every byte stored bitwise complemented)
// as pack scripts: "scripts/object/<name>.obs" for each object script of
// "Data/Script/Object", "scenarios/<id>/world.wsc" for the one script of each
// folder of "Data/Scenario", and the vocabularies beside them:
// "scripts/object_vocabulary.json" (states and messages of the executable),
// "scripts/world_vocabulary.json" (its messages) and
// "scripts/feedback_vocabulary.json" (fixed). The vocabularies are written
// with one space of indentation and a final newline.
#include <cstdint>
#include <span>
#include <string>

namespace vux::convert {

class ByteSource;
class PackSink;

// Scripts larger than this are refused.
inline constexpr std::uint64_t kScriptCap = 4u << 20;

// Decodes a complemented 7-bit script: every stored byte must have its top
// bit set. Errors: "script is empty", "byte <i> is not ASCII" (i from 0). On
// failure `text` holds what was decoded so far and is not to be used.
bool DecodeScript(std::span<const std::uint8_t> bytes, std::string& text, std::string& error);

// Converts every script of the installation, then writes the vocabularies
// from "Mirtavale.exe". `count` is set to 0 first and counts the scripts
// written (not the vocabularies); what was written before a failure stays.
// Errors, besides the byte source's, the executable reader's, the vocabulary
// scan's and the sink's messages (all unchanged):
//   "no Data/Script/Object or Data/Scenario in the installation"
//   "no object scripts in <folder>"
//   "cannot list <folder>"
//   "<file name>: script is empty" / "<file name>: byte <i> is not ASCII"
//   "<file name>: does not make a pack path (<path>)"
//       the name, lowered, is not made of a-z, 0-9, '_', '.' and '-'
//   "<file A> and <file B> both convert to <path>"
//       two object scripts whose names differ only in case (for scenario
//       folders "<folder>/<file>"); checked before any script of that kind
//       is written
//   "scenario folder <name> has no id (expected Scenario<n> or SandScenario<n>)"
//   "<name>: expected one .mvx script, found <n>"
//   "Mirtavale.exe not found in <installation>"
// Any standard exception is caught and its text reported.
bool ConvertScripts(const ByteSource& source, PackSink& sink, int& count, std::string& error);

// The feedback vocabulary document's text, newline included; always the same.
std::string FeedbackVocabularyJson();

}  // namespace vux::convert
