// The JSON save writers with code of their own: the world, the view, the
// construction manager and the objects.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "base/ascii.h"
#include "content/map_pack.h"
#include "convert/ordered_executor.h"
#include "old_save_compose.h"

namespace vux::convert::detail {
namespace {

// Copies the bytes before the first NUL unchanged, with no change of encoding, because Write tests
// them one by one before it accepts a catalog name.
std::string TextOf(const SaveRecord& record) {
  const auto text = UpToNul(record.Text());
  return std::string(text.begin(), text.end());
}

// What Write emits for one object type. With a null list the name is not looked up in the catalog,
// and with a null klass the object gets no "class" member.
struct ObjectKind {
  const char* kind;
  const char* list;   // catalog list, or null
  const char* klass;  // class name, or null
};

// Indexed directly by the object's type byte, so the order of the rows is the mapping: type 7
// gives staff of class "lifeguard", type 14 a "cabaret" performer. Row 0 only keeps the index
// aligned; Write rejects type 0 and types over 20 before it reads the table.
constexpr std::array<ObjectKind, 21> kKinds = {{
    {nullptr, nullptr, nullptr},          {"scenery", nullptr, nullptr},    {"building", "buildings", nullptr},
    {"guest", nullptr, nullptr},          {"vehicle", "vehicles", nullptr}, {"table", "tables", nullptr},
    {"staff", "staff", "service"},        {"staff", "staff", "lifeguard"},  {"staff", "staff", "mechanic"},
    {"staff", "staff", "rep"},            {"staff", "staff", "builder"},    {"staff", "staff", "cleaner"},
    {"staff", "staff", "security"},       {"animal", nullptr, nullptr},     {"performer", nullptr, "cabaret"},
    {"performer", nullptr, "singer"},     {"performer", nullptr, "weightlifter"},
    {"performer", nullptr, "catwalk"},    {"performer", nullptr, "wettshirt"},
    {"staff", "staff", "waiter"},         {"performer", nullptr, "aerobic"},
}};

// Indexed by a building's sprite direction, so 2 becomes "s"; Finish rejects values of 4 and more
// first.
constexpr std::array<const char*, 4> kCompass = {"n", "e", "s", "w"};

}  // namespace

// The handler keeps the building count between its calls, so m_NumValidBuildings has to come
// before the ID array it measures.
bool WriteWorldSection(OldSaveContext& ctx, ojson& world) {
  const OldBlock* section = RequireSection(ctx, "World");
  if (section == nullptr) return false;
  // Stays -1 until the count has been seen, so an ID array that comes first fails instead of
  // passing as empty. A stored count with its top bit set turns negative here and fails the same
  // way.
  std::int32_t valid_count = -1;
  const SpecialHandler special = [&](std::span<const OldField> fields, std::size_t index) {
    const OldField& field = fields[index];
    if (field.label == "m_NumValidBuildings") {
      valid_count = static_cast<std::int32_t>(field.record.Bits(0));
      return true;
    }
    if (field.label == "m_MapName") {
      const auto text = UpToNul(field.record.Text());
      // An empty map name is accepted and simply leaves "map_id" out.
      if (text.empty()) return true;
      const std::string id = map_pack::BizMapId(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
      if (id.empty()) return ctx.Fail("World.m_MapName: not a map path: " + OldTextToUtf8(text, ctx.origin));
      // The section becomes an object only when a member is due. The test keeps members placed by
      // earlier fields, which a plain assignment would drop.
      if (!world.is_object()) world = ojson::object();
      world["map_id"] = id;
      return true;
    }
    // m_ValidBuildingIDs
    if (valid_count < 0 || static_cast<std::uint32_t>(valid_count) > field.record.count) {
      return ctx.Fail("World.m_NumValidBuildings: " + std::to_string(valid_count) + " of " +
                      std::to_string(field.record.count));
    }
    // The keys are gathered apart from the section, so a bad ID part way through leaves no partial
    // list in it. Only the first valid_count elements are read; a count of 0 gives an empty array.
    ojson keys = ojson::array();
    std::set<std::string> seen;
    for (std::int32_t i = 0; i < valid_count; ++i) {
      const auto id = static_cast<std::int32_t>(field.record.Bits(static_cast<std::size_t>(i)));
      std::string key = CatalogKey(ctx.catalog, "buildings", id);
      if (key.empty()) {
        return ctx.Fail("World.m_ValidBuildingIDs[" + std::to_string(i) + "]: no catalog building " + std::to_string(id));
      }
      // Duplicates are judged by key, not by number, so two different IDs that lead to the same
      // catalog key fail as well.
      if (!seen.insert(key).second) return ctx.Fail("World.m_ValidBuildingIDs: building " + key + " listed twice");
      keys.push_back(std::move(key));
    }
    if (!world.is_object()) world = ojson::object();
    world["available_buildings"] = std::move(keys);
    return true;
  };
  return PlaceSectionFields(ctx, "World", section->fields, OldSectionRules("World"), world, special);
}

// The old save keeps each point as two fields, while the JSON holds one two-element array. The
// handler remembers an x field and writes nothing until the matching y arrives, so each x must
// come before its y with no other x between them.
bool WriteViewSection(OldSaveContext& ctx, ojson& view) {
  const OldBlock* section = RequireSection(ctx, "Quorbix");
  if (section == nullptr) return false;
  std::uint32_t x = 0;
  const SpecialHandler special = [&](std::span<const OldField> fields, std::size_t index) {
    const OldField& field = fields[index];
    const std::uint32_t value = field.record.Bits(0);
    const char last = field.label.empty() ? '\0' : field.label.back();
    if (last == 'X' || last == 'x') {
      x = value;
      return true;
    }
    if (!view.is_object()) view = ojson::object();
    // The raw 32 bits are taken as signed integers here, so 0xFFFFFFFF becomes -1. Position and
    // velocity ignore this pair and read the same bits as floats.
    const auto pair_of_ints = ojson::array({static_cast<std::int32_t>(x), static_cast<std::int32_t>(value)});
    if (field.label == "m_iMoveMapStartY") {
      view["move_start"] = pair_of_ints;
    } else if (field.label == "m_MapPosition.y") {
      view["position"] = ojson::array({formats::SaveFloat(x), formats::SaveFloat(value)});
    } else if (field.label == "m_MapVelocity.y") {
      view["velocity"] = ojson::array({formats::SaveFloat(x), formats::SaveFloat(value)});
    } else if (field.label == "m_MapY") {
      view["camera"] = pair_of_ints;
    } else {
      // Takes whichever label is left over, so another pair sent to this handler needs a branch of
      // its own above, or it would overwrite the move destination.
      view["move_destination"] = pair_of_ints;
    }
    return true;
  };
  return PlaceSectionFields(ctx, "Quorbix", section->fields, OldSectionRules("Quorbix"), view, special);
}

bool WriteConstructionSection(OldSaveContext& ctx, ojson& construction) {
  const OldBlock* section = RequireSection(ctx, "ConstructionManager");
  if (section == nullptr) return false;
  const SpecialHandler special = [&](std::span<const OldField> fields, std::size_t index) {
    const std::uint32_t builders = fields[index].record.Bits(0);
    // The count is unsigned, so one test covers both ends: 50 passes, 51 fails, and a stored -1
    // reads as 4294967295 and fails too.
    if (builders > 50) {
      return ctx.Fail("ConstructionManager.m_NumberOfBuilders: " + std::to_string(builders) + " over 50");
    }
    if (!construction.is_object()) construction = ojson::object();
    construction["builders"] = ojson::array();
    return true;
  };
  return PlaceSectionFields(ctx, "ConstructionManager", section->fields, OldSectionRules("ConstructionManager"),
                            construction, special);
}

namespace {

// Turns one object block into one JSON object. Write checks the block and places its fields,
// calling Special for those that need code, and Finish settles what depends on the placed layers.
// It keeps nothing from one object to the next, so a single writer can serve a whole run. Both
// members are references and must outlive it, and the binary search relies on the ids being
// sorted.
struct ObjectWriter {
  OldSaveContext& ctx;
  const std::vector<std::uint32_t>& ids;  // sorted

  // Replaces a reference to an object that is not in the save by -1. With ids {3, 7}, a 7 stays
  // and a 5 becomes -1. A stored -1 is looked up as 4294967295 and, when no object has that id,
  // ends as -1 again. Members that are absent or not integers are left alone.
  void ClearMissingRef(ojson& part, const char* member) const {
    const auto it = part.find(member);
    if (it == part.end() || !it->is_number_integer()) return;
    const auto value = static_cast<std::uint32_t>(it->get<std::int64_t>());
    if (!std::binary_search(ids.begin(), ids.end(), value)) *it = -1;
  }

  // The first three cases check values that repeat something found elsewhere in the block; they
  // write nothing and fail on a mismatch. Returning true without writing means the field has been
  // dealt with.
  bool Special(const OldBlock& block, const std::string& context, const std::string& key, ojson& object,
               std::span<const OldField> fields, std::size_t index) {
    const OldField& field = fields[index];
    if (field.label == "m_bType") {
      if (field.record.Bits(0) != block.type) {
        return ctx.Fail(context + ".m_bType: " + std::to_string(field.record.Bits(0)) + " is not the object type");
      }
      return true;
    }
    // The length counts the terminator but the text record does not, so a record of 5 needs a
    // length of 6. The sum is made in 64 bits so that it cannot wrap to 0. The text must be the
    // next field of the same span, so a split of the fields must not separate the two.
    if (field.label.size() > 10 && field.label.ends_with(".TextLength")) {
      if (index + 1 >= fields.size() || !fields[index + 1].label.ends_with(".pText") ||
          static_cast<std::uint64_t>(fields[index + 1].record.count) + 1 != field.record.Bits(0)) {
        return ctx.Fail(context + "." + std::string(field.label) + ": not the length of the text with its terminator");
      }
      return true;
    }
    // The field can occur more than once in a block; each occurrence is compared with the one Find
    // returns, and the one found trivially matches itself.
    if (field.label == "m_DayArrived") {
      const OldField* first = block.Find("m_DayArrived");
      if (first == nullptr || first->record.Bits(0) != field.record.Bits(0)) {
        return ctx.Fail(context + ".m_DayArrived: differs from the first");
      }
      return true;
    }
    // What is left carries another name for the object. It is kept only when it differs from the
    // type key, so a missing "created_as" means that both are the same.
    const std::string created = ContentKeyOf(field.record.Text());
    if (created != key) object["created_as"] = created;
    return true;
  }

  // The object is built locally and joins the list only at the end of Finish, so a failure at any
  // step leaves just the complete objects before it in the list.
  bool Write(const OldBlock& block, ojson& objects) {
    const std::string context = block.name + " at " + std::to_string(block.offset);
    if (block.type < 1 || block.type > 20) return ctx.Fail(context + ": object type " + std::to_string(block.type));
    // The Entity fields, each its first occurrence, in one pass.
    const OldField* name = nullptr;
    const OldField* id = nullptr;
    const OldField* pos[3] = {nullptr, nullptr, nullptr};
    const std::pair<std::string_view, const OldField**> entity[] = {
        {"m_Name", &name},          {"m_dwID", &id},           {"m_WorldXYZ.x", &pos[0]},
        {"m_WorldXYZ.y", &pos[1]}, {"m_WorldXYZ.z", &pos[2]}};
    // Lets the scan stop at the fifth match. If one of the labels is absent, the scan runs to the
    // end of the block and the null test below reports it.
    std::size_t missing = std::size(entity);
    for (auto field = block.fields.begin(); missing > 0 && field != block.fields.end(); ++field) {
      for (const auto& [label, slot] : entity) {
        if (*slot == nullptr && field->label == label) {
          *slot = &*field;
          --missing;
          break;
        }
      }
    }
    if (name == nullptr || id == nullptr || pos[0] == nullptr || pos[1] == nullptr || pos[2] == nullptr) {
      return ctx.Fail(context + ": no Entity fields");
    }
    const ObjectKind& kind = kKinds[block.type];
    const std::string text = TextOf(name->record);
    const std::string key = ContentKeyOf(name->record.Text());
    // Tests the raw text rather than the key made from it, and only matters for kinds with a
    // catalog list. An empty name counts as plain here and is caught by the key test instead.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return ascii::IsAlnum(c) || c == '_'; });
    if (kind.list != nullptr && !plain) return ctx.Fail(context + ": name \"" + text + "\" is not a content key");
    if (key.empty()) return ctx.Fail(context + ": empty name");
    // A waiter of type 19 is accepted even when the staff list of the catalog does not name it.
    if (kind.list != nullptr && !InCatalog(kind.list, key) && !(block.type == 19 && key == "waiter")) {
      return ctx.Fail(context + ": " + key + " is not in catalog " + kind.list);
    }
    ojson object = ojson::object();
    // Room for every member an object takes, so that growing never copies
    // the layers already placed.
    object.get_ref<ojson::object_t&>().reserve(16);
    // Members keep their order of insertion, so these come first in the saved object, ahead of the
    // layers placed below.
    object["id"] = id->record.Bits(0);
    object["kind"] = kind.kind;
    object["type"] = key;
    if (kind.klass != nullptr) object["class"] = kind.klass;
    object["pos"] = ojson::array({ctx.Float(pos[0]->record.Bits(0)), ctx.Float(pos[1]->record.Bits(0)),
                                  ctx.Float(pos[2]->record.Bits(0))});
    // base_index cuts the fields into three runs: two header fields, those of the object's own
    // type, and the shared layers. With s = 6 and f = 20 they hold 2, 4 and 14 fields. The test
    // keeps s - 2 from wrapping below zero and makes all[s] a valid read; s = 2 just leaves the
    // middle run empty.
    const std::size_t s = block.base_index;
    const std::size_t f = block.fields.size();
    if (!(1 < s && s < f)) return ctx.Fail(context + ": no shared object layers");
    const std::span<const OldField> all(block.fields);
    // The first field of the shared run tells which layers follow: m_bGridW opens the static ones,
    // anything else is read as moving.
    const OldFieldRules shared = all[s].label == "m_bGridW" ? OldStaticLayerRules() : OldMovingLayerRules();
    const SpecialHandler special = [&](std::span<const OldField> fields, std::size_t index) {
      return Special(block, context, key, object, fields, index);
    };
    if (!PlaceSectionFields(ctx, context, all.first(2), OldObjectHeaderRules(), object, special) ||
        !PlaceSectionFields(ctx, context, all.subspan(2, s - 2), OldObjectTypeRules(block.type), object, special) ||
        !PlaceSectionFields(ctx, context, all.subspan(s), shared, object, special)) {
      return false;
    }
    return Finish(block, context, object, objects);
  }

  // Has to run after the three runs are placed, because it edits members that they created.
  bool Finish(const OldBlock& block, const std::string& context, ojson& object, ojson& objects) {
    if (auto moving = object.find("moving"); moving != object.end() && moving->is_object()) {
      ClearMissingRef(*moving, "building");
      // A stored group is replaced by 0, but an object without one does not gain the member.
      if (moving->contains("group")) (*moving)["group"] = 0;
    }
    if (auto scenery = object.find("scenery"); scenery != object.end() && scenery->is_object()) {
      ClearMissingRef(*scenery, "owner_building");
    }
    // A building's direction becomes a compass letter on the object itself, 3 giving "w". The copy
    // inside "sprite" is then removed, so that the direction is not held in two places.
    if (block.type == 2) {
      const OldField* dir = block.Find("sprite.m_iCurrDir");
      if (dir == nullptr || dir->record.Bits(0) >= 4) return ctx.Fail(context + ": building rotation out of range");
      object["dir"] = kCompass[dir->record.Bits(0)];
      if (auto sprite = object.find("sprite"); sprite != object.end() && sprite->is_object()) sprite->erase("dir");
    }
    objects.push_back(std::move(object));
    return true;
  }

  // A catalog that is no object, or a list that is absent or no array, counts as not containing
  // the key, so the caller fails the object. Entries that are not strings are skipped.
  bool InCatalog(const char* list, const std::string& key) const {
    if (!ctx.catalog.is_object()) return false;
    const auto it = ctx.catalog.find(list);
    if (it == ctx.catalog.end() || !it->is_array()) return false;
    const auto same = [&](const nlohmann::json& e) { return e.is_string() && e.get_ref<const std::string&>() == key; };
    return std::any_of(it->begin(), it->end(), same);
  }
};

// A run of objects composed on a worker, and the error of its first failing object.
struct ObjectRange {
  // After a failure this still holds the objects composed before the failing one.
  ojson objects = ojson::array();
  std::string error;
  bool ok = true;
};

// Composition contexts passed from range to range, so that the rule caches
// fill once per worker rather than once per range. A context whose range
// failed is dropped.
class ContextPool {
 public:
  // The context reports its errors into the string beside it, so an Entry must not move while in
  // use; the pool hands it around by unique_ptr for that reason.
  struct Entry {
    explicit Entry(const OldSaveContext& ctx) : context{ctx.body, ctx.catalog, ctx.origin, error} {}
    std::string error;
    OldSaveContext context;
  };

  explicit ContextPool(const OldSaveContext& ctx) : ctx_(ctx) {}

  std::unique_ptr<Entry> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<Entry> entry = std::move(free_.back());
        free_.pop_back();
        return entry;
      }
    }
    // Made after the lock is released, so that workers do not wait for each other while building
    // contexts.
    return std::make_unique<Entry>(ctx_);
  }

  void Give(std::unique_ptr<Entry> entry) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(entry));
  }

 private:
  const OldSaveContext& ctx_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ContextPool::Entry>> free_;
};

// Runs on a worker for the blocks from begin up to, but not including, end, and stops at the first
// that fails. Each range writes through a context of its own, so errors from ranges composed at
// the same time cannot mix.
ObjectRange ComposeRange(ContextPool& pool, const std::vector<std::uint32_t>& ids, std::size_t begin, std::size_t end) {
  ObjectRange range;
  std::unique_ptr<ContextPool::Entry> entry = pool.Take();
  ObjectWriter writer{entry->context, ids};
  range.objects.get_ref<ojson::array_t&>().reserve(end - begin);
  const std::vector<OldBlock>& blocks = entry->context.body.objects;
  for (std::size_t q = begin; q < end && range.ok; ++q) range.ok = writer.Write(blocks[q], range.objects);
  if (range.ok) {
    pool.Give(std::move(entry));
  } else {
    // Moved out before the entry, which is not given back, is destroyed on return.
    range.error = std::move(entry->error);
  }
  return range;
}

// Fewer objects than this are composed on the calling thread: starting
// workers would cost more than it saves.
constexpr std::size_t kObjectsForWorkers = 256;
// Limits only the automatic choice; a positive object_workers in the context may go beyond it.
constexpr int kMostObjectWorkers = 8;
// Ranges per worker: guests take longer than buildings, so equal ranges would
// leave some workers idle at the end.
constexpr std::size_t kRangesPerWorker = 4;

// Composes the objects in contiguous ranges on up to `jobs` workers, each range
// into its own list; the lists are moved into `objects` in body order, and the
// first failing range in that order (with its first failing object) stops it.
bool ComposeInRanges(OldSaveContext& ctx, const std::vector<std::uint32_t>& ids, int jobs, ojson& objects) {
  const std::size_t count = ctx.body.objects.size();
  const auto workers = static_cast<std::size_t>(OrderedWorkerCount(count, jobs));
  // With 1000 objects and 8 workers there are 32 ranges, starting at 0, 31, 62, 93, 125 and so on,
  // so each holds 31 or 32 objects. begin_of(ranges) equals count, so the last range ends exactly
  // at the last object. The division needs at least one object, which the threshold in
  // WriteObjects ensures.
  const std::size_t ranges = std::min(count, workers * kRangesPerWorker);
  const auto begin_of = [&](std::uint64_t r) { return static_cast<std::size_t>(r * count / ranges); };
  auto& list = objects.get_ref<ojson::array_t&>();
  list.reserve(count);
  const std::function<std::uint64_t(std::uint64_t)> cost = [](std::uint64_t) { return std::uint64_t{1}; };
  ContextPool pool(ctx);
  const std::function<ObjectRange(std::uint64_t)> produce = [&](std::uint64_t r) {
    return ComposeRange(pool, ids, begin_of(r), begin_of(r + 1));
  };
  const std::function<bool(std::uint64_t, ObjectRange&)> commit = [&](std::uint64_t, ObjectRange& range) {
    // Appended even when the range failed, so that the list ends up as the single-threaded loop
    // would leave it: every object before the failing one.
    for (ojson& object : range.objects.get_ref<ojson::array_t&>()) list.push_back(std::move(object));
    if (!range.ok) return ctx.Fail(std::move(range.error));
    return true;
  };
  return ExecuteOrdered<ObjectRange>(ranges, static_cast<int>(workers), UINT64_MAX, cost, produce, commit);
}

}  // namespace

// The ids are gathered before any object is written, because a reference may point to an object
// later in the body. Sorting them serves the binary search in ClearMissingRef.
bool WriteObjects(OldSaveContext& ctx, ojson& objects) {
  // Every object's id, looked up by each reference between objects.
  std::vector<std::uint32_t> ids;
  ids.reserve(ctx.body.objects.size());
  for (std::size_t q = 0; q < ctx.body.objects.size(); ++q) {
    if (const OldField* id = ctx.ObjectId(q)) ids.push_back(id->record.Bits(0));
  }
  std::sort(ids.begin(), ids.end());
  objects = ojson::array();
  const std::size_t count = ctx.body.objects.size();
  const int jobs =
      ctx.object_workers > 0 ? ctx.object_workers : std::min(OrderedWorkerCount(count, 0), kMostObjectWorkers);
  // The threshold also holds for an explicit worker count: 255 objects with object_workers at 4
  // still run on this thread.
  if (jobs > 1 && count >= kObjectsForWorkers) return ComposeInRanges(ctx, ids, jobs, objects);
  ObjectWriter writer{ctx, ids};
  for (const OldBlock& block : ctx.body.objects) {
    if (!writer.Write(block, objects)) return false;
  }
  return true;
}

}  // namespace vux::convert::detail
