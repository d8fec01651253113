// The demo resort saved: the same game saved twice gives the same file, and
// the same file in every build (its digest below is checked in Debug and
// Release alike).
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "base/os.h"
#include "base/sha256.h"
#include "content/save_load.h"
#include "demo_game_fixture.h"
#include "game/rand.h"
#include "savegame/vux_save.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

// Every random draw of the run has to start from this value, as both digests below belong to this
// one course of the game.
constexpr unsigned kSeed = 20261215u;
// Passed to both writes, so the two files cannot differ by the time of saving.
constexpr std::uint32_t kSavedAt = 1700000000u;
// The file after 1,000 frames, and its sections other than "objects".
constexpr char kSaveDigest[] = "45e75268939d56c13dd56ff0fa870c22d11595d9ff21b16b8f12a99a3a68bf93";
// A change in the objects alone moves the file's digest but not this one, which tells the two
// kinds of difference apart.
constexpr char kSectionsDigest[] = "3911f912f3aee703b888f4fa293ee992b26f6b9d7377638910593b367d6f2f46";

class DemoSaveTest : public DemoGameTest {};

std::string Digest(const std::string& text) {
  return sha256::Hex(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

// Works on a copy, so the caller's document keeps its objects. The library's default object type
// sorts its keys and dump() adds no spaces, so this text does not depend on the file's layout.
std::string SectionsText(const nlohmann::json& document) {
  nlohmann::json sections = document;
  sections.erase("objects");
  return sections.dump();
}

TEST_F(DemoSaveTest, TheResortSavedTwiceGivesOneFile) {
  // The seed comes before entering, so that draws made on the way in are fixed too.
  SeedGameRand(kSeed);
  EnterTheIsland();
  world::SetGameSpeedLevel(*GetContext().world, 2);
  for (int i = 0; i < 1000; ++i) game_api::Update(game_);
  std::string error;
  std::uint64_t objects = 0;
  const std::filesystem::path first = dir_.path() / "savegames" / "save1.vux.save";
  const std::filesystem::path second = dir_.path() / "savegames" / "save2.vux.save";
  // Only this write reports its object count, which is later compared with the parsed file.
  ASSERT_TRUE(WriteVuxSave(first, kSavedAt, error, &objects)) << error;
  ASSERT_TRUE(WriteVuxSave(second, kSavedAt, error)) << error;
  std::string a, b, read_error;
  ASSERT_TRUE(os::ReadRegularFile(first, os::kSaveLimit, a, read_error)) << read_error;
  ASSERT_TRUE(os::ReadRegularFile(second, os::kSaveLimit, b, read_error)) << read_error;
  EXPECT_EQ(a, b);
  EXPECT_GT(objects, 20u);
  const nlohmann::json document = nlohmann::json::parse(a);
  EXPECT_EQ(document["objects"].size(), objects);
  formats::SaveOrigin origin;
  ASSERT_TRUE(formats::ReadSavePackOrigin(pack_path::Selected(), origin, error)) << error;
  nlohmann::json engine;
  std::vector<std::string> warnings;
  ASSERT_TRUE(formats::LoadVuxSaveFile(first, origin, 128, engine, warnings, error)) << error;
  EXPECT_TRUE(warnings.empty());
  const std::string sections = SectionsText(document);
  // Printed ahead of the digest checks, so a failing run still shows the values it got.
  std::printf("demo save: %zu bytes, %llu objects, digest %s, sections %s\n", a.size(),
              static_cast<unsigned long long>(objects), Digest(a).c_str(), Digest(sections).c_str());
  EXPECT_EQ(Digest(a), kSaveDigest);
  EXPECT_EQ(Digest(sections), kSectionsDigest);
}

}  // namespace
}  // namespace vux::game::testing
