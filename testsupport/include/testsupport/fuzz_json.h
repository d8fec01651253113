#pragma once
// JSON values made from a fuzz target's input: integers of both signs and
// widths, floats, booleans, texts (one of `words` or a run of letters),
// "f32:" texts, lists and objects with the members "x", "y" and "z". Deeper
// than two levels, no more lists or objects.
#include <cstdint>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "testsupport/fuzz_input.h"

namespace vux::testsupport {

inline nlohmann::json FuzzJsonValue(FuzzInput& in, int depth, std::initializer_list<const char*> words = {}) {
  switch (in.Take<std::uint8_t>() % (depth > 1 ? 6 : 8)) {
    case 0: return in.Take<std::int32_t>();
    case 1: return in.Take<std::uint64_t>();
    case 2: return static_cast<double>(in.Take<float>());
    case 3: return (in.Take<std::uint8_t>() & 1) != 0;
    case 4: {
      const std::uint8_t pick = in.Take<std::uint8_t>();
      if (words.size() != 0 && pick < 128) return words.begin()[pick % words.size()];
      return std::string(pick % 300, static_cast<char>('a' + in.Take<std::uint8_t>() % 26));
    }
    case 5: return "f32:" + std::to_string(in.Take<std::uint32_t>());
    case 6: {
      nlohmann::json list = nlohmann::json::array();
      for (unsigned n = in.Take<std::uint8_t>() % 9; n > 0 && in.More(); --n) {
        list.push_back(FuzzJsonValue(in, depth + 1, words));
      }
      return list;
    }
    default: {
      nlohmann::json object = nlohmann::json::object();
      for (const char* axis : {"x", "y", "z"})
        if (in.Take<std::uint8_t>() & 1) object[axis] = FuzzJsonValue(in, depth + 1, words);
      return object;
    }
  }
}

}  // namespace vux::testsupport
