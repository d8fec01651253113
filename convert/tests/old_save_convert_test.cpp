/*
 * Tests the conversion of an old save slot into the new JSON save at three levels. ConvertOldSave
 * runs from slot file and pack directory to output file, covering the written text, the refusals
 * and what is left on disk. The compose tests read fixture bytes into a body, edit it in memory
 * and build the document from it with a hand-made catalog and origin. The worker tests do the same
 * with a chosen number of threads, where the result and the reported error must not depend on that
 * number. Body records point into the slot bytes, so those must outlive the body.
 */
#include "convert/old_save_convert.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "content/save_check.h"
#include "content_testsupport/fixture_catalog.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert_testsupport/fixture_old_save.h"
#include "old_save_compose.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;
using testsupport::OldSlotBytes;
using testsupport::OldSlotFixture;

class OldSaveConvertTest : public ::testing::Test {
 protected:
  OldSaveConvertTest() : pack_(temp_.path(), "base") { testsupport::WriteOldSavePack(pack_); }

  // The name is the same for every slot, so a later call in a test replaces the earlier slot. The
  // file name goes into the document as `converted_from`, so changing it here would also change
  // the digests below.
  fs::path WriteSlot(const OldSlotFixture& fixture = {}) { return temp_.Write("saves/slot.dat", OldSlotBytes(fixture)); }

  // Must stay declared before `pack_`, whose constructor uses its path; members are built in
  // declaration order.
  testsupport::TempDir temp_;
  testsupport::FixturePack pack_;
};

TEST_F(OldSaveConvertTest, ConvertsTheFixtureSlotIntoAValidSave) {
  const fs::path slot = WriteSlot();
  // Nothing here creates the "out" folder, so the conversion has to.
  const fs::path out = temp_ / "out" / "slot.json";
  std::string error;
  ASSERT_TRUE(ConvertOldSave(slot, pack_.dir(), out, testsupport::EmbeddedSchemas(), error)) << error;
  const auto document = nlohmann::json::parse(testsupport::ReadFile(out));
  // Parsed a second time because plain json sorts its members by name; ordered_json keeps the
  // file's order, which the member list below checks.
  const auto ordered = nlohmann::ordered_json::parse(testsupport::ReadFile(out));
  std::vector<std::string> members;
  for (const auto& item : ordered.items()) members.push_back(item.key());
  EXPECT_EQ(members, (std::vector<std::string>{"format", "version", "header", "world", "player", "map", "objects",
                                               "managers", "view"}));
  EXPECT_EQ(ordered["header"]["converted_from"], (nlohmann::ordered_json{{"format", "mirtavale-1.6"}, {"file", "slot.dat"}}));
  EXPECT_EQ(ordered["header"]["title_text"], "A Fixture Resort");
  EXPECT_EQ(ordered["header"]["scenario"], "s1");
  EXPECT_EQ(ordered["world"]["map_id"], "isle_a");
  EXPECT_EQ(ordered["objects"].size(), 20u);
  EXPECT_EQ(ordered["objects"][0]["dir"], "e");

  // The origin is read back from the pack on disk, and both checks of the finished document use
  // it.
  formats::SaveOrigin origin;
  ASSERT_TRUE(formats::ReadSavePackOrigin(pack_.dir(), origin, error)) << error;
  std::vector<std::string> warnings;
  EXPECT_TRUE(formats::ValidateVuxSaveDocument(document, origin, testsupport::EmbeddedSchemas(), warnings, error, 0))
      << error;
  EXPECT_TRUE(formats::CheckVuxSaveDocument(document, origin, 0).errors.empty());
}

TEST_F(OldSaveConvertTest, MissingCatalogIndexLeavesNoOutput) {
  pack_.Remove("catalog/index.json");
  const fs::path slot = WriteSlot();
  const fs::path out = temp_ / "out" / "slot.json";
  std::string error;
  EXPECT_FALSE(ConvertOldSave(slot, pack_.dir(), out, testsupport::EmbeddedSchemas(), error));
  // The message nests from the outside in: the slot, the pack file that could not be opened, the
  // system's reason, then what to do about it.
  EXPECT_EQ(error, slot.string() + ": " + (pack_.dir() / "catalog/index.json").string() +
                       ": cannot open (No such file or directory) (convert the catalog first)");
  EXPECT_FALSE(fs::exists(out));
  // Not even the output folder may appear, so the catalog has to be read before anything is
  // created.
  EXPECT_FALSE(fs::exists(temp_ / "out"));
}

// The written text, byte for byte: member order, number forms and layout are
// what a saved game compares and what a change to the document builder must
// keep. The slot with every object type and the large slot of the benchmark.
TEST_F(OldSaveConvertTest, WrittenTextIsStable) {
  struct Case {
    const char* name;
    OldSlotFixture fixture;
    // SHA-256 of the whole output file, so a change of a single space or number form fails the
    // test.
    const char* digest;
  };
  const Case cases[] = {
      {"every object type", OldSlotFixture{}, "444d78b1f33a7f596ba94e3dcda0370e54309fd343348661e0be01a05a287824"},
      {"500 buildings and 1,500 guests", testsupport::LargeOldSlot(), "2b070ac4b518cbe2e0673305296f12e4f576083d4fca26ccac5bd0640c808018"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = temp_ / "out.json";
    std::string error;
    ASSERT_TRUE(ConvertOldSave(WriteSlot(c.fixture), pack_.dir(), out, testsupport::EmbeddedSchemas(), error)) << error;
    // An output that cannot be hashed becomes an empty string and fails as a mismatch.
    EXPECT_EQ(sha256::OfFile(out).value_or(""), c.digest);
  }
}

TEST_F(OldSaveConvertTest, RefusalsBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    // Applied to a freshly written pack, after the slot's own settings are chosen and before the
    // conversion runs.
    std::function<void(testsupport::FixturePack&)> edit;
    OldSlotFixture fixture;
    std::string message;  // after "<slot>: "
  };
  auto fixture = [](auto edit) {
    OldSlotFixture f;
    edit(f);
    return f;
  };
  // The first case is valid JSON but an array, and it gets the same "not JSON" message. The second
  // breaks both the slot and the pack; the slot's error must win, so the slot is read before
  // pack.json is needed.
  const Case cases[] = {
      {"index not an object", [](auto& p) { p.Write("catalog/index.json", "[1, 2]"); }, OldSlotFixture{},
       (pack_.dir() / "catalog/index.json").string() + ": not JSON"},
      {"broken slot before the missing pack", [](auto& p) { p.Remove("pack.json"); },
       fixture([](OldSlotFixture& f) { f.trailing_byte = true; }), "records after the weather section"},
      {"building not in the catalog", [](auto& p) {
         p.Write("catalog/index.json", R"({"format":"vux.catalog_index","version":2,"buildings":["other","other2"]})");
       }, OldSlotFixture{}, "is not in catalog buildings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewrites the pack so that one case's damage, such as the removed pack.json, does not reach
    // the next.
    testsupport::WriteOldSavePack(pack_);
    c.edit(pack_);
    const fs::path slot = WriteSlot(c.fixture);
    std::string error;
    EXPECT_FALSE(ConvertOldSave(slot, pack_.dir(), temp_ / "out.json", testsupport::EmbeddedSchemas(), error));
    // rfind with position 0 tests for a prefix: errors start with the slot's path.
    EXPECT_EQ(error.rfind(slot.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(temp_ / "out.json"));
  }
  std::string error;
  // The pack still carries the last case's catalog, which lacks this slot's building. Getting the
  // directory message instead shows that the output path is checked first, and no folder may be
  // made inside the pack.
  EXPECT_FALSE(ConvertOldSave(WriteSlot(), pack_.dir(), pack_.dir() / "saves" / "x.json", testsupport::EmbeddedSchemas(), error));
  EXPECT_NE(error.find(": inside the pack directory"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(pack_.dir() / "saves"));
}

TEST(OldSaveCompose, PlaceSaveValueKeepsListsInOrder) {
  nlohmann::ordered_json target;
  // The indices fill the "[]" parts of a path from left to right, so {2, 0} with
  // "jobs[].hoardings[].x" means jobs[2].hoardings[0].x.
  const std::uint32_t zero[] = {0};
  const std::uint32_t one[] = {1};
  const std::uint32_t two_zero[] = {2, 0};
  EXPECT_TRUE(PlaceSaveValue(target, "jobs[].a", zero, 1));
  EXPECT_TRUE(PlaceSaveValue(target, "jobs[].b", zero, 2));
  EXPECT_FALSE(PlaceSaveValue(target, "jobs[].a", zero, 3));       // written twice
  // `jobs` has one element at this point, so index 2 would skip index 1. The next call uses index
  // 1, directly after the end, and is accepted.
  EXPECT_FALSE(PlaceSaveValue(target, "jobs[].hoardings[].x", two_zero, 4));  // a gap
  EXPECT_TRUE(PlaceSaveValue(target, "jobs[].a", one, 5));
  EXPECT_TRUE(PlaceSaveValue(target, "x.y.z", {}, 6));
  EXPECT_FALSE(PlaceSaveValue(target, "x.y.z", {}, 7));
  EXPECT_FALSE(PlaceSaveValue(target, "x.y.z.w", {}, 7));  // through a number
  EXPECT_FALSE(PlaceSaveValue(target, "list[]", {}, 7));   // no index left
  // The refused calls leave no trace: the first value of `a` is still 1, and there is no `list`
  // member and no third job.
  EXPECT_EQ(target.dump(), R"({"jobs":[{"a":1,"b":2},{"a":5}],"x":{"y":{"z":6}}})");
}

}  // namespace
}  // namespace vux::convert

namespace vux::convert {
namespace {

class OldSaveComposeTest : public ::testing::Test {
 protected:
  OldSaveComposeTest() {
    // Going through text turns the ordered document into plain json, the type of the catalog
    // passed to OldSaveDocument.
    catalog_ = nlohmann::json::parse(nlohmann::ordered_json(
        testsupport::CatalogIndexDocument(testsupport::CatalogFixture{})).dump());
    origin_.language = "en";
    origin_.file = "slot.dat";
    // The one known text key; the title tests rely on other keys not being found.
    origin_.texts["fixture_title"] = "A Fixture Resort";
  }

  // Returns false for a reader failure as well as for a composer refusal, so a test that expects a
  // refusal must also compare the message.
  bool Compose(const testsupport::OldSlotFixture& fixture, const std::function<void(OldSaveBody&)>& edit,
               nlohmann::ordered_json& document, std::string& error) {
    // Kept in a member because the records of the body point into these bytes.
    bytes_ = testsupport::OldSlotBytes(fixture);
    OldSaveBody body;
    if (!ReadOldSaveBody(bytes_, body, error)) return false;
    edit(body);
    return OldSaveDocument(body, catalog_, origin_, document, error);
  }

  std::vector<std::uint8_t> bytes_;
  nlohmann::json catalog_;
  formats::SaveOrigin origin_;
};

TEST_F(OldSaveComposeTest, Refusals) {
  struct Case {
    const char* name;
    std::function<void(OldSaveBody&)> edit;
    std::string error;
  };
  // Copies the last field of section 4, the Player, which is its Cash field.
  const auto cash = [](OldSaveBody& b) { return b.sections[4].fields.back(); };
  // Labels refer to text stored elsewhere, so the new text must outlive the edited body. A deque
  // does not move earlier strings when it grows.
  std::deque<std::string> renamed;  // the text of labels an edit gives
  // One edit each, always on the default slot. Dropping the last WorldMap field leaves the 16
  // cells one height short, and swapping two objects breaks the agreement between the manager's id
  // list and the object order.
  const Case cases[] = {
      {"cash twice", [&](OldSaveBody& b) { b.sections[4].fields.push_back(cash(b)); }, "Player.Cash: written twice"},
      {"unknown player field",
       [&](OldSaveBody& b) {
         auto field = cash(b);
         field.label = "Foo";
         b.sections[4].fields.push_back(field);
       },
       "Player.Foo: no vux.save field and not dropped"},
      {"no player", [](OldSaveBody& b) { b.sections[4].name = "Spieler"; }, "no Player section"},
      {"one height short", [](OldSaveBody& b) { b.sections[1].fields.pop_back(); },
       "WorldMap: 16 cells are not a square grid"},
      {"objects swapped", [](OldSaveBody& b) { std::swap(b.objects[0], b.objects[1]); },
       "ObjectManager.m_dwObjectIDList[0]: not the id of object 0"},
      {"repair jobs out of order",
       [&](OldSaveBody& b) {
         for (auto& f : b.sections[7].fields) {
           if (!f.label.starts_with("BuildingJob[0].")) continue;
           // Position 12 is the digit after "BuildingJob[", so [0] becomes [1]. The list would
           // then start at its second element, which is refused at the first renamed field,
           // RepairID.
           f.label = renamed.emplace_back(std::string(f.label).replace(12, 1, "1"));
         }
       },
       "RepairManager.BuildingJob[1].RepairID: written twice or list element out of order"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::ordered_json document;
    std::string error;
    EXPECT_FALSE(Compose({}, c.edit, document, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(OldSaveComposeTest, HeaderTitleAndScenario) {
  struct Case {
    const char* title;
    bool sandbox;
    std::int32_t scenario;
    const char* language;
    bool has_title;
    std::string title_text;
    const char* scenario_text;
  };
  // Only a title that looks like a text key is kept as `title`; an unknown key stands in for its
  // own text. Byte 0x8C becomes U+015A for Polish, as in Windows-1250, and U+0152 for English, as
  // in Windows-1252, while 0x81 becomes U+0081 in both. Scenarios are numbered from 0 in the slot
  // and from 1 in the name: 4 gives "s5", or "sandbox5" in sandbox mode.
  const Case cases[] = {
      {"fixture_title", false, 4, "en", true, "A Fixture Resort", "s5"},
      {"unknown_key", true, 4, "en", true, "unknown_key", "sandbox5"},
      {"Two words", false, 0, "en", false, "Two words", "s1"},
      {"\x8C\x81", false, 0, "pl", false, "\xC5\x9A\xC2\x81", "s1"},
      {"\x8C\x81", false, 0, "en", false, "\xC5\x92\xC2\x81", "s1"},
      {"", false, 0, "en", false, "", "s1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    testsupport::OldSlotFixture fixture;
    fixture.title = c.title;
    fixture.sandbox = c.sandbox;
    fixture.scenario = c.scenario;
    // The origin is shared by the cases, so the language is set on every turn.
    origin_.language = c.language;
    nlohmann::ordered_json document;
    std::string error;
    ASSERT_TRUE(Compose(fixture, [](OldSaveBody&) {}, document, error)) << error;
    EXPECT_EQ(document["header"].contains("title"), c.has_title);
    EXPECT_EQ(document["header"]["title_text"], c.title_text);
    EXPECT_EQ(document["header"]["scenario"], c.scenario_text);
  }
}

}  // namespace
}  // namespace vux::convert

namespace vux::convert {
namespace {

// Overwrites element `index` of the first (or `occurrence`-th) field `label`
// of a block read from the test's own bytes.
void SetField(OldBlock& block, std::string_view label, std::uint32_t value, std::size_t index = 0, int occurrence = 0) {
  for (OldField& field : block.fields) {
    // The counter drops only on a matching label, because the left side is tested first. An
    // occurrence of 1 therefore skips the first match and changes the second.
    if (field.label != label || occurrence-- > 0) continue;
    // Removing const is allowed because the bytes lie in the test's own non-const vector. The
    // caller must keep `index` below the record's item count.
    auto* p = const_cast<std::uint8_t*>(field.record.data) + index * SaveTagWidth(field.record.tag);
    // Writes as many little-endian bytes as one item has, so higher bytes of `value` are dropped
    // for narrow types. Tag and count stay as they were.
    for (std::uint32_t i = 0; i < SaveTagWidth(field.record.tag); ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return;
  }
  // Without this a mistyped label would leave the body unchanged, and the test would fail for a
  // misleading reason.
  throw std::runtime_error("no field " + std::string(label));
}

TEST_F(OldSaveComposeTest, WorldAndObjectFieldRefusals) {
  struct Case {
    const char* name;
    std::function<void(OldSaveBody&)> edit;
    std::string error;  // after the object's context where it has one
  };
  // A few edits need their setting. Raising the building count to 2 brings id slot 1 into use, and
  // the 1 written there repeats building_1. A guest stores m_DayArrived twice, and only the second
  // is changed, so the two disagree. Rotation 4 is the first value out of range.
  const Case cases[] = {
      {"count above the ids", [](OldSaveBody& b) { SetField(b.sections[0], "m_NumValidBuildings", 129); },
       "World.m_NumValidBuildings: 129 of 128"},
      {"building listed twice",
       [](OldSaveBody& b) {
         SetField(b.sections[0], "m_NumValidBuildings", 2);
         SetField(b.sections[0], "m_ValidBuildingIDs", 1, 1);
       },
       "World.m_ValidBuildingIDs: building building_1 listed twice"},
      {"id without catalog key", [](OldSaveBody& b) { SetField(b.sections[0], "m_ValidBuildingIDs", 7); },
       "World.m_ValidBuildingIDs[0]: no catalog building 7"},
      {"bool value 2", [](OldSaveBody& b) { SetField(b.sections[0], "m_bPaused", 2); }, "World.m_bPaused: bool value 2"},
      {"rotation 4", [](OldSaveBody& b) { SetField(b.objects[0], "sprite.m_iCurrDir", 4); },
       ": building rotation out of range"},
      {"type byte", [](OldSaveBody& b) { SetField(b.objects[2], "m_bType", 9); }, ".m_bType: 9 is not the object type"},
      {"second day arrived", [](OldSaveBody& b) { SetField(b.objects[1], "m_DayArrived", 4, 0, 1); },
       ".m_DayArrived: differs from the first"},
      {"thought length", [](OldSaveBody& b) { SetField(b.objects[0], "m_ThoughtList[0].TextLength", 5); },
       ".m_ThoughtList[0].TextLength: not the length of the text with its terminator"},
      {"beer outside the catalog", [](OldSaveBody& b) { SetField(b.objects[0], "m_BeerType", 9); },
       ".m_BeerType: no catalog beers entry 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::ordered_json document;
    std::string error;
    EXPECT_FALSE(Compose({}, c.edit, document, error));
    // Object errors begin with the object's name and offset, which the table leaves out, so only
    // the end is compared.
    EXPECT_TRUE(error.ends_with(c.error)) << error;
  }
}

TEST_F(OldSaveComposeTest, ObjectIdentityAndReferences) {
  nlohmann::ordered_json document;
  std::string error;
  ASSERT_TRUE(Compose({}, [](OldSaveBody& b) { SetField(b.objects[1], "m_dwBuildingID", 77); }, document, error))
      << error;
  const auto& objects = document["objects"];
  EXPECT_EQ(objects[0]["dir"], "e");
  // A building's direction is given once, on the object itself, and must not be repeated inside
  // its sprite.
  EXPECT_FALSE(objects[0]["sprite"].contains("dir"));
  EXPECT_EQ(objects[1]["moving"]["building"], -1);  // 77 names no object
  EXPECT_EQ(objects[1]["moving"]["group"], 0);
  EXPECT_EQ(objects[2]["type"], "beach_hut");
  EXPECT_FALSE(objects[2].contains("created_as"));
  EXPECT_EQ(objects.back()["class"], "aerobic");
  // The waiter (type 19) needs no catalog entry.
  bool waiter = false;
  // The default "" covers objects that have no class member, which would otherwise throw.
  for (const auto& object : objects) waiter = waiter || object.value("class", "") == "waiter";
  EXPECT_TRUE(waiter);
  EXPECT_EQ(document["view"]["camera"], nlohmann::ordered_json::array({3, 4}));
  EXPECT_EQ(document["view"]["position"], (nlohmann::ordered_json{{"x", 1.5}, {"y", 2.5}}));  // the file's record form
}

}  // namespace
}  // namespace vux::convert

namespace vux::convert {
namespace {

// A large save's objects are composed on several threads; what comes out must
// not depend on how many.
class OldSaveObjectWorkersTest : public OldSaveComposeTest {
 protected:
  // Composes with `workers` object threads; `edit` runs on the body read.
  bool ComposeWith(const testsupport::OldSlotFixture& fixture, int workers,
                   const std::function<void(OldSaveBody&)>& edit, nlohmann::ordered_json& document, std::string& error) {
    bytes_ = testsupport::OldSlotBytes(fixture);
    // Cleared before the read, because this member still holds the body of the previous call,
    // whose bytes have just been replaced.
    body_ = {};
    if (!ReadOldSaveBody(bytes_, body_, error)) return false;
    edit(body_);
    detail::OldSaveContext ctx{body_, catalog_, origin_, error};
    // Set by hand so that a small slot can also be composed on several threads.
    ctx.object_workers = workers;
    return detail::ComposeSaveDocument(ctx, document);
  }

  // Rebuilds the prefix of an object's error, such as "Scenery at 104", from its name and offset.
  static std::string Context(const OldBlock& block) { return block.name + " at " + std::to_string(block.offset); }

  // A member, not a local as in Compose, because the tests look up the broken object's offset
  // after the call.
  OldSaveBody body_;
};

TEST_F(OldSaveObjectWorkersTest, TheFirstBrokenObjectInBodyOrderIsReported) {
  testsupport::OldSlotFixture fixture;
  fixture.buildings = 120;
  fixture.guests = 200;  // 338 objects with the one of every other type
  const auto rotation = [](OldBlock& b) { SetField(b, "sprite.m_iCurrDir", 4); };
  const auto type_byte = [](OldBlock& b) { SetField(b, "m_bType", 9); };
  const auto day_arrived = [](OldBlock& b) { SetField(b, "m_DayArrived", 4, 0, 1); };
  // Object indices follow the body: buildings at 0 to 119, guests at 120 to 319 and the other
  // types at 320 to 337.
  struct Break {
    std::size_t object;
    std::function<void(OldBlock&)> edit;
    std::string message;  // after the object's context
  };
  struct Case {
    const char* name;
    Break first;
    // The second break lies further on, where another thread may reach it first; its error must
    // still lose to the earlier one. Without it, the case shows that an error in the very last
    // object is not lost.
    std::optional<Break> later;
  };
  const Case cases[] = {
      {"building, then a guest", {60, rotation, ": building rotation out of range"},
       Break{250, day_arrived, ".m_DayArrived: differs from the first"}},
      {"guest, then the next guest", {200, type_byte, ".m_bType: 9 is not the object type"},
       Break{201, day_arrived, ".m_DayArrived: differs from the first"}},
      {"guest, then the last object", {199, day_arrived, ".m_DayArrived: differs from the first"},
       Break{337, type_byte, ".m_bType: 9 is not the object type"}},
      {"first and last", {0, rotation, ": building rotation out of range"},
       Break{337, type_byte, ".m_bType: 9 is not the object type"}},
      {"the last alone", {337, type_byte, ".m_bType: 9 is not the object type"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // One worker gives the plain sequential result that the other numbers have to match.
    for (const int workers : {1, 2, 3, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
      nlohmann::ordered_json document;
      std::string error;
      const auto edit = [&](OldSaveBody& b) {
        // Guards the indices used below. A failed assertion here leaves only the lambda, and the
        // composing still goes on.
        ASSERT_EQ(b.objects.size(), 338u);
        c.first.edit(b.objects[c.first.object]);
        if (c.later) c.later->edit(b.objects[c.later->object]);
      };
      EXPECT_FALSE(ComposeWith(fixture, workers, edit, document, error));
      EXPECT_EQ(error, Context(body_.objects[c.first.object]) + c.first.message);
    }
  }
}

TEST_F(OldSaveObjectWorkersTest, TheDocumentIsTheSameForAnyNumberOfWorkers) {
  // A guest that names a building composed in another range keeps the
  // reference; one that names no object loses it.
  std::uint32_t building_id = 0;
  const auto edit = [&](OldSaveBody& b) {
    // 500 buildings and 1,500 guests are at least 2,000 objects, so 600 and 1990 are guests and 3
    // is a building.
    ASSERT_GE(b.objects.size(), 2000u);
    // The id is taken from the slot itself, so the far reference is sure to name a real object.
    building_id = b.objects[3].Find("m_dwID")->record.Bits(0);
    SetField(b.objects[1990], "m_dwBuildingID", building_id);
    SetField(b.objects[600], "m_dwBuildingID", 77777);
  };
  nlohmann::ordered_json alone;
  std::string error;
  // The edit runs again for every call, on a body freshly read from the same slot, so the
  // documents differ in nothing but the number of workers.
  ASSERT_TRUE(ComposeWith(testsupport::LargeOldSlot(), 1, edit, alone, error)) << error;
  EXPECT_EQ(alone["objects"][1990]["moving"]["building"], building_id);
  EXPECT_EQ(alone["objects"][600]["moving"]["building"], -1);
  for (const int workers : {2, 3, 8}) {
    SCOPED_TRACE(workers);
    nlohmann::ordered_json document;
    ASSERT_TRUE(ComposeWith(testsupport::LargeOldSlot(), workers, edit, document, error)) << error;
    // The comparison covers member order too, since ordered_json keeps its members as a sequence.
    // EXPECT_TRUE avoids printing two very large documents on a mismatch.
    EXPECT_TRUE(document == alone);
  }
}

}  // namespace
}  // namespace vux::convert
