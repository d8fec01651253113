// Fuzzed JSON into every section reader and check of the save, on scratch
// records: a section made of the table's own keys (any member, list element
// or nested member) with fuzzed values, or no object at all. What a reader
// accepts is written, read back and written again: both texts agree.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/save_contexts.h"
#include "render/map_view.h"
#include "savegame/world_save.h"
#include "savegame_testsupport/key_collector.h"
#include "testsupport/fuzz_input.h"
#include "testsupport/fuzz_json.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/repair.h"
#include "world/save_fields.h"
#include "world/weather.h"
#include "world/world.h"

namespace {

using namespace vux;
using nlohmann::json;
using nlohmann::ordered_json;
using testsupport::FuzzInput;

// Both contexts are made from this one catalog, so a key written through Write can be found again
// through Read.
const json kCatalog = {{"buildings", {"bar", "stage"}}, {"beers", {"lager"}}, {"events", {"show"}}};

const world_save::JsonContext& Write() {
  static const world_save::JsonContext context = world_save::MakeJsonContext(formats::SaveOrigin{}, kCatalog);
  return context;
}
const world_save::ReadContext& Read() {
  static const world_save::ReadContext context = world_save::MakeReadContext(formats::SaveOrigin{}, kCatalog);
  return context;
}

// One section: reading a document into a fresh scratch record, and writing
// the record back; false from either when it refused.
struct Section {
  std::function<void(world_save::FieldVisitor&)> keys;  // walks the table (for its keys)
  // Each call starts from a new scratch record, so the second pass sees only the text the first
  // one wrote and nothing left over in memory. A refusal by the reader and one by the writer give
  // the same false.
  std::function<bool(const json&, ordered_json&)> read_and_write;
};

// The record is value-initialised on the heap and freed when the caller's lambda returns.
template <class Record>
std::unique_ptr<Record> Fresh() {
  return std::make_unique<Record>();
}

// The map section is read and written on an island of this side rather than
// the game's 128: every check of the reader is side-independent, and the
// game's side makes each map input tens of thousands of JSON values, read
// and written twice.
constexpr std::uint32_t kIslandSide = 16;

// The grid has 16 x 16 = 256 cells and 2 + 1 = 3 areas. The map section compares the parsed area
// count with that 3, so the two have to change together.
std::unique_ptr<map::Grid> Island() {
  auto grid = std::make_unique<map::Grid>();
  grid->width = grid->height = kIslandSide;
  grid->cells.resize(std::size_t{grid->width} * grid->height);
  grid->beach_areas.resize(2);
  grid->sea_areas.resize(1);
  return grid;
}

// The position in this list is the section's number: the input picks by it, and the entry point
// treats number 3 as the map. A section inserted before the map would shift that number.
std::vector<Section> Sections() {
  std::vector<Section> s;
  s.push_back({[](world_save::FieldVisitor& v) {
                 auto w = Fresh<world::World>();
                 std::int32_t state = 0;
                 world::WorldSaveFields(*w, state, v);
               },
               [](const json& in, ordered_json& out) {
                 auto w = Fresh<world::World>();
                 std::uint32_t state = 0;
                 std::string error;
                 // The writer runs only on a record the reader accepted, and the && chain stops at
                 // the first refusal. The sections below follow the same pattern.
                 return world_save::ReadWorldJson(in, Read(), *w, state, error) &&
                        world_save::WriteWorldJson(*w, state, Write(), out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 player::Player p;
                 world::PlayerSaveFields(p, v);
               },
               [](const json& in, ordered_json& out) {
                 player::Player p;
                 std::string error;
                 if (!world_save::ReadPlayerJson(in, p, error)) return false;
                 // This writer reports no failure, so an accepted player always counts as written.
                 world_save::WritePlayerJson(p, out);
                 return true;
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 ui::MapView view;
                 std::vector<std::int32_t> queue;
                 world::ViewSaveFields(view, queue, v);
               },
               [](const json& in, ordered_json& out) {
                 ui::MapView view;
                 view.across = view.down = 32;
                 std::vector<std::int32_t> queue;
                 std::string error;
                 if (!world_save::ReadViewJson(in, view, queue, error)) return false;
                 // The reader hands the rebuild queue back separately, while the writer is given
                 // only the view. Without this copy the queue that was read would not reach the
                 // written text.
                 view.rebuild_queue.assign(queue.begin(), queue.end());
                 return world_save::WriteViewJson(view, out, error);
               }});
  // The map has no table to walk here, so its key list is empty at first and is filled in by hand
  // in the entry point.
  s.push_back({[](world_save::FieldVisitor&) {},
               [](const json& in, ordered_json& out) {
                 auto grid = Island();
                 std::string error;
                 // The dry run's check (CheckMapJson) at the island's side.
                 world_save::MapJson parsed;
                 // The area count is compared before ReadMapJson touches the grid, because the
                 // scratch island has exactly three areas to receive the flags.
                 return world_save::ParseMapJson(in, parsed, error, kIslandSide) && parsed.areas_open.size() == 3 &&
                        world_save::ReadMapJson(in, *grid, error) && world_save::WriteMapJson(*grid, out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 ferry::Manager m;
                 ferry::FerrySaveFields(m, v);
               },
               [](const json& in, ordered_json& out) {
                 ferry::Manager m;
                 std::string error;
                 return world_save::ReadFerryJson(in, Read(), m, error) &&
                        world_save::WriteFerryJson(m, Write(), out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 disaster::Manager m;
                 disaster::EventsSaveFields(m, v);
               },
               [](const json& in, ordered_json& out) {
                 std::string error;
                 // The check is told to expect 3 events and the manager is then given 3, as the
                 // reader works on events that already exist. Both numbers have to stay equal.
                 if (!world_save::CheckEventsJson(in, 3, error)) return false;
                 disaster::Manager m;
                 m.events.resize(3);
                 return disaster::event_facade::ReadJson(&m, in, error) && world_save::WriteEventsJson(m, out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 auto w = Fresh<weather::Weather>();
                 std::uint8_t lightmap = 0;
                 weather::WeatherSaveFields(*w, lightmap, v);
               },
               [](const json& in, ordered_json& out) {
                 std::string error;
                 // As with the events, the count given to the check equals the number of entries
                 // made below, here 2. The schedule holds pointers, so each entry has to be
                 // allocated before the reader gets the weather.
                 if (!world_save::CheckWeatherJson(in, 2, error)) return false;
                 auto w = Fresh<weather::Weather>();
                 for (int i = 0; i < 2; ++i) w->schedule.push_back(std::make_unique<weather::WeatherEntry>());
                 std::uint8_t lightmap = 0;
                 // Only LoadJson makes the light map: the scratch weather writes none.
                 return weather::runtime::ReadJson(*w, in, lightmap, error) &&
                        world_save::WriteWeatherJson(*w, out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 repair::Manager m;
                 repair::RepairSaveFields(m, v);
               },
               [](const json& in, ordered_json& out) {
                 repair::Manager m;
                 std::string error;
                 return world_save::ReadRepairJson(in, m, error) && world_save::WriteRepairJson(m, out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 cleaning::Manager m;
                 cleaning::CleaningSaveFields(m, v);
               },
               [](const json& in, ordered_json& out) {
                 cleaning::Manager m;
                 std::string error;
                 return world_save::ReadCleaningJson(in, m, error) && world_save::WriteCleaningJson(m, out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 messages::Handler h;
                 messages::MessagesSaveFields(h, v);
               },
               [](const json& in, ordered_json& out) {
                 messages::Handler h;
                 std::string error;
                 return world_save::ReadMessagesJson(in, h, error) && world_save::WriteMessagesJson(h, out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 feedback::Manager m;
                 feedback::FeedbackSaveFields(m, v);
               },
               [](const json& in, ordered_json& out) {
                 feedback::Manager m;
                 std::string error;
                 return world_save::ReadFeedbackJson(in, Read(), m, error) &&
                        world_save::WriteFeedbackJson(m, Write(), out, error);
               }});
  s.push_back({[](world_save::FieldVisitor& v) {
                 construction::Manager m;
                 construction::ConstructionSaveFields(m, v);
               },
               [](const json& in, ordered_json& out) {
                 std::string error;
                 // The check runs on the document alone, before there is a manager, so a section
                 // it refuses never reaches the reader.
                 if (!world_save::CheckConstructionJson(in, error)) return false;
                 construction::Manager m;
                 return construction::runtime::ReadJson(m, in, error) && world_save::WriteConstructionJson(m, out, error);
               }});
  return s;
}

// The member at a dotted key ("[]" takes element 0, 1 or 2), made on demand.
json& At(json& section, const std::string& key, FuzzInput& in) {
  // Walks the key one part at a time. For "a[].b" with an input byte of 4, the first part gives
  // the member "a", made an array; 4 % 3 = 1 picks its second element, with a first one added if
  // needed; the last part returns the member "b" of that element.
  json* at = &section;
  std::size_t begin = 0;
  while (true) {
    const std::size_t dot = key.find('.', begin);
    std::string part = key.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
    const bool element = part.size() >= 2 && part.compare(part.size() - 2, 2, "[]") == 0;
    if (element) part.resize(part.size() - 2);
    // An earlier edit may have put a number, a text or an array at this place. It is replaced by
    // an empty object, since looking up a member by name in such a value throws.
    if (!at->is_object()) *at = json::object();
    at = &(*at)[part];
    if (element) {
      if (!at->is_array()) *at = json::array();
      // Missing elements up to the index are added as empty objects, so an array never has a gap
      // before the chosen element.
      const std::size_t index = in.Take<std::uint8_t>() % 3;
      while (at->size() <= index) at->push_back(json::object());
      at = &(*at)[index];
    }
    // The result points into the section itself, so the caller has to assign through it before the
    // tree changes again.
    if (dot == std::string::npos) return *at;
    begin = dot + 1;
  }
}

// A valid map of the island's side with fuzzed cells, areas and island size.
json MapOf(FuzzInput& in) {
  ordered_json written;
  std::string error;
  auto grid = Island();
  // Each cell takes one byte, so its flags stay within 0 to 255, and cells past the end of the
  // input get 0. The areas and the size stay as Island made them.
  for (auto& cell : grid->cells) cell.flags = in.More() ? in.Take<std::uint8_t>() : 0;
  world_save::WriteMapJson(*grid, written, error);
  // The writer fills an ordered document, while the section readers take a plain one.
  return json(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Section> sections = Sections();
  // Holds one key list per section, in the same order as sections, and is made after it because it
  // walks that list. The keys are copied into vectors so that the input can pick one by number.
  static const std::vector<std::vector<std::string>> keys = [] {
    std::vector<std::vector<std::string>> all;
    for (const Section& section : sections) {
      save_test::KeyCollector collector;
      section.keys(collector);
      all.emplace_back(collector.keys.begin(), collector.keys.end());
    }
    // These are the map's keys, put in place of the empty list its walk gave. An empty list would
    // make the remainder in the edit loop divide by zero.
    all[3] = {"cells", "island_size", "areas_open", "flags", "heights"};
    return all;
  }();
  FuzzInput in(data, size);
  const std::size_t which = in.Take<std::uint8_t>() % sections.size();
  const std::uint8_t shape = in.Take<std::uint8_t>();
  // Half of the shape values start the map from a valid document, so that single edits can get
  // past the first checks; other sections start empty.
  json section = which == 3 && (shape & 2) ? MapOf(in) : json::object();
  // This value may be no object at all, in which case the edit loop is skipped and the reader gets
  // it as it is.
  if (shape == 255) section = testsupport::FuzzJsonValue(in, 0);
  // Makes at most 11 edits and stops early when the input runs out. Two edits can hit the same key
  // or a member inside it, and then the later one wins.
  for (unsigned n = in.Take<std::uint8_t>() % 12; n > 0 && in.More() && section.is_object(); --n) {
    const std::vector<std::string>& names = keys[which];
    const std::string& key = names[in.Take<std::uint16_t>() % names.size()];
    // The texts are offered to the value maker as candidates; "bar" among them is a building key
    // of kCatalog.
    At(section, key, in) = testsupport::FuzzJsonValue(
        in, 0, {"thunderstorm", "normal", "breakdown", "watering", "available", "unavailable", "f32:7fc00000", "bar"});
  }
  ordered_json first;
  // A refusal is a normal result for fuzzed input. After this line the document is the writer's
  // own, and the reader has to take it.
  if (!sections[which].read_and_write(section, first)) return 0;
  ordered_json second;
  // The conversion to plain JSON sorts the members by name, so the second read also shows that the
  // reader does not depend on the written order.
  if (!sections[which].read_and_write(json(first), second)) __builtin_trap();
  // Ordered documents compare member order too, so a writer that changed its order between the
  // passes would trap here.
  if (first != second) __builtin_trap();
  return 0;
}
