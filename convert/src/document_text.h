#pragma once
// The text of a converted JSON document: two-space indentation and a final
// line feed. Dumping throws nlohmann's type_error for a string that is not
// valid UTF-8; the converters check their strings before they get here.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/codepage.h"

namespace vux::convert {

// Whether the bytes are UTF-8 as a JSON string needs them: the lenient
// decoder turns every bad byte into U+FFFD, so only valid text survives the
// round trip unchanged.
inline bool IsUtf8(std::string_view text) {
  return code_page::Utf16ToUtf8(code_page::Utf8ToUtf16(text)) == text;
}

inline std::string DocumentText(const nlohmann::ordered_json& document) { return document.dump(2) + "\n"; }

}  // namespace vux::convert
