// Overlays are redrawn every frame in every open dialog. One frame here is
// every handled text key evaluated and every image key drawn on a recording
// canvas, against scripted environments with the pack's kind of texts.
#include <benchmark/benchmark.h>

#include "gui/gui_variable.h"
#include "gui/gui_variable_image.h"
#include "gui_testsupport/variable_envs.h"

namespace {

namespace gvi = vux::gui_variable_image;

void FillTextEnv(vux::gui_test::TextVariableEnv& env) {
  env.cash = 12345.6f;
  env.day_time = 13.8f;
  env.guests = 240;
  env.boats_today = {9.0, 12.0, 14.5, 18.25};
  // Agrees with the lists above: at 13.8 the boats of 9.0 and 12.0 have passed, and 14.5 is the
  // first still to come.
  env.next_boat_today = 14.5;
  env.SetText("FP_GUEST_FORMAT", u"%d (%d male, %d female)");
  env.SetText("FP_UNHAPPY_FORMAT", u"%d (%d, %d) %d%%");
  env.SetText("STAFFB_HIRED_MAXIMUM", u"%d %s hired of %d");
  env.SetText("IS_GUEST_COUNT", u"%d guests: %d male, %d female");
  env.SetText("OBJ_SCENARIO_PROGRESS", u"Progress:");
  env.SetText("OBJ_A", u"Build three bars");
  // Both objectives share one key and so one text; objective_count has to match the two entries.
  env.objective_keys = {"OBJ_A", "OBJ_A"};
  env.objective_count = 2;
  env.buildings.resize(2);
  env.buildings[0].key = "BAR";
  env.buildings[0].prerequisite = "none";
  env.buildings[0].hours = "EVENING";
  env.buildings[0].commodities = {{0.5f, 0.25f}, {0.1f, 0.0f}};
  // Only the key is set, so this building keeps the defaults for its other fields, beside the
  // filled-in one above.
  env.buildings[1].key = "BAYWATCH";
  env.staff_filter = 4;
  env.has_provider = true;
}

void FillImageEnv(vux::gui_test::ImageVariableEnv& env) {
  env.rating = 65;
  env.attractiveness = env.beauty = env.safety = 0.5f;
  env.max_power = 100;
  // Output is half of max_power, and use is 40 of the 50 produced, so the power values are neither
  // empty nor full.
  env.power_output = 50;
  env.power_use = 40;
  env.music_volume = 0.55f;
  env.provider = vux::gui_test::FakeObject(1);
  env.happiness = 0.7f;
  env.male_intensity = env.female_intensity = 0.4;
  // Forty distinct arguments, 0 to 39; the provider above is made with 1, the same as the second
  // entry here.
  for (int i = 0; i < 40; ++i) env.buildings.push_back(vux::gui_test::FakeObject(i));
  env.event_slots = 3;
  env.commodities = {{0.5f, 0.25f}};
  env.scenery_rating = 0.6f;
  env.objective_count = 2;
  env.type = 9;
  env.sandbox = true;
  env.save_image = 2;
  env.finished = {"WATERCLN", "CLUB2"};
}

void BM_VariablesFrame(benchmark::State& state) {
  vux::gui_test::TextVariableEnv text_env;
  FillTextEnv(text_env);
  vux::gui_test::ImageVariableEnv image_env;
  FillImageEnv(image_env);
  // The canvas is built on image_env, which is declared first and therefore outlives it.
  gvi::RecordingCanvas canvas(image_env);
  vux::gui_variable::Output out;
  // One widget serves all image keys: the loops replace only its key, so everything is drawn in
  // the same 160 x 20 rectangle.
  gvi::Widget widget{"", 100, 100, 260, 120, nullptr};
  for (auto _ : state) {
    for (int i = 0; i < vux::gui_variable::HandledKeyCount(); ++i) {
      vux::gui_variable::Evaluate(vux::gui_variable::HandledKey(i), text_env, 0xFFFFFF, out);
      // Marks the result as used, so the compiler can't drop the evaluation; out is overwritten by
      // the next key.
      benchmark::DoNotOptimize(out.text[0]);
    }
    // Starts each frame with an empty recording, which would otherwise grow with the iteration
    // count and skew the later timings.
    canvas.Clear();
    for (int i = 0; i < gvi::DrawKeyCount(); ++i) {
      widget.key = gvi::DrawKey(i);
      benchmark::DoNotOptimize(gvi::DrawWidget(widget, image_env, canvas));
    }
    // No clear before the overlays: they join the widgets' drawing in the same recording, as parts
    // of one frame.
    for (int i = 0; i < gvi::OverlayKeyCount(); ++i) {
      widget.key = gvi::OverlayKey(i);
      benchmark::DoNotOptimize(gvi::DrawOverlay(widget, image_env, canvas));
    }
  }
}
BENCHMARK(BM_VariablesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
