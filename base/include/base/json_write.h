#pragma once
// Compact JSON text written by hand for the harness's dumps: strings escaped
// so that any bytes make valid JSON, floats that read back to the same float.
#include <string>
#include <string_view>

namespace vux::json_write {

// Appends `text` as a JSON string. '"' and '\' get a backslash; bytes 0x01 to
// 0x1F become \u00XX; a valid UTF-8 sequence becomes one \uXXXX escape for its
// code point (a surrogate pair above U+FFFF); a byte that does not start a
// valid sequence becomes \u00XX of its own value (read as Latin-1). Every
// other byte, 0x7F included, is copied. The text ends at its first NUL.
void AppendString(std::string& out, std::string_view text);

// Appends a float with nine significant digits ("%.9g" in the C locale: 0.1
// gives 0.100000001, 1 gives 1); an infinity or NaN, which JSON cannot hold,
// gives null.
void AppendFloat(std::string& out, float value);

}  // namespace vux::json_write
