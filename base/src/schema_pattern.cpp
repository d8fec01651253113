/*
 * Compiles a pattern with std::regex and, where its form allows, a second time with SimpleRegex,
 * which Search then prefers; a null result means the pattern was refused.
 */
#include "schema_pattern.h"

namespace vux::json_schema::detail {

std::unique_ptr<Pattern> CompilePattern(const std::string& text) {
  if (!RegexNumbersFit(text)) return nullptr;
  std::unique_ptr<Pattern> pattern;
#if defined(__GLIBCXX__)
  try {
    pattern = std::make_unique<Pattern>(Pattern{
        text, std::regex(text, std::regex::ECMAScript | std::regex_constants::__polynomial), {}});
  } catch (const std::regex_error&) {
    // Back-references need the depth-first executor; anything else fails
    // below as well.
  }
#endif
  if (!pattern) {
    try {
      pattern = std::make_unique<Pattern>(Pattern{text, std::regex(text, std::regex::ECMAScript), {}});
    } catch (const std::regex_error&) {
      return nullptr;
    }
  }
  // This comes last because SimpleRegex::Compile may only be given patterns that std::regex has
  // accepted; an empty result leaves Search on std::regex.
  pattern->simple = SimpleRegex::Compile(text);
  return pattern;
}

bool Search(const Pattern& pattern, const std::string& text) {
  if (pattern.simple) return pattern.simple->Search(text);
  return std::regex_search(text, pattern.regex);
}
}  // namespace vux::json_schema::detail
