/*
 * Checks that an old save slot survives the trip to a JSON document and back, and that damaged
 * documents and bodies are refused with the expected message. The fixture writes a pack into a
 * temporary directory and takes the origin and catalog from it; Converted turns slot bytes into a
 * document using that same pack. Tests pass the document, often with one edit, to
 * LoadVuxSaveDocument or OldSaveBodyFromDocument, and the round trip hands the loaded body on to
 * EncodeOldSave.
 */
#include "convert/old_save_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/old_save_convert.h"
#include "convert_testsupport/fixture_old_save.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class OldSaveJsonTest : public ::testing::Test {
 protected:
  // Failures are thrown because GoogleTest's fatal assertions cannot be used in a constructor. The
  // pack has to be written before its origin and catalog can be read.
  OldSaveJsonTest() : pack_(temp_.path(), "base") {
    testsupport::WriteOldSavePack(pack_);
    std::string error;
    if (!formats::ReadSavePackOrigin(pack_.dir(), origin_, error)) throw std::runtime_error(error);
    catalog_ = json::parse(testsupport::ReadFile(pack_ / "catalog/index.json"));
  }

  json Converted(const std::vector<std::uint8_t>& slot) {
    const fs::path path = temp_.Write("slot.dat", slot);
    std::string error;
    if (!ConvertOldSave(path, pack_.dir(), temp_ / "slot.json", testsupport::EmbeddedSchemas(), error)) {
      throw std::runtime_error(error);
    }
    return json::parse(testsupport::ReadFile(temp_ / "slot.json"));
  }

  // Must stay ahead of pack_: members are constructed in declaration order, and pack_ is built
  // from temp_.path().
  testsupport::TempDir temp_;
  testsupport::FixturePack pack_;
  formats::SaveOrigin origin_;
  json catalog_;
};

TEST_F(OldSaveJsonTest, RoundTripGivesBackTheSlotBytes) {
  const auto slot = testsupport::OldSlotBytes();
  const json document = Converted(slot);
  OldSaveBody body;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(LoadVuxSaveDocument(document, catalog_, origin_, body, warnings, error, 0)) << error;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodeOldSave(body, bytes, error)) << error;
  // Comparing the sizes first keeps slot[i] in range in the loop below.
  ASSERT_EQ(bytes.size(), slot.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], slot[i]) << "first difference at offset " << i;
  }
}

TEST_F(OldSaveJsonTest, RefusedSaveLeavesTheBodyAlone) {
  json document = Converted(testsupport::OldSlotBytes());
  document["header"]["packs"][0]["id"] = "elsewhere";
  OldSaveBody body;
  // A marker value: if a refused load touched the body, 42 would be gone.
  body.day = 42;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_FALSE(LoadVuxSaveDocument(document, catalog_, origin_, body, warnings, error, 0));
  EXPECT_NE(error.find("header.packs"), std::string::npos) << error;
  EXPECT_EQ(body.day, 42);
}

TEST_F(OldSaveJsonTest, DocumentRefusals) {
  const json good = Converted(testsupport::OldSlotBytes());
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    // Empty means the edited document must still be accepted.
    std::string error;
  };
  // Apart from the first, the messages name the old field rather than the edited JSON key.
  // Removing the last height makes element 15 the missing one, so the fixture map has 16. A camera
  // with one number fails on its second half, m_MapY, while a one-number pos is accepted.
  const Case cases[] = {
      {"no map", [](json& d) { d.erase("map"); }, "not an vux.save document"},
      {"short heights", [](json& d) { d["map"]["heights"].erase(d["map"]["heights"].size() - 1); },
       "WorldMap.m_usZOffset: no element 15"},
      {"map name outside the code page", [](json& d) { d["world"]["map_id"] = "\xe4\xb8\x80"; },
       "World.m_MapName: text outside the pack's code page"},
      {"bad dir", [](json& d) { d["objects"][0]["dir"] = "nw"; }, "BuildingObject.sprite.m_iCurrDir: bad dir"},
      {"event key not in catalog", [](json& d) { d["objects"][0]["building"]["events"]["slots"][0]["event"] = "nope"; },
       "BuildingObject.events.Slot[0].Type: not in catalog events"},
      {"pos too short", [](json& d) { d["objects"][0]["pos"] = json::array({1.5}); }, ""},
      {"pair too short", [](json& d) { d["view"]["camera"] = json::array({3}); }, "Quorbix.m_MapY: bad pair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json document = good;
    c.edit(document);
    OldSaveBody body;
    std::string error;
    const bool ok = OldSaveBodyFromDocument(document, catalog_, origin_, body, error);
    EXPECT_EQ(ok, c.error.empty()) << error;
    EXPECT_EQ(error, c.error);
    if (!ok) {
      EXPECT_TRUE(body.sections.empty());
    }
  }
}

TEST_F(OldSaveJsonTest, BuildingIdRegionOverflowIsRefused) {
  json document = Converted(testsupport::OldSlotBytes());
  json building = document["objects"][0];
  json objects = json::array();
  // Ids run from 100 to 600, so the 501 buildings are distinct and exceed the limit of 500 by one.
  // Erasing "building" matters on the first pass only; later passes find no such key, which
  // json::erase accepts.
  for (int i = 0; i < 501; ++i) {
    building["id"] = 100 + i;
    building.erase("building");
    objects.push_back(building);
  }
  document["objects"] = objects;
  OldSaveBody body;
  std::string error;
  EXPECT_FALSE(OldSaveBodyFromDocument(document, catalog_, origin_, body, error));
  EXPECT_EQ(error, "ObjectManager.m_dwObjectIDList: more than 500 buildings");
}

TEST_F(OldSaveJsonTest, EncoderRefusesMalformedBodies) {
  OldSaveBody empty;
  empty.title.tag = SaveTag::kString;
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeOldSave(empty, bytes, error)) << error;
  // Two class records of 5+20 and 5+14 bytes, seven four-byte values with a tag byte each, an
  // empty string of tag and count, and a bool of tag and value: 86 bytes.
  EXPECT_EQ(bytes.size(), 25u + 19u + 7u * 5u + 5u + 2u);  // header only, ending with the sandbox bool
  EXPECT_EQ(bytes.back(), 0);

  OldSaveBody body;
  ASSERT_TRUE(ReadOldSaveBody(testsupport::OldSlotBytes(), body, error)) << error;
  const auto slot = testsupport::OldSlotBytes();
  ASSERT_TRUE(ReadOldSaveBody(slot, body, error));
  OldSaveBody bad = body;
  bad.sections[0].fields[1].record.size += 1;
  EXPECT_FALSE(EncodeOldSave(bad, bytes, error));
  EXPECT_EQ(error, "World.m_MapName: malformed record");
  // The buffer still held the 86 bytes of the first encoding, so a refusal has to clear it.
  EXPECT_TRUE(bytes.empty());
  bad = body;
  bad.sections[4].fields.pop_back();  // the player's cash
  EXPECT_FALSE(EncodeOldSave(bad, bytes, error));
  // The records that remain are well formed, so the missing one shows only when the encoder reads
  // its own output back. Just the prefix is matched, as the reader's message follows it.
  EXPECT_NE(error.find("the encoded slot does not read back: "), std::string::npos) << error;
}

}  // namespace
}  // namespace vux::convert
