// A small dialog drawn through the live canvas into a renderer surface must
// match the checked-in picture pixel for pixel, in both pixel formats. The
// picture is text: a legend of colours, then one character per pixel.
// VUX_UPDATE_GOLDEN=1 rewrites it from the current drawing (check it by eye).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/containers.h"
#include "gui/dialog.h"
#include "gui/leaves.h"
#include "gui_fixture.h"
#include "render/renderer_ops.h"

namespace {

using vux::gui::testing::GuiTest;
using vux::gui::testing::ValueObject;

constexpr int kWidth = 64;
constexpr int kHeight = 40;

// A colour of the legend: either 8-bit channels packed in the format under
// test, or a raw 16-bit value the GUI writes as it is.
struct Ink {
  bool raw = false;
  unsigned r = 0, g = 0, b = 0;
  std::uint16_t value = 0;
  std::uint16_t In(bool is555) const { return raw ? value : vux::renderer_ops::PackColor(is555, r, g, b); }
};

const std::map<char, Ink> kLegend = {
    {'.', {true, 0, 0, 0, 0x0000}},      // untouched surface
    {'W', {true, 0, 0, 0, 0xFFFF}},      // the dialog's own fill
    {'b', {false, 122, 152, 250, 0}},    // box border
    {'i', {false, 235, 233, 249, 0}},    // box inside
    {'1', {false, 37, 66, 189, 0}},      // slider track, first row
    {'2', {false, 147, 178, 253, 0}},    // second
    {'3', {false, 187, 208, 255, 0}},    // third
    {'o', {false, 255, 100, 0, 0}},      // bar, red to green at a quarter
    {'e', {false, 220, 232, 255, 0}},    // bar, empty part
};

std::filesystem::path PicturePath() { return std::filesystem::path(VUX_GUI_TEST_DATA) / "dialog_pixels.txt"; }

std::vector<std::string> ReadRows(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(line);
  }
  return rows;
}

class DialogPixelsTest : public GuiTest {
 protected:
  // The dialog, a closed box, a slider track and a bar at a quarter.
  std::vector<std::uint16_t> Draw(bool is555) {
    const int surface = UseSurface(kWidth, kHeight, is555);
    ValueObject provider;
    provider.value = u"25";
    manager.provider = &provider;
    vux::ui::GuiDialog dialog("Pixels", 0, 0, kWidth, kHeight, "none", 1, 1);
    vux::ui::GuiMainItem box(4, 4, 30, 20, vux::ui::kClosedBox);
    vux::ui::GuiMainItem track(34, 6, 60, 9, vux::ui::kSliderTrack);
    vux::ui::GuiBar bar(4, 26, 60, 34, 0.0f, 100.0f, "FILL", vux::ui::kBarRedToGreen);
    dialog.AddChild(&box);
    dialog.AddChild(&track);
    dialog.AddChild(&bar);
    dialog.SetVisible(1);
    dialog.Draw();
    manager.provider = nullptr;
    const vux::ui::RendererSurface& s = renderer.surfaces[static_cast<std::size_t>(surface)];
    return s.pixels;
  }
};

TEST_F(DialogPixelsTest, MatchesThePictureInBothFormats) {
  const std::filesystem::path path = PicturePath();
  if (std::getenv("VUX_UPDATE_GOLDEN") != nullptr) {
    const std::vector<std::uint16_t> pixels = Draw(false);
    std::ofstream out(path);
    out << "# 64 x 40 dialog: background none, closed box, slider track, bar at a quarter\n";
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        char found = '?';
        for (const auto& [key, ink] : kLegend)
          if (ink.In(false) == pixels[static_cast<std::size_t>(y * kWidth + x)]) found = key;
        out << found;
      }
      out << '\n';
    }
  }
  const std::vector<std::string> rows = ReadRows(path);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kHeight)) << path;
  for (bool is555 : {false, true}) {
    const std::vector<std::uint16_t> pixels = Draw(is555);
    std::string first_wrong;
    for (int y = 0; y < kHeight && first_wrong.empty(); ++y) {
      ASSERT_EQ(rows[static_cast<std::size_t>(y)].size(), static_cast<std::size_t>(kWidth));
      for (int x = 0; x < kWidth; ++x) {
        const char key = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        ASSERT_TRUE(kLegend.count(key)) << "unknown colour '" << key << "' at (" << x << "," << y << ")";
        const std::uint16_t want = kLegend.at(key).In(is555);
        const std::uint16_t got = pixels[static_cast<std::size_t>(y * kWidth + x)];
        if (want == got) continue;
        char text[96];
        std::snprintf(text, sizeof text, "first wrong pixel (%d,%d): expected %04x '%c', got %04x", x, y, want, key,
                      got);
        first_wrong = text;
        break;
      }
    }
    EXPECT_EQ(first_wrong, "") << (is555 ? "RGB555" : "RGB565");
  }
}

}  // namespace
