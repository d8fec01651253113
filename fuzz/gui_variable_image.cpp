// Image variables on arbitrary keys and values: both routines answer 0, 1 or
// 2 and release every sprite they create.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gui/gui_variable_image.h"
#include "gui_testsupport/variable_envs.h"

namespace gvi = vux::gui_variable_image;

// The environment, widget and canvas are built anew for each input, so they carry nothing over
// from the last one. The order of the Consume calls is the input format: moving or adding one
// changes what a stored input means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  vux::gui_test::ImageVariableEnv env;
  env.rating = in.ConsumeIntegral<int32_t>();
  env.attractiveness = in.ConsumeFloatingPoint<float>();
  env.power_use = in.ConsumeFloatingPoint<float>();
  env.max_power = in.ConsumeFloatingPoint<float>();
  env.power_output = in.ConsumeFloatingPoint<float>();
  env.game_time = in.ConsumeFloatingPoint<float>();
  env.screen_width = in.ConsumeIntegral<int32_t>();
  env.music_volume = in.ConsumeFloatingPoint<float>();
  env.provider = in.ConsumeBool() ? vux::gui_test::FakeObject(1) : nullptr;
  env.happiness = in.ConsumeFloatingPoint<float>();
  env.male_intensity = in.ConsumeFloatingPoint<double>();
  env.female_intensity = in.ConsumeFloatingPoint<double>();
  const int buildings = in.ConsumeIntegralInRange<int>(0, 16);
  for (int i = 0; i < buildings; ++i) env.buildings.push_back(vux::gui_test::FakeObject(i));
  env.event_slots = in.ConsumeIntegral<int32_t>();
  env.event_intensity = in.ConsumeFloatingPoint<float>();
  env.save_image = in.ConsumeIntegral<int32_t>();
  env.current_scenario = in.ConsumeIntegral<int32_t>();
  env.scenery_rating = in.ConsumeFloatingPoint<float>();
  const int slots = in.ConsumeIntegralInRange<int>(0, 8);
  for (int s = 0; s < slots; ++s)
    env.commodities.push_back({in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>()});
  env.objective_count = in.ConsumeIntegral<int32_t>();
  env.objective_status = {in.ConsumeIntegral<int32_t>(), 1, 2, 3};
  env.progress_label_width = in.ConsumeIntegral<int32_t>();
  env.type = in.ConsumeIntegral<int32_t>();
  env.sandbox = in.ConsumeBool();
  env.language = in.ConsumeIntegral<int32_t>();
  env.sprite_name = in.ConsumeRandomLengthString(16);
  env.default_metrics = {in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
  gvi::Widget widget;
  widget.left = in.ConsumeIntegral<int16_t>();
  widget.top = in.ConsumeIntegral<int32_t>();
  // The left edge comes from 16 bits, so this sum cannot overflow: it stays between -32832 and
  // 34815. A negative draw puts the right edge up to 64 before the left one.
  widget.right = widget.left + in.ConsumeIntegralInRange<int32_t>(-64, 2048);
  widget.bottom = in.ConsumeIntegral<int32_t>();
  widget.object = in.ConsumeBool() ? vux::gui_test::FakeObject(2) : nullptr;
  std::string key;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    // Here and in the next case the range ends at the count less one, so each table needs at least
    // one key.
    case 0: key = gvi::DrawKey(in.ConsumeIntegralInRange<int>(0, gvi::DrawKeyCount() - 1)); break;
    case 1: key = gvi::OverlayKey(in.ConsumeIntegralInRange<int>(0, gvi::OverlayKeyCount() - 1)); break;
    default: key = in.ConsumeRandomLengthString(48); break;
  }
  // A tail turns a known key into a near miss. It must be added before the widget borrows the
  // characters below, since growing the string may move them.
  if (in.ConsumeBool()) key += in.ConsumeRandomLengthString(24);
  widget.key = key.c_str();
  gvi::RecordingCanvas canvas(env);
  const int a = gvi::DrawWidget(widget, env, canvas);
  const int b = gvi::DrawOverlay(widget, env, canvas);
  // At most one of the two routines may answer other than 0 for the same widget: 1 and 0 pass, 1
  // and 1 abort.
  if (a < 0 || a > 2 || b < 0 || b > 2 || (a != 0 && b != 0)) std::abort();
  // One canvas serves both calls, so this balance covers the sprites of both routines.
  if (canvas.Creates() != canvas.Releases()) std::abort();
  return 0;
}
