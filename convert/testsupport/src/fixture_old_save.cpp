/*
 * Builds a synthetic old save slot in memory as a run of tagged records, from the counts and names
 * in an OldSlotFixture. OldSlotBytes drives it: it numbers the objects first, then writes header,
 * world, map, object table, objects and managers in that order into one SlotWriter. The sections
 * share short layout strings, which Layout splits and Token turns into records through Record. The
 * stream carries no index or offsets of its own, so the order of calls and of tokens is the
 * format. Some fixture fields deliberately make a written count differ from what follows it.
 */
#include "convert_testsupport/fixture_old_save.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "content_testsupport/fixture_catalog.h"

namespace vux::testsupport {
namespace {

std::string N(long long value) { return std::to_string(value); }

}  // namespace

// Appends one record: the tag byte, a 32-bit count for the counted tags, then the payload as
// given. For tags outside that list the count argument is dropped, which is why scalar callers
// simply pass 1.
void SlotWriter::Record(std::uint8_t tag, std::uint32_t count, const void* payload, std::size_t bytes) {
  bytes_.push_back(tag);
  const bool counted = tag == 0 || tag == 1 || tag == 7 || tag == 8 || tag == 10 || tag == 11;
  if (counted) {
    // Low byte first on any host: a count of 300 becomes 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
  }
  const auto* p = static_cast<const std::uint8_t*>(payload);
  bytes_.insert(bytes_.end(), p, p + bytes);
}

// Writes the name as a counted tag 0 record with no terminator. The count covers the prefix too,
// so "Path" with its 13-character prefix has a count of 17.
void SlotWriter::Class(std::string_view name, bool prefixed) {
  const std::string text = (prefixed ? std::string("Class name : ") : std::string()) + std::string(name);
  Record(0, static_cast<std::uint32_t>(text.size()), text.data(), text.size());
}

// Runs through space-separated tokens and emits each as a record. A space always ends a token and
// the first '*' is always taken as a repeat mark, so values spliced into a layout must contain
// neither.
void SlotWriter::Layout(std::string_view tokens) {
  std::size_t at = 0;
  while (at < tokens.size()) {
    while (at < tokens.size() && tokens[at] == ' ') ++at;
    // For the last token find returns npos, which min turns into the end of the text.
    const std::size_t end = std::min(tokens.find(' ', at), tokens.size());
    // Trailing spaces leave an empty token here; passing it on would make Token read a first
    // character that does not exist.
    if (end > at) {
      std::string_view token = tokens.substr(at, end - at);
      int copies = 1;
      // "3*F" gives three copies of F; the same works with a value behind the token.
      if (const auto star = token.find('*'); star != std::string_view::npos) {
        copies = std::stoi(std::string(token.substr(0, star)));
        token = token.substr(star + 1);
      }
      for (int i = 0; i < copies; ++i) Token(token);
    }
    at = end;
  }
}

// Writes one token: the first character selects the record type and the text after '=' is its
// value. Without a value, numbers are zero and strings empty. Case matters: F is one float, while
// f14 is an array of fourteen.
void SlotWriter::Token(std::string_view token) {
  const char kind = token[0];
  const auto eq = token.find('=');
  const std::string value = eq == std::string_view::npos ? std::string() : std::string(token.substr(eq + 1));
  auto put32 = [&](std::uint8_t tag, std::uint32_t v) { Record(tag, 1, &v, 4); };
  // Parsed as 64 bits and then narrowed by the caller, so I=-1 is stored as four 0xFF bytes and
  // large unsigned values fit as well.
  auto number = [&] { return value.empty() ? 0LL : std::stoll(value); };
  switch (kind) {
    case 'U': put32(6, static_cast<std::uint32_t>(number())); return;
    case 'I': put32(4, static_cast<std::uint32_t>(number())); return;
    case 'D': put32(12, static_cast<std::uint32_t>(number())); return;
    case 'F': {
      const float f = value.empty() ? 0.0f : std::stof(value);
      std::uint32_t bits;
      // Copies the float's bit pattern, since a cast to an integer would store the rounded value
      // instead.
      std::memcpy(&bits, &f, 4);
      put32(3, bits);
      return;
    }
    case 'B': case 'Y': {
      const auto byte = static_cast<std::uint8_t>(number());
      Record(kind == 'B' ? 2 : 9, 1, &byte, 1);
      return;
    }
    case 'H': {
      const auto half = static_cast<std::uint16_t>(number());
      const std::uint8_t le[2] = {static_cast<std::uint8_t>(half), static_cast<std::uint8_t>(half >> 8)};
      Record(13, 1, le, 2);
      return;
    }
    case 'S': Record(1, static_cast<std::uint32_t>(value.size()), value.data(), value.size()); return;
    // Widens each char to a two-byte unit with a zero high byte, which suits ASCII. The count is
    // in units, not bytes: W=hello has count 5 and 10 payload bytes.
    case 'W': {
      std::vector<std::uint8_t> units;
      for (const char c : value) {
        units.push_back(static_cast<std::uint8_t>(c));
        units.push_back(0);
      }
      Record(8, static_cast<std::uint32_t>(value.size()), units.data(), units.size());
      return;
    }
    // Zero-filled arrays, with the element count directly after the letter: i10 is a tag 7 record
    // with count 10 and 40 zero bytes, y10 has 10 bytes. Arrays with other contents have to go
    // through Record directly.
    case 'i': case 'f': case 'y': {
      const auto count = static_cast<std::uint32_t>(std::stoul(std::string(token.substr(1))));
      const std::size_t width = kind == 'y' ? 1 : 4;
      const std::vector<std::uint8_t> zeros(count * width, 0);
      Record(kind == 'i' ? 7 : kind == 'f' ? 11 : 10, count, zeros.data(), zeros.size());
      return;
    }
    default:
      throw std::invalid_argument("slot layout token " + std::string(token));
  }
}

namespace {

constexpr const char* kSprite = "F U U U U U U B B B";

// The identity of one object. It is written at the start of the object's record and again in Base,
// so both places must come from the same values.
struct ObjectValues {
  int type;
  std::int32_t id;
  std::string name;
};

// The part shared by all object types, and the last one written for each. The float derives from
// the id, so objects differ: id 123 gives 23.5. The third line has the shape of kSprite, with dir
// in its fifth U.
void Base(SlotWriter& w, const ObjectValues& o, int dir) {
  w.Layout("B B S=" + o.name + " I=" + N(o.id) + " Y=" + N(o.type) + " Y F=" + N(o.id % 100) + ".5 F=2 F");
  w.Layout("I B=1 U U S=spr_" + o.name);
  w.Layout("F U U U U U=" + N(dir) + " U B B B");
  w.Layout("B U");
}

void Static(SlotWriter& w, const ObjectValues& o, int dir = 0) {
  w.Layout("Y=2 Y=1 B B B B B B");
  Base(w, o, dir);
}

// Writes the moving part and then Base. The route block starts with U=1 and goes on with more
// fields; without a route a single zero U takes its place.
void Moving(SlotWriter& w, const ObjectValues& o, bool route) {
  w.Layout("F B F F F F F F F F F F F F F F I=-1 I=-1 U I B I=-1 U B");
  if (route) {
    w.Layout("U=1 F U U=2 U=1 U=2 U=3 U=4 U U U U U=0 B=1 B U");
  } else {
    w.Layout("U");
  }
  w.Layout("B I=-1 B U U B B B B B U U F B F U F");
  Base(w, o, 0);
}

void Staff(SlotWriter& w, const ObjectValues& o) {
  w.Layout("I=-1 I=100 I F F I I U U I I B I=-1 I F F B I B F F F I W=hello W W B B B");
  Moving(w, o, false);
}

// An optional block: a lone zero U when absent, otherwise U=1, a name and a sprite state.
void Attached(SlotWriter& w, bool present) {
  if (!present) {
    w.Layout("U");
    return;
  }
  w.Layout("U=1 S=attached_sprite " + std::string(kSprite));
}

// Writes a type 2 object. A guest_id of zero or more also switches on the event blocks, which
// refer to that guest; with -1 each of those blocks shrinks to a single zero field.
void Building(SlotWriter& w, const ObjectValues& o, std::int32_t guest_id) {
  w.Layout("i10 I I i10 I y10 B B 3*F 3*F 3*F 3*F 3*F F I I I I I i6 y6 F F F B 3*F U I F f5 f5 f5 f5 f5 F I=-1");
  w.Layout("F F F F I f64 F I I I I U B I F I I I I U I B B B B B=1 U i10 B 4*U 4*U F U U U B U");
  w.Layout(std::string(kSprite) + " " + kSprite);  // two sprite states
  w.Layout("B B");
  const bool events = guest_id >= 0;
  if (events) {
    w.Layout("U=1 I=" + N(o.id) + " B=1");
    for (int k = 0; k < 3; ++k) {
      // The first of the three entries names the guest twice, the other two hold zeros in the same
      // places and leave out the ids.
      w.Layout(k == 0 ? "U=0 U U=1 I=" + N(guest_id) + " U U=1 I=" + N(guest_id) + " F F F" : "U=0 U U=0 U U=0 F F F");
    }
  } else {
    w.Layout("U");
  }
  w.Layout("U=1 I=" + N(o.id) + " U=6 W=hello");  // one thought, length with its terminator
  if (events) {
    w.Layout("B=1 I=" + N(o.id) + " I=10 F F F F U=1 I=" + N(guest_id) + " U=1 I=3");
  } else {
    w.Layout("B");
  }
  w.Layout("U i20 I F");
  Static(w, o, o.id % 4);
}

// Writes a type 3 object. Guests with an even id get a route, so two neighbouring guests cover
// both forms of Moving.
void Guest(SlotWriter& w, const ObjectValues& o, bool attached) {
  w.Layout("f14 f13 f26 f7 i5 I I i5 I I=-1 B B 9*F I F I F W=Guest F S=walk S=stand B S=cur S=ret I");
  Attached(w, attached);
  w.Layout("I=-1 I I I I I=-1 I=-1 B F I=-1 F F I I=3 F F i2 y2 I F I I=3 B B I=-1 I=-1 F B I=-1 F I=-1 I=-1 F");
  w.Layout("F F F F B F B B B B B i3 U F F");
  Moving(w, o, o.id % 2 == 0);
}

// Writes the type-specific fields of every type but 2 and 3, then hands over to Static, Moving or
// Staff, each of which ends in Base.
void Other(SlotWriter& w, const ObjectValues& o, const OldSlotFixture& fixture, std::int32_t building_id) {
  switch (o.type) {
    case 1:
      w.Layout("i2 I I I I B U B U 4*U 4*U F F B I=-1 B");
      Static(w, o);
      return;
    case 4:
      w.Layout("i300 I I F I=" + N(building_id) + " Y Y U U U 192*F U U 6*F B B B B U F F U U U");
      w.Layout(kSprite);
      w.Layout("U B B 6*F 4*F U U B U U");
      Moving(w, o, false);
      return;
    case 5: {
      for (int chair = 0; chair < 2; ++chair) {
        // Both rounds write the same fields, but a sprite follows the first alone.
        w.Layout("B I=-1 U U B");
        if (chair == 0) w.Layout(kSprite);
      }
      w.Layout("B I=-1 U I=-1 B U I=" + N(building_id) + " B U U");
      // The number of plates is not written ahead of them here.
      for (int plate = 0; plate < fixture.furniture_plates; ++plate) w.Layout(std::string(kSprite) + " B");
      Static(w, o);
      return;
    }
    case 6: case 19:
      w.Layout("I");
      Staff(w, o);
      return;
    case 7:
      w.Layout("B B I=-1 I F F F S S I B I");
      Attached(w, false);
      w.Layout("I I I I I I I B I I I B B B B B");
      Staff(w, o);
      return;
    case 8:
      w.Layout("I B B B B B F I I I I F F F I I I I I");
      Staff(w, o);
      return;
    case 9:
      w.Layout("I I=-1 i5 i5 i5 i5 i5 i5 i5 S S I B I");
      Attached(w, true);
      w.Layout("I I I I I I I I F B F F I");
      Staff(w, o);
      return;
    case 10:
      w.Layout("I I I I I F I F F F I I I I I I I I I B I");
      Staff(w, o);
      return;
    case 11:
      w.Layout("I B B B B B B F I I I I I I I I F F F I I B");
      Staff(w, o);
      return;
    case 12:
      w.Layout("I I=-1 I=-1 F U U U B B B B B F F F U U U U U I I I I F F F F F F I U");
      Staff(w, o);
      return;
    case 13:
      w.Layout("I I U U U U I I=-1 I I=-1");
      Moving(w, o, false);
      return;
    default: {
      // Types 14 to 18 and 20 share this start and differ in what follows: 18 has an extra I, 14
      // lacks the three floats, 15 has an attached sprite, 16 has the empty form, and 17 and 20
      // have neither.
      w.Layout("I U I=" + N(building_id) + " B");
      if (o.type == 18) w.Layout("I=-1");
      if (o.type != 14) w.Layout("F F F");
      if (o.type == 15 || o.type == 16) Attached(w, o.type == 15);
      Moving(w, o, false);
      return;
    }
  }
}

std::string OtherName(int type) {
  switch (type) {
    case 1: return "beach_hut";
    case 4: return "vehicle_0";
    case 5: return "table_0";
    case 13: return "shark";
    case 14: case 15: case 16: case 17: case 18: case 20: return "performer_" + N(type);
    case 19: return "waiter";
    default: return "staff_0";
  }
}

// Takes the guest count from header_guests, not from guests, so a test can make the header
// disagree with the objects.
void Header(SlotWriter& w, const OldSlotFixture& f) {
  w.Class("Binary Serial Stream");
  w.Class("Mirtavale Save");
  w.Layout("F=1.6 I=1234 I=" + N(f.scenario) + " I=7 F=12.5 F=1000 I=" + N(f.header_guests));
  // Written directly instead of as an S token, so that a title may contain spaces or '*'.
  w.Record(1, static_cast<std::uint32_t>(f.title.size()), f.title.data(), f.title.size());
  w.Layout(f.sandbox ? "B=1" : "B");
  w.Class("World", true);
}

void World(SlotWriter& w) {
  w.Layout("U=3556");
  w.Layout("S=data/Scenario/isle_a/isle_a.biz");
  w.Layout("F F I=3 F F F F F=1 I=1 F B I=1");
  std::vector<std::int32_t> valid(128, 0);
  valid[0] = 1;
  w.Record(7, 128, valid.data(), valid.size() * 4);
  w.Layout("B=1 B=1 i5 I F F F F I i32 B B I I I F F U U=1 U U i2 i2 i2 i2 i2 i2 15*F f128 f128 f128 I I I I F F F");
  w.Layout("I I I I I I I");
}

// Writes side * side cells with repeating values that expose a shifted or swapped cell: cell 20
// holds D=6 and H=7. A cell takes 8 bytes, so a side of 128 comes to 131072 bytes.
void WorldMap(SlotWriter& w, int side) {
  w.Class("WorldMap", true);
  w.Layout("U=340 I=" + N(side) + " U=1 U=0");
  for (int cell = 0; cell < side * side; ++cell) w.Layout("D=" + N(cell % 7) + " H=" + N(cell % 13));
}

void Boat(SlotWriter& w) {
  w.Layout("I i20 S=family 19*S i20 I=4 F=8.5 I=1 I");
}

// Writes the sections after the objects. building_id and builder_id may be -1 when the slot has no
// such object, and are then written as they are.
void Managers(SlotWriter& w, const OldSlotFixture& f, std::int32_t building_id, std::int32_t builder_id) {
  w.Class("Player", true);
  w.Layout("U=132 W=Player F=1000");
  w.Class("FerryManager", true);
  w.Layout("U=3556 U=1");
  Boat(w);
  w.Layout("U=" + N(f.ferry_cursor) + " U=0 f20 U U");
  // The event manager.
  w.Layout(f.scripted_events >= 0 ? "I=0 I=" + N(f.scripted_events) + " I U=0 I I" : "I=-1 I I U=1 I=2 I I");
  w.Class("RepairManager", true);
  w.Layout("U=24 U=1 I=" + N(building_id) + " U F F B I=2 U=0 U=1 I=" + N(building_id) + " B=1 B I=1 I I I");
  w.Class("FeedbackManager", true);
  w.Layout("U=536 U=1 I=-1 B=1 W=wide U=1 I=-1 I=3 F=9.25 B S=narrow 7*I I B B i100 F");
  w.Class("MessageHandler", true);
  w.Layout("U=8 U=1 I=-2 I=-2 I=5 I I F F=3.5 I");
  w.Class("Quorbix", true);
  w.Layout("U=356 U=3 U=4 F=1.5 F=2.5 F F U=1 U=7 B B F F U=1 U=2 U=3 U=4 F I");
  w.Class("CleaningManager", true);
  w.Layout("U=16 U=1 I=-1 U F B U=0 I I");
  w.Class("ConstructionManager", true);
  w.Layout("U=1012 U=1 I=" + N(building_id) + " I=1 I=" + N(f.hoardings));
  // A count beyond what the slot holds is written with at most eight hoardings behind it.
  for (std::int32_t h = 0; h < std::min(f.hoardings, 8); ++h) w.Layout("I=1 I=2 I=3 I");
  w.Layout("F F F F F F B=1 B B B");
  for (int k = 0; k < 10; ++k) w.Layout("U=" + N(k) + " U I");
  w.Layout("I I=" + N(f.builders));
  // The count above is written unclamped, but at most 51 entries follow: 60 builders give I=60
  // with 51 entries, and a negative count gives none.
  const std::int32_t written = std::min(std::max(f.builders, 0), 51);
  for (std::int32_t i = 0; i < written; ++i) w.Layout("I=" + N(builder_id) + " I U I=-1 B");
  w.Layout("U U F f26 I I B I F B U F I I=-1 B U U U U F F F B B U=2 U=1 D I I");  // the weather
  // A bare byte outside any record, for a slot that goes on after its last field.
  if (f.trailing_byte) w.bytes().push_back(0);
}

}  // namespace

// Ids run from 1 through buildings, guests and then the other types, and the references below
// depend on that order.
std::vector<std::uint8_t> OldSlotBytes(const OldSlotFixture& f) {
  SlotWriter w;
  Header(w, f);
  World(w);
  WorldMap(w, f.grid_side);
  w.Class("Path", true);
  w.Layout("U=4");

  std::vector<ObjectValues> objects;
  std::int32_t id = 1;
  for (int i = 0; i < f.buildings; ++i) {
    const std::string name = !f.building_name.empty() ? f.building_name : i % 2 == 0 ? "building_0" : "building_1";
    objects.push_back({2, id++, name});
  }
  for (int i = 0; i < f.guests; ++i) objects.push_back({3, id++, f.guest_name});
  if (f.every_type) {
    for (int type = 1; type <= 20; ++type) {
      if (type != 2 && type != 3) objects.push_back({type, id++, OtherName(type)});
    }
  }
  // With 2 buildings the first building has id 1 and the first guest id 3; -1 stands for none.
  const std::int32_t building_id = f.buildings > 0 ? 1 : -1;
  const std::int32_t guest_id = f.guests > 0 ? f.buildings + 1 : -1;
  // Stays -1 unless every_type has added an object of type 10.
  std::int32_t builder_id = -1;
  for (const auto& o : objects) {
    if (o.type == 10) builder_id = o.id;
  }
  const auto others = static_cast<std::int32_t>(objects.size()) - f.buildings - f.guests;

  w.Class("ObjectManager", true);
  w.Layout("U=214024 I=" + N(static_cast<long long>(objects.size())) + " I=" + N(f.buildings) + " I=" + N(f.guests) +
           " I=" + N(others + f.other_count_delta));
  // Unused places hold -1. Buildings start at 0, guests at 500 and others at 2000: with 2
  // buildings and 3 guests, object 2 goes to 500 and object 5 to 2000. More than 500 buildings or
  // 1500 guests would run into the next range.
  std::vector<std::int32_t> ids(18500, -1);
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const auto n = static_cast<std::size_t>(k);
    const std::size_t slot = n < static_cast<std::size_t>(f.buildings) ? n
                             : n < static_cast<std::size_t>(f.buildings + f.guests) ? 500 + n - f.buildings
                                                                                      : 2000 + n - f.buildings - f.guests;
    if (slot < ids.size()) ids[slot] = objects[k].id;
  }
  w.Record(7, 18500, ids.data(), ids.size() * 4);
  // By now id is one past the last id handed out.
  w.Layout("I=" + N(id) + " B");
  for (const auto& o : objects) {
    w.Layout("Y=" + N(o.type) + " S=" + o.name);
    if (o.type == 2) {
      // Only the first building gets the guest, so the slot holds both forms when there are
      // several.
      Building(w, o, o.id == building_id ? guest_id : -1);
    } else if (o.type == 3) {
      Guest(w, o, o.id == guest_id);
    } else {
      Other(w, o, f, building_id);
    }
  }
  Managers(w, f, building_id, builder_id);
  return std::move(w.bytes());
}

// Fills the building range 0 to 499 and the guest range 500 to 1999 exactly.
OldSlotFixture LargeOldSlot() {
  OldSlotFixture f;
  f.buildings = 500;
  f.guests = 1500;
  f.grid_side = 128;
  return f;
}

// Writes a minimal pack: one English text, one object state and the default catalog, with the
// manifest last.
void WriteOldSavePack(const FixturePack& pack) {
  WriteTextTable(pack, "en", {{"fixture_title", "A Fixture Resort"}});
  pack.WriteJson("scripts/object_vocabulary.json",
                 nlohmann::ordered_json{{"states", {{{"id", 0}, {"name", "STATE_IDLE"}}}}});
  pack.WriteJson("catalog/index.json", CatalogIndexDocument(CatalogFixture{}));
  pack.WriteManifest();
}

}  // namespace vux::testsupport
