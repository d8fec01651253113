#include "scripting/script_text.h"

#include <map>
#include <vector>

namespace vux::script::text {
namespace {

struct Table {
  std::vector<const char*> texts;
  std::map<const char*, std::uint32_t> handles;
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
  if (found != table.handles.end()) return found->second;
  // Indexes live in 24 bits; past that no further text gets a handle.
  if (table.texts.size() >= kHandleIndexMask) return 0;
  table.texts.push_back(text);
  const std::uint32_t handle = kHandleTag | static_cast<std::uint32_t>(table.texts.size());
  table.handles.emplace(text, handle);
  return handle;
}

const char* TextOfHandle(std::uint32_t handle) {
  if ((handle & kHandleTagMask) != kHandleTag) return nullptr;
  const std::uint32_t index = handle & kHandleIndexMask;
  const Table& table = Get();
  if (index == 0 || index > table.texts.size()) return nullptr;
  return table.texts[index - 1];
}

std::uint32_t TableSize() { return static_cast<std::uint32_t>(Get().texts.size()); }

}  // namespace vux::script::text
