#include "content/save_writers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "content/section_codec.h"

namespace vux::world_save {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

JsonContext Context() {
  formats::SaveOrigin origin;
  origin.language = "en";
  origin.states = {{3, "STATE_WALK"}};
  return MakeJsonContext(origin, json{{"buildings", {"bar", "hut"}}, {"beers", {"lager"}}});
}

TEST(SaveWriters, TypeKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"Beach Hut", "beach_hut"}, {"  Bar!", "bar"}, {"a_ b", "a__b"}, {"!!", ""},
      {"TREE-tall 2", "tree_tall_2"}, {"", ""},     {"x__", "x__"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(ObjectTypeKey(name), key) << name;
}

TEST(SaveWriters, ObjectKindsAndTheFirstError) {
  const JsonContext context = Context();
  ordered_json record = ordered_json::object();
  std::string error;
  ObjectWriter w("guest 7", context, record, error);
  float nan = std::bit_cast<float>(0x7FC00000u);
  float tenth = 0.1f;
  std::uint8_t two = 2, three = 3, one = 1;
  std::int32_t state = 3, other_state = 9, minus = -1, beer = 0, unknown = 5, none = -1;
  std::uint32_t wear = 2, big = 0xFFFFFFFFu, type = 9;
  w.Float("guest.nan", nan);
  w.Float("guest.tenth", tenth);
  w.Flag("guest.activity", two);
  w.Flag("guest.ill", three);
  w.Flag("guest.fidget", one);
  w.Int("base.state", state);
  w.Int("base.other_state", other_state);
  w.Unsigned("building.repair_state", wear);
  w.Unsigned("vehicle.vehicle_type", type);
  w.Unsigned("guest.offence_state", big);
  w.Int("guest.minus", minus);
  w.CatalogKey("building.beer", beer, CatalogTable::kBeers);
  w.CatalogKey("guest.best_type", none, CatalogTable::kBuildings);
  w.CatalogKey("guest.worst_type", unknown, CatalogTable::kBuildings);
  EXPECT_EQ(error, "guest 7.guest.activity: bool value 2");  // the first only
  const ordered_json& guest = record["guest"];
  EXPECT_EQ(guest["nan"], "f32:7fc00000");
  EXPECT_EQ(guest["tenth"].dump(), "0.1");
  EXPECT_EQ(guest["activity"], true);
  EXPECT_EQ(guest["ill"], true);
  EXPECT_EQ(guest["fidget"], true);
  EXPECT_EQ(guest["offence_state"], 4294967295u);
  EXPECT_EQ(guest["minus"], -1);
  EXPECT_TRUE(guest["best_type"].is_null());
  EXPECT_EQ(guest["worst_type"], "");
  EXPECT_EQ(record["base"]["state"], "STATE_WALK");
  EXPECT_EQ(record["base"]["other_state"], 9);
  EXPECT_EQ(record["building"]["repair_state"], "very_worn");
  EXPECT_EQ(record["building"]["beer"], "lager");
  EXPECT_EQ(record["vehicle"]["vehicle_type"], 9);  // outside the set: the signed number
  std::string catalog_error;
  ordered_json other = ordered_json::object();
  ObjectWriter w2("guest 8", context, other, catalog_error);
  w2.CatalogKey("guest.worst_type", unknown, CatalogTable::kBuildings);
  EXPECT_EQ(catalog_error, "guest 8.guest.worst_type: no catalog buildings entry 5");
}

TEST(SaveWriters, RepeatedKeysBuildArrays) {
  const JsonContext context = Context();
  ordered_json record = ordered_json::object();
  std::string error;
  ObjectWriter w("rep 9", context, record, error);
  std::int32_t row[5] = {1, 2, 3, 4, 5};
  for (int i = 0; i < 7; ++i) w.Ints("rep.counters[]", row, 5);
  float p[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    w.Float("guest.walk_points[].x", p[0]);
    w.Float("guest.walk_points[].y", p[1]);
    w.Float("guest.walk_points[].z", p[2]);
  }
  ASSERT_EQ(record["rep"]["counters"].size(), 7u);
  EXPECT_EQ(record["rep"]["counters"][6].dump(), "[1,2,3,4,5]");
  ASSERT_EQ(record["guest"]["walk_points"].size(), 3u);
  EXPECT_EQ(record["guest"]["walk_points"][2].dump(), R"({"x":1.0,"y":2.0,"z":3.0})");
  EXPECT_TRUE(error.empty());
}

TEST(SaveWriters, SectionRecordsAndStates) {
  ordered_json out;
  std::string error;
  SectionWriter w("Weather", nullptr, out, error);
  std::int32_t thunder = 5, nine = 9;
  w.Int("state", thunder);
  w.Int("previous_state", nine);
  std::vector<std::int32_t> points(2);
  const std::size_t n = w.BeginList("jobs", points.size());
  ASSERT_EQ(n, 2u);
  for (std::size_t j = 0; j < n && w.NextElement(); ++j) {
    for (std::uint32_t i = 0; i < 10; ++i) {
      std::uint32_t x = i, y = i + 1;
      std::int32_t dir = -1;
      w.Unsigned("work_points[].x", x);
      w.Unsigned("work_points[].y", y);
      w.Int("work_points[].dir", dir);
    }
  }
  w.EndList();
  std::vector<std::int32_t> running = {0, 2};
  w.IntList("current_events", running);
  std::uint8_t two = 2;
  w.Flag("manual", two);
  EXPECT_EQ(out["state"], "thunderstorm");
  EXPECT_EQ(out["previous_state"], 9);
  ASSERT_EQ(out["jobs"].size(), 2u);
  for (const auto& job : out["jobs"]) {
    ASSERT_EQ(job["work_points"].size(), 10u);
    EXPECT_EQ(job["work_points"][9].dump(), R"({"x":9,"y":10,"dir":-1})");
  }
  EXPECT_EQ(out["current_events"].dump(), "[0,2]");
  EXPECT_EQ(error, "Weather.manual: bool value 2");
}

TEST(SaveWriters, AStoppingSectionLeavesTheBadFlagNullAndWritesNothingAfter) {
  ordered_json out;
  std::string error;
  SectionWriter w("Quorbix", nullptr, out, error);
  w.StopAtFirstError();
  std::uint8_t two = 2, zero = 0;
  float f = 1.0f;
  w.Flag("locked", two);
  w.Flag("moving", zero);
  w.Float("move_duration", f);
  EXPECT_EQ(error, "Quorbix.locked: bool value 2");
  EXPECT_EQ(out.dump(), R"({"locked":null})");
}

// ---- reading ----

class SectionReading : public ::testing::Test {
 protected:
  static constexpr int kNone = -100;
  struct FindCase {
    const char* key;
    int value;  // kNone: no member
  };

  // Each key, asked in the table's order, finds its value or nothing.
  template <std::size_t N>
  static void ExpectFinds(SectionReader& r, const FindCase (&cases)[N]) {
    for (const FindCase& c : cases) {
      const json* value = r.Find(c.key);
      if (c.value == kNone) {
        EXPECT_EQ(value, nullptr) << c.key;
      } else {
        ASSERT_NE(value, nullptr) << c.key;
        EXPECT_EQ(*value, c.value) << c.key;
      }
    }
  }

  std::string error;
};

TEST_F(SectionReading, ASectionThatIsNoObject) {
  const json array = json::array();
  SectionReader r("EventManager", nullptr, array, error);
  EXPECT_EQ(error, "EventManager.section is not an object");
}

TEST_F(SectionReading, StatesIntegersAndMissingMembers) {
  const json section = {{"current_event_count", "2"}, {"a", 3.5}, {"b", true}, {"state", "thunderstorm"},
                        {"c", {1, 2, 3}}, {"d", 4294967295u}, {"e", nullptr}};
  SectionReader r("EventManager", nullptr, section, error);
  EXPECT_EQ(r.ReadState("missing"), 0);
  EXPECT_EQ(r.ReadState("b"), 1);
  EXPECT_EQ(r.ReadState("c"), 3);
  EXPECT_EQ(r.ReadState("d"), -1);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(r.ReadState("current_event_count"), 0);
  EXPECT_EQ(error, "EventManager.current_event_count: no state \"2\"");
  error.clear();
  EXPECT_EQ(r.ReadState("a"), 0);
  EXPECT_EQ(error, "EventManager.a: not an integer");
  error.clear();
  EXPECT_EQ(r.ReadState("e"), 0);
  EXPECT_EQ(error, "EventManager.e: not an integer");
  error.clear();
  SectionReader weather("Weather", nullptr, section, error);
  EXPECT_EQ(weather.ReadState("state"), 5);
}

// An integer of the game is 32 bits, signed or unsigned; a wider one is no
// integer at all rather than its low bits.
TEST_F(SectionReading, IntegersWiderThan32BitsAreRefused) {
  const struct {
    json value;
    std::int32_t read;
    bool refused;
  } cases[] = {
      {json(4294967295u), -1, false},          {json(-2147483648LL), INT32_MIN, false},
      {json(4294967296u), 0, true},            {json(1099511627776u), 0, true},
      {json(-2147483649LL), 0, true},          {json(-1), -1, false},
  };
  for (const auto& c : cases) {
    const json section = {{"n", c.value}};
    SectionReader r("EventManager", nullptr, section, error);
    EXPECT_EQ(r.ReadState("n"), c.read) << c.value;
    EXPECT_EQ(error, c.refused ? "EventManager.n: not an integer" : "") << c.value;
  }
}

TEST_F(SectionReading, LookupsOfAListKeyStepThroughItsElements) {
  const json section = {{"current_events", {4, 6}}, {"jobs", {{{"builders", 1}}, {{"builders", 2}}}}};
  SectionReader r("EventManager", nullptr, section, error);
  const json* a = r.Find("current_events[]");
  const json* b = r.Find("current_events[]");
  const json* c = r.Find("current_events[]");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(*a, 4);
  EXPECT_EQ(*b, 6);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(*r.Find("jobs[].builders"), 1);
  EXPECT_EQ(*r.Find("jobs[].builders"), 2);
}

// A record's large members ("guest" has about eighty) are looked up by name
// through an index; keys go by turns through more walks than are kept, and
// a reader made after the document changed sees the change.
TEST_F(SectionReading, MembersOfLargeObjectsAreFoundByName) {
  json record = {{"guest", json::object()}, {"moving", json::object()}};
  for (int i = 0; i < 90; ++i) {
    // Names of every length up to 27 bytes, several sharing their first 8 or 16.
    const std::string name = std::string("abcdefghijklmnopqrstuvwxyz_").substr(0, 1 + i % 27) + std::to_string(i / 27);
    record["guest"][name] = i;
  }
  for (int i = 0; i < 30; ++i) record["moving"]["m" + std::to_string(i)] = {{"x", i}, {"y", -i}};
  record["guest"]["walk_points"] = {{{"x", 7}}, {{"x", 8}}};
  const FindCase cases[] = {
      {"guest.a0", 0},       {"moving.m3.x", 3},  {"guest.abcdefgh0", 7}, {"moving.m29.y", -29},
      {"guest.ab1", 28},     {"moving.m0.y", 0},  {"moving.m12.x", 12},   {"guest.abcdefghijklmnopq0", 16},
      {"guest.walk_points[].x", 7}, {"guest.walk_points[].x", 8}, {"guest.walk_points[].x", kNone},
      {"guest.abcdefghijklmnopqrstuvwxyz_2", 80}, {"guest.abcdefgh", kNone}, {"guest.", kNone},
      {"moving.m30.x", kNone}, {"moving.m7.z", kNone}, {"guest.ab4", kNone},   {"guest.abcdefgh3", 88},
  };
  {
    SectionReader r("object 1", nullptr, record, error, true);
    ExpectFinds(r, cases);
  }
  record["guest"].erase("a0");
  record["guest"]["a0_"] = 1;
  record["guest"]["ab1"] = 5;
  SectionReader r("object 1", nullptr, record, error, true);
  EXPECT_EQ(r.Find("guest.a0"), nullptr);
  ASSERT_NE(r.Find("guest.a0_"), nullptr);
  EXPECT_EQ(*r.Find("guest.ab1"), 5);
  EXPECT_EQ(*r.Find("moving.m12.y"), -12);
  // A record like it, as many names and the same first and last, some
  // between them not the same: each name finds its own member or none.
  json twin = record;
  twin["guest"].erase("a1");
  twin["guest"].erase("abc2");
  twin["guest"]["abc2z"] = 55;
  twin["guest"]["ab0_"] = 56;
  SectionReader t("object 2", nullptr, twin, error, true);
  EXPECT_EQ(t.Find("guest.abc2"), nullptr);
  EXPECT_EQ(t.Find("guest.a1"), nullptr);
  EXPECT_EQ(*t.Find("guest.abc2z"), 55);
  EXPECT_EQ(*t.Find("guest.ab0_"), 56);
  EXPECT_EQ(*t.Find("guest.abc0"), 2);
  EXPECT_EQ(*t.Find("guest.abcdefgh3"), 88);
  EXPECT_EQ(*t.Find("guest.ab1"), 5);
  EXPECT_TRUE(error.empty());
}

// A record's keys are found by their whole dotted name: every dot parts two
// member names, at any depth, and a list element entered is read by its own
// members.
TEST_F(SectionReading, ARecordsKeysNameTheirMembersDotByDot) {
  const json record = {
      {"a.b", 1},
      {"a", {{"b", 2}, {"c", {{"d", {{"e", 3}}}}}, {"n", 4}, {"", {{"x", 5}}}}},
      {"", 6},
      {"dotted", {{"x.y", 7}}},
      {"n", 8},
      {"list", {{{"a", 9}}, {{"a", 10}, {"b", {{"c", 11}}}}}},
  };
  const FindCase cases[] = {
      {"a.b", 2},   {"a.c.d.e", 3}, {"a.n", 4},      {"a..x", 5},     {"", 6},        {"n", 8},
      {"a.n.x", kNone}, {"a.c.d.f", kNone}, {"a.c.e", kNone}, {"dotted.x.y", kNone}, {"b", kNone}, {"a.c.", kNone},
      {"list[].a", 9}, {"list[].a", 10}, {"list[].b.c", kNone},
  };
  SectionReader r("object 1", nullptr, record, error, true);
  ExpectFinds(r, cases);
  // Inside a list element the element's own members are read.
  int seen = 0;
  r.ReadList("list", r.Find("list"), [&] {
    const json* a = r.Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(*a, 9 + seen);
    if (seen++ == 1) {
      ASSERT_NE(r.Find("b.c"), nullptr);
      EXPECT_EQ(*r.Find("b.c"), 11);
    }
    EXPECT_EQ(r.Find("n"), nullptr);
  });
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(*r.Find("n"), 8);
  EXPECT_TRUE(error.empty());
}

// Keys are known by their text, not by where they lie: keys made one after
// another in one buffer (same place, often the same length and last bytes)
// each find their own member, in large and small objects, past the length
// kept for known keys, and again when asked a second time or of another
// document.
TEST_F(SectionReading, KeysMadeInOneBufferFindTheirOwnMembers) {
  const auto document = [](int base) {
    json record = {{"guest", json::object()}, {"p", json::object()}, {"q", json::object()}};
    for (int i = 0; i < 30; ++i) record["guest"]["m" + std::to_string(i)] = base + i;
    record["guest"]["position"] = {{"x", base + 100}, {"y", base + 101}};
    record["guest"]["velocity"] = {{"x", base + 102}, {"y", base + 103}};
    record["p"]["abcdefgh"] = base + 200;
    record["q"]["abcdefgh"] = base + 201;
    record["p"]["x"] = {{"abcdefgh", base + 202}};
    const std::string long_name(50, 'n');
    record["guest"][long_name] = base + 300;
    record["p"][long_name] = {{"z", base + 301}};
    record["guest"]["list"] = {{{"x", base + 400}}, {{"x", base + 401}}};
    return record;
  };
  const std::string long_name(50, 'n');
  constexpr int kObject = -200;
  const struct {
    std::string key;
    int offset;  // kNone: no member
  } cases[] = {
      {"guest.position.x", 100}, {"guest.position.y", 101}, {"guest.velocity.x", 102}, {"guest.velocity.y", 103},
      {"p.abcdefgh", 200},       {"q.abcdefgh", 201},       {"p.x.abcdefgh", 202},    {"q.x.abcdefgh", kNone},
      {"guest.m7", 7},           {"guest.m8", 8},           {"guest.m29", 29},        {"guest.m30", kNone},
      {"guest." + long_name, 300}, {"p." + long_name + ".z", 301}, {"q." + long_name + ".z", kNone},
      {"guest.list[].x", 400},   {"guest.list[].x", 401},   {"guest.list[].x", kNone}, {"guest.position", kObject},
  };
  for (const int base : {0, 1000, 1000}) {
    const json record = document(base);
    SectionReader r("object 1", nullptr, record, error, true);
    char buffer[96];
    for (const auto& c : cases) {
      ASSERT_LE(c.key.size(), sizeof buffer);
      std::memcpy(buffer, c.key.data(), c.key.size());
      const json* value = r.Find(std::string_view(buffer, c.key.size()));
      if (c.offset == kNone) {
        EXPECT_EQ(value, nullptr) << c.key;
      } else if (c.offset == kObject) {
        ASSERT_NE(value, nullptr) << c.key;
        EXPECT_EQ(*value, record["guest"]["position"]) << c.key;
      } else {
        ASSERT_NE(value, nullptr) << c.key << " " << base;
        EXPECT_EQ(*value, base + c.offset) << c.key << " " << base;
      }
    }
    EXPECT_TRUE(error.empty());
  }
}

// Record after record the same keys are asked of objects that hold their
// names at other places: a member more or less before a name, a name gone,
// another name of the same length where it stood, objects of the same count
// and end names. Every key finds what a plain walk member by member finds,
// in small, middle-sized and large objects alike (the record itself one of
// them), the keys of one object asked together or by turns with another's.
TEST_F(SectionReading, KeysFindTheirMembersWhereverTheyStandInEachRecord) {
  const auto record = [](int variant) {
    json r = {{"small", json::object()}, {"mid", json::object()}, {"big", json::object()}};
    const std::pair<const char*, int> sizes[] = {{"small", 5}, {"mid", 12}, {"big", 30}, {"", 8}};
    for (const auto& [name, count] : sizes) {
      json& object = *name == '\0' ? r : r[name];
      for (int i = 0; i < count; ++i) object["k" + std::to_string(10 + i)] = variant * 1000 + i;
      if (variant % 2 == 1) object["k0"] = -1;         // one more before every name
      if (variant == 2) object.erase("k13");           // a name gone,
      if (variant == 2) object["k13x"] = -2;           // and its neighbour in its place
      if (variant == 3) object["k1"] = -3;             // two more before them
      if (variant == 4) {                              // the same count and ends,
        object.erase("k12");                           // one name in the middle
        object["k12a"] = -4;                           // not the same
      }
    }
    r["big"]["mid"] = r["mid"];
    return r;
  };
  const char* const objects[] = {"small", "mid", "big", "big.mid", ""};
  const char* const names[] = {"k10", "k11", "k12", "k13", "k13x", "k14", "k16", "k21", "k39", "k0", "k12a", "k1"};
  std::vector<std::string> keys;
  for (const char* object : objects) {
    for (const char* name : names) keys.push_back(*object == '\0' ? name : std::string(object) + "." + name);
  }
  // The same keys by turns: each name of every object before the next name.
  std::vector<std::string> turns;
  for (const char* name : names) {
    for (const char* object : {"big", "", "big.mid", "mid", "small"})
      turns.push_back(*object == '\0' ? name : std::string(object) + "." + name);
  }
  // The member a dotted key names, by json's own look-ups.
  const auto walk = [](const json& r, const std::string& key) -> const json* {
    const json* at = &r;
    for (std::size_t from = 0;;) {
      const std::size_t dot = key.find('.', from);
      const std::string name = key.substr(from, dot - from);
      const auto it = at->find(name);
      if (it == at->end()) return nullptr;
      at = &*it;
      if (dot == std::string::npos) return at;
      if (!at->is_object()) return nullptr;
      from = dot + 1;
    }
  };
  for (const int variant : {0, 1, 2, 0, 3, 4, 1, 4, 0}) {
    const json r = record(variant);
    for (const auto* order : {&keys, &turns, &keys}) {
      SectionReader reader("object 1", nullptr, r, error, true);
      for (const std::string& key : *order) EXPECT_EQ(reader.Find(key), walk(r, key)) << key << " in " << variant;
      EXPECT_TRUE(error.empty());
    }
  }
}

// A reading that follows a recorded reading look-up for look-up is given
// the recorded values; from the first look-up that differs (another key of
// the same length in the same buffer, the same key from another element, a
// look-up more, a list element past the recorded ones) it reads the record
// itself. To see which values came from the tape, a member "late" is added
// after the recording: the tape holds it as missing, the record has it.
TEST_F(SectionReading, ATapeGivesItsValuesUntilTheReadingGoesAnotherWay) {
  json record = {{"pos", {{"x", 1}, {"y", 2}, {"z", 3}}},
                 {"list", {{{"v", 10}, {"w", 11}}, {{"v", 20}, {"w", 21}}}},
                 {"walk", {{{"x", 30}}, {{"x", 31}}, {{"x", 32}}}}};
  for (int i = 0; i < 12; ++i) record["guest"]["m" + std::to_string(i)] = 100 + i;
  // f: Find(key); e: Find(key) and enter its element n; r: back from the last entered.
  struct Op {
    char kind;
    const char* key;
    std::size_t n = 0;
  };
  using Ops = std::vector<Op>;
  const Ops recorded = {{'f', "late"},     {'f', "pos.x"},      {'f', "guest.m3"}, {'e', "list", 0},
                        {'f', "v"},        {'f', "w"},          {'r', ""},         {'f', "walk[].x"},
                        {'f', "walk[].x"}, {'f', "guest.m11"},  {'f', "late"}};
  const auto with = [&](std::size_t at, Op op) {
    Ops ops = recorded;
    ops[at] = op;
    return ops;
  };
  const auto inserted = [&](std::size_t at, Op op) {
    Ops ops = recorded;
    ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(at), op);
    return ops;
  };
  Ops shorter = recorded;
  shorter.erase(shorter.begin() + 2);
  Ops longer = recorded;
  longer.push_back({'f', "walk[].x"});
  longer.push_back({'f', "late"});
  const struct {
    const char* name;
    Ops ops;
    std::size_t given;  // look-ups given by the tape
  } cases[] = {
      {"the same reading", recorded, 10},
      {"another key of the same length", with(1, {'f', "pos.y"}), 1},
      {"the same key from another element", with(3, {'e', "list", 1}), 4},
      {"a look-up more", inserted(2, {'f', "pos.z"}), 2},
      {"a look-up less", shorter, 2},
      {"a list element past the recorded ones", longer, 10},
      {"a key longer by a dot", with(9, {'f', "guest.m11."}), 8},
  };
  // The values a reading finds, by a reader given `tape` or none.
  const auto read = [&](const Ops& ops, LookupTapes* tapes, bool replay) {
    std::vector<const json*> found;
    SectionReader r("object 1", nullptr, record, error, true);
    if (tapes != nullptr) r.UseTape(*tapes, 3, replay);
    std::vector<SectionReader::Position> entered;
    char buffer[32];
    for (const Op& op : ops) {
      if (op.kind == 'r') {
        r.Restore(std::move(entered.back()));
        entered.pop_back();
        continue;
      }
      // Every key is made in one buffer, as the axes of a point are.
      const std::size_t size = std::strlen(op.key);
      std::memcpy(buffer, op.key, size);
      found.push_back(r.Find(std::string_view(buffer, size)));
      if (op.kind == 'e') entered.push_back(r.Enter((*found.back())[op.n]));
    }
    return found;
  };
  for (const auto& c : cases) {
    record.erase("late");
    LookupTapes tapes;
    const std::vector<const json*> first = read(recorded, &tapes, false);
    EXPECT_EQ(first, read(recorded, nullptr, false)) << c.name;
    record["late"] = 5;
    const std::vector<const json*> plain = read(c.ops, nullptr, false);
    const std::vector<const json*> taped = read(c.ops, &tapes, true);
    std::vector<std::string_view> keys;
    for (const Op& op : c.ops)
      if (op.kind != 'r') keys.push_back(op.key);
    ASSERT_EQ(taped.size(), keys.size()) << c.name;
    ASSERT_EQ(plain.size(), keys.size()) << c.name;
    for (std::size_t i = 0; i < taped.size(); ++i) {
      EXPECT_EQ(taped[i], i < c.given && keys[i] == "late" ? nullptr : plain[i]) << c.name << ", look-up " << i;
      if (keys[i] == "late") {
        EXPECT_NE(plain[i], nullptr);
      }
    }
    EXPECT_TRUE(error.empty());
  }
}

// A tape is given once, to a reading of the record it was made over, and
// not after its record was dropped; a copy of the tapes holds none.
TEST_F(SectionReading, ATapeIsGivenOnceAndOnlyForItsRecord) {
  json records = json::array({{{"a", 1}}, {{"a", 2}}, {{"a", 3}}});
  const auto late = [&](std::size_t i, LookupTapes& tapes, std::size_t index) {
    SectionReader r("object 1", nullptr, records[i], error, true);
    r.UseTape(tapes, index, true);
    return r.Find("late") != nullptr;
  };
  const auto recorded = [&] {
    LookupTapes tapes;
    for (std::size_t i = 0; i < 3; ++i) {
      SectionReader r("object 1", nullptr, records[i], error, true);
      r.UseTape(tapes, i, false);
      EXPECT_EQ(r.Find("late"), nullptr);
    }
    for (json& record : records) record["late"] = true;
    return tapes;
  };
  for (json& record : records) record.erase("late");
  LookupTapes tapes = recorded();
  EXPECT_FALSE(late(1, tapes, 1));  // given
  EXPECT_TRUE(late(1, tapes, 1));   // once
  EXPECT_TRUE(late(0, tapes, 2));   // not to another record
  EXPECT_FALSE(late(2, tapes, 2));  // nor spent by it
  EXPECT_TRUE(late(0, tapes, 7));   // a number without a tape

  for (json& record : records) record.erase("late");
  LookupTapes dropped = recorded();
  dropped.DropUpTo(1);
  EXPECT_TRUE(late(0, dropped, 0));
  EXPECT_TRUE(late(1, dropped, 1));
  EXPECT_FALSE(late(2, dropped, 2));

  for (json& record : records) record.erase("late");
  LookupTapes kept = recorded();
  const LookupTapes copy = kept;
  EXPECT_EQ(copy.Steps(), 0u);
  EXPECT_EQ(kept.Steps(), 3u);
  EXPECT_FALSE(late(0, kept, 0));
}

// Recording stores each key's bytes once per tapes and finds them again
// through the key's plan; tapes emptied (cleared, moved from, assigned a
// copy) store them anew, and what they record then is given back in full.
TEST_F(SectionReading, TapesEmptiedAfterARecordingRecordAndGiveAgain) {
  json record = {{"guest", {{"name", "n"}, {"cash", 3}}}, {"walk", {{{"x", 1}}, {{"x", 2}}}}};
  const char* const keys[] = {"late", "guest.cash", "walk[].x", "walk[].x", "guest.name", "late"};
  // Whether a reading through `tapes` (record 0) gave every look-up from them.
  const auto read = [&](LookupTapes& tapes, bool replay) {
    SectionReader r("object 1", nullptr, record, error, true);
    r.UseTape(tapes, 0, replay);
    bool all_given = true;
    for (const char* key : keys) {
      const json* found = r.Find(key);
      if (std::string_view(key) == "late") all_given = all_given && found == nullptr;
    }
    return all_given;
  };
  const struct {
    const char* name;
    void (*empty)(LookupTapes& tapes, LookupTapes& other);
  } cases[] = {
      {"cleared", [](LookupTapes& tapes, LookupTapes&) { tapes.Clear(); }},
      {"moved from", [](LookupTapes& tapes, LookupTapes& other) { other = std::move(tapes); }},
      {"given a copy", [](LookupTapes& tapes, LookupTapes& other) { tapes = other; }},
  };
  for (const auto& c : cases) {
    record.erase("late");
    LookupTapes tapes;
    LookupTapes other;
    read(tapes, false);
    c.empty(tapes, other);
    EXPECT_EQ(tapes.Steps(), 0u) << c.name;
    read(tapes, false);
    EXPECT_EQ(tapes.Steps(), std::size(keys)) << c.name;
    record["late"] = 1;
    EXPECT_TRUE(read(tapes, true)) << c.name;
    EXPECT_TRUE(error.empty()) << c.name;
  }
}

// Records recorded one after another through one set of tapes ask the keys
// the records before them asked, in the same order or another, fewer, more,
// keys of one length made in one buffer: each record's tape gives back every
// look-up it kept, with the values a reading without tapes finds.
TEST_F(SectionReading, RecordsRecordedOneAfterAnotherKeepTheirOwnKeys) {
  json record = {{"pos", {{"x", 1}, {"y", 2}, {"z", 3}}},
                 {"guest", {{"ab", 4}, {"ba", 5}, {"cash", 6}}},
                 {"walk", {{{"x", 7}}, {{"x", 8}}}}};
  using Keys = std::vector<const char*>;
  const Keys readings[] = {
      {"pos.x", "pos.y", "pos.z", "guest.ab", "guest.ba", "late"},
      {"pos.x", "pos.y", "pos.z", "guest.ab", "guest.ba", "late"},
      {"pos.y", "pos.x", "pos.z", "guest.ba", "guest.ab", "late"},
      {"pos.z", "late"},
      {"pos.x", "walk[].x", "walk[].x", "guest.cash", "pos.y", "late"},
      {"pos.x", "pos.y", "pos.x", "pos.y", "late", "late"},
      {"guest.ab", "pos.z", "pos.x", "guest.ba", "pos.y", "late"},
      {"pos.x", "pos.y", "pos.z", "guest.ab", "guest.ba", "late"},
  };
  // What reading `keys` finds, through tape `index` or without tapes.
  const auto read = [&](const Keys& keys, LookupTapes* tapes, std::size_t index, bool replay) {
    SectionReader r("object 1", nullptr, record, error, true);
    if (tapes != nullptr) r.UseTape(*tapes, index, replay);
    std::vector<const json*> found;
    char buffer[16];
    for (const char* key : keys) {
      const std::size_t size = std::strlen(key);
      std::memcpy(buffer, key, size);
      found.push_back(r.Find(std::string_view(buffer, size)));
    }
    return found;
  };
  LookupTapes tapes;
  for (std::size_t i = 0; i < std::size(readings); ++i) read(readings[i], &tapes, i, false);
  record["late"] = 1;
  for (std::size_t i = 0; i < std::size(readings); ++i) {
    const std::vector<const json*> plain = read(readings[i], nullptr, 0, false);
    const std::vector<const json*> taped = read(readings[i], &tapes, i, true);
    ASSERT_EQ(taped.size(), readings[i].size());
    for (std::size_t k = 0; k < taped.size(); ++k) {
      const bool late = std::string_view(readings[i][k]) == "late";
      EXPECT_EQ(taped[k], late ? nullptr : plain[k]) << "record " << i << ", look-up " << k;
      if (!late) {
        EXPECT_NE(plain[k], nullptr) << "record " << i << ", look-up " << k;
      }
    }
  }
  EXPECT_TRUE(error.empty());
}

TEST_F(SectionReading, AListStopsAtItsFirstBadElement) {
  const json section = {{"current_events", {"x", "y", 3}}};
  SectionReader r("EventManager", nullptr, section, error);
  std::vector<std::int32_t> out;
  r.ReadList("current_events", r.Find("current_events"), out, "current_events[]");
  EXPECT_EQ(error, "EventManager.current_events[]: not an integer");
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(SectionReading, FloatsAndKeywords) {
  formats::SaveOrigin origin;
  origin.language = "en";
  const ReadContext context = MakeReadContext(origin, json::object());
  const json section = {{"upper", "f32:7FC00000"}, {"prefix", "F32:7fc00000"}, {"flag", true},
                        {"k63", std::string(63, 'k')}, {"k64", std::string(64, 'k')}, {"han", "\xE4\xB8\x80"}};
  SectionReader r("FerryManager", &context, section, error);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ReadFloatField(r, "upper", r.Find("upper"))), 0x7FC00000u);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(ReadFloatField(r, "prefix", r.Find("prefix")), 0.0f);
  EXPECT_EQ(error, "FerryManager.prefix: not a float");
  error.clear();
  ReadFloatField(r, "flag", r.Find("flag"));
  EXPECT_EQ(error, "FerryManager.flag: not a float");
  error.clear();
  char field[64] = "old";
  ReadPackKeyword(r, "k63", field, sizeof field);
  EXPECT_EQ(std::string(field), std::string(63, 'k'));
  ReadPackKeyword(r, "k64", field, sizeof field);
  EXPECT_EQ(error, "FerryManager.k64: text of 64 bytes");
  EXPECT_EQ(std::string(field), std::string(63, 'k'));
  error.clear();
  ReadPackKeyword(r, "han", field, sizeof field);
  EXPECT_EQ(error, "FerryManager.han: text outside the pack's code page");
}

// What a writer writes, a reader of the same table reads back.
void Fields(FieldVisitor& v, float& f, std::uint8_t& flag, std::int32_t& state, std::uint32_t& u, char* name,
            std::u16string& text, std::vector<std::int32_t>& list, std::int32_t (&ints)[3]) {
  v.Float("f", f);
  v.Flag("flag", flag);
  v.Int("state", state);
  v.Unsigned("u", u);
  v.Name("name", name, 8);
  v.Text("text", text, 5);
  v.IntList("list", list);
  v.Ints("ints", ints, 3);
}

TEST_F(SectionReading, AFieldTableReadsBackWhatItWrote) {
  formats::SaveOrigin origin;
  origin.language = "en";
  const JsonContext write = MakeJsonContext(origin, json::object());
  const ReadContext read = MakeReadContext(origin, json::object());
  float f = std::numeric_limits<float>::infinity();
  std::uint8_t flag = 1;
  std::int32_t state = 4, ints[3] = {-1, 0, 1};
  std::uint32_t u = 0x80000000u;
  char name[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};  // no zero byte: cut to 7
  std::u16string text = u"abcdefg";                      // over its limit of 5
  std::vector<std::int32_t> list = {7, 8};
  ordered_json out;
  SectionWriter w("Weather", &write, out, error);
  Fields(w, f, flag, state, u, name, text, list, ints);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(out.dump(),
            R"({"f":"f32:7f800000","flag":true,"state":"heavy_rain","u":2147483648,"name":"abcdefg","text":"abcde",)"
            R"("list":[7,8],"ints":[-1,0,1]})");
  const json plain = out;
  float f2 = 0;
  std::uint8_t flag2 = 0;
  std::int32_t state2 = 0, ints2[3] = {};
  std::uint32_t u2 = 0;
  char name2[8] = {};
  std::u16string text2;
  std::vector<std::int32_t> list2;
  SectionReader r("Weather", &read, plain, error);
  FieldReader reader(r, ReadRules::kSection);
  Fields(reader, f2, flag2, state2, u2, name2, text2, list2, ints2);
  ASSERT_TRUE(error.empty()) << error;
  ordered_json again;
  SectionWriter w2("Weather", &write, again, error);
  Fields(w2, f2, flag2, state2, u2, name2, text2, list2, ints2);
  EXPECT_EQ(again, out);
}

TEST_F(SectionReading, RangesRefuseAndKeepTheField) {
  const json section = {{"light_index", 24}, {"level", 1}};
  SectionReader r("Weather", nullptr, section, error);
  FieldReader reader(r, ReadRules::kSection);
  std::int32_t light = 7, level = 0, missing = 3;
  reader.Int("level", level, {0, 2});
  reader.Int("missing", missing, {1, 2});
  reader.Int("light_index", light, {0, 23});
  EXPECT_EQ(level, 1);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(light, 7);
  EXPECT_EQ(error, "Weather.light_index: 24 outside 0 to 23");
}

// Every member of a sprite record goes out under its own name and comes
// back into its own field: the values are all different, so a member
// written or read from its neighbour shows.
TEST(SaveWriters, ASpriteRecordOfDistinctValuesReadsBackAsWritten) {
  const JsonContext context = Context();
  ordered_json record = ordered_json::object();
  std::string error;
  SavedSprite written;
  written.start_time = 2.5f;
  written.anim_type = 1;
  written.fps = 12;
  written.anim = 3;
  written.frame = 7;
  written.dir = 2;
  written.palette = 5;
  written.lit = 1;
  written.keyline = 0;
  written.triggered_sound = 1;
  ObjectWriter w("scenery 4", context, record, error);
  w.Sprite("sprite", written);
  ASSERT_EQ(error, "");
  EXPECT_EQ(record["sprite"]["anim"], 3);
  EXPECT_EQ(record["sprite"]["frame"], 7);
  const json back = json::parse(record.dump());
  SectionReader r("scenery 4", nullptr, back, error, true);
  FieldReader reader(r, ReadRules::kObject);
  SavedSprite read;
  reader.Sprite("sprite", read);
  ASSERT_EQ(error, "");
  EXPECT_EQ(read.start_time, written.start_time);
  const std::uint32_t numbers[2][6] = {
      {read.anim_type, read.fps, read.anim, read.frame, read.dir, read.palette},
      {written.anim_type, written.fps, written.anim, written.frame, written.dir, written.palette}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(numbers[0][i], numbers[1][i]) << "number " << i;
  EXPECT_EQ(read.lit, written.lit);
  EXPECT_EQ(read.keyline, written.keyline);
  EXPECT_EQ(read.triggered_sound, written.triggered_sound);
}

// A sprite's members are found among others of nearby names (before, after
// and between them, prefixes of them), missing ones read 0, and the first
// bad member in reading order (the time, the numbers, the bytes) names the
// error.
TEST_F(SectionReading, SpriteMembersAmongOthersAndTheFirstBadOne) {
  const json full = {{"start_time", "f32:3f800000"}, {"anim_type", 1}, {"fps", 2},    {"anim", 3},
                     {"frame", 4},                   {"dir", 5},       {"palette", 6}, {"lit", true},
                     {"keyline", 8},                 {"triggered_sound", 9}};
  const struct {
    const char* name;
    json extra;           // members added to `full`
    std::vector<const char*> removed;
    float start_time;
    std::uint32_t numbers[6];  // anim_type, fps, anim, frame, dir, palette
    std::uint8_t bytes[3];     // lit, keyline, triggered_sound
    const char* error;
  } cases[] = {
      {"all", json::object(), {}, 1.0f, {1, 2, 3, 4, 5, 6}, {1, 8, 9}, ""},
      {"neighbours",
       {{"a", 0}, {"ani", 0}, {"anim_", 0}, {"anim_typf", 0}, {"dirx", 0}, {"f", 0}, {"fpt", 0}, {"zz", 0},
        {"triggered_sound_", 0}, {"\u00e9", 0}},
       {},
       1.0f,
       {1, 2, 3, 4, 5, 6},
       {1, 8, 9},
       ""},
      {"missing ends and middle", json::object(), {"anim", "triggered_sound", "frame", "lit"}, 1.0f, {1, 2, 0, 0, 5, 6},
       {0, 8, 0}, ""},
      {"none", {{"x", 1}}, {"start_time", "anim_type", "fps", "anim", "frame", "dir", "palette", "lit", "keyline",
                            "triggered_sound"},
       0.0f, {0, 0, 0, 0, 0, 0}, {0, 0, 0}, ""},
      {"bad time first", {{"start_time", true}, {"anim", "x"}}, {}, 0.0f, {1, 2, 0, 4, 5, 6}, {1, 8, 9},
       "object 1.sprite.start_time: not a float"},
      {"numbers in reading order", {{"anim", "x"}, {"fps", 1.5}}, {}, 1.0f, {1, 0, 0, 4, 5, 6}, {1, 8, 9},
       "object 1.fps: not an integer"},
      {"bytes after numbers", {{"keyline", "x"}, {"palette", "y"}}, {}, 1.0f, {1, 2, 3, 4, 5, 0}, {1, 0, 9},
       "object 1.palette: not an integer"},
  };
  for (const auto& c : cases) {
    json sprite = full;
    for (const char* name : c.removed) sprite.erase(name);
    for (const auto& [name, value] : c.extra.items()) sprite[name] = value;
    const json record = {{"sprite", sprite}};
    SectionReader r("object 1", nullptr, record, error, true);
    FieldReader reader(r, ReadRules::kObject);
    SavedSprite read;
    reader.Sprite("sprite", read);
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(read.start_time, c.start_time) << c.name;
    const std::uint32_t numbers[6] = {read.anim_type, read.fps, read.anim, read.frame, read.dir, read.palette};
    const std::uint8_t bytes[3] = {read.lit, read.keyline, read.triggered_sound};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(numbers[i], c.numbers[i]) << c.name << " number " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << c.name << " byte " << i;
  }
}

}  // namespace
}  // namespace vux::world_save
