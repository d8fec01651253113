#include "save_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vux::formats::detail {
namespace {

using ordered_json = nlohmann::ordered_json;

// Levels of nesting below the top that the text goes to: deeper documents are
// written and checked through the library's text.
constexpr unsigned kMostSaveTextLevels = 256;

// Fills a buffer through a cursor and hands it on whenever it is full: each
// piece of text is a copy, not a call into a string.
class TextSink {
 public:
  TextSink(std::string& buffer, const std::function<void(std::string_view)>& put) : out_(buffer), put_(put) {}
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  void Put(std::string_view text) {
    char* to = Room(text.size());
    std::memcpy(to, text.data(), text.size());
    at_ += text.size();
  }
  void Put(char c) {
    *Room(1) = c;
    ++at_;
  }
  void Spaces(std::size_t n) {
    std::memset(Room(n), ' ', n);
    at_ += n;
  }
  // Room for `n` characters at the cursor; the caller advances with Advance.
  char* Room(std::size_t n) {
    if (out_.size() - at_ < n) {
      Flush();
      if (out_.size() < n) out_.resize(n);  // one string longer than a piece
    }
    return out_.data() + at_;
  }
  void Advance(std::size_t n) { at_ += n; }
  void Flush() {
    if (at_ == 0) return;
    put_(std::string_view(out_.data(), at_));
    at_ = 0;
  }

 private:
  std::string& out_;
  std::size_t at_ = 0;
  const std::function<void(std::string_view)>& put_;
};

void PutString(const std::string& text, TextSink& sink) {
  // Copied and checked in one pass; the cursor moves only when the text
  // proved plain.
  char* to = sink.Room(text.size() + 2);
  to[0] = '"';
  bool plain = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    plain &= byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    to[i + 1] = c;
  }
  if (plain) {
    to[text.size() + 1] = '"';
    sink.Advance(text.size() + 2);
    return;
  }
  // Escapes and UTF-8 checks are the library's own, errors included.
  sink.Put(ordered_json(text).dump(-1, ' ', false, ordered_json::error_handler_t::strict));
}

template <typename Number>
void PutInteger(Number value, TextSink& sink) {
  char* to = sink.Room(24);
  sink.Advance(static_cast<std::size_t>(std::to_chars(to, to + 24, value).ptr - to));
}

void PutFloat(double value, TextSink& sink) {
  if (!std::isfinite(value)) {
    sink.Put("null");
    return;
  }
  // A whole number below 2^23 is written by the library as its digits and
  // ".0" ("-0.0" for minus zero): most numbers of a save are such.
  if (value > -8388608.0 && value < 8388608.0 && value == static_cast<double>(static_cast<std::int32_t>(value))) {
    char* to = sink.Room(16);
    char* at = to;
    if (std::signbit(value)) *at++ = '-';
    at = std::to_chars(at, to + 16, std::abs(static_cast<std::int32_t>(value))).ptr;
    *at++ = '.';
    *at++ = '0';
    sink.Advance(static_cast<std::size_t>(at - to));
    return;
  }
  // The library's own shortest form (Grisu2), as its writer calls it.
  char* to = sink.Room(64);
  sink.Advance(static_cast<std::size_t>(nlohmann::detail::to_chars(to, to + 64, value) - to));
}

bool Put(const ordered_json& value, unsigned indent, TextSink& sink) {
  if (indent > kMostSaveTextLevels) return false;
  switch (value.type()) {
    case ordered_json::value_t::object: {
      const auto& members = value.get_ref<const ordered_json::object_t&>();
      if (members.empty()) {
        sink.Put("{}");
        return true;
      }
      sink.Put("{\n");
      for (auto it = members.begin(); it != members.end(); ++it) {
        if (it != members.begin()) sink.Put(",\n");
        sink.Spaces(indent + 1);
        PutString(it->first, sink);
        sink.Put(": ");
        if (!Put(it->second, indent + 1, sink)) return false;
      }
      sink.Put('\n');
      sink.Spaces(indent);
      sink.Put('}');
      return true;
    }
    case ordered_json::value_t::array: {
      const auto& elements = value.get_ref<const ordered_json::array_t&>();
      if (elements.empty()) {
        sink.Put("[]");
        return true;
      }
      sink.Put("[\n");
      for (auto it = elements.begin(); it != elements.end(); ++it) {
        if (it != elements.begin()) sink.Put(",\n");
        sink.Spaces(indent + 1);
        if (!Put(*it, indent + 1, sink)) return false;
      }
      sink.Put('\n');
      sink.Spaces(indent);
      sink.Put(']');
      return true;
    }
    case ordered_json::value_t::string: PutString(value.get_ref<const std::string&>(), sink); return true;
    case ordered_json::value_t::boolean: sink.Put(value.get<bool>() ? "true" : "false"); return true;
    case ordered_json::value_t::number_integer: PutInteger(value.get<std::int64_t>(), sink); return true;
    case ordered_json::value_t::number_unsigned: PutInteger(value.get<std::uint64_t>(), sink); return true;
    case ordered_json::value_t::number_float: PutFloat(value.get<double>(), sink); return true;
    case ordered_json::value_t::null: sink.Put("null"); return true;
    default: return false;  // binary and discarded values have no JSON text of their own
  }
}

// The top-level object with one member's elements made as they are written.
bool PutWithStreamed(const ordered_json& value, const StreamedMember& streamed, TextSink& sink) {
  const auto& members = value.get_ref<const ordered_json::object_t&>();
  if (members.empty()) {
    sink.Put("{}");
    return true;
  }
  sink.Put("{\n");
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it != members.begin()) sink.Put(",\n");
    sink.Spaces(1);
    PutString(it->first, sink);
    sink.Put(": ");
    if (it->first != streamed.name) {
      if (!Put(it->second, 1, sink)) return false;
      continue;
    }
    const ordered_json* element = nullptr;
    if (!streamed.next(element)) return false;
    if (element == nullptr) {
      sink.Put("[]");
      continue;
    }
    sink.Put("[\n");
    for (bool first = true; element != nullptr; first = false) {
      if (!first) sink.Put(",\n");
      sink.Spaces(2);
      if (!Put(*element, 2, sink)) return false;
      if (!streamed.next(element)) return false;
    }
    sink.Put('\n');
    sink.Spaces(1);
    sink.Put(']');
  }
  sink.Put('\n');
  sink.Put('}');
  return true;
}

}  // namespace

bool WriteSaveText(const ordered_json& value, std::size_t piece, const std::function<void(std::string_view)>& put) {
  std::string buffer(std::max<std::size_t>(piece, 1), '\0');
  TextSink sink(buffer, put);
  if (!Put(value, 0, sink)) return false;
  sink.Flush();
  return true;
}

bool WriteSaveText(const ordered_json& value, std::size_t piece, const std::function<void(std::string_view)>& put,
                   const StreamedMember& streamed) {
  if (!value.is_object()) return WriteSaveText(value, piece, put);
  std::string buffer(std::max<std::size_t>(piece, 1), '\0');
  TextSink sink(buffer, put);
  if (!PutWithStreamed(value, streamed, sink)) return false;
  sink.Flush();
  return true;
}

}  // namespace vux::formats::detail
