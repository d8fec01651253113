// Sound-script parser over a fixed set of names: it must end with a document
// or one message ending in a byte position inside the text, and whatever it
// accepts holds no infinite or NaN number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "convert/sound_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  static const vux::convert::SoundNames names = [] {
    vux::convert::SoundNames n;
    n.samples = {"splash", "cheer", "a", "end"};
    n.sprites["gull"] = {"fly", "land"};
    n.sprites["bar"] = {"open"};
    return n;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::ordered_json document;
  std::string error;
  if (vux::convert::ParseSoundScript(text, names, document, error)) {
    if (!error.empty() || document.at("format") != "vux.sound_script") __builtin_trap();
    // Every number must have a JSON form.
    std::vector<const nlohmann::ordered_json*> stack = {&document};
    while (!stack.empty()) {
      const nlohmann::ordered_json* v = stack.back();
      stack.pop_back();
      if (v->is_number_float() && !std::isfinite(v->get<double>())) __builtin_trap();
      if (v->is_structured()) {
        for (const auto& child : *v) stack.push_back(&child);
      }
    }
  } else {
    const std::size_t at = error.rfind(" at byte ");
    if (at == std::string::npos) __builtin_trap();
    if (std::stoull(error.substr(at + 9)) > size) __builtin_trap();
  }
  return 0;
}
