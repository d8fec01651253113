/*
 * Checks how save slots are read and found, from the header of one save text to the scan of a
 * directory. Header and Save build a JSON text in which a case can spoil one value, Read runs
 * ReadVuxHeader over it, and the tests compare the Slot it fills or expect a refusal. The name and
 * path tests need no files, while the fixture gives the existence and scan tests a temporary
 * current directory, because the slot paths are relative.
 */
#include "savegame/save_slots.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/os.h"
#include "testsupport/temp_dir.h"

namespace vux::save_slots {
namespace {

// A header with every member the read needs, the varied ones given as JSON
// text; a "day" nested in "packs" must not count.
std::string Header(const std::string& saved_at = "7", const std::string& cash = "4321.25",
                   const std::string& scenario = "\"s12\"", const std::string& title = "\"T\"",
                   const std::string& day_time = "12.5") {
  // The arguments are pasted in as JSON text, so a string must bring its own quotes, and a case
  // can pass -1, 7.0 or 1e999, which a typed parameter would convert first. The 99 in "packs"
  // comes after the 3, so a reader that ignored nesting would end with day 99.
  return "{\"saved_at\": " + saved_at + ", \"scenario\": " + scenario + ", \"title\": " + title +
         ", \"title_text\": \"Fallback\", \"day\": 3, \"day_time\": " + day_time + ", \"cash\": " + cash +
         ", \"guests\": 9, \"packs\": [{\"id\": \"p\", \"day\": 99}]}";
}

// Giving `before` replaces format and version together, which is how a case drops one of them or
// nests both.
std::string Save(const std::string& header, const std::string& before = "\"format\": \"vux.save\", \"version\": 2") {
  return "{" + before + ", \"header\": " + header + ", \"world\": {}}";
}

// The state check runs before the result is looked at, so a refused text must not leave failbit or
// badbit on the stream either. The Slot starts fresh on each call, so members the reader leaves
// alone show their defaults.
std::optional<Slot> Read(const std::string& text) {
  std::istringstream in(text);
  Slot slot;
  const bool ok = ReadVuxHeader(in, slot);
  EXPECT_EQ(in.rdstate() & ~std::ios::eofbit, 0) << text;
  if (!ok) return std::nullopt;
  return slot;
}

TEST(SaveSlots, ReadsTheHeaderFields) {
  const std::optional<Slot> slot = Read(Save(Header()));
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->saved_at, 7u);
  // Scenario ids count from one and the slot from zero, so "s12" gives 11.
  EXPECT_EQ(slot->scenario, 11);
  EXPECT_EQ(slot->day, 3);  // the nested "day" of "packs" is not the header's
  EXPECT_FLOAT_EQ(slot->day_time, 12.5f);
  EXPECT_FLOAT_EQ(slot->cash, 4321.25f);
  EXPECT_EQ(slot->guests, 9);
  EXPECT_STREQ(slot->title.data(), "T");
  EXPECT_EQ(slot->number, 0u);  // the caller's
  EXPECT_FALSE(slot->json);
}

TEST(SaveSlots, HeaderValuesAcceptedAndRefused) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<float> cash;  // nothing: the read fails
    std::uint32_t saved_at = 7;
  };
  // The "f32:" text holds the float's bits as eight hex digits: 45870a00 has the exponent 2^12 and
  // the fraction 070a00, which makes 4096 + 225.25 = 4321.25. The rows with a sign, a blank or 0x
  // keep the full length of 12, so it is the digits that refuse them and not the length. Format
  // and version must stand at the top level and before the header, since reading ends where the
  // header closes.
  const Case cases[] = {
      {"largest saved_at", Save(Header("4294967295")), 4321.25f, 4294967295u},
      {"saved_at past 32 bits", Save(Header("4294967296")), std::nullopt},
      {"negative saved_at", Save(Header("-1")), std::nullopt},
      {"float saved_at", Save(Header("7.0")), std::nullopt},
      {"cash bits", Save(Header("7", "\"f32:45870a00\"")), 4321.25f},
      {"cash bits upper case", Save(Header("7", "\"f32:45870A00\"")), 4321.25f},
      {"integer cash", Save(Header("7", "4321")), 4321.0f},
      {"cash text of 11", Save(Header("7", "\"f32:45870a0\"")), std::nullopt},
      {"cash with a sign", Save(Header("7", "\"f32:+5870a00\"")), std::nullopt},
      {"cash with blanks", Save(Header("7", "\"f32: 5870a00\"")), std::nullopt},
      {"cash with 0x", Save(Header("7", "\"f32:0x870a00\"")), std::nullopt},
      {"cash as a word", Save(Header("7", "\"lots\"")), std::nullopt},
      {"version 2.0", Save(Header(), "\"format\": \"vux.save\", \"version\": 2.0"), std::nullopt},
      {"version 3", Save(Header(), "\"format\": \"vux.save\", \"version\": 3"), std::nullopt},
      {"other format", Save(Header(), "\"format\": \"vux.sav\", \"version\": 2"), std::nullopt},
      {"no format", Save(Header(), "\"version\": 2"), std::nullopt},
      {"header first", "{\"header\": " + Header() + ", \"format\": \"vux.save\", \"version\": 2}", std::nullopt},
      {"format nested", Save(Header(), "\"x\": {\"format\": \"vux.save\", \"version\": 2}"), std::nullopt},
      {"scenario without digit", Save(Header("7", "1", "\"sandbox\"")), std::nullopt},
      {"scenario not a text", Save(Header("7", "1", "3")), std::nullopt},
      {"infinite float", Save(Header("7", "1e999")), std::nullopt},
      {"top-level array", "[" + Save(Header()) + "]", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Slot> slot = Read(c.text);
    // ASSERT_EQ ends the test at the first row whose outcome differs. Past it the slot and the
    // expected cash are both there or both missing, so `continue` skips just the refused rows.
    ASSERT_EQ(slot.has_value(), c.cash.has_value());
    if (!slot) continue;
    EXPECT_FLOAT_EQ(slot->cash, *c.cash);
    EXPECT_EQ(slot->saved_at, c.saved_at);
  }
}

TEST(SaveSlots, ReadingStopsWhereTheHeaderCloses) {
  const std::string whole = Save(Header());
  // The index just behind the header's closing brace, so a text cut here still closes the header.
  const std::size_t header_end = whole.find(", \"world\"");
  // Cut right after the header: the rest is never needed.
  std::istringstream after(whole.substr(0, header_end) + "garbage{{{");
  Slot slot;
  EXPECT_TRUE(ReadVuxHeader(after, slot));
  EXPECT_EQ(after.get(), 'g');  // the stream stands right behind the header
  // Cut inside it, on every byte: refused, the stream keeps only end-of-file.
  for (std::size_t cut = 0; cut < header_end; ++cut) {
    SCOPED_TRACE(cut);
    // The longest cut lacks just the header's closing brace, so a header with its members complete
    // is still refused until it closes. Read checks the stream state for each cut.
    EXPECT_FALSE(Read(whole.substr(0, cut)).has_value());
  }
}

TEST(SaveSlots, TitleAndScenarioRules) {
  // An empty title gives way to "title_text".
  EXPECT_STREQ(Read(Save(Header("7", "1", "\"s12\"", "\"\"")))->title.data(), "Fallback");
  // Of 70 characters 63 are kept, and the terminating zero must follow them for the text to be
  // read back.
  const std::string seventy(70, 'x');
  const std::optional<Slot> long_title = Read(Save(Header("7", "1", "\"s12\"", "\"" + seventy + "\"")));
  EXPECT_EQ(std::string(long_title->title.data()), seventy.substr(0, 63));
  // The number may follow a longer word than "s", and one is taken off it: "sandbox3" gives 2 and
  // "s0" gives -1. A number too large is held at 2147483647 before the subtraction, hence the
  // maximum less one.
  EXPECT_EQ(Read(Save(Header("7", "1", "\"sandbox3\"")))->scenario, 2);
  EXPECT_EQ(Read(Save(Header("7", "1", "\"s0\"")))->scenario, -1);
  EXPECT_EQ(Read(Save(Header("7", "1", "\"s99999999999\"")))->scenario, std::numeric_limits<std::int32_t>::max() - 1);
}

TEST(SaveSlots, SlotNumbersReadAsAtoiWithinInt32) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> number;
  };
  // A sign is accepted and a name without digits gives 0. The result is kept as 32 unsigned bits,
  // so -3 becomes 4294967296 - 3 = 4294967293. The limits are those of a signed 32-bit integer:
  // 2147483648 gives no number, while -2147483648 passes. The value decides and not the length, so
  // a long run of zeros before 12 still gives 12.
  const Case cases[] = {
      {"save1.vux.save", 1u},          {"save01.vux.save", 1u},         {"SAVE5.VUX.SAVE", 5u},
      {"savefoo.vux.save", 0u},        {"save.vux.save", 0u},           {"save+7.vux.save", 7u},
      {"save-3.vux.save", 4294967293u}, {"save2147483647.vux.save", 2147483647u},
      {"save-2147483648.vux.save", 2147483648u}, {"save2147483648.vux.save", std::nullopt},
      {"save99999999999.vux.save", std::nullopt}, {"save00000000000000000000012.vux.save", 12u},
  };
  for (const Case& c : cases) EXPECT_EQ(SlotNumberOf(c.name), c.number) << c.name;
}

TEST(SaveSlots, PathsOfSlots) {
  EXPECT_EQ(VuxSlotPath(7), "savegames\\save7.vux.save");
  Slot old;
  // The number is printed as a signed value, the reverse of how "save-3" is read, so 4294967295
  // turns into -1. `json` picks the file ending.
  old.number = 4294967295u;
  EXPECT_EQ(SlotPath(old), "savegames\\save-1.dat");
  old.json = true;
  EXPECT_EQ(SlotPath(old), "savegames\\save-1.vux.save");
}

class SaveSlotsDirTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the directory exists before
  // `here_` takes its path and is still there when `here_` goes.
  testsupport::TempDir dir_;
  os::CurrentDirectoryScope here_{dir_.path()};
};

TEST_F(SaveSlotsDirTest, SlotFileExistsForEitherFileInAnyCase) {
  ASSERT_TRUE(here_.entered());
  EXPECT_FALSE(SlotFileExists(3));  // no "savegames" at all
  dir_.Write("savegames/save3.dat", "old");
  dir_.Write("savegames/SAVE7.VUX.SAVE", "{}");
  std::filesystem::create_directories(dir_ / "savegames/save9.vux.save");
  EXPECT_TRUE(SlotFileExists(3));
  EXPECT_TRUE(SlotFileExists(7));
  EXPECT_TRUE(SlotFileExists(9));  // any kind of entry takes the number
  EXPECT_FALSE(SlotFileExists(4));
}

TEST_F(SaveSlotsDirTest, ScanListsReadableSlotsNewestFirst) {
  ASSERT_TRUE(here_.entered());
  EXPECT_TRUE(ScanSlots("savegames").empty());
  dir_.Write("savegames/save1.vux.save", Save(Header("1")));
  dir_.Write("savegames/SAVE5.VUX.SAVE", Save(Header("4294967295")));
  dir_.Write("savegames/save2.vux.save", FixtureSave(2, "vux.save", true));  // cut in its header
  dir_.Write("savegames/save3.vux.save", FixtureSave(3, "other"));
  dir_.Write("savegames/save4.dat", "old");
  // This file and notes.vux.save hold a good header, so it must be their names that keep them out
  // of the list.
  dir_.Write("savegames/save99999999999.vux.save", Save(Header()));
  dir_.Write("savegames/notes.vux.save", Save(Header()));
  std::filesystem::create_directories(dir_ / "savegames/save6.vux.save");
  const std::vector<Slot> slots = ScanSlots("savegames");
  ASSERT_EQ(slots.size(), 2u);
  // Slot 5 has saved_at 4294967295, which leads only in an unsigned comparison; as a signed number
  // it would be -1 and sort behind slot 1.
  EXPECT_EQ(slots[0].number, 5u);
  EXPECT_EQ(slots[1].number, 1u);
  EXPECT_TRUE(slots[0].json && slots[1].json);
}

TEST(SaveSlots, FixtureSaveReadsAsItsIndexSays) {
  for (std::uint32_t index : {0u, 1u, 2u, 278u}) {
    const std::optional<Slot> slot = Read(FixtureSave(index, "vux.save"));
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->day, static_cast<std::int32_t>(index) + 10);
    // Index 0 gives the largest time, and 2 and 278 both give 2, as 278 = 3 * 92 + 2.
    EXPECT_EQ(slot->saved_at, index % 3 == 0 ? 4294967295u : index % 3);
    EXPECT_EQ(slot->scenario, 2);
    EXPECT_STREQ(slot->title.data(), "TEST_TITLE");
  }
}

}  // namespace
}  // namespace vux::save_slots
