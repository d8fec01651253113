#pragma once
// A visitor that lists every key a save field table names (the tests compare
// them with the converter's keys; the fuzz targets make documents of them).
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/save_fields.h"

namespace vux::save_test {

// Every key a table names, as the writers spell it: "[]" marks the elements
// of lists and a list's own key is listed too. It walks as a reader of
// nothing (zeros, one element per list, every optional part present), so
// walk it over scratch objects only.
class KeyCollector : public world_save::FieldVisitor {
 public:
  std::set<std::string> keys;

  bool Reading() const override { return true; }
  void Fail(std::string_view) override {}
  void Float(std::string_view key, float& v) override { Add(key), v = 0.0f; }
  void Flag(std::string_view key, std::uint8_t& v) override { Add(key), v = 0; }
  void Int(std::string_view key, std::int32_t& v, world_save::IntRange) override { Add(key), v = 0; }
  void Unsigned(std::string_view key, std::uint32_t& v, world_save::IntRange) override { Add(key), v = 0; }
  void Byte(std::string_view key, std::uint8_t& v) override { Add(key), v = 0; }
  void CatalogKey(std::string_view key, std::int32_t& index, world_save::CatalogTable) override {
    Add(key), index = -1;
  }
  void Name(std::string_view key, char* bytes, std::size_t width) override {
    Add(key);
    if (width > 0) bytes[0] = 0;
  }
  void Text(std::string_view key, std::u16string& text, std::size_t) override { Add(key), text.clear(); }
  void Counter(std::string_view key, std::int32_t&) override { Add(key); }
  void JobFlag(std::string_view key, std::int32_t, bool) override { Add(key); }
  void Ints(std::string_view key, std::int32_t*, std::size_t) override { Add(key); }
  void Unsigneds(std::string_view key, std::uint32_t*, std::size_t) override { Add(key); }
  void Bytes(std::string_view key, std::uint8_t*, std::size_t) override { Add(key); }
  void Floats(std::string_view key, float*, std::size_t) override { Add(key); }
  void Point(std::string_view key, float*, std::size_t count) override {
    for (const char* axis : {".x", ".y", ".z"}) {
      if (count-- == 0) break;
      Add(std::string(key) + axis);
    }
  }
  void Rect(std::string_view key, std::int32_t*) override {
    for (const char* side : {".left", ".top", ".right", ".bottom"}) Add(std::string(key) + side);
  }
  void Sprite(std::string_view key, world_save::SavedSprite&) override { AddSprite(key); }
  bool Attached(std::string_view key, world_save::SavedSprite&, bool) override {
    Add(std::string(key) + ".sprite");
    AddSprite(key);
    return true;
  }
  void CatalogKeyList(std::string_view key, std::string_view, std::int32_t&, std::int32_t*, std::size_t,
                      world_save::CatalogTable) override {
    Add(key);
  }
  void IntList(std::string_view key, std::vector<std::int32_t>& values) override {
    Add(key);
    values.clear();
  }
  std::size_t BeginList(std::string_view key, std::size_t) override {
    Add(key);
    prefixes_.push_back(Full(key) + "[].");
    first_.push_back(true);
    return 1;
  }
  bool NextElement() override {
    const bool first = first_.back();
    first_.back() = false;
    return first;
  }
  void EndList() override {
    prefixes_.pop_back();
    first_.pop_back();
  }
  bool Present(std::string_view key, bool) override {
    Add(key);
    return true;
  }

 private:
  std::string Full(std::string_view key) const {
    return (prefixes_.empty() ? std::string() : prefixes_.back()) + std::string(key);
  }
  void Add(std::string_view key) { keys.insert(Full(key)); }
  void AddSprite(std::string_view key) {
    for (const char* member : {"start_time", "anim_type", "fps", "anim", "frame", "dir", "palette", "lit", "keyline",
                               "triggered_sound"}) {
      Add(std::string(key) + "." + member);
    }
  }
  std::vector<std::string> prefixes_;
  std::vector<bool> first_;
};

// A key without the "[]" that ends it ("rep.counters[]" and "rep.counters"
// name the same member).
inline std::string MemberKey(std::string key) {
  if (key.size() >= 2 && key.compare(key.size() - 2, 2, "[]") == 0) key.resize(key.size() - 2);
  return key;
}

}  // namespace vux::save_test
