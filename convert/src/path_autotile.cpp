/*
 * Turns a text table, stored with all its bits inverted, into JSON that maps each of the 256
 * combinations of eight neighbour flags to a frame number. ConvertPathAutotile restores the text
 * and calls ReadRecord until the tokens run out, and ReadRecord checks each field through
 * ReadNumber. Bad input stops the conversion with a message in `error`, and `table` is assigned
 * after the last record has passed.
 */
#include "convert/path_autotile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "script_words.h"

namespace vux::convert {

namespace {

// Eight neighbour flags, then the frame for that combination.
constexpr int kFieldsPerRecord = 9;
// Written to the JSON as -1. A record may give it as 255 or as -1, since -1 & 0xFF is 255.
constexpr std::uint8_t kNoFrame = 255;

enum class Number { kValue, kNotANumber, kOverflow };

// One "+" dropped, an optional "-", then the digits that follow; whatever
// comes after them is ignored.
Number ReadNumber(std::string_view token, std::int32_t& value) {
  // So "+-5" reads as -5 and "12ab" as 12, while "-+5" is not a number.
  if (token.starts_with('+')) token.remove_prefix(1);
  const bool negative = token.starts_with('-');
  if (negative) token.remove_prefix(1);
  // The negative side reaches one further, to -2147483648. Testing after each digit also keeps
  // `magnitude` far from overflowing its 64 bits.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  std::size_t digits = 0;
  for (; digits < token.size() && token[digits] >= '0' && token[digits] <= '9'; ++digits) {
    magnitude = magnitude * 10 + (token[digits] - '0');
    if (magnitude > limit) return Number::kOverflow;
  }
  if (digits == 0) return Number::kNotANumber;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return Number::kValue;
}

// Reads the nine fields of one record into the table; the tokens ran out
// before the record began when `ended` is set on a true return.
bool ReadRecord(ScriptWords& tokens, std::uint64_t record, std::array<std::uint8_t, 256>& frames, bool& ended,
                std::string& error) {
  unsigned mask = 0;
  for (int field = 0; field < kFieldsPerRecord; ++field) {
    const std::string_view token = tokens.Next();
    if (token.empty()) {
      // Running out of tokens is a proper end just at the first field; later it means a truncated
      // record.
      ended = field == 0;
      if (!ended) error = "pathtiles.mvx: incomplete nine-field record";
      return ended;
    }
    std::int32_t value = 0;
    switch (ReadNumber(token, value)) {
      case Number::kOverflow:
        error = "pathtiles.mvx: integer overflow";
        return false;
      case Number::kNotANumber:
        error = "pathtiles.mvx: field " + std::to_string(field + 1) + " of record " + std::to_string(record) +
                " is not a number";
        return false;
      case Number::kValue:
        break;
    }
    if (field == kFieldsPerRecord - 1) {
      // Field f sets bit f, so the record 1 0 1 0 0 0 0 0 7 stores frame 7 at index 5. The frame
      // is cut to its low byte, and a later record with the same mask replaces an earlier one.
      frames[mask] = static_cast<std::uint8_t>(value & 0xFF);
    } else if (value == 0 || value == 1) {
      mask |= static_cast<unsigned>(value) << field;
    } else {
      error = "pathtiles.mvx: neighbour is not a bit";
      return false;
    }
  }
  ended = false;
  return true;
}

}  // namespace

bool ConvertPathAutotile(std::span<const std::uint8_t> stored, nlohmann::ordered_json& table, std::string& error) {
  std::string text(stored.size(), '\0');
  // Inverts each byte: a stored 0xCE becomes 0x31, the digit '1'.
  for (std::size_t i = 0; i < stored.size(); ++i) text[i] = static_cast<char>(~stored[i]);

  ScriptWords tokens(text);
  // Masks that no record names keep frame 0.
  std::array<std::uint8_t, 256> frames{};
  std::uint64_t records = 0;
  for (bool ended = false; !ended;) {
    // Records are counted from 1 in messages.
    if (!ReadRecord(tokens, records + 1, frames, ended, error)) return false;
    if (!ended) ++records;
  }
  // Without this, an empty file would yield a table of 256 zeros.
  if (records == 0) {
    error = "pathtiles.mvx: no records";
    return false;
  }

  nlohmann::ordered_json masks = nlohmann::ordered_json::array();
  for (const std::uint8_t frame : frames) masks.push_back(frame == kNoFrame ? -1 : static_cast<int>(frame));
  table = nlohmann::ordered_json::object();
  table["masks"] = std::move(masks);
  table["full"] = kPathAutotileFullFrame;
  return true;
}

}  // namespace vux::convert
