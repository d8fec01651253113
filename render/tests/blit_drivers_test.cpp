// The blit drivers: digest lines, the accepted digests at the reference
// counts with each form of the kernels, and the renderer given back whole.
#include "render/blit_drivers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "game/context.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"
#include "testsupport/log_capture.h"

#include "kernel_switches.h"

namespace {

using vux::testsupport::LogCapture;

// The counter is what call-drive is given; the name is how the same driver appears in its digest
// line and in AcceptedBlitDigest.
struct DigestDriver {
  const char* counter;
  const char* name;
};
// The driver ui.blit-ui32 is not in this table because its line has another form (blit-drive, with
// cases= after the hash), so the tests name it separately.
constexpr DigestDriver kDigestDrivers[] = {
    {"ui.blit-depth32", "depth"},           {"ui.blit-depth-lit32", "lit"}, {"ui.blit-depth-ramp32", "ramp"},
    {"ui.blit-shadow32", "shadow"},         {"ui.blit-water-full", "water"}, {"ui.blit-actor-select", "extra"},
    {"ui.blit-selector-verified", "selector"},
};

// The digest line the driver logged: the text after "hash=".
std::string Drive(const char* counter, int count, LogCapture& log) {
  // Without this, a line from an earlier run could be returned as the answer of this one.
  log.Clear();
  EXPECT_TRUE(vux::test::ExecuteCallCounterCommand("call-drive", {counter, std::to_string(count)}));
  for (const std::string& line : log.lines()) {
    const auto at = line.find("hash=");
    // Searching back from position 0 is a prefix test, and it accepts blit-digest and blit-drive
    // lines alike. The first match is returned whole, so comparing it checks the driver's name and
    // count along with the hash.
    if (line.rfind("autotest: blit-", 0) == 0 && at != std::string::npos) return line;
  }
  // Records the failure without stopping the test; the empty string then fails a comparison with
  // an expected line too.
  ADD_FAILURE() << counter << " logged no digest";
  return {};
}

class BlitDriversTest : public ::testing::Test {
 protected:
  // Runs before each test, so registering has to succeed again in a process that has already done
  // it. A failed ASSERT here skips the test body.
  void SetUp() override { ASSERT_TRUE(vux::ui::RegisterBlitDrivers()); }
  LogCapture log_;
};

TEST_F(BlitDriversTest, CountZeroReportsTheEmptyDigest) {
  // With nothing drawn the hash is still at its starting value, the same number for each driver.
  for (const DigestDriver& d : kDigestDrivers)
    EXPECT_EQ(Drive(d.counter, 0, log_), std::string("autotest: blit-digest ") + d.name + " count=0 hash=2166136261");
  EXPECT_EQ(Drive("ui.blit-ui32", 0, log_), "autotest: blit-drive hash=2166136261 cases=0");
}

TEST_F(BlitDriversTest, EachRunStartsFromItsSeedAndCountsMatter) {
  for (const DigestDriver& d : kDigestDrivers) {
    const std::string first = Drive(d.counter, 3, log_);
    // The repeat follows directly on the first run, so a seed or buffer carried over from it would
    // show as a different line.
    EXPECT_EQ(Drive(d.counter, 3, log_), first) << d.name;
    EXPECT_NE(Drive(d.counter, 4, log_), first) << d.name;
  }
  const std::string ui = Drive("ui.blit-ui32", 5, log_);
  EXPECT_EQ(Drive("ui.blit-ui32", 5, log_), ui);
}

// At the reference counts every digest matches the accepted table, with the
// scalar kernels, the AVX2 ones and the wide ones.
TEST_F(BlitDriversTest, ReferenceCountsMatchTheAcceptedDigestsWithEitherKernels) {
  const bool was_wide = vux::blit::wide::Enabled();
  const bool was_avx2 = vux::blit::avx2::Enabled();
  const struct {
    const char* name;
    bool wide, avx2;
  } forms[] = {{"scalar", false, false}, {"avx2", false, true}, {"wide", true, true}};
  for (const auto& form : forms) {
    // Both switches are set for each form, since the form before left its own values; the wide
    // form runs with AVX2 on as well.
    vux::blit::wide::SetEnabled(form.wide);
    vux::blit::avx2::SetEnabled(form.avx2);
    for (const DigestDriver& d : kDigestDrivers) {
      std::int32_t reference = 0;
      std::uint32_t accepted = 0;
      // The table supplies both the count to run and the hash expected at that count, since a
      // digest holds for one count.
      ASSERT_TRUE(vux::ui::AcceptedBlitDigest(d.name, reference, accepted));
      EXPECT_EQ(Drive(d.counter, reference, log_), std::string("autotest: blit-digest ") + d.name +
                                                       " count=" + std::to_string(reference) +
                                                       " hash=" + std::to_string(accepted))
          << form.name;
      // Drive cleared the log before its run, so these lines come from this driver and form alone.
      for (const std::string& line : log_.lines())
        EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
    }
  }
  vux::blit::wide::SetEnabled(was_wide);
  vux::blit::avx2::SetEnabled(was_avx2);
}

// The game's renderer is lent to the drivers and comes back field for field.
TEST_F(BlitDriversTest, TheGameRendererIsGivenBackUnchanged) {
  vux::ui::Renderer renderer;
  renderer.width = 64;
  renderer.height = 48;
  renderer.scene.assign(64 * 48, 0x12345678u);
  renderer.light.assign(64 * 48, 9);
  renderer.is555 = 0;
  renderer.words = vux::renderer_ops::PixelWordsFor(false);
  renderer.zoom_level = 1;
  renderer.draw_to_surface = 1;
  renderer.surfaces.resize(2);
  renderer.surfaces[1].in_use = 1;
  renderer.surfaces[1].width = 4;
  renderer.surfaces[1].height = 2;
  renderer.surfaces[1].pitch = 8;
  renderer.surfaces[1].pixels.assign(8, 0x1234);
  renderer.active_surface = 1;
  renderer.dirty_rects.push_back({1, 2, 3, 4});
  // The snapshot must not share buffers with the renderer, or the checks below would compare a
  // vector with itself.
  const auto before = vux::ui::SnapshotRenderer(renderer);
  // The context keeps a bare pointer to this local, so it has to be null again before the test
  // returns.
  vux::game::GetContext().renderer = &renderer;
  for (const char* counter : {"ui.blit-ui32", "ui.blit-water-full", "ui.blit-depth32", "ui.blit-depth-lit32",
                              "ui.blit-depth-ramp32", "ui.blit-shadow32", "ui.blit-actor-select",
                              "ui.blit-selector-verified"})
    Drive(counter, 3, log_);
  vux::game::GetContext().renderer = nullptr;
  const auto after = vux::ui::SnapshotRenderer(renderer);
  EXPECT_EQ(after->width, 64);
  EXPECT_EQ(after->height, 48);
  EXPECT_EQ(after->scene, before->scene);
  EXPECT_EQ(after->light, before->light);
  EXPECT_EQ(after->is555, 0u);
  EXPECT_EQ(after->words.half_mask, before->words.half_mask);
  EXPECT_EQ(after->zoom_level, 1);
  EXPECT_EQ(after->draw_to_surface, 1);
  ASSERT_EQ(after->surfaces.size(), 2u);
  EXPECT_EQ(after->surfaces[1].pixels, before->surfaces[1].pixels);
  EXPECT_EQ(after->active_surface, 1);
  ASSERT_EQ(after->dirty_rects.size(), 1u);
  EXPECT_EQ(after->dirty_rects[0].right, 3);
}

}  // namespace
