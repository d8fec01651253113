/*
 * Holds the state and the geometry of the settings window, without drawing anything. Model is
 * built from the start settings, gives the text for each row, applies changes and turns itself
 * back into settings with ToValues. The mouse handlers use HitTest to turn a point into a row or a
 * button, then step the model or report the outcome. Points are in unscaled layout units, and
 * WindowScale picks how much to enlarge that 432 by 316 layout.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/settings_view.h"

namespace vux::launcher::settings_view {
namespace {

// Settings from outside may hold anything; a scale that is no number is 1.
double UsableScale(double scale) { return std::isfinite(scale) ? scale : 1; }

// Adds an unlisted current scale in its sorted place, so 1.75 lands between 1.5 and 2 and stepping
// starts from it. The value must be finite: NaN equals nothing and would break the sort.
std::vector<double> ScaleChoices(double current) {
  std::vector<double> choices = {1, 1.5, 2, 2.5, 3, 3.5, 4};
  if (std::find(choices.begin(), choices.end(), current) == choices.end()) {
    choices.push_back(current);
    std::sort(choices.begin(), choices.end());
  }
  return choices;
}

// Positive caps ascending, then 0 ("Unlimited"); a negative current cap joins
// and the whole list is sorted so that it and 0 come first.
std::vector<std::int32_t> FpsChoices(std::int32_t current) {
  std::vector<std::int32_t> choices = {30, 60, 75, 120, 144, 240};
  if (current > 0 && std::find(choices.begin(), choices.end(), current) == choices.end()) {
    choices.push_back(current);
    std::sort(choices.begin(), choices.end());
  }
  // Added after the first sort so that 0 stays behind the positive caps: a current cap of 100
  // gives 30, 60, 75, 100, 120, 144, 240, 0.
  choices.push_back(0);
  if (current < 0) {
    choices.push_back(current);
    std::sort(choices.begin(), choices.end());
  }
  return choices;
}

template <class T>
T Step(const std::vector<T>& list, T current, int step) {
  if (list.empty()) return current;
  const auto found = std::find(list.begin(), list.end(), current);
  const long n = static_cast<long>(list.size());
  // A value missing from the list counts as position n, so a step of -1 gives the last entry.
  long position = (found == list.end() ? n : found - list.begin()) + step;
  // In C++ the remainder of a negative number is not positive, hence the second round: with 3
  // entries, 0 - 1 becomes -1, then 2.
  position = ((position % n) + n) % n;
  return list[static_cast<std::size_t>(position)];
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

// scale and scale_choices start from the same cleaned value, so the current scale is in its own
// list.
Model::Model(const game::start_settings::Values& values)
    : languages(values.available_languages),
      language(values.language),
      windowed(values.windowed != 0),
      scale(UsableScale(values.scale)),
      confine_mouse(values.confine_mouse != 0),
      max_fps(values.max_fps),
      play_movie(values.play_movie != 0),
      show_settings(values.show_settings != 0),
      scale_choices(ScaleChoices(UsableScale(values.scale))),
      fps_choices(FpsChoices(values.max_fps)) {}

// Falls back to text table 0 when no language is listed or the number is outside 0 to 5.
unsigned Model::TextLanguage() const {
  if (languages.empty() || language < 0 || language >= 6) return 0;
  return static_cast<unsigned>(language);
}

// The language row needs at least two languages to choose from, and the scale row works only in
// windowed mode.
bool Model::Changeable(int row) const {
  if (row == 0) return languages.size() > 1;
  if (row == 2) return windowed;
  return row >= 1 && row < kRows;
}

RowText Model::Text(int row) const {
  const char* const* t = settings_text::ForLanguage(TextLanguage());
  RowText text;
  if (row < 0 || row >= kRows) return text;
  // Set before the switch because each case replaces the whole RowText and reads this field back
  // while building it.
  text.changeable = Changeable(row);
  auto flag = [t](bool on) { return std::string(t[on ? 19 : 20]); };
  switch (row) {
    case 0:
      text = {t[1], t[languages.size() > 1 ? 2 : 3],
              languages.empty() ? std::string("-") : settings_text::LanguageName(static_cast<unsigned>(language)),
              text.changeable};
      break;
    case 1:
      // The game switches with Alt+Enter on this system, so that hint is the one shown.
      text = {t[4], t[5], t[windowed ? 17 : 18], text.changeable};
      break;
    case 2:
      text = {t[7], t[8], Format("%gx", scale), text.changeable};
      break;
    case 3:
      text = {t[9], t[10], flag(confine_mouse), text.changeable};
      break;
    case 4:
      text = {t[11], t[12], max_fps > 0 ? std::to_string(max_fps) + " fps" : std::string(t[21]), text.changeable};
      break;
    case 5:
      text = {t[13], t[14], flag(play_movie), text.changeable};
      break;
    default:
      text = {t[15], t[16], flag(show_settings), text.changeable};
      break;
  }
  return text;
}

// Rows with an on/off value flip whichever way they are stepped; only language, scale and frame
// cap use the sign of step.
void Model::Change(int row, int step) {
  if (!Changeable(row)) return;
  switch (row) {
    case 0: language = Step(languages, language, step); break;
    case 1: windowed = !windowed; break;
    case 2: scale = Step(scale_choices, scale, step); break;
    case 3: confine_mouse = !confine_mouse; break;
    case 4: max_fps = Step(fps_choices, max_fps, step); break;
    case 5: play_movie = !play_movie; break;
    default: show_settings = !show_settings; break;
  }
}

// The reverse of the constructor, except that a scale which was not finite comes back as 1.
game::start_settings::Values Model::ToValues() const {
  game::start_settings::Values values;
  values.available_languages = languages;
  values.language = language;
  values.windowed = windowed ? 1 : 0;
  values.scale = scale;
  values.confine_mouse = confine_mouse ? 1 : 0;
  values.max_fps = max_fps;
  values.play_movie = play_movie ? 1 : 0;
  values.show_settings = show_settings ? 1 : 0;
  return values;
}

// Edges are half-open, so neighbouring rows never both claim a point: row 2 covers y from 116 up
// to but not including 144. A miss gives -1.
int HitTest(float x, float y) {
  if (x >= 222 && x < 306 && y >= 270 && y < 298) return kQuit;
  if (x >= 316 && x < 412 && y >= 270 && y < 298) return kPlay;
  for (int i = 0; i < kRows; ++i)
    if (x >= 10 && x < 422 && y >= 60 + 28 * i && y < 88 + 28 * i) return i;
  return -1;
}

// Sits 4 units inside its row at top and bottom: for row 2, y runs from 120 to 140.
Box ValueBox(int row) { return Box{236, static_cast<float>(60 + 28 * row + 4), 176, 20}; }

bool Inside(const Box& box, float x, float y) {
  return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

float WindowScale(float content_scale, int usable_width, int usable_height) {
  const bool usable = std::isfinite(content_scale) && content_scale > 0;
  const double c = usable ? content_scale : 0;
  // 1.5 times the content scale in half steps; far beyond any display counts as that limit.
  const double thirds = usable ? std::min(std::round(c * 3), 1.0e6) : 3;
  // A content scale of 1.25 gives round(3.75) = 4 thirds, so 2.0. On a usable area of 1280 by 720,
  // a start of 3 drops to 2, where 316 * 2 = 632 fits within 648.
  double s = std::max(thirds * 0.5, 1.0);
  const bool bounds = usable_width > 0 && usable_height > 0;
  // With no known display size there is nothing to fit against, so the scale is capped at 4
  // instead.
  if (!bounds) return static_cast<float>(std::min(s, 4.0));
  while (s > 1 && (432 * s > 0.9 * usable_width || 316 * s > 0.9 * usable_height)) s -= 0.5;
  return static_cast<float>(std::max(s, 1.0));
}

Outcome OnMouseDown(Window& window, float x, float y) {
  const int hit = HitTest(x, y);
  if (hit == kQuit) return Outcome::kQuit;
  if (hit == kPlay) return Outcome::kPlay;
  if (hit < 0) return Outcome::kNone;
  const Box box = ValueBox(hit);
  // Only the left half of the value box, x from 236 to 324, steps back; a click elsewhere on the
  // row steps forward.
  const bool left_half = Inside(box, x, y) && x < box.x + box.w / 2;
  window.model.Change(hit, left_half ? -1 : 1);
  window.focus = hit;
  return Outcome::kNone;
}

void OnMouseMove(Window& window, float x, float y) {
  const int hit = HitTest(x, y);
  // Leaving the rows keeps the last focus, so the wheel goes on acting on that row.
  if (hit >= 0) window.focus = hit;
}

void OnWheel(Window& window, float amount) {
  if (window.focus < 0 || window.focus >= kRows || amount == 0 || !std::isfinite(amount)) return;
  // One step per wheel event, whatever the amount; scrolling up goes back through the list.
  window.model.Change(window.focus, amount > 0 ? -1 : 1);
}

}  // namespace vux::launcher::settings_view
