/*
 * Checks which screen sizes are offered for a display, how the resolution list changes once it is
 * built, and when the bar surface is marked for redrawing. The table and the hooks outlive a
 * single call, so order counts: the fallback list can be seen only before the first build, and a
 * second build changes nothing.
 */
#include "host/resolutions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Keys(const std::vector<std::pair<int, int>>& sizes) {
  std::string keys;
  for (const auto& [width, height] : sizes) keys += std::to_string(width) + "_" + std::to_string(height) + " ";
  return keys;
}

TEST(Resolutions, FitTheDisplayWhichReplacesItsHeight) {
  const struct {
    int width;
    int height;
    const char* keys;
  } cases[] = {
      {1920, 1080, "640_480 800_600 1024_768 1280_720 1280_960 1600_900 1920_1080 "},
      {1440, 900, "640_480 800_600 1024_768 1280_720 1440_900 "},
      {1366, 768, "640_480 800_600 1280_720 1366_768 "},
      {600, 400, "600_400 "},
  };
  // At 1366 by 768, 1024_768 gives way to 1366_768, which has the same height; 600 by 400 has room
  // for no standard size and offers only itself.
  for (const auto& test : cases)
    EXPECT_EQ(Keys(vux::ui::FittingResolutions(test.width, test.height)), test.keys) << test.width;
}

TEST(Resolutions, FallbackUntilBuiltThenTheTableOnce) {
  auto [fallback, count] = vux::ui::ResolutionListEntries();
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(fallback[3].key, "1280_960");
  EXPECT_EQ(fallback[3].mode, 3);
  EXPECT_FALSE(vux::ui::IsListedResolutionWidth(640));

  vux::ui::BuildResolutionTable(1366, 768);
  vux::ui::BuildResolutionTable(1920, 1080);  // built once
  auto [list, size] = vux::ui::ResolutionListEntries();
  ASSERT_EQ(size, 4);
  EXPECT_STREQ(list[3].key, "1366_768");
  EXPECT_EQ(list[3].mode, 1);
  EXPECT_EQ(list[4].key, nullptr);  // terminator
  EXPECT_EQ(std::u16string(vux::ui::ResolutionText(list[2].key)), u"1280x720");
  const std::string copy = list[2].key;
  EXPECT_EQ(vux::ui::ResolutionText(copy.c_str()), nullptr);  // by address only
  int width = 0;
  EXPECT_TRUE(vux::ui::FindExtendedResolution(768, &width));
  EXPECT_EQ(width, 1366);
  // 1080 would be found had the second build replaced the table.
  EXPECT_FALSE(vux::ui::FindExtendedResolution(1080, &width));
  EXPECT_TRUE(vux::ui::IsListedResolutionWidth(1280));
}

// The hooks capture nothing, so they reach the test's values through globals.
int g_height = 600;
int g_marked = 0;

TEST(Resolutions, BarSurfaceIsRedrawnAfterAHeightChange) {
  vux::ui::SetBarSurfaceHooks({[] { return g_height; }, [](void*) { ++g_marked; }});
  vux::ui::PrepareBarSurfaceSync(nullptr);
  vux::ui::PrepareBarSurfaceSync(nullptr);
  // The first call only takes note of height 600; a mark needs a later, different height.
  EXPECT_EQ(g_marked, 0);
  g_height = 768;
  vux::ui::PrepareBarSurfaceSync(nullptr);
  vux::ui::PrepareBarSurfaceSync(nullptr);
  EXPECT_EQ(g_marked, 1);
  vux::ui::SetBarSurfaceHooks({});
}

}  // namespace
