/*
 * Follows snapshot text through the section digests: SectionClassifier assigns a line to a
 * WorldSection, DigestSections gathers a hash and a line count per section, and the results are
 * formatted, parsed back and compared with DiffSections. The classifier keeps state between calls,
 * so lines must reach it in snapshot order. The digest set is indexed by the WorldSection value,
 * which is why some checks use plain indexes such as 0 for world and 16 for rng.
 */
#include "commands/section_digest.h"

#include <gtest/gtest.h>

#include "commands/world_snapshot.h"

namespace vux {
namespace {

TEST(SectionDigest, ClassifierFollowsObjectsAndWeather) {
  struct Line {
    const char* class_name;
    const char* field;
    const char* value;
    WorldSection section;
  };
  using S = WorldSection;
  // The rows form one sequence, and many results depend on the rows before. An object.type of 04
  // selects vehicles, so the base.id after it is a vehicle line too; after type 02 the same field
  // belongs to buildings. The type is hex in either case and must have two digits: "0C" is staff,
  // but "004" falls back to objects. Likewise "strikes" counts as weather only once light_index
  // has opened the block.
  const Line lines[] = {
      {"World", "class", "576f726c64", S::kWorld},
      {"World", "game_time", "00", S::kWorld},
      {"World", "scenic_value", "00", S::kWorld},
      {"World", "total_fines", "00", S::kEconomy},
      {"World", "average_profit", "00", S::kEconomy},
      {"World", "cost_today", "00", S::kEconomy},
      {"Player", "name", "00", S::kEconomy},
      {"WorldMap", "cells", "00", S::kMap},
      {"Path", "tiles", "00", S::kMap},
      {"ObjectManager", "next_id", "00", S::kObjects},
      {"ObjectManager", "object.type", "04", S::kVehicles},
      {"ObjectManager", "base.id", "28000000", S::kVehicles},
      {"ObjectManager", "object.type", "01", S::kScenery},
      {"ObjectManager", "object.type", "05", S::kBuildings},
      {"ObjectManager", "object.type", "03", S::kGuests},
      {"ObjectManager", "object.type", "0C", S::kStaff},
      {"ObjectManager", "object.type", "0e", S::kStaff},
      {"ObjectManager", "object.type", "0d", S::kObjects},
      {"ObjectManager", "object.type", "15", S::kObjects},
      {"ObjectManager", "object.type", "004", S::kObjects},
      {"ObjectManager", "object.type", "02", S::kBuildings},
      {"ObjectManager", "base.id", "00", S::kBuildings},
      {"ObjectManager", "class", "00", S::kObjects},  // a "class" line resets
      {"FerryManager", "events", "00", S::kFerry},
      {"RepairManager", "jobs", "00", S::kRepair},
      {"FeedbackManager", "history", "00", S::kFeedback},
      {"MessageHandler", "queue", "00", S::kMessages},
      {"CleaningManager", "jobs", "00", S::kCleaning},
      {"ConstructionManager", "jobs", "00", S::kConstruction},
      {"ConstructionManager", "light_index", "00", S::kWeather},
      {"ConstructionManager", "strikes", "00", S::kWeather},
      {"ConstructionManager", "class", "00", S::kConstruction},  // a "class" line ends the weather block
      {"ConstructionManager", "strikes", "00", S::kConstruction},
      {"ConstructionManager", "light_index", "00", S::kWeather},
      {"RNG", "rand-calls", "00", S::kRng},
      {"ConstructionManager", "strikes", "00", S::kConstruction},  // class changed in between
      {"Quorbix", "x", "00", S::kOther},
      {"", "x", "00", S::kOther},
  };
  // Must be shared by all rows; a new classifier per row would lose the current object type and
  // the weather block.
  SectionClassifier classifier;
  for (const Line& l : lines) {
    EXPECT_EQ(classifier.Classify(l.class_name, l.field, l.value), l.section)
        << l.class_name << " " << l.field << " " << l.value;
  }
}

TEST(SectionDigest, DigestsOfASnapshot) {
  // The first line is taken as the header and belongs to no section, so a text with nothing else
  // gives an all-zero set.
  const SectionDigests empty = DigestSections("VUX-world-v3\n");
  EXPECT_EQ(empty, SectionDigests{});
  EXPECT_EQ(DigestSections(""), SectionDigests{});
  EXPECT_EQ(FormatSectionDigests(empty), "");
  EXPECT_TRUE(DiffSections(empty, empty).empty());

  auto one = DigestSections("header\nRNG\tclass\t0\t01");  // no final newline
  // The literal pins the hash itself; a changed algorithm would still pass the format and parse
  // round trip below.
  EXPECT_EQ(FormatSectionDigest(one[static_cast<int>(WorldSection::kRng)]), "bec4bf8d/1");
  EXPECT_EQ(FormatSectionDigests(one), "rng=bec4bf8d/1");

  // A line without a tab is its own class and is hashed whole; an empty line counts.
  auto other = DigestSections("h\nno tabs here\n\n");
  // Two lines count, the untabbed one and the empty one. The final newline does not open a third.
  EXPECT_EQ(other[static_cast<int>(WorldSection::kOther)].fields, 2u);
  // With fewer than two tabs the whole line is hashed, names included.
  const auto other_of = [](const char* text) { return DigestSections(text)[static_cast<int>(WorldSection::kOther)]; };
  EXPECT_NE(other_of("h\nab"), other_of("h\nac"));
  EXPECT_NE(other_of("h\nQ\ta"), other_of("h\nQ\tb"));

  WorldSnapshot s;
  s.Class("World");
  std::int32_t day = 4;
  s.Add("game_day", snapshot_type::kInt32, &day, 4);
  s.Add("income_today", snapshot_type::kInt32, &day, 4);
  s.Class("RNG");
  std::uint64_t draws = 99;
  s.Add("rand-calls", snapshot_type::kCounter64, &draws, 8);
  const SectionDigests digests = DigestSections(s.Text());
  // The class line counts as a field: world has it plus game_day, and rng has it plus rand-calls.
  // income_today is written under World but goes to economy, index 1.
  EXPECT_EQ(digests[0].fields, 2u);
  EXPECT_EQ(digests[1].fields, 1u);
  EXPECT_EQ(digests[16].fields, 2u);
  const std::string line = FormatSectionDigests(digests);
  EXPECT_EQ(line.substr(0, 6), "world=");
  std::string error;
  auto back = ParseSectionDigests(line, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, digests);

  // Renaming never changes a digest; a changed value shows in its section only.
  std::int32_t later = 5;
  WorldSnapshot t;
  t.Class("World");
  t.Add("game_day", snapshot_type::kInt32, &later, 4);
  t.Add("income_today", snapshot_type::kInt32, &day, 4);
  t.Class("RNG");
  t.Add("rand-calls", snapshot_type::kCounter64, &draws, 8);
  // The second snapshot differs just in game_day, 5 instead of 4, so economy and rng must not
  // appear in the result.
  auto diff = DiffSections(digests, DigestSections(t.Text()));
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(diff[0].section, WorldSection::kWorld);
  // "expected" is the digest from the first argument, so swapping the arguments would swap the
  // meaning of a reported difference.
  EXPECT_EQ(diff[0].expected, digests[0]);
  EXPECT_EQ(SectionNames(diff), "world");
  EXPECT_EQ(SectionNames({}), "none");
  // Names are joined in the order given, and a value outside the known sections becomes "?".
  EXPECT_EQ(SectionNames({{WorldSection::kMap, {}, {}}, {WorldSection::kRng, {}, {}},
                          {static_cast<WorldSection>(18), {}, {}}}),
            "map,rng,?");
}

TEST(SectionDigest, ParseDigestLine) {
  std::string error;
  // Extra spaces around and between the items are skipped, and 4294967295 is the largest field
  // count. Sections not listed stay zero.
  auto set = ParseSectionDigests("  map=0000000A/3   rng=ffffffff/4294967295 ", &error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ((*set)[2], (SectionDigest{10, 3}));
  EXPECT_EQ((*set)[16], (SectionDigest{0xffffffffu, 4294967295u}));
  EXPECT_EQ((*set)[0], SectionDigest{});
  EXPECT_EQ(*ParseSectionDigests("", nullptr), SectionDigests{});

  // This message is for items without the basic shape, a '=' with a '/' after it; the next one is
  // for items with that shape but a bad digest or count.
  const std::string first = "expected '<section>=<8 hex digits>/<fields>', got '";
  const std::string above = "expected '<section>=<8 hex digits>/<fields above 0>', got '";
  // A count of 0 is refused, matching the formatter, which leaves empty sections out. The digest
  // needs exactly eight digits. A tab does not separate items, so it stays in the quoted text.
  const std::pair<const char*, std::string> bad[] = {
      {"world", first + "world'"},
      {"world=00000001", first + "world=00000001'"},
      {"world/1=00000001", first + "world/1=00000001'"},
      {"Map=00000001/1", "unrecognized section 'Map'"},
      {"=00000001/1", "unrecognized section ''"},
      {"map=00000001/1 map=00000001/1", "section 'map' repeated"},
      {"world=811c9dc5/0", above + "world=811c9dc5/0'"},
      {"world=0000001/1", above + "world=0000001/1'"},
      {"world=000000001/1", above + "world=000000001/1'"},
      {"world=0000000g/1", above + "world=0000000g/1'"},
      {"world=00000001/", above + "world=00000001/'"},
      {"world=00000001/4294967296", above + "world=00000001/4294967296'"},
      {"world=00000001/+1", above + "world=00000001/+1'"},
      {"world=00000001/1\t", above + "world=00000001/1\t'"},
  };
  for (const auto& [text, message] : bad) {
    std::string e;
    EXPECT_FALSE(ParseSectionDigests(text, &e)) << text;
    EXPECT_EQ(e, message) << text;
  }
  EXPECT_FALSE(ParseSectionDigests("x", nullptr));
}

TEST(SectionDigest, Names) {
  EXPECT_EQ(SectionName(WorldSection::kConstruction), "construction");
  EXPECT_EQ(SectionName(static_cast<WorldSection>(200)), "?");
  // The round trip also proves the names distinct, since two sections sharing one could not both
  // be found again.
  for (std::size_t i = 0; i < kWorldSectionCount; ++i) {
    auto section = static_cast<WorldSection>(i);
    EXPECT_EQ(SectionByName(SectionName(section)), section);
  }
  EXPECT_FALSE(SectionByName("Map"));
}

}  // namespace
}  // namespace vux
