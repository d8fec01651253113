/*
 * Exercises the reader that turns old slot bytes into named sections and objects with labelled
 * fields, then the consistency check and the text report built on them. The fixture builder
 * supplies a valid slot; tests alter its settings, cut the bytes, or patch them at offsets learned
 * from an earlier good read. Read errors start with "offset <n>: ", where n is the place in the
 * input. The consistency check instead returns a list of messages, and an empty list means it
 * found no problem.
 */
#include "convert/old_save_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_testsupport/fixture_old_save.h"

namespace vux::convert {
namespace {

using testsupport::OldSlotBytes;
using testsupport::OldSlotFixture;

bool Read(const std::vector<std::uint8_t>& bytes, OldSaveBody& body, std::string& error) {
  return ReadOldSaveBody(bytes, body, error);
}

TEST(OldSaveBody, ReadsEverySectionAndObjectOfTheFixture) {
  const auto bytes = OldSlotBytes();
  OldSaveBody body;
  std::string error;
  ASSERT_TRUE(Read(bytes, body, error)) << error;
  std::vector<std::string> names;
  for (const auto& s : body.sections) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"World", "WorldMap", "Path", "ObjectManager", "Player", "FerryManager",
                                             "EventManager", "RepairManager", "FeedbackManager", "MessageHandler",
                                             "Quorbix", "CleaningManager", "ConstructionManager", "Weather"}));
  // One building, one guest and 18 others, in that order.
  ASSERT_EQ(body.objects.size(), 20u);
  EXPECT_EQ(body.objects[0].name, "BuildingObject");
  EXPECT_EQ(body.objects[1].name, "GuestObject");
  EXPECT_EQ(body.objects[2].name, "Scenery");
  EXPECT_EQ(body.objects[2].base_index, 24u);  // two head fields and 22 scenery fields
  // Index 24 equals base_index, so that index points at m_bGridW, the field straight after the
  // scenery's own.
  EXPECT_EQ(body.objects[2].fields[24].label, "m_bGridW");
  EXPECT_EQ(body.objects.back().name, "Aerobic");
  EXPECT_EQ(body.sections[0].offset, body.world_offset);
  // 16 cells: pairs of flags and heights, two closed points
  EXPECT_EQ(body.sections[1].fields.size(), 2u + 2u + 32u);
  EXPECT_EQ(body.objects[0].Find("sprites[1].m_iCurrDir")->label, "sprites[1].m_iCurrDir");
  // Find returns null for an unknown label, so this shows that the optional route fields were
  // read.
  EXPECT_NE(body.objects[1].Find("path.m_pDirections[0].x"), nullptr);  // guest 2 walks a route
  EXPECT_TRUE(CheckOldSaveBody(body).empty());
}

TEST(OldSaveBody, SlotEndingAfterTheHeader) {
  auto bytes = OldSlotBytes();
  OldSaveBody body;
  std::string error;
  ASSERT_TRUE(Read(bytes, body, error));
  // The cut falls exactly between two records. The reader therefore reports the next one it
  // expects, World.sizeof, as missing at the end of the input, and not a truncated payload.
  bytes.resize(body.world_offset + 5 + 18);
  EXPECT_FALSE(Read(bytes, body, error));
  EXPECT_EQ(error, "offset " + std::to_string(bytes.size()) + ": World.sizeof: missing record");
  // The body was filled by the good read above; a refused read must not leave those old sections
  // in it.
  EXPECT_TRUE(body.sections.empty());
}

TEST(OldSaveBody, TrailingByteAfterTheWeather) {
  OldSlotFixture fixture;
  fixture.trailing_byte = true;
  const auto bytes = OldSlotBytes(fixture);
  OldSaveBody body;
  std::string error;
  EXPECT_FALSE(Read(bytes, body, error));
  // The offset is that of the extra byte itself, the last one in the input.
  EXPECT_EQ(error, "offset " + std::to_string(bytes.size() - 1) + ": records after the weather section");
}

// The object list starts at the first object's offset; `left` bytes follow it.
std::vector<std::uint8_t> ObjectsCut(std::size_t left) {
  OldSlotFixture fixture;
  // Leaves a building as the first object, so the cut falls at the start of the building list.
  fixture.guests = 0;
  fixture.every_type = false;
  auto bytes = OldSlotBytes(fixture);
  OldSaveBody body;
  std::string error;
  // Throws because GoogleTest's ASSERT macros return without a value and cannot be used in a
  // function that returns bytes.
  if (!ReadOldSaveBody(bytes, body, error)) throw std::runtime_error(error);
  bytes.resize(body.objects[0].offset + left);
  return bytes;
}

TEST(OldSaveBody, ObjectCountsAreBoundedByTheInput) {
  OldSaveBody body;
  std::string error;
  // For this slot's counts the bound lies at 60 bytes. With 59 the counts themselves are refused;
  // with 60 they pass and the failure moves to the first object's payload.
  EXPECT_FALSE(Read(ObjectsCut(59), body, error));
  EXPECT_NE(error.find(": ObjectManager.counts: object counts exceed the input"), std::string::npos) << error;
  EXPECT_FALSE(Read(ObjectsCut(60), body, error));
  EXPECT_NE(error.find(": truncated record payload"), std::string::npos) << error;  // went on to the building
}

TEST(OldSaveBody, CountAndListRefusals) {
  // `message` leaves out the offset, which depends on the fixture; the loop checks the "offset "
  // prefix separately.
  struct Case {
    const char* name;
    OldSlotFixture fixture;
    std::string message;
  };
  // Builds a fixture from the defaults with one edit, so a case differs from a valid slot in a
  // single setting. For instance, a delta of -19 on the 18 other objects makes that count -1,
  // which is refused with the same message as a count that is too large.
  auto with = [](auto edit) {
    OldSlotFixture f;
    edit(f);
    return f;
  };
  const Case cases[] = {
      {"cursor past the schedule", with([](OldSlotFixture& f) { f.ferry_cursor = 1; }),
       ": FerryManager.Current It: cursor past the schedule"},
      {"negative hoardings", with([](OldSlotFixture& f) { f.hoardings = -1; }),
       ": ConstructionManager.Job[0].m_NumHoardings: negative count"},
      {"huge hoardings", with([](OldSlotFixture& f) { f.hoardings = 0x7FFFFFFF; }),
       ": ConstructionManager.Job[0].m_NumHoardings: count 2147483647 exceeds the remaining records"},
      {"plate missing", with([](OldSlotFixture& f) { f.furniture_plates = 1; }),
       ": Furniture.Plate: plate count differs from the chair count"},
      {"negative builders", with([](OldSlotFixture& f) { f.builders = -1; }),
       ": ConstructionManager.m_NumberOfBuilders: negative count"},
      {"51 builders", with([](OldSlotFixture& f) { f.builders = 51; }),
       ": ConstructionManager.m_NumberOfBuilders: 51 builders, at most 50"},
      {"negative other count", with([](OldSlotFixture& f) { f.other_count_delta = -19; }),
       ": ObjectManager.counts: object counts exceed the input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OldSaveBody body;
    std::string error;
    EXPECT_FALSE(Read(OldSlotBytes(c.fixture), body, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.substr(0, 7), "offset ");
  }
  // The accepted side of two limits: 50 builders pass where 51 fail, and a furniture item may have
  // no plates at all even though one plate, differing from its chair count, is refused.
  OldSlotFixture fifty;
  fifty.builders = 50;
  OldSaveBody body;
  std::string error;
  EXPECT_TRUE(Read(OldSlotBytes(fifty), body, error)) << error;
  OldSlotFixture no_plates;
  no_plates.furniture_plates = 0;
  EXPECT_TRUE(Read(OldSlotBytes(no_plates), body, error)) << error;
}

// One record of the fixture changed in place: its tag byte, or its count.
TEST(OldSaveBody, RecordRefusalsNameTheField) {
  // Kept unchanged as the base for the patched copies. The cases point into `body`, so the loop
  // reads into a separate body and leaves this one alone.
  const auto intact = OldSlotBytes();
  OldSaveBody body;
  std::string error;
  ASSERT_TRUE(Read(intact, body, error)) << error;
  struct Case {
    const OldBlock* block;
    const char* label;
    int tag;              // new tag byte, or -1
    std::int64_t count;   // new count, or -1
    std::string message;  // after "offset <n>: "
  };
  const Case cases[] = {
      {&body.sections[0], "m_fGameTime", 4, -1, "World.m_fGameTime: expected float, found int"},
      {&body.sections[0], "m_ValidBuildingIDs", -1, 127, "World.m_ValidBuildingIDs: expected 128 items, found 127"},
      {&body.objects[1], "m_drunk", 4, -1, "GuestObject.m_drunk: expected float, found int"},
      {&body.objects[0], "sprites[1].m_iCurrDir", 4, -1,
       "BuildingObject.sprites[1].m_iCurrDir: expected uint, found int"},
      {&body.objects[1], "m_name", -1, 0x80000000u, "negative record count"},
      {&body.sections[0], "m_MapName", -1, 0x7FFFFFFF, "truncated record payload"},
      {&body.objects[2], "m_NumItems", 14, -1, "unrecognized record tag 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const OldField* field = c.block->Find(c.label);
    ASSERT_NE(field, nullptr);
    // A record starts with its tag byte, and in the records whose count is changed here the count
    // follows as four little-endian bytes. The expected error gives this same offset.
    const std::size_t at = field->record.offset;
    auto bytes = intact;
    if (c.tag >= 0) bytes[at] = static_cast<std::uint8_t>(c.tag);
    // Count 127 is written as 7F 00 00 00. The count is held in 64 bits so that 0x80000000,
    // negative to the reader, is still positive here and not taken for the -1 that means
    // unchanged.
    for (int i = 0; c.count >= 0 && i < 4; ++i) bytes[at + 1 + i] = static_cast<std::uint8_t>(c.count >> (8 * i));
    OldSaveBody refused;
    EXPECT_FALSE(Read(bytes, refused, error));
    EXPECT_EQ(error, "offset " + std::to_string(at) + ": " + c.message);
  }
}

// Composed labels live as long as any copy of the body, not the read.
TEST(OldSaveBody, CopiesKeepTheirLabels) {
  const auto bytes = OldSlotBytes();
  std::string error;
  OldSaveBody copy;
  {
    // This body ends with the block, so the copy must keep the text of its labels alive by itself.
    OldSaveBody body;
    ASSERT_TRUE(Read(bytes, body, error)) << error;
    copy = body;
  }
  // A second read of the same bytes gives reference labels, and its allocations may reuse memory
  // released by the first body, which would expose a dangling label.
  OldSaveBody again;
  ASSERT_TRUE(Read(bytes, again, error)) << error;
  ASSERT_EQ(copy.objects.size(), again.objects.size());
  for (std::size_t i = 0; i < again.objects.size(); ++i) {
    ASSERT_EQ(copy.objects[i].fields.size(), again.objects[i].fields.size());
    for (std::size_t j = 0; j < again.objects[i].fields.size(); ++j) {
      ASSERT_EQ(copy.objects[i].fields[j].label, again.objects[i].fields[j].label) << i << " " << j;
    }
  }
  // Fixed texts as well, since two reads could agree on a wrongly composed label. Sections 5 and 1
  // are the FerryManager and the WorldMap.
  EXPECT_EQ(copy.sections[5].Find("Boat[0].GuestKeyword[19]")->label, "Boat[0].GuestKeyword[19]");
  EXPECT_EQ(copy.sections[1].fields[2].label, "m_Points->Closed[0]");
}

TEST(OldSaveBody, OtherListRefusesBuildingTypeBytes) {
  OldSlotFixture fixture;
  auto bytes = OldSlotBytes(fixture);
  OldSaveBody body;
  std::string error;
  ASSERT_TRUE(Read(bytes, body, error));
  const std::size_t at = body.objects[2].offset;  // the scenery item's type record
  // In this record the byte after the tag is the type itself. Type 2 belongs to buildings, which
  // have their own list and count, so the list of other objects must refuse it.
  bytes[at + 1] = 2;
  EXPECT_FALSE(Read(bytes, body, error));
  EXPECT_EQ(error, "offset " + std::to_string(at) + ": Object.Object type: unsupported type 2");
}

// A hand-made body for the checks: fields hold 32-bit values of a shared buffer.
class CheckBody {
 public:
  CheckBody() { body.sections.push_back(OldBlock{"ObjectManager", 0, 0, {}, 0}); }
  // The record points at the stored value instead of owning it. A deque keeps earlier elements in
  // place on push_back; with a vector, growth could leave earlier records dangling.
  SaveRecord Value(std::int32_t v) {
    values_.push_back(static_cast<std::uint32_t>(v));
    SaveRecord r;
    r.tag = SaveTag::kInt;
    r.count = 1;
    r.data = reinterpret_cast<const std::uint8_t*>(&values_.back());
    r.size = 4;
    return r;
  }
  // The fields share the label "x", so the check has to find them by position: total at 1,
  // buildings at 2, guests at 3 and the next id at 6.
  void Manager(std::int32_t total, std::int32_t buildings, std::int32_t guests, std::int32_t next) {
    for (std::int32_t v : {4, total, buildings, guests, 0, 0, next, 0}) {
      body.sections[0].fields.push_back({"x", Value(v)});
    }
  }
  // Offsets are made up as 100 plus the index, which gives "Furniture at 104" for the fifth
  // object. Use the returned reference before the next call, because growing the list may move its
  // blocks.
  OldBlock& Object(const char* name, std::uint8_t type, std::int32_t id) {
    body.objects.push_back(OldBlock{name, 100 + body.objects.size(), type, {}, 0});
    body.objects.back().fields.push_back({"m_dwID", Value(id)});
    return body.objects.back();
  }
  void Add(OldBlock& block, const char* label, std::int32_t v) { block.fields.push_back({label, Value(v)}); }
  OldSaveBody body;

 private:
  std::deque<std::uint32_t> values_;
};

TEST(OldSaveCheck, FindsEveryProblemWithoutStopping) {
  EXPECT_EQ(CheckOldSaveBody(OldSaveBody{}), std::vector<std::string>{"no ObjectManager section"});
  CheckBody c;
  // The total of -1 is read as unsigned, hence 4294967295 in the message. Two buildings and one
  // guest match the objects below, so those counts raise nothing. The next id, 13, is an exclusive
  // upper bound: id 12 is in range and 13 is not.
  c.Manager(-1, 2, 1, 13);
  OldBlock& b0 = c.Object("BuildingObject", 7, 12);
  c.Add(b0, "queue.m_dwOwner", 12);
  c.Add(b0, "events.m_OwnerID", 3);
  // A queue entry of -1 means empty and 5 is a real guest, so neither is reported. Entry 4 names
  // the scenery item and 99 names nothing, which give two different messages.
  c.Add(b0, "queue.m_qlQueue[0]", -1);
  c.Add(b0, "queue.m_qlQueue[1]", 5);
  c.Add(b0, "queue.m_qlQueue[2]", 4);
  c.Add(b0, "queue.m_qlQueue[3]", 99);
  c.Object("BuildingObject", 2, 12);
  c.Object("GuestObject", 3, 5);
  c.Object("Scenery", 1, 4);
  OldBlock& table = c.Object("Furniture", 5, 13);
  // The owner 77 names no object and raises nothing, unlike the queue entry 99; the owner 5 names
  // a guest and is reported as the wrong class.
  c.Add(table, "m_dwOwner", 77);
  c.Add(table, "m_dwOwner", 5);
  c.Object("Vehicle", 4, -5);
  c.body.sections.push_back(OldBlock{"ConstructionManager", 0, 0, {}, 0});
  c.Add(c.body.sections[1], "Job[0].BuildID", -1);
  c.Add(c.body.sections[1], "Builder[0].ID", 4);
  // Order matters: the manager's total first, then type and id problems in object order, then the
  // references, with the later section's after those of the objects.
  const std::vector<std::string> expected = {
      "ObjectManager: m_dwNumActiveObjects 4294967295 but 6 objects",
      "BuildingObject at 100: type byte 7",
      "duplicate object id 12",
      "Furniture at 104: id 13 outside 0..13",
      "Vehicle at 105: id -5 outside 0..13",
      "BuildingObject.events.m_OwnerID: 3 is not the building's own id",
      "BuildingObject.queue.m_qlQueue[2]: object 4 is a Scenery, not a GuestObject",
      "BuildingObject.queue.m_qlQueue[3]: no object 99",
      "Furniture.m_dwOwner: object 5 is a GuestObject, not a BuildingObject",
      "ConstructionManager.Builder[0].ID: object 4 is a Scenery, not a BuilderObject",
  };
  EXPECT_EQ(CheckOldSaveBody(c.body), expected);
}

TEST(OldSaveCheck, ReportOfAConsistentSlot) {
  const auto bytes = OldSlotBytes();
  std::string report;
  std::string error;
  ASSERT_TRUE(DescribeOldSaveObjects(bytes, report, error)) << error;
  EXPECT_EQ(report.substr(0, 9), "sections\n");
  EXPECT_NE(report.find("objects   20: 1 buildings, 1 guests, 18 others\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  Aerobic                   1"), std::string::npos) << report;
  // The last 14 characters are the whole final line with the line break before it, so nothing may
  // follow the verdict.
  EXPECT_EQ(report.substr(report.size() - 14), "\nchecks    ok\n");
}

}  // namespace
}  // namespace vux::convert
