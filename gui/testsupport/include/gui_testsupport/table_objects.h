#pragma once
// Stand-ins for the objects that table rows show until guests and staff have
// classes of their own: an object whose texts, guest values and staff fields
// the caller sets, the table's object record filled to read them, and the
// object factories of guests, staff and sharks swapped for it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/table.h"
#include "objects/manager.h"
#include "objects/object.h"

namespace vux::gui::testing {

class RowObject : public object::Base {
 public:
  explicit RowObject(const char* name) : object::Base(name) {}
  void GetVariableText(const char* key, char16_t* out) override {
    auto it = texts.find(key);
    const std::u16string text = it != texts.end() ? it->second.substr(0, 511) : u"";
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
  }
  void OnSelect(unsigned open, unsigned centre) override { selections.push_back(open * 10 + centre); }
  std::array<float, 14> values{};  // by GuestField
  bool female = false;
  bool sacked = false;
  std::int32_t home = -1;
  std::int32_t start = 0, end = 0;
  std::map<std::string, std::u16string> texts;
  std::vector<unsigned> selections;
};

inline RowObject* AsRow(const object::Base* o) { return static_cast<RowObject*>(const_cast<object::Base*>(o)); }

inline constexpr unsigned char kStandInTypes[] = {object::kGuest, 7, 8, 9, 10, 11, 12, object::kShark};

// While alive: stand-in factories and the object record; undone at the end.
class TableStandIns {
 public:
  TableStandIns() {
    for (unsigned char type : kStandInTypes) {
      previous_[type] = object::GetObjectFactory(type);
      object::SetObjectFactory(type, [](const char* name) -> std::unique_ptr<object::Base> {
        return std::make_unique<RowObject>(name);
      });
    }
    TableObjects objects;
    objects.guest_is_female = [](const object::Base* g) { return AsRow(g)->female; };
    objects.guest_value = [](const object::Base* g, GuestField f) {
      return AsRow(g)->values[static_cast<std::size_t>(f)];
    };
    objects.staff_sacked = [](const object::Base* s) { return AsRow(s)->sacked; };
    objects.staff_home = [](const object::Base* s) { return AsRow(s)->home; };
    objects.staff_shift = [](const object::Base* s, std::int32_t* start, std::int32_t* end) {
      *start = AsRow(s)->start;
      *end = AsRow(s)->end;
    };
    SetTableObjects(objects);
  }
  ~TableStandIns() {
    SetTableObjects({});
    for (unsigned char type : kStandInTypes) object::SetObjectFactory(type, previous_[type]);
  }
  TableStandIns(const TableStandIns&) = delete;
  TableStandIns& operator=(const TableStandIns&) = delete;

 private:
  std::map<unsigned char, object::ObjectFactory> previous_;
};

}  // namespace vux::gui::testing
