// Fuzzes the settings window's model over arbitrary start-up settings and a
// sequence of row changes: every step stays inside the choice lists, every
// text is drawable, and nothing faults.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/settings_view.h"
#include "testsupport/fuzz_input.h"

namespace {

template <class T>
bool Contains(const std::vector<T>& list, T value) {
  for (T v : list)
    if (v == value) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux::launcher::settings_view;
  vux::testsupport::FuzzInput in(data, size);
  vux::game::start_settings::Values values;
  const int languages = in.Take<std::uint8_t>() % 8;
  for (int i = 0; i < languages; ++i) values.available_languages.push_back(in.Take<std::int8_t>());
  values.language = in.Take<std::int32_t>();
  values.windowed = in.Take<std::uint8_t>();
  values.scale = in.Take<double>();
  values.confine_mouse = in.Take<std::uint8_t>();
  values.max_fps = in.Take<std::int32_t>();
  values.play_movie = in.Take<std::uint8_t>();
  values.show_settings = in.Take<std::uint8_t>();
  Window window{Model(values), kPlay};
  while (in.More()) {
    const std::uint8_t op = in.Take<std::uint8_t>();
    const int row = op % 10 - 1;  // -1 .. 8
    const int step = (op & 0x80) != 0 ? -1 : 1;
    window.model.Change(row, step);
    // A loaded language may lie outside the list; a changed one comes from it.
    if (row == 0 && window.model.languages.size() > 1 && !Contains(window.model.languages, window.model.language))
      std::abort();
    if ((op & 0x40) != 0) OnKey(window, in.Take<std::int32_t>());
    if ((op & 0x20) != 0) OnMouseDown(window, in.Take<float>(), in.Take<float>());
    if ((op & 0x10) != 0) OnWheel(window, in.Take<float>());
    if (window.focus < 0 || window.focus >= kFocusCount) std::abort();
    const Model& m = window.model;
    if (!std::isfinite(m.scale) || !Contains(m.scale_choices, m.scale)) std::abort();
    if (!Contains(m.fps_choices, m.max_fps)) std::abort();
    if (!vux::launcher::settings_text::IsDrawable(m.Text(0).value)) std::abort();
    for (int r = -1; r <= 9; ++r) {
      const RowText text = m.Text(r);
      if (!vux::launcher::settings_text::IsDrawable(text.label) ||
          !vux::launcher::settings_text::IsDrawable(text.hint))
        std::abort();
    }
  }
  return 0;
}
