// The script tokenizer.
#include "world/path_tile_script.h"

namespace vux::path_tile_script {

namespace {

// Stops on the newline, not past it; SkipBlank then takes it as whitespace.
std::size_t SkipLine(const char* text, std::size_t i) {
  while (text[i] != '\0' && text[i] != '\n') ++i;
  return i;
}

// Whitespace and comments from `i` on.
std::size_t SkipBlank(const char* text, std::size_t i) {
  // Whitespace and '/' sort below '0', so digits, letters and ';' end the loop at once. The cast
  // keeps bytes above 127 from turning negative and entering it.
  while (text[i] != '\0' && static_cast<unsigned char>(text[i]) < '0') {
    if (IsSpace(text[i])) {
      ++i;
    } else if (text[i] == '/') {
      i = SkipLine(text, i);
    } else {
      break;
    }
  }
  return i;
}

}  // namespace

bool IsSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

std::size_t SkipComments(const char* text) {
  if (text[0] != '/') return 0;
  return SkipBlank(text, 0);
}

// Returns the offset just past the token: "ab;c" gives "ab" and 2, and reading on from there gives
// ";". An empty token means the end of the text.
std::size_t ReadToken(const char* text, std::string& token) {
  token.clear();
  std::size_t i = SkipBlank(text, 0);
  if (text[i] == ';') {
    token = ";";
    return i + 1;
  }
  const std::size_t begin = i;
  while (text[i] != '\0' && text[i] != ';' && !IsSpace(text[i])) ++i;
  token.assign(text + begin, i - begin);
  return i;
}

}  // namespace vux::path_tile_script
