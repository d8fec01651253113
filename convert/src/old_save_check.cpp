// Consistency checks and the object report of a read old save.
#include <map>
#include <string_view>
#include <vector>

#include "append_format.h"
#include "convert/old_save_body.h"

namespace vux::convert {
namespace {

// An object's own id: the "m_dwID" of its base layer, which begins at or
// after `base_index` (no field before the layer carries that label).
const OldField* OwnId(const OldBlock& object) {
  for (std::size_t i = object.base_index; i < object.fields.size(); ++i) {
    if (object.fields[i].label == "m_dwID") return &object.fields[i];
  }
  return nullptr;
}

// FirstPass has to run before the two reference passes, because it fills ids and own_ids, which
// they look up. ids holds pointers into body.objects, so the body must not change while a Checker
// is in use.
struct Checker {
  std::vector<std::string> problems;
  std::map<std::int32_t, const OldBlock*> ids;
  std::vector<const OldField*> own_ids;  // each object's "m_dwID", or null

  // Reports an id that names no object or an object of the wrong class. -1 stands for no reference
  // and passes, a null expected accepts any class, and allow_missing tolerates an unknown id but
  // still checks the class of a known one.
  void Reference(const OldBlock& block, const OldField& field, const char* expected, bool allow_missing) {
    const auto value = static_cast<std::int32_t>(field.record.Bits(0));
    if (value == -1) return;
    const auto found = ids.find(value);
    if (found == ids.end()) {
      if (!allow_missing) {
        problems.push_back(block.name + "." + std::string(field.label) + ": no object " + std::to_string(value));
      }
      return;
    }
    if (expected != nullptr && found->second->name != expected) {
      problems.push_back(block.name + "." + std::string(field.label) + ": object " + std::to_string(value) + " is a " +
                         found->second->name + ", not a " + expected);
    }
  }

  void FirstPass(const OldSaveBody& body, std::uint32_t buildings, std::uint32_t guests, std::uint32_t next_id) {
    own_ids.reserve(body.objects.size());
    for (std::size_t i = 0; i < body.objects.size(); ++i) {
      const OldBlock& object = body.objects[i];
      // With 2 buildings and 3 guests, indexes 0 and 1 must be type 2, 2 to 4 type 3, and from 5
      // on an object is compared with its own type and passes. The subtraction runs only once i
      // has reached buildings, so it cannot wrap.
      const std::uint32_t expected = i < buildings ? 2u : i - buildings < guests ? 3u : object.type;
      if (object.type != expected) {
        problems.push_back(object.name + " at " + std::to_string(object.offset) + ": type byte " +
                           std::to_string(object.type));
      }
      const OldField* id_field = OwnId(object);
      // Pushed even when null, which keeps own_ids index for index with body.objects.
      own_ids.push_back(id_field);
      if (id_field == nullptr) continue;
      const auto id = static_cast<std::int32_t>(id_field->record.Bits(0));
      // next_id itself is out of range: with 100, ids 0 to 99 pass.
      if (id < 0 || static_cast<std::uint32_t>(id) >= next_id) {
        problems.push_back(object.name + " at " + std::to_string(object.offset) + ": id " + std::to_string(id) +
                           " outside 0.." + std::to_string(next_id));
      }
      // emplace keeps the first object under a repeated id, so later references resolve to that
      // one.
      if (!ids.emplace(id, &object).second) problems.push_back("duplicate object id " + std::to_string(id));
    }
  }

  void ObjectReferences(const OldBlock& object, const OldField* own) {
    for (const OldField& field : object.fields) {
      const std::string_view label = field.label;
      // Only "events.", "queue." and a table's "m_dwOwner" are references.
      const char first = label.empty() ? '\0' : label[0];
      // This filter runs before the string comparisons, so a reference label with another first
      // letter has to be let through here too.
      if (first != 'e' && first != 'q' && (first != 'm' || object.type != 5)) continue;
      if (label == "events.m_OwnerID" || label == "queue.m_dwOwner") {
        if (own != nullptr && field.record.Bits(0) != own->record.Bits(0)) {
          problems.push_back(object.name + "." + std::string(field.label) + ": " +
                             std::to_string(static_cast<std::int32_t>(field.record.Bits(0))) +
                             " is not the building's own id");
        }
      } else if (label.starts_with("queue.m_qlQueue[")) {
        Reference(object, field, "GuestObject", false);
      } else if (label.starts_with("events.") &&
                 (label.find("ActorID[") != std::string_view::npos || label.find("GuestID[") != std::string_view::npos)) {
        // An actor or guest id may name an object of any class, but it has to exist unless it is
        // -1.
        Reference(object, field, nullptr, false);
      } else if (label == "m_dwOwner" && object.type == 5) {
        Reference(object, field, "BuildingObject", true);
      }
    }
  }

  void ManagerReferences(const OldSaveBody& body) {
    for (const OldBlock& section : body.sections) {
      if (section.name != "ConstructionManager") continue;
      for (const OldField& field : section.fields) {
        const std::string_view label = field.label;
        // "Job[0].BuildID" has to name a building. In the next test ".ID" with its dot matches
        // "Builder[0].ID" but not "Builder[0].BuildID".
        if (label.starts_with("Job[") && label.ends_with("].BuildID")) Reference(section, field, "BuildingObject", false);
        if (label.starts_with("Builder[") && label.ends_with(".ID")) Reference(section, field, "BuilderObject", false);
      }
      break;
    }
  }
};

const OldBlock* FindSection(const OldSaveBody& body, std::string_view name) {
  for (const OldBlock& section : body.sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> CheckOldSaveBody(const OldSaveBody& body) {
  const OldBlock* manager = FindSection(body, "ObjectManager");
  // The indexes used below run up to 6 in the table order of ReadObjectManager, so a section cut
  // short is turned away before at() can read past its fields.
  if (manager == nullptr || manager->fields.size() <= 7) return {"no ObjectManager section"};
  auto at = [&](std::size_t position) { return manager->fields[position].record.Bits(0); };
  Checker checker;
  if (at(1) != body.objects.size()) {
    checker.problems.push_back("ObjectManager: m_dwNumActiveObjects " + std::to_string(at(1)) + " but " +
                               std::to_string(body.objects.size()) + " objects");
  }
  checker.FirstPass(body, at(2), at(3), at(6));
  // Runs after FirstPass has seen every object, since an object may refer to one stored later.
  for (std::size_t i = 0; i < body.objects.size(); ++i) checker.ObjectReferences(body.objects[i], checker.own_ids[i]);
  checker.ManagerReferences(body);
  // A member of a local object is not moved implicitly on return; std::move avoids copying the
  // strings.
  return std::move(checker.problems);
}

// Problems found by the checks are listed in the report and still return true; false means the
// save could not be read, and then report is empty.
bool DescribeOldSaveObjects(std::span<const std::uint8_t> input, std::string& report, std::string& error) {
  report.clear();
  OldSaveBody body;
  if (!ReadOldSaveBody(input, body, error)) return false;
  std::string out = "sections\n";
  std::size_t records = 0;
  for (const OldBlock& section : body.sections) {
    detail::AppendFormat(out, "  %-20s at %8zu  %6zu records\n", section.name.c_str(),
                         static_cast<std::size_t>(section.offset), section.fields.size());
    records += section.fields.size();
  }
  const OldBlock* manager = FindSection(body, "ObjectManager");
  auto count = [&](std::size_t position) {
    return manager != nullptr && manager->fields.size() > position ? manager->fields[position].record.Bits(0) : 0u;
  };
  detail::AppendFormat(out, "objects   %zu: %u buildings, %u guests, %u others\n", body.objects.size(), count(2),
                       count(3), count(4));
  // The map sorts the report by class name; each pair holds the number of objects, then of their
  // records.
  std::map<std::string, std::pair<std::size_t, std::size_t>> groups;
  for (const OldBlock& object : body.objects) {
    auto& group = groups[object.name];
    ++group.first;
    group.second += object.fields.size();
    records += object.fields.size();
  }
  for (const auto& [name, group] : groups) {
    detail::AppendFormat(out, "  %-20s %6zu  %7zu records\n", name.c_str(), group.first, group.second);
  }
  // Class records are not counted, as EnterSection adds no field for them.
  detail::AppendFormat(out, "records   %zu typed\n", records);
  const std::vector<std::string> problems = CheckOldSaveBody(body);
  if (problems.empty()) {
    out += "checks    ok\n";
  } else {
    detail::AppendFormat(out, "checks    %zu problems\n", problems.size());
    for (const std::string& problem : problems) out += "  " + problem + "\n";
  }
  report = std::move(out);
  return true;
}

}  // namespace vux::convert
