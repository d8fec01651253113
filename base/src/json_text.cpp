#include "base/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <locale.h>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/file_message.h"
#include "base/name_order.h"
#include "base/os.h"

namespace vux::json_text {
namespace {

using json = nlohmann::json;
using Byte = unsigned char;

// Bytes a string holds as they are: printable ASCII but the quote and the
// backslash.
struct PlainTable {
  bool plain[256] = {};
  constexpr PlainTable() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainTable kPlain;

// The white space JSON allows between tokens.
struct SpaceTable {
  bool space[256] = {};
  constexpr SpaceTable() {
    for (const Byte c : {Byte{' '}, Byte{'\n'}, Byte{'\r'}, Byte{'\t'}}) space[c] = true;
  }
};
constexpr SpaceTable kSpace;

bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }

#if defined(__SSE2__)
// Of 16 bytes at `p`, those (as bits) that `is` picks, read at once.
template <typename Pick>
unsigned Picked(const Byte* p, const Pick& is) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(is(bytes)));
}
#endif

// The end of the run of plain string bytes (see PlainTable) from `p`.
const Byte* PlainEnd(const Byte* p, const Byte* end) {
#if defined(__SSE2__)
  // Names and texts are mostly short: a whole one is often read in one step.
  while (end - p >= 16) {
    const unsigned stops = Picked(p, [](__m128i b) {
      const auto is = [&](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
      // As signed bytes, the control bytes and those from 0x80 are all below 0x20.
      return _mm_or_si128(_mm_cmplt_epi8(b, _mm_set1_epi8(0x20)), _mm_or_si128(is('"'), is('\\')));
    });
    if (stops != 0) return p + __builtin_ctz(stops);
    p += 16;
  }
#endif
  while (p < end && kPlain.plain[*p]) ++p;
  return p;
}

// The end of the run of white space from `p`, which follows two space bytes.
const Byte* SpaceEnd(const Byte* p, const Byte* end) {
#if defined(__SSE2__)
  // The rest of a line break's indentation, which is mostly spaces: the
  // first other byte ends the run unless it is white space too.
  while (end - p >= 16) {
    const unsigned other = ~Picked(p, [](__m128i b) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(' ')); }) & 0xFFFFu;
    if (other == 0) {
      p += 16;
      continue;
    }
    p += __builtin_ctz(other);
    if (!kSpace.space[*p]) return p;
    ++p;
  }
#endif
  while (p < end && kSpace.space[*p]) ++p;
  return p;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A decimal float as the C library reads it in the "C" locale, for the few
// texts that std::from_chars leaves (out of a double's range).
double ReadFloatSlowly(const Byte* begin, const Byte* end) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string copy(begin, end);
  return c_locale != nullptr ? strtod_l(copy.c_str(), nullptr, c_locale) : std::strtod(copy.c_str(), nullptr);
}

// A float of at most 15 digits whose power of ten is within 22, read
// without a search: the digits and the power are both exact doubles, so one
// multiplication or division rounds once, to the nearest double, as
// from_chars does. False (`d` unset) for any other number.
bool ShortFloat(bool negative, const Byte* digits, const Byte* digits_end, const Byte* fraction,
                const Byte* fraction_end, const Byte* exponent, const Byte* end, double& d) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if ((digits_end - digits) + (fraction_end - fraction) > 15) return false;
  std::int64_t mantissa = 0;
  for (const Byte* c = digits; c < digits_end; ++c) mantissa = mantissa * 10 + (*c - '0');
  for (const Byte* c = fraction; c < fraction_end; ++c) mantissa = mantissa * 10 + (*c - '0');
  std::int64_t power = -(fraction_end - fraction);
  if (exponent < end) {
    const bool down = *exponent == '-';
    const Byte* c = exponent + (*exponent == '-' || *exponent == '+' ? 1 : 0);
    if (end - c > 3) return false;
    std::int64_t written = 0;
    for (; c < end; ++c) written = written * 10 + (*c - '0');
    power += down ? -written : written;
  }
  if (power < -22 || power > 22) return false;
  const double exact = static_cast<double>(mantissa);
  d = power < 0 ? exact / kPowers[-power] : exact * kPowers[power];
  if (negative) d = -d;
  return true;
}

// Makes `slot` a value of `kind` and gives its content to fill. A slot is
// mostly new and null, which owns nothing: it is built over in place, saving
// the library's assignment two destroy calls (one for the temporary, one for
// the null it takes the place of). A repeated member's earlier value is
// replaced the ordinary way.
template <typename Content>
inline __attribute__((always_inline)) Content& Make(json& slot, json::value_t kind) {
  if (slot.is_null()) {
    ::new (static_cast<void*>(&slot)) json(kind);
  } else {
    slot = json(kind);
  }
  return slot.get_ref<Content&>();
}

// Moves `value` into `slot`: over it when it is null, which owns nothing
// (see Make).
void Take(json& slot, json& value) {
  if (slot.is_null()) {
    ::new (static_cast<void*>(&slot)) json(std::move(value));
  } else {
    slot = std::move(value);
  }
}

// Reads one document straight into the library's type, each value built in
// the place it ends up. Containers are read without recursion: the open ones
// are on `frames_`, and the values of the open containers wait on `pending_`
// (an object's with their names on `names_`) until their container closes,
// so that each array is allocated once at its final size and each object's
// members go into its map in name order. A container's members or elements
// live apart from the value that holds them, so an open one stays put while
// `pending_` grows.
class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(reinterpret_cast<const Byte*>(text.data())), p_(begin_), end_(begin_ + text.size()) {}

  bool Read(json& root);
  std::string Error() const;

 private:
  struct Frame {
    json::object_t* members = nullptr;  // an object's; null for an array
    json::array_t* elements = nullptr;  // an array's, filled when it closes
    std::size_t first = 0;              // the first value on pending_
    std::size_t first_name = 0;         // an object's first name on names_
    std::size_t name_bytes = 0;         // the size of name_bytes_ at the object's start
    std::uint64_t shape = 0;            // an object's names so far, hashed (see ReadMemberName)
  };
  // A member name waiting for its object to close: in the text, or (when it
  // held escapes or non-ASCII bytes) copied to name_bytes_.
  struct Name {
    std::size_t offset = 0;
    std::size_t size = 0;
    bool copied = false;
  };
  // The order that sorts the names of objects of one shape (see
  // ReadMemberName), found once: objects of one kind (records, positions)
  // list the same names in the same order, and a map takes members in
  // ascending order at its end with one compare each instead of a search.
  // The names it was found for are kept: a later object that lists exactly
  // those (checked byte by byte, as alike shapes may differ in their names)
  // has its members made in that order, each with its value, and none can be
  // a repeat.
  struct Order {
    std::vector<std::uint32_t> positions;  // the members by name order
    std::string names;                     // the names in their written order, back to back
    std::vector<std::size_t> sizes;        // and their sizes
    bool usable = false;                   // names held, no name repeated
  };

  // The end of the text reads as a NUL byte: outside strings the library
  // takes a NUL for the end of the text too.
  Byte Peek() const { return p_ < end_ ? *p_ : 0; }
  // The loops of the reader step a local cursor: a byte read may alias the
  // reader's own members, so stepping `p_` itself would store it per byte.
  // Most runs are empty (before a separator) or one space (after a colon):
  // those take no call.
  void SkipSpace() {
    if (p_ == end_ || !kSpace.space[*p_]) return;
    ++p_;
    if (p_ != end_ && kSpace.space[*p_]) p_ = SpaceEnd(p_ + 1, end_);
  }
  // Where the next value goes: a new member's value or a new element.
  // The values taken from pending_ leave nulls behind, which are used again
  // rather than destroyed one by one.
  json& NextSlot() {
    if (pending_top_ == pending_.size()) pending_.emplace_back();
    return pending_[pending_top_++];
  }
  bool Fail(const Byte* at, const char* what) {
    error_at_ = at;
    what_ = what;
    return false;
  }
  std::string_view NameText(const Name& name) const {
    const char* data = name.copied ? name_bytes_.data() : reinterpret_cast<const char*>(begin_);
    return std::string_view(data + name.offset, name.size);
  }

  bool SkipByteOrderMark();
  bool Open(json& value, bool& complete);
  bool Continue(bool& expect_value);
  // Inlined: a name and a short string cost less than the calls' register
  // saves would.
  inline __attribute__((always_inline)) bool ReadMemberName(Frame& frame);
  void CloseArray(const Frame& frame);
  void CloseObject(const Frame& frame);
  bool SameNames(const Order& order, const Name* names, std::size_t count) const;
  void BuildObject(Order& order, const Name* names, std::size_t count, json* values, json::object_t& members);
  bool ReadScalar(json& value);
  bool ReadLiteral(const char* word, std::size_t length);
  inline __attribute__((always_inline)) bool ReadShortNumber(json& value);
  __attribute__((noinline)) bool ReadShortFraction(json& value, bool negative, const Byte* digits, const Byte* p,
                                                   std::uint64_t magnitude);
  __attribute__((noinline)) bool ReadNumber(json& value);
  inline __attribute__((always_inline)) bool ReadString(std::string_view& text);
  __attribute__((noinline)) bool ReadStringRest(const Byte* start, const Byte* stop, std::string_view& text);
  bool ReadEscape();
  bool ReadCodeUnit(std::uint32_t& unit);
  bool ReadUtf8();

  const Byte* begin_;
  const Byte* p_;
  const Byte* end_;
  std::vector<Frame> frames_;
  std::vector<json> pending_;
  std::size_t pending_top_ = 0;  // the values on pending_; nulls above
  std::vector<Name> names_;
  std::string name_bytes_;
  std::vector<json::object_t::iterator> placed_;  // per member of the closing object, its place
  std::unordered_map<std::uint64_t, Order> orders_;  // by the shape of an object's names
  std::string scratch_;  // a string with escapes or non-ASCII bytes
  const Byte* error_at_ = nullptr;
  const char* what_ = "";
};

bool Reader::Read(json& root) {
  if (!SkipByteOrderMark()) return false;
  for (;;) {
    bool complete = false;
    if (!Open(frames_.empty() ? root : NextSlot(), complete)) return false;
    if (!complete) continue;
    // Close what ends with the value, up to the next one expected.
    bool expect_value = false;
    while (!expect_value) {
      if (frames_.empty()) {
        SkipSpace();
        if (Peek() != 0) return Fail(p_, "text after the value");
        return true;
      }
      if (!Continue(expect_value)) return false;
    }
  }
}

bool Reader::SkipByteOrderMark() {
  if (p_ == end_ || *p_ != 0xEF) return true;
  if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return Fail(p_, "invalid byte order mark");
  p_ += 3;
  return true;
}

// Reads the start of a value: a whole scalar or empty container (`complete`),
// or the opening of a container, which goes on the stack.
bool Reader::Open(json& value, bool& complete) {
  SkipSpace();
  const Byte c = Peek();
  if (c == '[') {
    ++p_;
    SkipSpace();
    // Made as the type, not through the library's list constructor.
    json::array_t& elements = Make<json::array_t>(value, json::value_t::array);
    if (Peek() == ']') {
      ++p_;
      complete = true;
      return true;
    }
    frames_.push_back(Frame{nullptr, &elements, pending_top_, 0, 0, 0});
    complete = false;
    return true;
  }
  if (c == '{') {
    ++p_;
    SkipSpace();
    json::object_t& members = Make<json::object_t>(value, json::value_t::object);
    if (Peek() == '}') {
      ++p_;
      complete = true;
      return true;
    }
    frames_.push_back(Frame{&members, nullptr, pending_top_, names_.size(), name_bytes_.size(), 0});
    complete = false;
    return ReadMemberName(frames_.back());
  }
  complete = true;
  return ReadScalar(value);
}

// Reads what follows a value in the innermost container: a separator (a
// value is expected next) or the container's end (the container is done).
bool Reader::Continue(bool& expect_value) {
  Frame& frame = frames_.back();
  const bool is_object = frame.members != nullptr;
  SkipSpace();
  const Byte c = Peek();
  if (c == ',') {
    ++p_;
    expect_value = true;
    if (!is_object) return true;
    SkipSpace();
    return ReadMemberName(frame);
  }
  if (is_object && c == '}') {
    ++p_;
    CloseObject(frame);
  } else if (!is_object && c == ']') {
    ++p_;
    CloseArray(frame);
  } else {
    return Fail(p_, c == 0 ? "unexpected end of text" : is_object ? "expected ',' or '}'" : "expected ',' or ']'");
  }
  frames_.pop_back();
  return true;
}

void Reader::CloseArray(const Frame& frame) {
  const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(frame.first);
  frame.elements->assign(std::make_move_iterator(first),
                         std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(pending_top_)));
  pending_top_ = frame.first;
}

// Reads `"name" :`; the member is made when its object closes.
bool Reader::ReadMemberName(Frame& frame) {
  if (Peek() != '"') return Fail(p_, Peek() == 0 ? "unexpected end of text" : "expected a member name");
  std::string_view name;
  if (!ReadString(name)) return false;
  if (Peek() != ':') {
    SkipSpace();
    if (Peek() != ':') return Fail(p_, Peek() == 0 ? "unexpected end of text" : "expected ':'");
  }
  ++p_;
  if (name.data() != scratch_.data()) {
    names_.push_back(Name{static_cast<std::size_t>(reinterpret_cast<const Byte*>(name.data()) - begin_), name.size(), false});
  } else {
    // scratch_ is read over by the next string.
    names_.push_back(Name{name_bytes_.size(), name.size(), true});
    name_bytes_.append(name);
  }
  // The shape: the names' lengths and end bytes, in their order.
  const std::uint64_t ends =
      name.empty() ? 0 : static_cast<Byte>(name.front()) | std::uint64_t{static_cast<Byte>(name.back())} << 8;
  frame.shape = (frame.shape ^ (name.size() << 16 | ends)) * 0x100000001B3u + 1;
  return true;
}

// Puts the waiting members into the object's map. A repeated name keeps its
// first place and takes its last value, as with the library.
void Reader::CloseObject(const Frame& frame) {
  json::object_t& members = *frame.members;
  const std::size_t count = names_.size() - frame.first_name;  // as many as its values
  const Name* names = names_.data() + frame.first_name;
  json* values = pending_.data() + frame.first;
  const auto place = [&](std::size_t i) {
    return members.emplace_hint(members.end(), std::piecewise_construct, std::forward_as_tuple(NameText(names[i])),
                                std::forward_as_tuple());
  };
  if (count == 1) {
    Take(place(0)->second, values[0]);
  } else {
    Order& order = orders_[frame.shape ^ count];
    if (order.usable && SameNames(order, names, count)) {
      // Nodes made in name order lie in memory in the order they are walked.
      for (const std::uint32_t i : order.positions) {
        members.emplace_hint(members.end(), std::piecewise_construct, std::forward_as_tuple(NameText(names[i])),
                             std::forward_as_tuple(std::move(values[i])));
      }
    } else {
      BuildObject(order, names, count, values, members);
    }
  }
  pending_top_ = frame.first;
  names_.resize(frame.first_name);
  name_bytes_.resize(frame.name_bytes);
}

// Whether the `count` names are those the order was found for, in the same
// order.
bool Reader::SameNames(const Order& order, const Name* names, std::size_t count) const {
  // Another count may share the shape looked up.
  if (order.sizes.size() != count) return false;
  const char* held = order.names.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = NameText(names[i]);
    if (name.size() != order.sizes[i] || !name_order::Same(name.data(), held, name.size())) return false;
    held += name.size();
  }
  return true;
}

// Builds an object member by member, in name order, and keeps the order
// for later objects of its names.
void Reader::BuildObject(Order& order, const Name* names, std::size_t count, json* values, json::object_t& members) {
  order.usable = false;
  order.positions.resize(count);
  for (std::size_t i = 0; i < count; ++i) order.positions[i] = static_cast<std::uint32_t>(i);
  std::sort(order.positions.begin(), order.positions.end(),
            [&](std::uint32_t a, std::uint32_t b) { return NameText(names[a]) < NameText(names[b]); });
  placed_.resize(count);
  for (const std::uint32_t i : order.positions) {
    placed_[i] = members.emplace_hint(members.end(), std::piecewise_construct,
                                      std::forward_as_tuple(NameText(names[i])), std::forward_as_tuple());
  }
  for (std::size_t i = 0; i < count; ++i) Take(placed_[i]->second, values[i]);
  if (members.size() != count) return;  // a name repeated
  order.names.clear();
  order.sizes.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = NameText(names[i]);
    order.names.append(name);
    order.sizes[i] = name.size();
  }
  order.usable = true;
}

bool Reader::ReadScalar(json& value) {
  switch (Peek()) {
    case '"': {
      std::string_view text;
      if (!ReadString(text)) return false;
      // The text's own allocation is moved in (one of the text's length).
      Make<json::string_t>(value, json::value_t::string) = json::string_t(text);
      return true;
    }
    case 't':
      Make<json::boolean_t>(value, json::value_t::boolean) = true;
      return ReadLiteral("true", 4);
    case 'f':
      Make<json::boolean_t>(value, json::value_t::boolean) = false;
      return ReadLiteral("false", 5);
    case 'n':
      if (!value.is_null()) value = nullptr;
      return ReadLiteral("null", 4);
    case 0:
      return Fail(p_, "unexpected end of text");
    default:
      if (Peek() == '-' || IsDigit(Peek())) return ReadShortNumber(value) || ReadNumber(value);
      return Fail(p_, "expected a value");
  }
}

bool Reader::ReadLiteral(const char* word, std::size_t length) {
  if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
    return Fail(p_, "invalid literal");
  }
  p_ += length;
  return true;
}

// Most numbers are integers of a few digits, or a few digits with a
// fraction: read in one pass, without a check for the end of the text per
// byte. False, with nothing read, for any other number (and for a text that
// ends within 64 bytes): ReadNumber reads it then.
bool Reader::ReadShortNumber(json& value) {
  if (end_ - p_ < 64) return false;
  const Byte* p = p_;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  const Byte* const digits = p;
  std::uint64_t magnitude = 0;
  if (*p == '0') {
    ++p;
  } else {
    // At most 19 digits: below 10^19, no overflow.
    while (IsDigit(*p) && p - digits < 19) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p++ - '0');
  }
  if (p == digits) return false;
  if (*p == '.') return ReadShortFraction(value, negative, digits, p, magnitude);
  if (IsDigit(*p) || *p == 'e' || *p == 'E') return false;
  if (!negative) {
    Make<json::number_unsigned_t>(value, json::value_t::number_unsigned) = magnitude;
  } else {
    constexpr std::uint64_t kLowest = std::uint64_t{1} << 63;  // the magnitude of INT64_MIN
    if (magnitude > kLowest) return false;
    Make<json::number_integer_t>(value, json::value_t::number_integer) =
        magnitude == kLowest ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  p_ = p;
  return true;
}

// The fraction of a short number (see ReadShortNumber) at its point, after
// `magnitude` read from `digits`.
bool Reader::ReadShortFraction(json& value, bool negative, const Byte* digits, const Byte* p, std::uint64_t magnitude) {
  // At most 15 digits in all, as ShortFloat reads them (the fraction's
  // length is the power of ten).
  const Byte* const fraction = ++p;
  const std::ptrdiff_t room = 15 - (fraction - 1 - digits);
  while (IsDigit(*p) && p - fraction <= room) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p++ - '0');
  const std::ptrdiff_t places = p - fraction;
  if (places == 0 || places > room || IsDigit(*p) || *p == 'e' || *p == 'E') return false;
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double d = static_cast<double>(magnitude) / kPowers[places];
  Make<json::number_float_t>(value, json::value_t::number_float) = negative ? -d : d;
  p_ = p;
  return true;
}

// Integers keep the library's kinds: unsigned without a sign, signed with
// one; one that does not fit 64 bits becomes a float, like any number with a
// fraction or an exponent.
bool Reader::ReadNumber(json& value) {
  const Byte* const start = p_;
  const Byte* p = p_;
  const auto digit_at = [&](const Byte* at) { return at < end_ && IsDigit(*at); };
  const bool negative = *p == '-';
  if (negative) ++p;
  const Byte* digits = p;
  if (!digit_at(p)) return Fail(p, "invalid number");
  if (*p == '0') {
    ++p;
  } else {
    while (digit_at(p)) ++p;
  }
  const Byte* digits_end = p;
  bool is_float = false;
  const Byte* fraction = p;  // its digits, when there is one
  const Byte* fraction_end = p;
  if (p < end_ && *p == '.') {
    ++p;
    if (!digit_at(p)) return Fail(p, "invalid number");
    fraction = p;
    while (digit_at(p)) ++p;
    fraction_end = p;
    is_float = true;
  }
  const Byte* exponent = p;  // its sign and digits, when there is one
  if (p < end_ && (*p == 'e' || *p == 'E')) {
    ++p;
    exponent = p;
    if (p < end_ && (*p == '+' || *p == '-')) ++p;
    if (!digit_at(p)) return Fail(p, "invalid number");
    while (digit_at(p)) ++p;
    is_float = true;
  }
  p_ = p;
  if (!is_float && digits_end - digits <= 20) {
    std::uint64_t magnitude = 0;
    bool fits = true;
    if (digits_end - digits < 20) {
      // Below 10^19: no overflow to look for.
      for (const Byte* d = digits; d < digits_end; ++d) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*d - '0');
    } else {
      for (const Byte* d = digits; d < digits_end; ++d) {
        fits = fits && !__builtin_mul_overflow(magnitude, 10u, &magnitude) &&
               !__builtin_add_overflow(magnitude, static_cast<std::uint64_t>(*d - '0'), &magnitude);
      }
    }
    constexpr std::uint64_t kLowest = std::uint64_t{1} << 63;  // the magnitude of INT64_MIN
    if (fits && !negative) {
      Make<json::number_unsigned_t>(value, json::value_t::number_unsigned) = magnitude;
      return true;
    }
    if (fits && magnitude <= kLowest) {
      Make<json::number_integer_t>(value, json::value_t::number_integer) =
          magnitude == kLowest ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
      return true;
    }
  }
  double d = 0.0;
  if (!ShortFloat(negative, digits, digits_end, fraction, fraction_end, exponent, p, d)) {
    const auto [end, ec] = std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p), d);
    if (ec != std::errc() || end != reinterpret_cast<const char*>(p)) d = ReadFloatSlowly(start, p);
  }
  if (!std::isfinite(d)) return Fail(start, "number out of range");
  Make<json::number_float_t>(value, json::value_t::number_float) = d;
  return true;
}

// Reads a string at its opening quote; `text` views the input, or scratch_
// when the string holds escapes or non-ASCII bytes.
bool Reader::ReadString(std::string_view& text) {
  const Byte* start = p_ + 1;
  const Byte* s = PlainEnd(start, end_);
  if (s < end_ && *s == '"') {
    text = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(s - start));
    p_ = s + 1;
    return true;
  }
  return ReadStringRest(start, s, text);
}

// The rest of a string from `stop`, the first byte after `start` that is not
// taken as it is, into scratch_.
bool Reader::ReadStringRest(const Byte* start, const Byte* stop, std::string_view& text) {
  scratch_.assign(start, stop);
  p_ = stop;
  for (;;) {
    if (p_ == end_) return Fail(p_, "unterminated string");
    const Byte c = *p_;
    if (kPlain.plain[c]) {
      const Byte* s = PlainEnd(p_, end_);
      scratch_.append(p_, s);
      p_ = s;
    } else if (c == '"') {
      ++p_;
      text = scratch_;
      return true;
    } else if (c == '\\') {
      if (!ReadEscape()) return false;
    } else if (c < 0x20) {
      return Fail(p_, "control character in string");
    } else if (!ReadUtf8()) {
      return false;
    }
  }
}

bool Reader::ReadEscape() {
  const Byte* at = p_++;
  if (p_ == end_) return Fail(p_, "unterminated string");
  const Byte c = *p_++;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      scratch_ += static_cast<char>(c);
      return true;
    case 'b':
      scratch_ += '\b';
      return true;
    case 'f':
      scratch_ += '\f';
      return true;
    case 'n':
      scratch_ += '\n';
      return true;
    case 'r':
      scratch_ += '\r';
      return true;
    case 't':
      scratch_ += '\t';
      return true;
    case 'u':
      break;
    default:
      return Fail(at, "invalid escape");
  }
  std::uint32_t code = 0;
  if (!ReadCodeUnit(code)) return false;
  if (code >= 0xDC00 && code <= 0xDFFF) return Fail(at, "low surrogate without a high one");
  if (code >= 0xD800 && code <= 0xDBFF) {
    std::uint32_t low = 0;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Fail(at, "high surrogate without a low one");
    p_ += 2;
    if (!ReadCodeUnit(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return Fail(at, "high surrogate without a low one");
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  AppendUtf8(scratch_, code);
  return true;
}

// The four hex digits after "\u".
bool Reader::ReadCodeUnit(std::uint32_t& unit) {
  unit = 0;
  for (int i = 0; i < 4; ++i, ++p_) {
    const int digit = p_ < end_ ? ascii::HexValue(static_cast<char>(*p_)) : -1;
    if (digit < 0) return Fail(p_, "\\u needs four hex digits");
    unit = unit << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// One well-formed UTF-8 sequence of two to four bytes: no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool Reader::ReadUtf8() {
  const Byte c = *p_;
  std::ptrdiff_t length = 3;
  Byte low = 0x80;
  Byte high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c == 0xE0) {
    low = 0xA0;
  } else if (c == 0xED) {
    high = 0x9F;
  } else if (c >= 0xE1 && c <= 0xEF) {
  } else if (c == 0xF0) {
    length = 4;
    low = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    length = 4;
  } else if (c == 0xF4) {
    length = 4;
    high = 0x8F;
  } else {
    return Fail(p_, "invalid UTF-8 in string");
  }
  if (end_ - p_ < length || p_[1] < low || p_[1] > high) return Fail(p_, "invalid UTF-8 in string");
  for (std::ptrdiff_t i = 2; i < length; ++i) {
    if (p_[i] < 0x80 || p_[i] > 0xBF) return Fail(p_, "invalid UTF-8 in string");
  }
  scratch_.append(p_, p_ + length);
  p_ += length;
  return true;
}

std::string Reader::Error() const {
  std::size_t line = 1;
  const Byte* line_start = begin_;
  for (const Byte* b = begin_; b < error_at_; ++b) {
    if (*b == '\n') {
      ++line;
      line_start = b + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(error_at_ - line_start + 1) + ": " + what_;
}

}  // namespace

bool Parse(std::string_view text, json& document, std::string& error) {
  Reader reader(text);
  json result;
  if (!reader.Read(result)) {
    document = json(json::value_t::discarded);
    error = reader.Error();
    return false;
  }
  document = std::move(result);
  error.clear();
  return true;
}

bool Parse(std::string_view text, json& document) {
  std::string error;
  return Parse(text, document, error);
}

bool ParseFile(const std::filesystem::path& path, std::uint64_t limit, json& document, std::string& error) {
  std::string text;
  if (!os::ReadRegularFile(path, limit, text, error)) return false;
  std::string where;
  if (Parse(text, document, where)) return true;
  error = file_message::InvalidJson(path, where);
  return false;
}

}  // namespace vux::json_text
