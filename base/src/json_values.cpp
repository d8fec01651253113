/*
 * Compares, hashes, excerpts and copies JSON values by what they mean rather than by how they are
 * stored. JsonEqual and JsonHash form a pair: whatever the first treats as equal must get the same
 * number from the second, so a change to how either handles numbers needs its match in the other.
 * PlainCopy turns order-keeping values into the plain type that the other functions take. No state
 * is shared between calls. Deep nesting is bounded in three ways: an explicit work list, a depth
 * count, or an output limit.
 */
#include "json_values.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"

namespace vux::json_schema::detail {

using json = nlohmann::json;

namespace {

// Converts the double to the integer's type, not the reverse, because a double has only 53 bits of
// precision: 9007199254740993 would round to 9007199254740992 and seem equal to it.
bool IntegerEqualsDouble(const json& integer, double d) {
  if (!std::isfinite(d) || std::floor(d) != d) return false;
  if (integer.is_number_unsigned()) {
    // The cast below is defined only within range. The bound is 2^64, which a double holds exactly
    // but the integer type does not, hence >=. A negative zero passes and becomes 0.
    if (d < 0.0 || d >= 18446744073709551616.0) return false;
    return static_cast<std::uint64_t>(d) == integer.get<std::uint64_t>();
  }
  // -2^63 itself fits the signed type and is let through; 2^63 does not.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
  return static_cast<std::int64_t>(d) == integer.get<std::int64_t>();
}

bool NumberEqual(const json& a, const json& b) {
  const bool a_float = a.is_number_float();
  const bool b_float = b.is_number_float();
  if (a_float && b_float) return a.get<double>() == b.get<double>();
  if (a_float) return IntegerEqualsDouble(b, a.get<double>());
  if (b_float) return IntegerEqualsDouble(a, b.get<double>());
  const bool a_unsigned = a.is_number_unsigned();
  const bool b_unsigned = b.is_number_unsigned();
  if (a_unsigned == b_unsigned) {
    return a_unsigned ? a.get<std::uint64_t>() == b.get<std::uint64_t>()
                      : a.get<std::int64_t>() == b.get<std::int64_t>();
  }
  const json& s = a_unsigned ? b : a;
  const json& u = a_unsigned ? a : b;
  const std::int64_t signed_value = s.get<std::int64_t>();
  // The sign is tested before the cast, since -1 would turn into 18446744073709551615 and match
  // that unsigned value.
  return signed_value >= 0 && static_cast<std::uint64_t>(signed_value) == u.get<std::uint64_t>();
}

bool ScalarEqual(const json& a, const json& b) {
  // Numbers go first because their forms have different type tags, which the next test would call
  // unequal.
  if (a.is_number() && b.is_number()) return NumberEqual(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::null:
      return true;
    case json::value_t::boolean:
      return a.get<bool>() == b.get<bool>();
    case json::value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    default:
      return a == b;
  }
}

}  // namespace

// Iterative, so that deeply nested documents cannot exhaust the stack.
bool JsonEqual(const json& a, const json& b) {
  if (!a.is_structured() || !b.is_structured()) return ScalarEqual(a, b);
  // Holds pointers into both documents, so neither may change during the comparison. Pairs are
  // taken from the back; the order does not affect the result.
  std::vector<std::pair<const json*, const json*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    // Also catches an array against an object, which ScalarEqual refuses by type, and 1 against
    // 1.0, which it accepts.
    if (x->type() != y->type() || !x->is_structured()) {
      if (!ScalarEqual(*x, *y)) return false;
      continue;
    }
    // The loops below test only the first value's end, so equal sizes are what keep the second one
    // in bounds.
    if (x->size() != y->size()) return false;
    if (x->is_array()) {
      const auto& xs = x->get_ref<const json::array_t&>();
      const auto& ys = y->get_ref<const json::array_t&>();
      for (std::size_t i = 0; i < xs.size(); ++i) pending.emplace_back(&xs[i], &ys[i]);
    } else {
      const auto& xs = x->get_ref<const json::object_t&>();
      const auto& ys = y->get_ref<const json::object_t&>();
      // The plain object type is a map sorted by name, so equal objects list their names in step,
      // whatever order they were written in.
      for (auto xi = xs.begin(), yi = ys.begin(); xi != xs.end(); ++xi, ++yi) {
        if (xi->first != yi->first) return false;
        pending.emplace_back(&xi->second, &yi->second);
      }
    }
  }
  return true;
}

namespace {

// Depends on the order of the calls. The callers' fixed seeds 7, 11 and 13 set negative integers,
// arrays and objects apart.
std::size_t HashCombine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

// At depth 0 a container gives only its kind and size: [1,2] and [3,4] then hash alike, so a match
// still has to be confirmed with JsonEqual.
std::size_t JsonHash(const json& value, int depth) {
  const std::hash<std::uint64_t> hash_u64;
  switch (value.type()) {
    case json::value_t::null:
      return 1;
    case json::value_t::boolean:
      return value.get<bool>() ? 2 : 3;
    case json::value_t::string:
      return std::hash<std::string_view>{}(value.get_ref<const std::string&>());
    case json::value_t::number_unsigned:
      return hash_u64(value.get<std::uint64_t>());
    case json::value_t::number_integer: {
      const std::int64_t v = value.get<std::int64_t>();
      // A signed 5 takes the same path as an unsigned 5, because JsonEqual treats them as equal.
      return v >= 0 ? hash_u64(static_cast<std::uint64_t>(v))
                    : HashCombine(7, hash_u64(static_cast<std::uint64_t>(v)));
    }
    case json::value_t::number_float: {
      const double d = value.get<double>();
      // Whole floats hash like the integer they equal: 1.0 as 1, -2.0 as -2, and negative zero as
      // 0.
      if (std::isfinite(d) && std::floor(d) == d) {
        if (d >= 0.0 && d < 18446744073709551616.0) return hash_u64(static_cast<std::uint64_t>(d));
        if (d < 0.0 && d >= -9223372036854775808.0) {
          return HashCombine(7, hash_u64(static_cast<std::uint64_t>(static_cast<std::int64_t>(d))));
        }
      }
      // Left are fractions, non-finite values and whole numbers outside both integer ranges. No
      // integer equals these, so their own hash is enough.
      return std::hash<double>{}(d);
    }
    case json::value_t::array: {
      std::size_t h = HashCombine(11, value.size());
      if (depth > 0) {
        for (const json& element : value.get_ref<const json::array_t&>()) {
          h = HashCombine(h, JsonHash(element, depth - 1));
        }
      }
      return h;
    }
    case json::value_t::object: {
      std::size_t h = HashCombine(13, value.size());
      if (depth > 0) {
        for (const auto& [name, member] : value.get_ref<const json::object_t&>()) {
          h = HashCombine(h, std::hash<std::string_view>{}(name));
          h = HashCombine(h, JsonHash(member, depth - 1));
        }
      }
      return h;
    }
    default:
      return 0;
  }
}

namespace {

// The compact JSON text of a value, cut to its first 37 bytes and "..." when
// longer than 40 bytes. Only the first 41 bytes are ever produced, so huge or
// deeply nested values cost nothing extra.
class ExcerptWriter {
 public:
  // Moves the buffer out, so a writer serves one value. Text of 40 bytes stays whole; 41 bytes
  // become 37 plus the dots, again 40.
  std::string Take(const json& value) {
    Write(value);
    if (out_.size() > 40) {
      out_.resize(37);
      out_ += "...";
    }
    return std::move(out_);
  }

 private:
  // One byte past the limit is enough to tell that the text is too long.
  static constexpr std::size_t kEnough = 41;

  bool Full() const { return out_.size() >= kEnough; }

  // Each container writes its bracket before descending, so Full also ends the recursion after at
  // most 41 levels.
  void Write(const json& value) {
    if (Full()) return;
    switch (value.type()) {
      case json::value_t::object: {
        out_ += '{';
        bool first = true;
        for (const auto& [name, member] : value.get_ref<const json::object_t&>()) {
          // Leaving without the closing brace does no harm, as Take cuts off the end of any text
          // this long.
          if (Full()) return;
          if (!first) out_ += ',';
          first = false;
          WriteString(name);
          out_ += ':';
          Write(member);
        }
        out_ += '}';
        return;
      }
      case json::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const json& element : value.get_ref<const json::array_t&>()) {
          if (Full()) return;
          if (!first) out_ += ',';
          first = false;
          Write(element);
        }
        out_ += ']';
        return;
      }
      case json::value_t::string:
        WriteString(value.get_ref<const std::string&>());
        return;
      default:
        out_ += value.dump();
        return;
    }
  }

  // The JSON writer's escapes; other bytes (UTF-8 included) are written as is.
  void WriteString(const std::string& text) {
    out_ += '"';
    for (const char c : text) {
      // Checked before each character, so an escape may overshoot by a few bytes, which Take
      // trims.
      if (Full()) return;
      const auto byte = static_cast<unsigned char>(c);
      switch (byte) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (byte < 0x20) {
            out_ += "\\u00";
            out_ += ascii::HexDigit(byte >> 4);
            // Passes the whole byte and relies on HexDigit using only the low four bits.
            out_ += ascii::HexDigit(byte);
          } else {
            out_ += c;
          }
      }
    }
    out_ += '"';
  }

  std::string out_;
};

}  // namespace

std::string ValueExcerpt(const json& value) { return ExcerptWriter().Take(value); }

json PlainCopy(const nlohmann::ordered_json& value, int depth) {
  using Kind = json::value_t;
  // Depth drops by one per level. With depth 1, [[1]] keeps both arrays, but the 1 is reached at
  // -1 and is discarded.
  if (depth < 0) return json(Kind::discarded);
  switch (value.type()) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return value.get<bool>();
    case Kind::string:
      return value.get_ref<const std::string&>();
    case Kind::number_unsigned:
      return value.get<std::uint64_t>();
    case Kind::number_integer: {
      const std::int64_t n = value.get<std::int64_t>();
      // A parser reads an integer without a sign as unsigned, so the copy stores it that way too.
      return n >= 0 ? json(static_cast<std::uint64_t>(n)) : json(n);
    }
    case Kind::number_float: {
      const double d = value.get<double>();
      return std::isfinite(d) ? json(d) : json(nullptr);
    }
    case Kind::array: {
      json out = json::array();
      json::array_t& elements = out.get_ref<json::array_t&>();
      elements.reserve(value.size());
      for (const nlohmann::ordered_json& element : value) elements.push_back(PlainCopy(element, depth - 1));
      return out;
    }
    case Kind::object: {
      json out = json::object();
      json::object_t& members = out.get_ref<json::object_t&>();
      for (const auto& [name, member] : value.get_ref<const nlohmann::ordered_json::object_t&>()) {
        // A plain insert would keep the first of a repeated name instead of the last.
        members.insert_or_assign(name, PlainCopy(member, depth - 1));
      }
      return out;
    }
    default:
      return json(Kind::discarded);
  }
}

std::size_t Utf8Length(const std::string& text) {
  std::size_t n = 0;
  // Adds 1 for each byte whose top two bits are not 10: the two bytes C3 A9 count as one.
  // Malformed text is counted by the same rule, without an error.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}


}  // namespace vux::json_schema::detail
