// Image variables: the widget and overlay keys and their drawing rules.
#include "gui/gui_variable_image.h"

#include <cmath>
#include <cstring>

#include "base/ascii.h"

namespace vux::gui_variable_image {
namespace {

using object::Base;

// Used by the picture drawing helpers and the panel filler. Star rows, bars, smileys and volume
// pips pass depth 0 instead.
constexpr uint32_t kSurfaceDepth = 0xFFFF;
constexpr int32_t kAnimFrames = 3;  // the animation type under which a frame is chosen

// Selects which side of a star's thresholds an exact value falls on, and where the first half
// begins. In strict mode the first star stays empty below 10; in inclusive mode it leaves the
// empty state at 1.
enum class Stars { kStrict, kInclusive };

// A rule's sprite: created on construction, released on every way out.
class Sprite {
 public:
  Sprite(Canvas& canvas, const char* name, CreateCall call) : canvas_(canvas) {
    // A null name becomes an empty string, so the canvas is never handed a null pointer.
    canvas_.Create(name ? name : "", call, false);
  }
  ~Sprite() { canvas_.Release(); }
  // A copy would call Release a second time for a single Create, so copying is disabled.
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;
  // Calls through the sprite go to the canvas itself, which holds the current sprite as state.
  // That is why helpers taking only the canvas, such as DrawAt, work while a Sprite is in scope.
  Canvas* operator->() { return &canvas_; }

 private:
  Canvas& canvas_;
};

// Keeps a requested direction within what the sprite offers when it has fewer than three. With two
// directions, a request for 2 becomes 1; with one or none, it becomes 0. Sprites with three or
// more get the request unchanged.
int32_t LimitDirection(int32_t direction, const SpriteMetrics& metrics) {
  if (metrics.directions >= 3) return direction;
  const int32_t last = metrics.directions > 0 ? metrics.directions - 1 : 0;
  return direction > last ? last : direction;
}

// Maps a value to one star's state: 0 empty, 1 half, 2 full, with 20 points per star. Strict 45
// gives 2, 2, 0, 0, 0 across the row, because the third star starts at 50; inclusive 45 gives 2,
// 2, 1, 0, 0, because it starts above 40.
int32_t StarDirection(int32_t value, int star, Stars mode) {
  // The comparisons are unsigned, so a negative value ranks above every threshold and yields
  // direction 2 for each star.
  const auto v = static_cast<uint32_t>(value);
  if (mode == Stars::kStrict) {
    const auto first = static_cast<uint32_t>(10 + 20 * star);
    if (v < first) return 0;
    return v < first + 10 ? 1 : 2;
  }
  const auto first = static_cast<uint32_t>(20 * star);
  if (v <= first) return 0;
  return v <= first + 10 ? 1 : 2;
}

// Draws five stars left to right from one sprite, changing only its direction between draws. The
// value is on a 0 to 100 scale, so callers holding a fraction must multiply by 100 first.
void StarRow(const Widget& w, Canvas& canvas, const char* name, int32_t value, Stars mode) {
  Sprite sprite(canvas, name, Observed);
  const SpriteMetrics metrics = sprite->Metrics();
  int64_t x = w.left;
  for (int star = 0; star < 5; ++star) {
    sprite->SetDirection(LimitDirection(StarDirection(value, star, mode), metrics));
    sprite->DrawClipped(static_cast<int32_t>(x), w.top, 0);
    // The sum is formed in 64 bits and then narrowed, so a row near the edge of the coordinate
    // range wraps instead of overflowing a signed integer.
    x = static_cast<int32_t>(x + metrics.width);
  }
}

// Draws whatever sprite the canvas currently holds, so it must be called while a Sprite is alive.
void DrawAt(const Widget& w, Canvas& canvas, uint32_t depth) {
  canvas.DrawClipped(w.left, w.top, depth);
}

// Draws one chosen frame of a sheet at the widget's corner. The animation type is set before the
// frame because it is the mode in which a frame can be chosen.
void FrameAt(const Widget& w, Canvas& canvas, const char* name, CreateCall call, int32_t frame) {
  Sprite sprite(canvas, name, call);
  sprite->SetAnimType(kAnimFrames);
  sprite->SetFrame(frame);
  DrawAt(w, canvas, kSurfaceDepth);
}

void PlainPicture(const Widget& w, Canvas& canvas, const char* name, CreateCall call) {
  Sprite sprite(canvas, name, call);
  DrawAt(w, canvas, kSurfaceDepth);
}

// An object attached to the widget takes precedence over the provider. The result can still be
// null, which callers answer with 2.
const Base* ObjectOf(const Widget& w, const Env& env) {
  return w.object ? w.object : env.Provider();
}

// The mean commodity intensity of a definition in percent; 0 without slots.
float MeanIntensityPercent(const Env& env, int32_t d, bool female) {
  const int32_t n = env.CommodityCount(d);
  if (n <= 0) return 0.0f;
  float sum = 0.0f;
  // Every slot counts toward the mean, including those with zero intensity: 0.2 and 0.6 over two
  // slots give 40, and a third slot at 0 lowers that to about 26.7.
  for (int32_t slot = 0; slot < n; ++slot) sum += env.CommodityIntensity(d, slot, female);
  return sum / static_cast<float>(n) * 100.0f;
}

// ---- overlay rules

int ResortStars(const Widget& w, const Env& env, Canvas& canvas, const char* name) {
  // The rating is passed on unscaled, unlike the shares in PercentStars, which are multiplied by
  // 100.
  StarRow(w, canvas, name, env.ResortRating(), Stars::kStrict);
  return 1;
}
int PercentStars(const Widget& w, Canvas& canvas, float share) {
  StarRow(w, canvas, "UI3_STARS", FloatToIntWrap(100.0f * share), Stars::kStrict);
  return 1;
}
// Draws the whole bar in direction 0. The output and use rules draw partial lengths of the same
// sprites in directions 2 and 1.
int PowerBar(const Widget& w, Canvas& canvas, const char* name) {
  Sprite sprite(canvas, name, Observed);
  sprite->SetDirection(0);
  DrawAt(w, canvas, 0);
  return 1;
}
const char* PowerBarSprite(const Env& env) {
  return env.ScreenWidth() < 800 ? "UI2_POWERBAR" : "UI3_POWERBAR";
}
// Draws a bar whose length is the share of maximum power being produced: output 50 of 200 on a
// sprite 120 wide gives a length of 30.
int PowerOutputBar(const Widget& w, const Env& env, Canvas& canvas) {
  const float max = env.MaxPower();
  // Written as a negated comparison so that NaN is caught along with zero and negative maximums.
  // The key still counts as handled, but nothing is drawn and no sprite is created.
  if (!(max > 0)) return 1;
  const float output = env.PowerOutput();
  Sprite sprite(canvas, PowerBarSprite(env), Observed);
  const SpriteMetrics m = sprite->Metrics();
  const auto length = static_cast<float>(static_cast<double>(output / max) * m.width);
  sprite->SetDirection(LimitDirection(2, m));
  sprite->Draw(w.left, w.top, 0, 0, FloatToIntWrap(length), m.height, 0);
  return 1;
}
// Advances the blink state kept in the environment, once per call from PowerUseBar. An overload
// starting at time 10 hides the bar at once; the first call after 10.75 shows it and sets the next
// toggle 0.75 later than that call. Without an overload the bar stays visible.
void UpdatePowerWarning(const Env& env, bool overloaded) {
  PowerWarningState state = env.GetPowerWarning();
  if (overloaded) {
    const float now = env.GameTime();
    if (!state.active) {
      state.active = true;
      state.visible = false;
      state.next_toggle = now + 0.75f;
    } else if (now > state.next_toggle) {
      state.next_toggle = now + 0.75f;
      state.visible = !state.visible;
    }
  } else {
    state.active = false;
    // Restores visibility when an overload ends during a hidden phase; otherwise the bar could
    // stay hidden.
    state.visible = true;
  }
  env.SetPowerWarning(state);
}
int PowerUseBar(const Widget& w, const Env& env, Canvas& canvas) {
  const float max = env.MaxPower();
  if (!(max > 0)) return 1;
  Sprite sprite(canvas, PowerBarSprite(env), Observed);
  const SpriteMetrics m = sprite->Metrics();
  const double output = env.PowerOutput();
  const double use = env.PowerUse();
  const auto o = static_cast<float>(output / max * m.width);
  // Scales consumption against the output length, so both bars share one scale. With maximum 200,
  // output 100 and width 120, the output length is 60 and a use of 50 gives 30. A longer use bar
  // than output bar means overload.
  const auto a = static_cast<float>(use / output * o);
  UpdatePowerWarning(env, a > o);
  sprite->SetDirection(LimitDirection(1, m));
  // The state is read back after the update, so this draw already follows the new blink phase.
  if (env.GetPowerWarning().visible) {
    // Use can exceed the maximum, so the length is capped at the sprite's width. The overload test
    // above works on the uncapped length.
    const float shown = a > static_cast<float>(m.width) ? static_cast<float>(m.width) : a;
    sprite->Draw(w.left, w.top, 0, 0, FloatToIntWrap(shown), m.height, 0);
  }
  return 1;
}
int Smiley(const Widget& w, const Env& env, Canvas& canvas, const char* name, bool staff) {
  const Base* object = ObjectOf(w, env);
  if (!object) return 2;
  const float happiness = staff ? env.StaffHappiness(object) : env.GuestHappiness(object);
  Sprite sprite(canvas, name, Observed);
  sprite->SetAnimType(kAnimFrames);
  int32_t frame = FloatToIntWrap(5.0f * happiness);
  // Five frames cover the range 0 to 1, and truncation gives 2 for 0.5. A happiness of exactly 1
  // yields 5, which is lowered to the last frame, 4.
  if (frame > 4) --frame;
  sprite->SetFrame(frame);
  DrawAt(w, canvas, 0);
  return 1;
}
int PowerGenStatus(const Widget& w, const Env& env, Canvas& canvas) {
  const Base* building = ObjectOf(w, env);
  if (!building) return 2;
  Sprite sprite(canvas, env.SpriteName(1), Unobserved);
  sprite->SetAnimType(kAnimFrames);
  // Zero output is tested first, so a building that produces nothing shows frame 0 even if it also
  // needs repair. Frame 2 marks a producing building that needs repair, frame 1 one that does not.
  sprite->SetFrame(env.PowerOutputOf(building) == 0 ? 0 : env.NeedsRepair(building) ? 2 : 1);
  DrawAt(w, canvas, 0);
  return 1;
}
int VolumePips(const Widget& w, const Env& env, Canvas& canvas) {
  Sprite sprite(canvas, env.SpriteName(0), Unobserved);
  sprite->SetAnimType(kAnimFrames);
  const float volume = env.MusicVolume();
  // Rounds up to a whole percent, then drops the units: 0.75 lights 7 pips and 0.05 lights none.
  // NaN is treated as silence.
  int32_t lit = volume == 0 || std::isnan(volume) ? 0 : FloatToIntWrap(std::ceil(100.0f * volume)) / 10;
  // The volume is 0 .. 1; a stray value still draws the widget's ten pips.
  lit = lit < 0 ? 0 : lit > 10 ? 10 : lit;
  // Pips stack upward from the bottom edge in steps of 12: with bottom 200, the first is drawn at
  // 188 and the tenth at 80. The position is 64-bit so the subtraction cannot overflow.
  int64_t y = static_cast<int64_t>(w.bottom) - 12;
  for (int pip = 0; pip < 10; ++pip, y -= 12) {
    sprite->SetFrame(pip < lit ? 1 : 0);
    sprite->DrawClipped(w.left, static_cast<int32_t>(y), 0);
  }
  return 1;
}
// Averages only over buildings with a positive intensity, so unrelated buildings do not pull the
// rating down: 0.2, 0 and 0.6 give 40. If none qualifies, the mean is 0 and an empty row is still
// drawn.
int IslandIntensity(const Widget& w, const Env& env, Canvas& canvas, bool female) {
  float sum = 0.0f;
  int32_t counted = 0;
  const int32_t buildings = env.BuildingCount();
  for (int32_t i = 0; i < buildings; ++i) {
    const Base* b = env.BuildingAt(i);
    if (!b) continue;
    const double v = 100.0 * (female ? env.FemaleIntensityOf(b) : env.MaleIntensityOf(b));
    if (v > 0) {
      sum += static_cast<float>(v);
      ++counted;
    }
  }
  const float mean = counted ? sum / static_cast<float>(counted) : 0.0f;
  StarRow(w, canvas, "UI3_STARS", FloatToIntWrap(mean), Stars::kStrict);
  return 1;
}
int ProviderAppealStars(const Widget& w, const Env& env, Canvas& canvas, bool female) {
  const Base* provider = env.Provider();
  if (!provider) return 2;
  const double v = 100.0 * (female ? env.FemaleIntensityOf(provider) : env.MaleIntensityOf(provider));
  // With no appeal the row is left out entirely instead of being drawn empty, yet the key still
  // counts as handled.
  if (v > 0) StarRow(w, canvas, "UI3_bi_stars", FloatToIntWrap(v), Stars::kInclusive);
  return 1;
}
void SmallScenarioPicture(const Widget& w, Canvas& canvas, int32_t picture) {
  FrameAt(w, canvas, "ui3_fe_is_pics_small", Observed, picture);
}
int BuiltTick(const Widget& w, const Env& env, Canvas& canvas, const char* building) {
  // An unfinished building simply shows no tick; that is a handled case, not a failure.
  if (!env.HasFinishedBuilding(building)) return 1;
  PlainPicture(w, canvas, "ui3_progress_i_tick", Observed);
  return 1;
}
// The slot comes from the text after the key's prefix and must be 0 to 2. Text without leading
// digits parses as 0, so a bare prefix addresses slot 0. A zero intensity still draws five empty
// stars.
int EventAppeal(const Widget& w, const Env& env, Canvas& canvas, const char* number, bool female) {
  const int32_t slot = Atoi(number);
  const Base* provider = env.Provider();
  if (!provider || slot < 0 || slot > 2) return 2;
  float intensity = 0.0f;
  if (!env.EventIntensity(provider, slot, female, &intensity)) return 2;
  StarRow(w, canvas, "UI3_STARS", FloatToIntWrap(100.0f * intensity), Stars::kInclusive);
  return 1;
}

using Rule = int (*)(const Widget&, const Env&, Canvas&);
// Pairs an exact key with its drawing function. The lambdas in the tables capture nothing, which
// lets them convert to plain function pointers.
struct Row {
  const char* key;
  Rule rule;
};

// Keys missing here fall through to the numbered event prefixes in DrawOverlay. A new entry also
// has to be added to kOverlayKeys by hand to be listed by OverlayKey.
constexpr Row kOverlayRules[] = {
    {"STAR_RATING_UI3", [](const Widget& w, const Env& e, Canvas& c) { return ResortStars(w, e, c, "UI3_BAR_STARS"); }},
    {"STAR_RATING_UI2", [](const Widget& w, const Env& e, Canvas& c) { return ResortStars(w, e, c, "UI2_BAR_STARS"); }},
    {"STAR_RATING_SMALL", [](const Widget& w, const Env& e, Canvas& c) { return ResortStars(w, e, c, "UI3_STARS"); }},
    {"TOTTY_STARS", [](const Widget& w, const Env& e, Canvas& c) { return PercentStars(w, c, e.Attractiveness()); }},
    {"BEAUTY_STARS", [](const Widget& w, const Env& e, Canvas& c) { return PercentStars(w, c, e.Beauty()); }},
    {"SAFETY_STARS", [](const Widget& w, const Env& e, Canvas& c) { return PercentStars(w, c, e.Safety()); }},
    {"POWERBAR", [](const Widget& w, const Env&, Canvas& c) { return PowerBar(w, c, "UI2_POWERBAR"); }},
    {"POWERBAR3", [](const Widget& w, const Env&, Canvas& c) { return PowerBar(w, c, "UI3_POWERBAR"); }},
    {"POWER_OUTPUT", PowerOutputBar},
    {"POWER_USE", PowerUseBar},
    {"GUEST_SMILEY", [](const Widget& w, const Env& e, Canvas& c) { return Smiley(w, e, c, "UI3_gp_smile", false); }},
    {"STAFF_SMILEY", [](const Widget& w, const Env& e, Canvas& c) { return Smiley(w, e, c, "UI3_gp_smile", true); }},
    {"BROWSER_SMILEY", [](const Widget& w, const Env& e, Canvas& c) { return Smiley(w, e, c, "UI3_ob_listsmiles", false); }},
    {"STAFF_BROWSER_SMILEY", [](const Widget& w, const Env& e, Canvas& c) { return Smiley(w, e, c, "UI3_ob_listsmiles", true); }},
    {"POWERGEN_STATUS", PowerGenStatus},
    {"MP3_VOL_PIPS", VolumePips},
    {"ISLAND_MALE_INTENSITY", [](const Widget& w, const Env& e, Canvas& c) { return IslandIntensity(w, e, c, false); }},
    {"ISLAND_FEMALE_INTENSITY", [](const Widget& w, const Env& e, Canvas& c) { return IslandIntensity(w, e, c, true); }},
    {"BI_MALE_APPEAL_STARS", [](const Widget& w, const Env& e, Canvas& c) { return ProviderAppealStars(w, e, c, false); }},
    {"BI_FEMALE_APPEAL_STARS", [](const Widget& w, const Env& e, Canvas& c) { return ProviderAppealStars(w, e, c, true); }},
    {"SCENARIO_PIC_LOAD",
     [](const Widget& w, const Env& e, Canvas& c) {
       const int32_t picture = e.SelectedSaveImage();
       // An image number of -1 means there is no picture to show, so the area stays blank.
       if (picture != -1) SmallScenarioPicture(w, c, picture);
       return 1;
     }},
    {"SCENARIO_PIC_SAVE",
     [](const Widget& w, const Env& e, Canvas& c) {
       SmallScenarioPicture(w, c, e.CurrentScenario());
       return 1;
     }},
    {"WATERCLN_BUILT", [](const Widget& w, const Env& e, Canvas& c) { return BuiltTick(w, e, c, "WATERCLN"); }},
    {"STORE_BUILT", [](const Widget& w, const Env& e, Canvas& c) { return BuiltTick(w, e, c, "GENSTORE"); }},
    {"CLUB2_BUILT", [](const Widget& w, const Env& e, Canvas& c) { return BuiltTick(w, e, c, "CLUB2"); }},
};

// ---- widget rules

int PanelRepeat(const Widget& w, const Env&, Canvas& canvas) {
  if (w.left == w.right) return 1;
  Sprite sprite(canvas, "UI3_Bar_Filler", Observed);
  // The last tile is aligned to the right edge, overlapping its neighbour when the width is not a
  // multiple of 32. From 0 to 100 the tiles start at 0, 32, 64 and 68. The strict loop bound keeps
  // an exact fit from drawing the last tile twice.
  const int64_t last = static_cast<int64_t>(w.right) - 32;
  for (int64_t x = w.left; x < last; x += 32)
    sprite->DrawClipped(static_cast<int32_t>(x), w.top, kSurfaceDepth);
  sprite->DrawClipped(static_cast<int32_t>(last), w.top, kSurfaceDepth);
  return 1;
}
int IntensityStars(const Widget& w, const Env& env, Canvas& canvas, bool female) {
  const int32_t b = env.SelectedBuilding();
  if (env.CommodityCount(b) <= 0) return 1;
  const float v = MeanIntensityPercent(env, b, female);
  if (v > 0) StarRow(w, canvas, "UI3_STARS", FloatToIntWrap(v), Stars::kInclusive);
  return 1;
}
int AppealIcon(const Widget& w, const Env& env, Canvas& canvas, bool female) {
  if (MeanIntensityPercent(env, env.SelectedBuilding(), female) > 0)
    PlainPicture(w, canvas, env.SpriteName(female ? 5 : 4), Unobserved);
  return 1;
}
int ProviderAppealIcon(const Widget& w, const Env& env, Canvas& canvas, bool female) {
  const Base* provider = env.Provider();
  if (!provider) return 2;
  const double v = female ? env.FemaleIntensityOf(provider) : env.MaleIntensityOf(provider);
  // Only the sign matters here, so the intensity is not scaled to percent as it is for the stars.
  if (v > 0) PlainPicture(w, canvas, env.SpriteName(female ? 7 : 6), Unobserved);
  return 1;
}
int ObjectiveIcon(const Widget& w, const Env& env, Canvas& canvas, const char* number) {
  const int32_t n = Atoi(number);
  // The unsigned comparison rejects negative numbers and numbers past the end in one test.
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(env.ObjectiveCount())) return 1;
  Sprite sprite(canvas, env.SpriteName(8), Unobserved);
  sprite->SetAnimType(kAnimFrames);
  const int32_t status = env.ObjectiveStatus(n);
  // A status outside 0 to 2 selects no frame; the icon is still drawn with whatever frame the
  // canvas has at that point.
  if (status >= 0 && status <= 2) sprite->SetFrame(status);
  const int64_t x = static_cast<int64_t>(w.left) + env.ProgressLabelWidth() + 10;
  sprite->DrawClipped(static_cast<int32_t>(x), w.top, kSurfaceDepth);
  return 1;
}
// Turns the staff type into an index for SpriteName; only types 7 and 9 have separate pictures by
// sex. An unknown type returns 2 before any sprite is created.
int StaffPhoto(const Widget& w, const Env& env, Canvas& canvas) {
  const Base* staff = env.Provider();
  if (!staff) return 2;
  int32_t picture = 0;
  switch (env.TypeOf(staff)) {
    case 7: picture = env.IsFemale(staff) ? 16 : 15; break;
    case 8: picture = 11; break;
    case 9: picture = env.IsFemale(staff) ? 14 : 13; break;
    case 10: picture = 10; break;
    case 11: picture = 9; break;
    case 12: picture = 12; break;
    default: return 2;
  }
  PlainPicture(w, canvas, env.SpriteName(picture), Unobserved);
  return 1;
}
int GuestPhoto(const Widget& w, const Env& env, Canvas& canvas) {
  const Base* guest = env.Provider();
  if (!guest) return 2;
  const char* name = env.SpriteNameOf(guest);
  if (!name) name = "";
  // The guest's sprite name, compared without regard to case, picks the portrait. Frame 0 serves
  // every other name, including a missing one.
  const int32_t frame = ascii::EqualsNoCase(name, "fit_bloke") ? 1
                        : ascii::EqualsNoCase(name, "gail")    ? 2
                        : ascii::EqualsNoCase(name, "shaz")    ? 3
                                                               : 0;
  FrameAt(w, canvas, "ui3_gp_guests", Observed, frame);
  return 1;
}
int SandboxTitle(const Widget& w, const Env& env, Canvas& canvas) {
  if (!env.IsSandbox()) return 1;
  static constexpr const char* kLabels[] = {"ui3_fe_sandboxlabel",   "ui3_fe_sandboxlabel_f",
                                            "ui3_fe_sandboxlabel_i", "ui3_fe_sandboxlabel_g",
                                            "ui3_fe_sandboxlabel_s", "ui3_fe_sandboxlabel_p"};
  const int32_t language = env.Language();
  // Languages 1 to 5 index the table directly; 0 and anything out of range use the first label.
  // The bounds must change together with the table.
  PlainPicture(w, canvas, language >= 1 && language <= 5 ? kLabels[language] : kLabels[0], Observed);
  return 1;
}

// Objective icons are absent here because DrawWidget recognises them by prefix.
constexpr Row kWidgetRules[] = {
    {"UI3_PANEL_REPEAT", PanelRepeat},
    {"BUILD_LARGE_PREVIEW",
     [](const Widget& w, const Env& e, Canvas& c) {
       FrameAt(w, c, e.SpriteName(2), Unobserved, e.BuildingIcon(e.SelectedBuilding()));
       return 1;
     }},
    {"BUILD_SCENERY_PREVIEW",
     [](const Widget& w, const Env& e, Canvas& c) {
       FrameAt(w, c, e.SpriteName(2), Unobserved, e.SceneryIcon(e.SelectedScenery()));
       return 1;
     }},
    {"BUILD_THUMB",
     [](const Widget& w, const Env& e, Canvas& c) {
       const Base* provider = e.Provider();
       if (!provider) return 2;
       FrameAt(w, c, e.SpriteName(3), Unobserved, e.IconOf(provider));
       return 1;
     }},
    {"BUILD_ID_MALE_INTENSITY", [](const Widget& w, const Env& e, Canvas& c) { return IntensityStars(w, e, c, false); }},
    {"BUILD_ID_FEMALE_INTENSITY", [](const Widget& w, const Env& e, Canvas& c) { return IntensityStars(w, e, c, true); }},
    {"SP_ITEM_RATING",
     [](const Widget& w, const Env& e, Canvas& c) {
       const float v = 100.0f * e.SceneryRating(e.SelectedScenery());
       if (v > 0) StarRow(w, c, "UI3_STARS", FloatToIntWrap(v), Stars::kStrict);
       return 1;
     }},
    {"MALE_APPEAL_ICON", [](const Widget& w, const Env& e, Canvas& c) { return AppealIcon(w, e, c, false); }},
    {"FEMALE_APPEAL_ICON", [](const Widget& w, const Env& e, Canvas& c) { return AppealIcon(w, e, c, true); }},
    {"BI_MALE_APPEAL_ICON", [](const Widget& w, const Env& e, Canvas& c) { return ProviderAppealIcon(w, e, c, false); }},
    {"BI_FEMALE_APPEAL_ICON", [](const Widget& w, const Env& e, Canvas& c) { return ProviderAppealIcon(w, e, c, true); }},
    {"STAFF_PHOTO", StaffPhoto},
    {"SCENARIO_PIC_LARGE",
     [](const Widget& w, const Env& e, Canvas& c) {
       FrameAt(w, c, "ui3_fe_is_pics_large", Observed, e.CurrentScenario());
       return 1;
     }},
    {"GUEST_PHOTO", GuestPhoto},
    {"SANDBOX_TITLE", SandboxTitle},
};

// The keys reported by DrawKey, kept in step with kWidgetRules by hand. OBJ_ICON_1 is the one
// listed member of a family matched by prefix, so more keys are drawable than are listed.
constexpr const char* kDrawKeys[] = {
    "UI3_PANEL_REPEAT", "BUILD_LARGE_PREVIEW", "BUILD_SCENERY_PREVIEW", "BUILD_THUMB",
    "BUILD_ID_MALE_INTENSITY", "BUILD_ID_FEMALE_INTENSITY", "SP_ITEM_RATING", "MALE_APPEAL_ICON",
    "FEMALE_APPEAL_ICON", "BI_MALE_APPEAL_ICON", "BI_FEMALE_APPEAL_ICON", "OBJ_ICON_1",
    "STAFF_PHOTO", "SCENARIO_PIC_LARGE", "GUEST_PHOTO", "SANDBOX_TITLE"};
constexpr const char* kOverlayKeys[] = {
    "STAR_RATING_UI3", "STAR_RATING_UI2", "STAR_RATING_SMALL", "TOTTY_STARS", "BEAUTY_STARS",
    "SAFETY_STARS", "POWERBAR", "POWERBAR3", "POWER_OUTPUT", "POWER_USE", "GUEST_SMILEY",
    "STAFF_SMILEY", "BROWSER_SMILEY", "STAFF_BROWSER_SMILEY", "POWERGEN_STATUS", "MP3_VOL_PIPS",
    "ISLAND_MALE_INTENSITY", "ISLAND_FEMALE_INTENSITY", "BI_MALE_APPEAL_STARS",
    "BI_FEMALE_APPEAL_STARS", "SCENARIO_PIC_LOAD", "SCENARIO_PIC_SAVE", "WATERCLN_BUILT",
    "STORE_BUILT", "CLUB2_BUILT", "EVENT_MALE_APPEAL_1", "EVENT_FEMALE_APPEAL_2"};

// Matches the whole key, case included, and returns a pointer into the static table, or null when
// nothing matches. The key must not be null.
template <size_t N>
const Row* Find(const Row (&rows)[N], const char* key) {
  for (const Row& row : rows)
    if (std::strcmp(row.key, key) == 0) return &row;
  return nullptr;
}

// The length must be the prefix's own length, since callers also use it to step to the number
// behind the prefix. A key shorter than the prefix stops the comparison at its terminator.
bool StartsWith(const char* key, const char* prefix, size_t length) {
  return std::strncmp(key, prefix, length) == 0;
}

}  // namespace

// Returns 0 for an unknown key, 1 when the key was handled, even if nothing needed drawing, and 2
// when the data the rule depends on is missing or unsuitable.
int DrawWidget(const Widget& widget, const Env& env, Canvas& canvas) {
  const char* key = widget.key ? widget.key : "";
  if (const Row* row = Find(kWidgetRules, key)) return row->rule(widget, env, canvas);
  if (StartsWith(key, "OBJ_ICON_", 9)) return ObjectiveIcon(widget, env, canvas, key + 9);
  return 0;
}

// Uses the same result codes as DrawWidget. The exact table is searched first, then the two event
// prefixes.
int DrawOverlay(const Widget& widget, const Env& env, Canvas& canvas) {
  const char* key = widget.key ? widget.key : "";
  if (const Row* row = Find(kOverlayRules, key)) return row->rule(widget, env, canvas);
  if (StartsWith(key, "EVENT_MALE_APPEAL_", 18)) return EventAppeal(widget, env, canvas, key + 18, false);
  if (StartsWith(key, "EVENT_FEMALE_APPEAL_", 20)) return EventAppeal(widget, env, canvas, key + 20, true);
  return 0;
}

int DrawKeyCount() { return static_cast<int>(sizeof kDrawKeys / sizeof kDrawKeys[0]); }
// An index out of range yields an empty string, so callers never receive null.
const char* DrawKey(int index) {
  return index >= 0 && index < DrawKeyCount() ? kDrawKeys[index] : "";
}
int OverlayKeyCount() { return static_cast<int>(sizeof kOverlayKeys / sizeof kOverlayKeys[0]); }
const char* OverlayKey(int index) {
  return index >= 0 && index < OverlayKeyCount() ? kOverlayKeys[index] : "";
}

// Parses leading whitespace, one optional sign and digits, stopping at the first other character:
// "12ab" gives 12. Null or text without digits gives 0, and values too large saturate at the
// 32-bit limits.
int32_t Atoi(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || (*text >= 9 && *text <= 13)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  // Once the value reaches 2^31, further digits are consumed but ignored, so the 64-bit
  // accumulator cannot overflow however long the text is.
  constexpr int64_t kLimit = int64_t{1} << 31;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value < kLimit) value = value * 10 + (*text - '0');
  if (negative) return value >= kLimit ? INT32_MIN : static_cast<int32_t>(-value);
  return value >= kLimit ? INT32_MAX : static_cast<int32_t>(value);
}

// Truncates toward zero and keeps the low 32 bits: -1.5 gives -1 and 4294967297 gives 1.
int32_t FloatToIntWrap(double value) {
  // 2^63 bounds the 64-bit range: NaN and anything outside give 0.
  constexpr double kBound = 9223372036854775808.0;
  // The range check must precede the cast, because converting NaN or an out-of-range double to an
  // integer is undefined behaviour. The negated form also catches NaN.
  if (!(value > -kBound && value < kBound)) return 0;
  return static_cast<int32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

}  // namespace vux::gui_variable_image
