// Fuzzes the INI reader and editor: any text must parse without fault, and a
// key set with a plain name and value must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ini.h"

namespace {

// A plain name from a few input bytes: letters and digits only.
std::string PlainName(const std::uint8_t* data, std::size_t size) {
  static constexpr char kAlphabet[] = "abcXYZ019";
  std::string name;
  for (std::size_t i = 0; i < size; ++i) name.push_back(kAlphabet[data[i] % (sizeof kAlphabet - 1)]);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t section_length = data[0] % 4;
  const std::size_t key_length = data[1] % 4;
  const std::size_t value_length = data[2] % 4;
  std::size_t used = 3 + section_length + key_length + value_length;
  if (size < used) return 0;
  const std::string section = PlainName(data + 3, section_length);
  const std::string key = PlainName(data + 3 + section_length, key_length);
  const std::string value = PlainName(data + 3 + section_length + key_length, value_length);
  const std::string_view text(reinterpret_cast<const char*>(data + used), size - used);

  (void)vux::ini::Find(text, section, key);
  // Raw names taken from the text itself exercise the matching with blanks,
  // brackets and line ends as well.
  const std::string_view raw = text.substr(0, text.size() / 2);
  (void)vux::ini::Find(text, raw, raw);
  (void)vux::ini::Set(text, raw, raw, raw);

  const std::string edited = vux::ini::Set(text, section, key, value);
  const auto found = vux::ini::Find(edited, section, key);
  if (!found || *found != value) std::abort();
  return 0;
}
