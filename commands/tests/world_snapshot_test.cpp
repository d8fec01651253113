/*
 * Covers WorldSnapshot from filling to comparison. Class sets the class under which later Add
 * calls are recorded, Text writes a header and one tab-separated line per entry, and the hash
 * functions work on that text or directly on the entries. Normalize rewrites the collected
 * entries, dropping some and blanking or shortening others, so it runs after filling and before
 * the text is taken. The value bytes are expected in little-endian order throughout, so 9 appears
 * as 09000000.
 */
#include "commands/world_snapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vux {
namespace {

namespace st = snapshot_type;

// The type tag is independent of the C++ type, so tests can pass raw bit patterns as floats:
// 0x3F800000 tagged kFloat is 1.0. The address is that of a parameter that ends with this call, so
// Add must take the bytes before returning.
void AddU32(WorldSnapshot& s, const char* field, std::uint32_t v, unsigned char type = st::kCount) {
  s.Add(field, type, &v, 4);
}
void AddU8(WorldSnapshot& s, const char* field, std::uint8_t v, unsigned char type = st::kByte) {
  s.Add(field, type, &v, 1);
}

// The text lines after the header, without their newlines.
std::vector<std::string> Lines(const WorldSnapshot& s) {
  std::string text = s.Text();
  std::vector<std::string> lines;
  // Starts after the header's newline. The loop relies on Text() ending each line with a newline,
  // as the layout test checks.
  std::size_t pos = text.find('\n') + 1;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

TEST(WorldSnapshot, TextLayoutAndHash) {
  WorldSnapshot empty;
  EXPECT_EQ(empty.Text(), "VUX-world-v3\n");
  EXPECT_EQ(WorldSnapshot::HashOf(empty.Text()), "3ed38a9a40777c2f");  // FNV-1a 64 of the header line
  // With no input, FNV-1a returns its 64-bit starting value.
  EXPECT_EQ(WorldSnapshot::HashOf(""), "cbf29ce484222325");
  EXPECT_EQ(WorldSnapshot::HashOf("a"), "af63dc4c8601ec8c");

  WorldSnapshot s;
  s.Class("World");
  // 25000 is 0x46C35000 as a float, hence 0050c346 in the text.
  float f = 25000;
  s.Add("game_time", st::kFloat, &f, 4);
  AddU32(s, "game_day", 0xFFFFFFFFu, st::kInt32);
  // String stores a normalized form: letters become lower case and the space an underscore, so the
  // hex below spells big_pool.
  s.String("map_id", "Big Pool");
  // A null name gives an empty field column, and null data is fine with length 0. The line is
  // still written.
  s.Add(nullptr, st::kBlock, nullptr, 0);
  EXPECT_EQ(s.Text(),
            "VUX-world-v3\n"
            "World\tclass\t0\t576f726c64\n"
            "World\tgame_time\t3\t0050c346\n"
            "World\tgame_day\t4\tffffffff\n"
            "World\tmap_id\t1\t6269675f706f6f6c\n"
            "World\t\t7\t\n");
}

TEST(WorldSnapshot, HashIgnoresNamesButNotTypesOrValues) {
  auto make = [](const char* cls, const char* field, unsigned char type, std::uint32_t v) {
    WorldSnapshot s;
    s.Class(cls);
    AddU32(s, field, v, type);
    return WorldSnapshot::HashOf(s.Text());
  };
  const std::string base = make("World", "game_day", st::kInt32, 5);
  EXPECT_NE(base, make("Other", "game_day", st::kInt32, 5));  // the class entry's value is the name
  // Written by hand without class lines, because a class line carries the class name as its value
  // and would make the hashes differ.
  std::string a = "VUX-world-v3\nWorld\tgame_day\t4\t05000000\n";
  std::string b = "VUX-world-v3\nPlayer\tcash\t4\t05000000\n";
  EXPECT_EQ(WorldSnapshot::HashOf(a), WorldSnapshot::HashOf(b));
  EXPECT_NE(base, make("World", "game_day", st::kCount, 5));
  EXPECT_NE(base, make("World", "game_day", st::kInt32, 6));
  // Line rules: hashed from the second tab on; whole when it has fewer than two
  // tabs; skipped when the second tab is the text's last byte.
  EXPECT_EQ(WorldSnapshot::HashOf("H\nx\ty\tZ"), WorldSnapshot::HashOf("H\nq\tr\tZ"));
  EXPECT_NE(WorldSnapshot::HashOf("H\nx\tZ"), WorldSnapshot::HashOf("H\nq\tZ"));
  EXPECT_EQ(WorldSnapshot::HashOf("H\nx\ty\t"), WorldSnapshot::HashOf("H\n"));
}

TEST(WorldSnapshot, ClassStringAndObjectFieldFilter) {
  WorldSnapshot s;
  // The "Class name : " prefix is cut off, leaving Weather. With nothing after the prefix the
  // class name is empty, but its entry is still added.
  s.Class("Class name : Weather");
  s.Class("Class name : ");
  s.Class("ObjectManager");
  // Taken after the class entries, so any growth could come only from the rejected field. Under
  // ObjectManager a field is recorded only if its name is on the object field list.
  const std::size_t bytes = s.ValueBytes();
  AddU32(s, "not_an_object_field", 1);
  EXPECT_EQ(s.ValueBytes(), bytes);  // nothing added, not even value bytes
  AddU32(s, "next_id", 9);
  auto lines = Lines(s);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Weather\tclass\t0\t57656174686572");
  EXPECT_EQ(lines[1], "\tclass\t0\t");
  EXPECT_EQ(lines[3], "ObjectManager\tnext_id\t6\t09000000");
  // Compares addresses, not characters: interning the same name again must return the stored copy.
  EXPECT_EQ(s.Intern("next_id").data(), s.Entries()[3].field.data());  // one shared copy
}


// The hash taken without the text, and text and hash taken together, equal
// HashOf over the text, also where a name holds a tab or a newline (which
// moves the line's second tab) and where a value spans several write chunks.
TEST(WorldSnapshot, HashWithoutTextEqualsHashOfText) {
  struct Case {
    const char* name;
    void (*fill)(WorldSnapshot&);
  };
  const Case cases[] = {
      {"empty", [](WorldSnapshot&) {}},
      {"types and empty values",
       [](WorldSnapshot& s) {
         s.Class("World");
         AddU32(s, "game_day", 7, st::kInt32);
         s.Add(nullptr, st::kBlock, nullptr, 0);
         // Type numbers of two and three digits change the length of the hashed part of the line.
         AddU8(s, "wide_type", 1, 12);
         AddU8(s, "widest_type", 2, 200);
         s.String("map_id", "Big Pool");
       }},
      {"values across chunks",
       [](WorldSnapshot& s) {
         s.Class("WorldMap");
         // The lengths lie just below, at and above 512 and just below 1024, with 5000 for a value
         // spanning many chunks.
         for (std::size_t length : {511u, 512u, 513u, 1023u, 5000u}) {
           std::vector<std::uint8_t> block(length);
           // Because 7 is odd, the low byte takes all 256 values before repeating, so a lost or
           // shifted piece changes the result.
           for (std::size_t i = 0; i < length; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
           s.Add("block", st::kBlock, block.data(), block.size());
         }
       }},
      {"tab in a field", [](WorldSnapshot& s) {
         // The line's second tab now lies inside the field name, so "b" becomes part of the hashed
         // bytes.
         s.Class("World");
         AddU32(s, "a\tb", 1);
       }},
      {"newline in a class", [](WorldSnapshot& s) {
         // The newline splits the class entry in two: "Wor" has no tabs and is hashed whole, and
         // "ld" starts a line of its own.
         s.Class("Wor\nld");
         AddU32(s, "x", 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldSnapshot s;
    c.fill(s);
    const std::string text = s.Text();
    const std::uint64_t expected = WorldSnapshot::HashValueOf(text);
    EXPECT_EQ(WorldSnapshot::HashText(expected), WorldSnapshot::HashOf(text));
    EXPECT_EQ(s.Hash(), expected);
    // Old content that TextAndHash must replace, not append to.
    std::string both = "left over";
    std::uint64_t hash = 0;
    s.TextAndHash(&both, &hash);
    EXPECT_EQ(both, text);
    EXPECT_EQ(hash, expected);
    s.Clear();  // filled again in a used snapshot, the same
    c.fill(s);
    EXPECT_EQ(s.Hash(), expected);
    EXPECT_EQ(s.Text(), text);
  }
}

// A field name passed again at the same address but with other bytes is
// looked up again: the object field list decides on the new name.
TEST(WorldSnapshot, ReusedFieldBufferIsReadAgain) {
  WorldSnapshot s;
  s.Class("ObjectManager");
  char field[16] = "next_id";
  AddU32(s, field, 1);
  // Same address, new bytes: a lookup that trusted the pointer alone would record this as next_id.
  // The name is not on the list, so the entry must vanish, leaving three lines with the class.
  std::strcpy(field, "not_listed");
  AddU32(s, field, 2);
  std::strcpy(field, "object_ids");
  AddU32(s, field, 3);
  const auto lines = Lines(s);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "ObjectManager\tnext_id\t6\t01000000");
  EXPECT_EQ(lines[2], "ObjectManager\tobject_ids\t6\t03000000");
}

// Texts of fixed fields end at their first zero or at the field's end, never
// past it (the heap copies make a read past the end visible to ASan).
TEST(WorldSnapshot, FixedFieldTextsStayInTheirFields) {
  // Exactly four characters and no terminator, so the length argument is the only limit.
  const auto full = std::make_unique<char[]>(4);
  std::memcpy(full.get(), "AB C", 4);
  const auto wide = std::make_unique<char16_t[]>(3);
  std::memcpy(wide.get(), u"\u0141\u00e9x", 6);
  WorldSnapshot s;
  s.Class("W");
  // String lowers the case and replaces the space, giving ab_c. String16 keeps its characters as
  // they are: U+0141 stays 4101 and is not lowered.
  s.String("full", full.get(), 4);
  s.String("short", "Ab\0cd", 5);
  s.String16("wide", wide.get(), 3);
  s.String16("cut", u"a\0b", 3);
  // A count is stored in 32 bits, so of 0x100000002 only the low half, 2, remains.
  s.AddCount("count", std::size_t{0x100000002});
  s.AddValue("pair", st::kBlock, std::array<std::int32_t, 2>{1, -1});
  EXPECT_EQ(Lines(s), (std::vector<std::string>{"W\tclass\t0\t57", "W\tfull\t1\t61625f63", "W\tshort\t1\t6162",
                                                "W\twide\t8\t4101e9007800", "W\tcut\t8\t6100",
                                                "W\tcount\t6\t02000000", "W\tpair\t7\t01000000ffffffff"}));
}
TEST(WorldSnapshot, NormalizeObjects) {
  WorldSnapshot s;
  s.Class("ObjectManager");
  // A vehicle with id 40.
  AddU8(s, "object.type", 4, st::kUint8);
  AddU32(s, "base.id", 40, st::kInt32);
  // A building with 2 male and 1 female staff and 1 non-serving staff member.
  AddU8(s, "object.type", 2, st::kUint8);
  // Ten staff slots of four bytes and ten busy flags. Normalize keeps the used ones: 2 + 1 serving
  // staff leave 12 bytes and 3 flags, and 1 non-serving member leaves 4 bytes. The counts are
  // written after the slots, so it has to look ahead within the object.
  std::vector<std::uint8_t> staff(40, 0xAB), busy(10, 1);
  s.Add("building.staff", st::kBlock, staff.data(), staff.size());
  s.Add("building.staff_busy", st::kBoolArray, busy.data(), busy.size());
  s.Add("building.non_serve_staff", st::kBlock, staff.data(), staff.size());
  AddU32(s, "building.male_staff", 2);
  AddU32(s, "building.female_staff", 1);
  AddU32(s, "building.non_serve_staff_count", 1);
  // Guests riding the vehicle 40 and a vanished vehicle 41.
  AddU8(s, "object.type", 3, st::kUint8);
  // Vehicle 40 is in this snapshot, so the reference stays 28000000. No vehicle has id 41, so the
  // second guest's reference becomes ffffffff, which is -1.
  AddU32(s, "guest.vehicle", 40, st::kInt32);
  AddU8(s, "object.type", 3, st::kUint8);
  AddU32(s, "guest.vehicle", 41, st::kInt32);
  // A building without counts keeps nothing of its slots.
  AddU8(s, "object.type", 2, st::kUint8);
  s.Add("building.staff", st::kBlock, staff.data(), 8);
  s.Normalize();
  auto lines = Lines(s);
  // Nothing is removed here: 1 class line, 2 for the vehicle, 7 for the first building, 4 for the
  // guests and 2 for the last building. The indexes below depend on that.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[4], "ObjectManager\tbuilding.staff\t7\tabababababababababababab");
  EXPECT_EQ(lines[5], "ObjectManager\tbuilding.staff_busy\t10\t010101");
  EXPECT_EQ(lines[6], "ObjectManager\tbuilding.non_serve_staff\t7\tabababab");
  EXPECT_EQ(lines[11], "ObjectManager\tguest.vehicle\t4\t28000000");
  EXPECT_EQ(lines[13], "ObjectManager\tguest.vehicle\t4\tffffffff");
  EXPECT_EQ(lines[15], "ObjectManager\tbuilding.staff\t7\t");
}

TEST(WorldSnapshot, NormalizeServicesAndDrops) {
  WorldSnapshot s;
  s.Class("World");
  AddU32(s, "profit_history", 1, st::kBlock);
  AddU32(s, "game_day", 3, st::kInt32);
  s.Class("FerryManager");
  // The flags that decide about a day come after it. With time_flags 1 the 5 is zeroed; with 2 the
  // 6 is kept.
  AddU32(s, "day", 5, st::kInt32);
  AddU32(s, "time_flags", 1);  // every day: the day does not count
  AddU32(s, "day", 6, st::kInt32);
  AddU32(s, "time_flags", 2);
  s.Class("RepairManager");
  // Dropped, while the RepairManager class line stays. The Quorbix class after it disappears
  // completely, class line included.
  AddU32(s, "distance", 7);
  s.Class("Quorbix");
  AddU32(s, "anything", 1);
  s.Class("MessageHandler");
  // The two entries share a name and value and differ in type; only the kCount one survives.
  AddU32(s, "extra", 1, st::kInt32);
  AddU32(s, "extra", 1, st::kCount);
  AddU32(s, "float_data", 1, st::kFloat);
  s.Class("ConstructionManager");
  AddU32(s, "last_colour", 1);
  // A point is judged by its dir, which follows the coordinates: dir 0 zeroes x and y, while dir 2
  // keeps 13 and 14.
  AddU32(s, "work_points[].x", 11, st::kInt32);
  AddU32(s, "work_points[].y", 12, st::kInt32);
  AddU32(s, "work_points[].dir", 0, st::kInt32);
  AddU32(s, "work_points[].x", 13, st::kInt32);
  AddU32(s, "work_points[].y", 14, st::kInt32);
  AddU32(s, "work_points[].dir", 2, st::kInt32);
  // The weather block, written under the construction manager.
  AddU32(s, "light_index", 3);
  // Zeroed because light_flash is 0, though that field comes later. In the second run light_flash
  // is 1 and stands first, and the time is kept, so the order of the two must not matter.
  AddU32(s, "flash_time", 0x11111111, st::kFloat);
  AddU8(s, "light_flash", 0);
  AddU32(s, "strike_time", 0, st::kFloat);
  // With strike_time and strikes both zero, the strike point and area are leftovers and become
  // zero.
  AddU32(s, "strike_point.x", 0x22222222, st::kFloat);
  AddU32(s, "strike_point.z", 0x33333333, st::kFloat);
  AddU8(s, "strikes", 0);
  AddU32(s, "strike_area.left", 0x44444444, st::kInt32);
  AddU32(s, "time", 0x55555555, st::kFloat);  // no "next_event" in this run: kept
  AddU32(s, "light_index", 4);  // a second run with the controls set
  AddU8(s, "light_flash", 1);
  AddU32(s, "flash_time", 0x66666666, st::kFloat);
  // A next_event of 0 in the same run zeroes the time after it. Each light_index begins a new run,
  // so the first run's time is not affected.
  AddU8(s, "next_event", 0);
  AddU32(s, "time", 0x77777777, st::kFloat);
  AddU32(s, "light_index", 5);  // a strike under way: only its height is zeroed
  AddU32(s, "strike_time", 0x3F800000, st::kFloat);
  AddU32(s, "strike_point.x", 0x22222222, st::kFloat);
  AddU32(s, "strike_point.y", 0x23232323, st::kFloat);
  AddU32(s, "strike_point.z", 0x33333333, st::kFloat);
  AddU8(s, "strikes", 2);
  AddU32(s, "strike_area.left", 0x44444444, st::kInt32);
  s.Normalize();
  // The complete list is compared, so a wrongly dropped entry fails the test just as a wrong value
  // does. Names and type numbers must survive even where the value is zeroed.
  const std::vector<std::string> expected = {
      "World\tclass\t0\t576f726c64",
      "World\tgame_day\t4\t03000000",
      "FerryManager\tclass\t0\t46657272794d616e61676572",
      "FerryManager\tday\t4\t00000000",
      "FerryManager\ttime_flags\t6\t01000000",
      "FerryManager\tday\t4\t06000000",
      "FerryManager\ttime_flags\t6\t02000000",
      "RepairManager\tclass\t0\t5265706169724d616e61676572",
      "MessageHandler\tclass\t0\t4d65737361676548616e646c6572",
      "MessageHandler\textra\t6\t01000000",
      "ConstructionManager\tclass\t0\t436f6e737472756374696f6e4d616e61676572",
      "ConstructionManager\twork_points[].x\t4\t00000000",
      "ConstructionManager\twork_points[].y\t4\t00000000",
      "ConstructionManager\twork_points[].dir\t4\t00000000",
      "ConstructionManager\twork_points[].x\t4\t0d000000",
      "ConstructionManager\twork_points[].y\t4\t0e000000",
      "ConstructionManager\twork_points[].dir\t4\t02000000",
      "ConstructionManager\tlight_index\t6\t03000000",
      "ConstructionManager\tflash_time\t3\t00000000",
      "ConstructionManager\tlight_flash\t2\t00",
      "ConstructionManager\tstrike_time\t3\t00000000",
      "ConstructionManager\tstrike_point.x\t3\t00000000",
      "ConstructionManager\tstrike_point.z\t3\t00000000",
      "ConstructionManager\tstrikes\t2\t00",
      "ConstructionManager\tstrike_area.left\t4\t00000000",
      "ConstructionManager\ttime\t3\t55555555",
      "ConstructionManager\tlight_index\t6\t04000000",
      "ConstructionManager\tlight_flash\t2\t01",
      "ConstructionManager\tflash_time\t3\t66666666",
      "ConstructionManager\tnext_event\t2\t00",
      "ConstructionManager\ttime\t3\t00000000",
      "ConstructionManager\tlight_index\t6\t05000000",
      "ConstructionManager\tstrike_time\t3\t0000803f",
      "ConstructionManager\tstrike_point.x\t3\t22222222",
      "ConstructionManager\tstrike_point.y\t3\t23232323",
      "ConstructionManager\tstrike_point.z\t3\t00000000",
      "ConstructionManager\tstrikes\t2\t02",
      "ConstructionManager\tstrike_area.left\t4\t44444444",
  };
  EXPECT_EQ(Lines(s), expected);
}

TEST(WorldSnapshot, FirstDifference) {
  const std::string a = "VUX-world-v3\nW\tx\t4\t01\n";
  EXPECT_EQ(WorldSnapshot::FirstDifference(a, a, "left", "right"), "");
  // When one text ends early, its side shows <end> in place of a line.
  EXPECT_EQ(WorldSnapshot::FirstDifference(a, a + "W\ty\t4\t02\n", "run", "replay"),
            "line 3 run=[<end>] replay=[W\ty\t4\t02]");
  EXPECT_EQ(WorldSnapshot::FirstDifference(a, "VUX-world-v3\nW\tx\t4\t03\n", "a", "b"),
            "line 2 a=[W\tx\t4\t01] b=[W\tx\t4\t03]");
  // A reported line is cut to 160 characters, so 200 become 160 with no mark for the cut.
  const std::string longer = "H\n" + std::string(200, 'x');
  EXPECT_EQ(WorldSnapshot::FirstDifference("H\n", longer, "a", "b"),
            "line 2 a=[<end>] b=[" + std::string(160, 'x') + "]");
}

}  // namespace
}  // namespace vux
