#include "scripting/script_text.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vux::script::text {
namespace {

// Handles are keyed by the pointer the caller interned, as before, but the
// table keeps its own copy of each text: a handle never decodes through a
// pointer that its owner has freed, and a freed pointer that comes back with
// another text gets a new handle instead of the old one's text. Each distinct
// text is stored once, so a text interned from many buffers costs one copy.
struct Table {
  std::set<std::string> pool;                        // node addresses never move
  std::vector<const std::string*> texts;             // handle n names texts[n - 1]
  std::map<const char*, std::uint32_t> handles;      // the latest handle of a pointer
};

Table& Get() {
  static Table table;
  return table;
}

}  // namespace

std::uint32_t ScriptStringHandle(const char* text) {
  if (text == nullptr) return 0;
  Table& table = Get();
  const auto found = table.handles.find(text);
  if (found != table.handles.end() && *table.texts[(found->second & kHandleIndexMask) - 1] == text)
    return found->second;
  // Indexes live in 24 bits; past that no further text gets a handle.
  if (table.texts.size() >= kHandleIndexMask) return 0;
  table.texts.push_back(&*table.pool.insert(text).first);
  const std::uint32_t handle = kHandleTag | static_cast<std::uint32_t>(table.texts.size());
  table.handles[text] = handle;
  return handle;
}

const char* TextOfHandle(std::uint32_t handle) {
  if ((handle & kHandleTagMask) != kHandleTag) return nullptr;
  const std::uint32_t index = handle & kHandleIndexMask;
  const Table& table = Get();
  if (index == 0 || index > table.texts.size()) return nullptr;
  return table.texts[index - 1]->c_str();
}

std::uint32_t TableSize() { return static_cast<std::uint32_t>(Get().texts.size()); }

}  // namespace vux::script::text
