#include "save_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vux::formats::detail {
namespace {

using ordered_json = nlohmann::ordered_json;

// Text the library writes unchanged between its quotes.
bool PlainText(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

void AppendString(const std::string& text, std::string& out) {
  if (PlainText(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // Escapes and UTF-8 checks are the library's own, errors included.
  out += ordered_json(text).dump(-1, ' ', false, ordered_json::error_handler_t::strict);
}

template <typename Number>
void AppendInteger(Number value, std::string& out) {
  char buffer[24];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void AppendFloat(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The library's own shortest form (Grisu2), as its writer calls it.
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

bool Append(const ordered_json& value, unsigned indent, std::string& out) {
  switch (value.type()) {
    case ordered_json::value_t::object: {
      const auto& members = value.get_ref<const ordered_json::object_t&>();
      if (members.empty()) {
        out += "{}";
        return true;
      }
      out += "{\n";
      for (auto it = members.begin(); it != members.end(); ++it) {
        if (it != members.begin()) out += ",\n";
        out.append(indent + 1, ' ');
        AppendString(it->first, out);
        out += ": ";
        if (!Append(it->second, indent + 1, out)) return false;
      }
      out += '\n';
      out.append(indent, ' ');
      out += '}';
      return true;
    }
    case ordered_json::value_t::array: {
      const auto& elements = value.get_ref<const ordered_json::array_t&>();
      if (elements.empty()) {
        out += "[]";
        return true;
      }
      out += "[\n";
      for (auto it = elements.begin(); it != elements.end(); ++it) {
        if (it != elements.begin()) out += ",\n";
        out.append(indent + 1, ' ');
        if (!Append(*it, indent + 1, out)) return false;
      }
      out += '\n';
      out.append(indent, ' ');
      out += ']';
      return true;
    }
    case ordered_json::value_t::string: AppendString(value.get_ref<const std::string&>(), out); return true;
    case ordered_json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
    case ordered_json::value_t::number_integer: AppendInteger(value.get<std::int64_t>(), out); return true;
    case ordered_json::value_t::number_unsigned: AppendInteger(value.get<std::uint64_t>(), out); return true;
    case ordered_json::value_t::number_float: AppendFloat(value.get<double>(), out); return true;
    case ordered_json::value_t::null: out += "null"; return true;
    default: return false;  // binary and discarded values have no JSON text of their own
  }
}

}  // namespace

bool AppendSaveText(const ordered_json& value, std::string& out) { return Append(value, 0, out); }

}  // namespace vux::formats::detail
