/*
 * Checks the platform services group by group: memory mappings, page probing, audio suspension,
 * file writing, the headless run and the initial game context. Some of the state involved belongs
 * to the whole process, such as the audio counters, the headless driver and the current directory,
 * so those tests compare against earlier values or restore what they change.
 */
#include "platform/services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/context.h"
#include "game/game_parameters.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::TempDir;

// A view is valid while offset plus size stays within the 64 bytes. Offset 64 with size 0 gives
// the end pointer, but 64 + 1, 65 + 0 and 10 + 55 = 65 all go past the end and give null.
TEST(MemoryMapping, ViewsStayInsideTheBlock) {
  vux::ui::MemoryMapping* mapping = vux::ui::CreateMemoryMapping(64);
  auto* start = static_cast<std::uint8_t*>(vux::ui::MapMemoryView(mapping, 0, 0, 64));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start[63], 0);
  EXPECT_EQ(vux::ui::MapMemoryView(mapping, 0, 64, 0), start + 64);
  EXPECT_EQ(vux::ui::MapMemoryView(mapping, 0, 64, 1), nullptr);
  EXPECT_EQ(vux::ui::MapMemoryView(mapping, 0, 65, 0), nullptr);
  EXPECT_EQ(vux::ui::MapMemoryView(mapping, 0, 10, 55), nullptr);
  vux::ui::CloseMemoryMapping(mapping);
  // Closing null has to be harmless.
  vux::ui::CloseMemoryMapping(nullptr);
}

TEST(MemoryMapping, IslandSizedBlocksStartZeroedAndWritable) {
  constexpr std::uint32_t kSize = 64u << 20;
  vux::ui::MemoryMapping* mapping = vux::ui::CreateMemoryMapping(kSize);
  ASSERT_NE(mapping, nullptr);
  // A view of the last 4096 bytes, so its byte 4095 is the final byte of the 64 MiB block.
  auto* last = static_cast<std::uint8_t*>(vux::ui::MapMemoryView(mapping, 0, kSize - 4096, 4096));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last[4095], 0);
  last[4095] = 7;
  // A second view of that same byte sees the 7, so views share the block's memory.
  EXPECT_EQ(*static_cast<std::uint8_t*>(vux::ui::MapMemoryView(mapping, 0, kSize - 1, 1)), 7);
  vux::ui::CloseMemoryMapping(mapping);
}

TEST(MemoryReadable, ProbesPages) {
  std::vector<std::uint8_t> block(10000);
  EXPECT_TRUE(vux::platform::MemoryReadable(block.data(), block.size()));
  // An empty range counts as readable.
  EXPECT_TRUE(vux::platform::MemoryReadable(block.data(), 0));
  EXPECT_FALSE(vux::platform::MemoryReadable(nullptr, 4));
  // Not null, but in the low addresses that a process normally has unmapped, so the probe has to
  // look beyond a null check.
  EXPECT_FALSE(vux::platform::MemoryReadable(reinterpret_cast<void*>(std::uintptr_t{4096}), 16));
}

TEST(AudioOutput, SuspendingTwiceCountsOnce) {
  // The count runs for the whole process, so the test measures the increase.
  const int before = vux::platform::GetAudioOutputStats().suspensions;
  vux::platform::SuspendAudioOutput();
  vux::platform::SuspendAudioOutput();
  EXPECT_TRUE(vux::platform::GetAudioOutputStats().suspended);
  EXPECT_EQ(vux::platform::GetAudioOutputStats().suspensions, before + 1);
  // One resume is enough after two suspensions; they do not nest.
  vux::platform::ResumeAudioOutput();
  EXPECT_FALSE(vux::platform::GetAudioOutputStats().suspended);
}

TEST(PlatformFiles, FileWriteAllWritesEveryByteOrReportsFailure) {
  TempDir dir;
  const std::string file = (dir / "out.bin").string();
  EXPECT_TRUE(vux::platform::FileWriteAll(file.c_str(), "abc", 3));
  EXPECT_EQ(vux::testsupport::ReadFile(file), "abc");
  // The parent folder does not exist, and writing does not create it.
  EXPECT_FALSE(vux::platform::FileWriteAll((dir / "missing" / "x").c_str(), "abc", 3));
  const std::int32_t rect[4] = {0, 0, 2, 2};
  EXPECT_FALSE(vux::platform::JpegWrite(rect, "", file.c_str(), 90));  // no writer installed
  // Starts non-null so that the check below can see the failed call clear it.
  void* replaced = &dir;
  EXPECT_FALSE(vux::platform::RedirectImport("user32.dll", "MessageBoxA", nullptr, &replaced));
  EXPECT_EQ(replaced, nullptr);
  EXPECT_FALSE(vux::platform::ModuleLoaded(u"kernel32.dll"));
}

TEST(HeadlessRun, WithoutDriverGives5AndFreesTheParameters) {
  TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  vux::testsupport::WriteRules(vux::testsupport::FixturePack(dir.path()));
  EXPECT_EQ(vux::platform::RunHeadlessGame(nullptr), 5);
  // The driver returns 0 only if the game parameters exist while it runs. With the null check
  // after the run, this shows they are loaded for the driver and freed afterwards.
  vux::platform::SetHeadlessDriver([] { return vux::game::GetContext().game_parameters != nullptr ? 0 : 6; });
  EXPECT_EQ(vux::platform::RunHeadlessGame(nullptr), 0);
  vux::platform::SetHeadlessDriver(nullptr);
  EXPECT_EQ(vux::game::GetContext().game_parameters, nullptr);
  // Leaves the temporary directory before it goes out of scope, so that later tests do not run
  // from a removed folder.
  fs::current_path(previous);
}

TEST(GameContext, StartsEmpty) {
  const vux::game::Context& context = vux::game::GetContext();
  EXPECT_EQ(context.world, nullptr);
  EXPECT_EQ(context.game, nullptr);
  EXPECT_EQ(vux::game::GetRenderer(), nullptr);
  EXPECT_EQ(vux::ui::GetMapView(), nullptr);
  EXPECT_TRUE(context.windowed);
  // An empty selection slot holds -1, so a zeroed array would not pass.
  for (int id : context.selected_staff) EXPECT_EQ(id, -1);
  EXPECT_EQ(context.gui_environment_c, 1);
}

}  // namespace
