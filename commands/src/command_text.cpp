/*
 * Turns a command into one line of text and back, driven by the field lists of command_fields.h.
 * Format visits the held record and sends each member through an AppendValue overload. Parse
 * splits the line, collects the field=value pairs, finds the type by name and hands the pairs to
 * that type's ParseRecord, which fills the record through the ReadValue overloads. Both overload
 * sets have to agree, or a written command would not read back the same. EncodeString keeps blanks
 * and '=' out of text values, so splitting needs no quoting.
 */
#include "commands/command_text.h"

#include <stdlib.h>  // strtof_l
#include <locale.h>

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "command_fields.h"
#include "number_text.h"

namespace vux::command {
namespace {

using detail::Fields;

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

void AppendValue(std::string& out, const std::string& v) { out += EncodeString(v); }
void AppendValue(std::string& out, std::int32_t v) { out += std::to_string(v); }
void AppendValue(std::string& out, std::uint32_t v) { out += std::to_string(v); }
void AppendValue(std::string& out, float v) { out += FormatFloat(v); }
void AppendValue(std::string& out, bool v) { out += v ? '1' : '0'; }

// Each ReadValue overload leaves `out` untouched when it refuses the text.
bool ReadValue(std::string_view text, std::string& out) {
  auto v = DecodeString(text);
  if (!v) return false;
  out = std::move(*v);
  return true;
}
bool ReadValue(std::string_view text, std::int32_t& out) {
  auto v = detail::ReadInt32(text);
  if (!v) return false;
  out = *v;
  return true;
}
bool ReadValue(std::string_view text, std::uint32_t& out) {
  auto v = detail::ReadUint32(text);
  if (!v) return false;
  out = *v;
  return true;
}
bool ReadValue(std::string_view text, float& out) {
  auto v = ParseFloat(text);
  if (!v) return false;
  out = *v;
  return true;
}
bool ReadValue(std::string_view text, bool& out) {
  if (text.size() != 1 || (text[0] != '0' && text[0] != '1')) return false;
  out = text[0] == '1';
  return true;
}

// Both views point into the line passed to Parse and are valid only as long as that text.
struct GivenField {
  std::string_view name;
  std::string_view value;
  bool used = false;
};

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Fills a record of type T from the given fields (steps 4 and 5 of the reader).
template <class T>
std::optional<Command> ParseRecord(std::vector<GivenField>& given, std::string* error) {
  T record{};
  bool ok = true;
  // The fold below cannot break off, so after the first failure `ok` turns the remaining calls
  // into no-ops and the first message stays.
  auto read_one = [&](const auto& field) {
    if (!ok) return;
    GivenField* found = nullptr;
    // Matching by name lets fields come in any order; Parse has already refused duplicates, so the
    // first match is the only one.
    for (auto& g : given) {
      if (g.name == field.name) {
        found = &g;
        break;
      }
    }
    if (!found) {
      SetError(error, std::string(T::kName) + ": missing field " + std::string(field.name));
      ok = false;
      return;
    }
    if (!ReadValue(found->value, record.*field.member)) {
      SetError(error, std::string(T::kName) + ": bad value '" + std::string(found->value) + "' for " +
                          std::string(field.name));
      ok = false;
      return;
    }
    found->used = true;
  };
  std::apply([&](const auto&... fields) { (read_one(fields), ...); }, Fields<T>::list);
  if (!ok) return std::nullopt;
  // Leftover fields are looked for only after the walk, so a missing or bad field is reported
  // ahead of an unknown one.
  for (const auto& g : given) {
    if (!g.used) {
      SetError(error, std::string(T::kName) + ": no such field " + std::string(g.name));
      return std::nullopt;
    }
  }
  return Command{std::in_place_type<T>, std::move(record)};
}

using ParseFn = std::optional<Command> (*)(std::vector<GivenField>&, std::string*);

template <std::size_t... I>
constexpr std::array<ParseFn, kCommandTypeCount> MakeParsers(std::index_sequence<I...>) {
  return {&ParseRecord<std::variant_alternative_t<I, Command>>...};
}
template <std::size_t... I>
constexpr std::array<std::string_view, kCommandTypeCount> MakeNames(std::index_sequence<I...>) {
  return {std::variant_alternative_t<I, Command>::kName...};
}

// Both tables are indexed by the position in the Command variant, so an index found in kNames
// picks the right parser.
constexpr auto kParsers = MakeParsers(std::make_index_sequence<kCommandTypeCount>{});
constexpr auto kNames = MakeNames(std::make_index_sequence<kCommandTypeCount>{});

// Created on first use and kept for the whole run. It holds '.' as the decimal point whatever
// locale the process has set.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::string Format(const Command& command) {
  return std::visit(
      [](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        std::string out(T::kName);
        auto write_one = [&](const auto& field) {
          out += ' ';
          out += field.name;
          out += '=';
          AppendValue(out, record.*field.member);
        };
        std::apply([&](const auto&... fields) { (write_one(fields), ...); }, Fields<T>::list);
        return out;
      },
      command);
}

std::optional<Command> Parse(std::string_view text, std::string* error) {
  std::vector<std::string_view> tokens;
  for (std::size_t i = 0; i < text.size();) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    tokens.push_back(text.substr(start, i - start));
  }
  if (tokens.empty()) {
    SetError(error, "empty command");
    return std::nullopt;
  }

  std::vector<GivenField> given;
  // The empty check above keeps size() - 1 from wrapping around.
  given.reserve(tokens.size() - 1);
  std::unordered_set<std::string_view> seen;
  for (std::size_t t = 1; t < tokens.size(); ++t) {
    std::string_view token = tokens[t];
    // Only the first '=' splits; a second one stays in the value, where DecodeString refuses it.
    // "key=" passes here with an empty value, which is a valid string but no float or bool.
    std::size_t eq = token.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      SetError(error, "expected field=value, got '" + std::string(token) + "'");
      return std::nullopt;
    }
    std::string_view name = token.substr(0, eq);
    if (!seen.insert(name).second) {
      SetError(error, "duplicate field " + std::string(name));
      return std::nullopt;
    }
    given.push_back({name, token.substr(eq + 1)});
  }

  // The name is looked up last, so a malformed or duplicate field is reported even when the
  // command is unknown too.
  for (std::size_t type = 0; type < kCommandTypeCount; ++type) {
    if (kNames[type] == tokens[0]) return kParsers[type](given, error);
  }
  SetError(error, "no such command '" + std::string(tokens[0]) + "'");
  return std::nullopt;
}

std::string EncodeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, a byte above 0x7F would be negative and b >> 4 would give no digit
    // without this cast.
    auto b = static_cast<unsigned char>(ch);
    if (b >= '!' && b <= '~' && b != '%' && b != '=') {
      out += ch;
    } else {
      out += '%';
      out += ascii::HexDigitUpper(b >> 4);
      out += ascii::HexDigitUpper(b);
    }
  }
  return out;
}

std::optional<std::string> DecodeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == '%') {
      // Both digits must lie inside the text: "%20" passes with i + 2 = 2 below 3, "%2" is
      // refused.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = ascii::HexValue(text[i + 1]);
      int lo = ascii::HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>((hi << 4) | lo);
      i += 2;
    } else if (b >= '!' && b <= '~' && b != '=') {
      out += static_cast<char>(b);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string FormatFloat(float value) {
  if (std::isnan(value)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "f32:%08x", static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
    return buffer;
  }
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest round-trip digits come from the scientific form ("1.2345679e+08");
  // the plain form is built from the same digits, so 123456789 gives
  // "123456790", not the exact "123456792" that a plain shortest-characters
  // conversion would choose.
  char sci[48];
  // A float needs at most 9 digits here, so about 15 characters with sign, point and exponent; the
  // buffer cannot run short.
  const auto result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const std::string_view exponent_form(sci, static_cast<std::size_t>(result.ptr - sci));
  const std::size_t e = exponent_form.find('e');
  const bool negative = exponent_form.front() == '-';
  std::string digits;
  for (char c : exponent_form.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars takes a '-' but no '+', so only the '+' is skipped.
  std::from_chars(exponent_form.data() + e + (exponent_form[e + 1] == '+' ? 2 : 1), exponent_form.data() + exponent_form.size(),
                  exponent);
  std::string plain = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  // The value is d.ddd times ten to `exponent`. For 1.2e-04 the digits are "12" and three zeros go
  // in front, giving "0.00012".
  if (exponent < 0) {
    plain += "0.";
    plain.append(static_cast<std::size_t>(-exponent - 1), '0');
    plain += digits;
  } else if (count <= exponent + 1) {
    // No fraction is left: for 1.2345679e+08, 8 digits and exponent 8 call for one more zero. A
    // zero value also comes here and keeps its sign as "-0".
    plain += digits;
    plain.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    // The point goes after exponent + 1 digits: 1.25e+01 gives "12.5".
    plain.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    plain += '.';
    plain.append(digits, static_cast<std::size_t>(exponent + 1));
  }
  // A tie goes to the plain form: "0.00012" and "1.2e-04" both have 7 characters. 1e+20 would need
  // 21 and stays in exponent form.
  return plain.size() <= exponent_form.size() ? plain : std::string(exponent_form);
}

std::optional<float> ParseFloat(std::string_view text) {
  if (text.empty()) return std::nullopt;
  char first = text.front();
  // strtof_l would skip leading white space and accept a '+', so both are refused beforehand.
  if (first == ' ' || first == '\t' || (first >= 0x0A && first <= 0x0D) || first == '+') return std::nullopt;
  if (text.size() == 12 && text.substr(0, 4) == "f32:") {
    auto bits = detail::ReadHexExact(text.substr(4), 8);
    if (!bits) return std::nullopt;
    return std::bit_cast<float>(static_cast<std::uint32_t>(*bits));
  }
  // The sign is set aside so that "-0x10" is caught as well as "0x10"; strtof_l can read
  // hexadecimal floats.
  std::string_view unsigned_part = text.front() == '-' ? text.substr(1) : text;
  if (unsigned_part.size() >= 2 && unsigned_part[0] == '0' && (unsigned_part[1] == 'x' || unsigned_part[1] == 'X')) {
    return std::nullopt;  // the C reader would stop after the '0'
  }
  // strtof_l needs a terminating zero, which a view into a longer line does not have.
  std::string copy(text);
  char* end = nullptr;
  // strtof_l does not reset errno on success, so an old ERANGE would make a plain "0" or "inf"
  // fail below.
  errno = 0;
  float value = strtof_l(copy.c_str(), &end, CLocale());
  if (end == copy.c_str()) return std::nullopt;
  // ERANGE may also be set for a subnormal result, hence the look at the value: "1e-40" is kept,
  // "1e-60" and "1e60" are refused.
  if (errno == ERANGE && (value == 0.0f || std::isinf(value))) return std::nullopt;
  // Trailing characters are refused: "1.5abc" stops after 3 of 6. A zero byte inside the text
  // fails the same way.
  if (static_cast<std::size_t>(end - copy.c_str()) != copy.size()) return std::nullopt;
  return value;
}

}  // namespace vux::command
