// The guest's looks: the animation protocol of the script, the clothing
// palettes, the skin tone of sun and illness, and the drawing of the guest,
// its carried item, selection marker, statistics bar and thought bubble.
#include <cmath>
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/class_cast.h"
#include "scripting/script_text.h"

namespace vux::object {

// While true, the output calls to sprites, lines and rectangles are skipped, but the counters
// still run and the frames and directions of the extra sprites are still set.
bool g_guestDrawSuppressed = false;

namespace {

using namespace guest_detail;

test::CallCounter g_play("objects.guest-play-animation");
test::CallCounter g_palette("objects.guest-randomise-pallete");
test::CallCounter g_attached_palette("objects.guest-randomise-attached-pallete");
test::CallCounter g_tone("objects.guest-get-palette-tone");
test::CallCounter g_approachable("objects.guest-is-approachable");
test::CallCounter g_draw("objects.guest-draw");
test::CallCounter g_overlay("objects.guest-draw-overlay");
test::CallCounter g_stat_bar("objects.guest-draw-stat-bar");
test::CallCounter g_marker("objects.guest-draw-selection-marker");

// The fidget name is composed in one buffer that the next fidget call overwrites.
char g_fidget[kAnimationNameSize];

const char* FidgetName(const Guest& g, char which) {
  // The normal stand drops its suffix before the fidget part is added: "d_stand_normal" gives
  // "D_STAND_FIDGET1", while "d_stand_sad" gives "d_stand_sad_FIDGET1".
  const char* base = ascii::EqualsNoCase(g.stand_animation, "D_STAND_NORMAL") ? "D_STAND" : g.stand_animation;
  std::string name = std::string(base) + "_FIDGET" + which;
  CopyAnimationName(g_fidget, name.c_str());
  return g_fidget;
}

// Resolves the script's animation aliases into `out` (39 characters at most).
void ResolveName(const Guest& g, const char* name, char (&out)[kAnimationNameSize]) {
  if (name == nullptr) name = "";
  // This alias is resolved first because the text behind the message may itself be an alias, such
  // as "StandAnimation", which the chain below then resolves.
  if (std::strcmp(name, "MessData") == 0) {
    const char* text =
        g.current_message ? script::text::TextOfHandle(static_cast<std::uint32_t>(g.current_message->data)) : nullptr;
    // A data word that is no text handle keeps the animation that plays.
    name = text != nullptr ? text : g.current_animation;
  }
  // These three aliases must match in case, the fidget ones need not. The chain runs once, so a
  // name taken from a guest field is used literally.
  if (std::strcmp(name, "WalkAnimation") == 0) name = g.walk_animation;
  else if (std::strcmp(name, "StandAnimation") == 0) name = g.stand_animation;
  else if (std::strcmp(name, "ReturnAnimation") == 0) name = g.return_animation;
  else if (std::strlen(name) == 16 && ascii::EqualsNoCase(name, "FidgetAnimation1")) name = FidgetName(g, '1');
  else if (std::strlen(name) == 16 && ascii::EqualsNoCase(name, "FidgetAnimation2")) name = FidgetName(g, '2');
  // The name is built in a zeroed local buffer first, so a source that points into the destination
  // is still whole while it is read.
  char copy[kAnimationNameSize] = {};
  CopyAnimationName(copy, name);
  std::memcpy(out, copy, sizeof copy);
}

// Picks the animation that follows a one-shot. Without a finish name it is the one just played,
// which PlayAnimation reads as nothing to change back to. Only the walk and stand aliases are
// known here; other names are taken literally.
void ResolveFinish(const Guest& g, const char* finish, const char* played, char (&out)[kAnimationNameSize]) {
  const char* name = played;
  if (finish != nullptr) {
    if (std::strcmp(finish, "WalkAnimation") == 0) name = g.walk_animation;
    else if (std::strcmp(finish, "StandAnimation") == 0) name = g.stand_animation;
    else name = finish;
  }
  char copy[kAnimationNameSize] = {};
  CopyAnimationName(copy, name);
  std::memcpy(out, copy, sizeof copy);
}

// Does not return, so code after a call to it may rely on the pointers that were tested.
[[noreturn]] void NoSprite(const char* counter, const char* text) { fatal::UnhandledInput(counter, text); }

int MoodFrame(float happiness) {
  const double h = static_cast<double>(happiness) * 5.0;
  int frame = std::isfinite(h) && std::fabs(h) < 9.2e18 ? static_cast<int>(h) : 0;
  if (frame > 4) frame -= 1;
  return frame < 0 ? 0 : (frame > 4 ? 4 : frame);
}

float Zoom() {
  const float s = Services().zoom_scale ? Services().zoom_scale() : 1.0f;
  // A zero, negative, infinite or NaN scale falls back to 1, so the sizes derived from it stay
  // usable.
  return s > 0.0f && std::isfinite(s) ? s : 1.0f;
}

struct MarkerBox {
  int x, y, f;
};

// Scales the anchor and moves it left by half the marker's width. With zoom 2, the point (100, 80)
// gives f = 50, x = 150 and y = 160.
MarkerBox Box(int x0, int y0) {
  const float s = Zoom();
  const int f = static_cast<int>(25.0f * s);
  return {static_cast<int>(s * static_cast<float>(x0)) - f, static_cast<int>(s * static_cast<float>(y0)), f};
}

void Line(int x0, int y0, int x1, int y1, int rgb) {
  if (g_guestDrawSuppressed || GetGuestServices().draw_line == nullptr) return;
  // The colour is packed with red in the high byte: 0xFFFF00 is sent as 255, 255, 0.
  GetGuestServices().draw_line(x0, y0, x1, y1, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void Fill(int x, int y, int w, int h, int r, int g, int b) {
  if (g_guestDrawSuppressed || GetGuestServices().fill_rect == nullptr) return;
  GetGuestServices().fill_rect(x, y, w, h, r, g, b);
}

// The statistics bar's value of a filter kind; false for kinds without a bar.
bool StatValue(Guest& g, int kind, float& v, bool& high_is_good) {
  // Kinds that return inside the switch keep this value. Those that break, 5 to 9, reach the end,
  // where it becomes false because a high value is bad there.
  high_is_good = true;
  switch (kind) {
    case 1: v = g.happiness; return true;
    case 5: v = GuestSunburnSeverity(g); break;
    case 6: v = g.desires[kDesirePills]; break;
    case 7: v = g.drunk; break;
    case 8: v = g.desires[kDesireRelief]; break;
    case 9: v = g.food_ill; break;
    case 10: v = g.opinion[kPrice]; return true;
    case 11: v = g.opinion[kSafety]; return true;
    case 12: v = g.opinion[kCrowding]; return true;
    case 13: v = g.opinion[kBeauty]; return true;
    case 14: v = g.opinion[kCleanliness]; return true;
    case 15: v = g.opinion[kAttractiveness]; return true;
    case 16: v = g.opinion[kVariety]; return true;
    default: return false;
  }
  high_is_good = false;
  return true;
}

int Channel(double value) {
  const int c = static_cast<int>(value);
  return c < 0 ? 0 : (c > 255 ? 255 : c);
}

}  // namespace

// Starts an animation and returns its length, which also times the follow-up message. A looping
// call (loop not 0) just plays. A one-shot also stores the animation and the state to go back to,
// then posts a delayed message that brings the guest there.
float Guest::PlayAnimation(const char* name, unsigned reverse, int exit_state, unsigned loop, const char* finish) {
  GuestSprite* look = Look();
  if (look == nullptr) NoSprite("objects.guest-play-animation", "the guest has no sprite");
  g_play.Count();
  char n[kAnimationNameSize] = {};
  ResolveName(*this, name, n);
  // Reverse wins over loop, and only its low byte counts: 256 is the same as 0. The result is 1
  // for reverse, 2 for a forward one-shot and 0 for a forward loop.
  look->SetAnimType((reverse & 0xFFu) != 0 ? 1 : (loop == 0 ? 2 : 0));
  if (loop == 0) {
    // Must come after ResolveName, since this overwrites return_animation, which the
    // "ReturnAnimation" alias reads.
    ResolveFinish(*this, finish, n, return_animation);
    // An exit state of -1 means the present one. It is stored before the message below is sent, so
    // whatever that does to the state, the guest still returns to the earlier one.
    leave_state = exit_state == -1 ? static_cast<std::int32_t>(state) : exit_state;
    if (state != 21 && std::strcmp(return_animation, n) != 0) {
      messages::Message m = MessageToSelf(*this, 3, 21);
      Send(m);
    }
  }
  const float d = look->SetAnimByName(n, GameTime(), position);
  CopyAnimationName(current_animation, n);
  // A length of 0 or NaN becomes 1, so the delayed message has a usable delay.
  const float e = d != 0.0f && !std::isnan(d) ? d : 1.0f;
  // Nothing is posted when the guest would return to the state it is in and to the animation it
  // has just played.
  if (loop == 0 && (leave_state != static_cast<std::int32_t>(state) || std::strcmp(return_animation, n) != 0)) {
    messages::Message m = MessageToSelf(*this, 3, leave_state);
    m.flags = 1;
    SendDelayed(m, e);
  }
  return e;
}

void Guest::RandomizePalette() {
  GuestSprite* look = Look();
  const bool female = IsFemale();
  // A female guest needs no sprite name, because only the choice between the male groups below
  // reads it.
  if (look == nullptr || def == nullptr || (!female && look->SpriteName() == nullptr))
    NoSprite("objects.guest-randomise-pallete", "the guest has no sprite or definition");
  const int a = female ? 4 : (ascii::EqualsNoCase(look->SpriteName(), "fat_bloke") ? 3 : 6);
  // Palettes come in blocks of ten. One of 4, 3 or 6 blocks is drawn, and g becomes its first
  // index: block 2 gives 20.
  int g = static_cast<int>(static_cast<unsigned>(game::Rand()) % static_cast<unsigned>(a)) * 10;
  const int c = look->PaletteCount();
  if (def->colour != 0) {
    look->SetPalette(g + 1 < c ? g + 1 : c - 1);
  } else {
    // Without a fixed colour, a second draw picks entries 2 to 8 of the block: block 20 and a
    // remainder of 5 give palette 27. A guest with a colour takes entry 1 and uses a single draw.
    // Both are held to the last palette there is.
    g += static_cast<int>(static_cast<unsigned>(game::Rand()) % 7u) + 2;
    look->SetPalette(g < c ? g : c - 1);
  }
  g_palette.Count();
}

void Guest::RandomizeAttachedPalette() {
  if (!attached) {
    g_attached_palette.Count();
    return;
  }
  constexpr const char* kCounter = "objects.guest-randomise-attached-pallete";
  constexpr const char* kText = "the attached sprite has no name or palette";
  const char* attached_name = attached->SpriteName();
  if (attached_name == nullptr) NoSprite(kCounter, kText);
  int m = attached->PaletteCount();
  if (ascii::EqualsNoCase(attached_name, "luggage")) {
    GuestSprite* look = Look();
    if (look == nullptr) NoSprite(kCounter, kText);
    // A guest on its last palette gets luggage on its last palette too, without a random draw.
    if (look->Palette() == look->PaletteCount() - 1) {
      attached->SetPalette(attached->PaletteCount() - 1);
      g_attached_palette.Count();
      return;
    }
    // For other guests the luggage's last palette is left out of the draw, which keeps it for the
    // match above.
    m = attached->PaletteCount() - 1;
  }
  // Guards the remainder below against a division by zero. Luggage with a single palette ends here
  // too unless the match above applied.
  if (m <= 0) NoSprite(kCounter, kText);
  attached->SetPalette(static_cast<int>(static_cast<unsigned>(game::Rand()) % static_cast<unsigned>(m)));
  g_attached_palette.Count();
}

namespace {
// Gives a tone on one scale. Negative sunburn maps to values above 1, so -0.4 gives 1.4, up to 2.
// Otherwise the tone grows with the time since arrival and reaches 1 after 72 hours: arriving on
// day 1 at 10 and drawn on day 2 at 22 makes 36 hours, or 0.5.
float ToneOf(const Guest& g) {
  if (g.sunburn < 0.0f) {
    const double v = 1.0 - static_cast<double>(g.sunburn);
    return v < 2.0 ? static_cast<float>(v) : 2.0f;
  }
  const double hours = (static_cast<double>(DayTime()) - g.time_arrived) + (GameDay() - g.day_arrived) * 24.0;
  const double v = hours * static_cast<double>(1.0f / 72.0f);
  return v < 1.0 ? static_cast<float>(v) : 1.0f;
}
}  // namespace

float GuestPaletteTone(Guest& g) {
  // Counts the call and leaves the work to ToneOf, which Draw calls directly so that drawing does
  // not raise this counter.
  g_tone.Count();
  return ToneOf(g);
}

bool GuestIsApproachable(Guest& g) {
  g_approachable.Count();
  return g.state == 12 || g.state == 13 || g.state == 58;
}

void Guest::Draw() {
  g_draw.Count();
  if (inside_building) return;
  GuestSprite* look = Look();
  const float now = GameTime();
  // The carried sprite is drawn before the guest's own.
  if (attached) {
    const int dirs = attached->AnimationDirections();
    const int own = look ? look->Dir() : 0;
    // The carried sprite may have fewer directions than the guest, so the index is held to its
    // last one: direction 7 with four directions becomes 3.
    attached->SetDir(own < dirs - 1 ? own : dirs - 1);
    const float at[3] = {
        static_cast<float>(static_cast<double>(position[0]) - static_cast<std::uint32_t>(attached_offset_x)),
        static_cast<float>(static_cast<double>(position[1]) - static_cast<std::uint32_t>(attached_offset_y)),
        position[2]};
    if (!g_guestDrawSuppressed) attached->DrawInWorldAt(at, now);
  }
  if (look == nullptr || g_guestDrawSuppressed) return;
  // The developer flag passes 1 in place of the guest's own topless value and leaves the field
  // unchanged.
  const bool developer = GetGuestServices().developer_flag && GetGuestServices().developer_flag();
  look->DrawToned(position, now, ToneOf(*this), food_ill, developer ? 1 : topless);
}

// Asks the processor to load the fields that Draw and the overlay tests will read. These are hints
// without effect on the result, and a null sprite address does no harm in them. Objects that are
// not guests are passed over.
void PrefetchGuestDraw(const Base& object) {
  const Guest* g = ClassCast<Guest>(object);
  if (g == nullptr) return;
  __builtin_prefetch(g->sprite.get());
  __builtin_prefetch(&g->inside_building);
  __builtin_prefetch(&g->attached);
  __builtin_prefetch(&g->action_state);
  __builtin_prefetch(&g->sunburn);
  __builtin_prefetch(&g->food_ill);
  __builtin_prefetch(&g->mood_icon);
  __builtin_prefetch(&g->topless);
}

// Finds the point the overlay parts hang from, in screen units before zoom; callers scale it
// themselves. It starts from the projected position, adds the sprite's offsets and moves on to the
// first opaque pixel. If none is found, that last shift is left out.
void GuestOverlayAnchor(Guest& g, int& x, int& y) {
  std::int32_t screen[2] = {};
  if (Services().world_to_screen) Services().world_to_screen(g.position, screen);
  x = screen[0] + (g.sprite ? g.sprite->DrawOffsetX() : 0);
  y = screen[1] + (g.Look() ? g.Look()->AnimationHotspotY() : 0);
  std::int32_t ox = 0, oy = 0;
  if (g.sprite && g.sprite->FindFirstOpaque(ox, oy)) {
    x += ox;
    y += oy;
  }
}

namespace {
bool OverlayHidden(const Guest& g) { return g.state == 43 || (g.state == 41 && g.action_state == 14); }
bool ShowsMarker(const Guest& g) { return (g.select_level == 1 || g.select_level == 2) && g.mood_icon; }
bool ShowsStatBar() { return GetGuestServices().gui_context && GetGuestServices().gui_context(7) != 0; }
bool ShowsBubble(const Guest& g) { return g.mood_icon_time > 0.0f && g.thought_bubble; }
}  // namespace

// Repeats the tests of DrawOverlay without drawing or counting. A new overlay part needs its test
// in both places, or a guest showing only that part would report none.
bool Guest::HasOverlay() const {
  return !OverlayHidden(*this) && (ShowsMarker(*this) || ShowsStatBar() || ShowsBubble(*this));
}

void Guest::DrawOverlay() {
  g_overlay.Count();
  if (OverlayHidden(*this)) return;
  int x = 0, y = 0;
  if (ShowsMarker(*this)) {
    GuestOverlayAnchor(*this, x, y);
    GuestDrawSelectionMarker(x, y, *mood_icon, happiness);
  }
  if (ShowsStatBar()) {
    GuestOverlayAnchor(*this, x, y);
    GuestDrawStatBar(*this, x, y);
  }
  if (ShowsBubble(*this)) {
    // The anchor is worked out again for each part, since x and y are still 0 if no earlier part
    // was shown.
    GuestOverlayAnchor(*this, x, y);
    const float s = Zoom();
    const int bx = static_cast<int>(s * static_cast<float>(x)) - static_cast<int>(25.0f * s);
    // Places the bubble's bottom edge two pixels above the anchor: at zoom 1, an anchor of (100,
    // 80) and a frame 20 high give (75, 58).
    const int by = static_cast<int>(s * static_cast<float>(y)) - thought_bubble->AnimationFrameHeight() - 2;
    if (!g_guestDrawSuppressed) thought_bubble->DrawClipped(bx, by, 0xFFFF, 999999.0f);
  }
}

// Draws four corner brackets in two tones, with the mood icon inside the top left one. At zoom 1
// the anchor (100, 80) gives f = 25, a left edge of 75, a right edge of 125, a top of 55 and a
// bottom of 142, and arms that reach 17 from the corner.
void GuestDrawSelectionMarker(int x0, int y0, GuestSprite& mood_icon, float happiness) {
  g_marker.Count();
  const MarkerBox box = Box(x0, y0);
  const float s = Zoom();
  const int X = box.x, f = box.f;
  const int h = static_cast<int>(17.0f * s);
  const int T = box.y - f;
  const int B = static_cast<int>(2.5 * f + box.y);
  const int R = X + 2 * f;
  constexpr int C1 = 0xFFFF00, C2 = 0xC9CA00;
  mood_icon.SetFrame(MoodFrame(happiness));
  Line(X + 1, T, X + h, T, C1);
  Line(X, T, X, T + h, C2);
  Line(X + 2, T + 1, X + h, T + 1, C2);
  Line(X + 1, T, X + 1, T + h, C1);
  if (!g_guestDrawSuppressed) mood_icon.DrawClipped(X + 4, T + 4, 0xFFFF, 999999.0f);
  Line(X, B, X + h, B, C2);
  Line(X, B, X, B - h, C2);
  Line(X + 1, B - 1, X + h, B - 1, C1);
  Line(X + 1, B - 1, X + 1, B - h, C1);
  Line(R, T, R - h, T, C1);
  Line(R, T, R, T + h, C1);
  Line(R - 1, T + 1, R - h, T + 1, C2);
  Line(R - 1, T + 1, R - 1, T + h, C2);
  Line(R, B, R - h, B, C2);
  Line(R, B - 1, R, B - h, C1);
  Line(R, B - 1, R - h, B - 1, C1);
  Line(R - 1, B - 2, R - 1, B - h, C2);
}

void GuestDrawStatBar(Guest& g, int x0, int y0) {
  g_stat_bar.Count();
  const MarkerBox box = Box(x0, y0);
  const int kind = GetGuestServices().gui_context ? GetGuestServices().gui_context(1) : 0;
  float v = 0.0f;
  bool good = true;
  // A kind without a bar shows the mood icon instead, at the place where the selection marker puts
  // it. Without a GUI callback the kind is 0 and also ends here.
  if (!StatValue(g, kind, v, good)) {
    if (g.mood_icon) {
      g.mood_icon->SetFrame(MoodFrame(g.happiness));
      if (!g_guestDrawSuppressed) g.mood_icon->DrawClipped(box.x + 4, box.y - box.f + 4, 0xFFFF, 999999.0f);
    }
    return;
  }
  // Values outside 0..1 (scripts and saves set them freely) draw as the nearest end.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  int green, red;
  if (good) {
    // Runs from red through yellow to green: 0 gives red 255 and green 0, 0.25 gives green 100
    // with full red, 0.75 gives green 200 with red 127, and 1 has no red left.
    green = Channel(v < 0.5f ? static_cast<double>(v) * 400.0 : 200.0);
    red = Channel(v > 0.5f ? (1.0 - static_cast<double>(v)) * 510.0 : 255.0);
  } else {
    // The same scale mirrored, for values that are bad when high: 0.25 gives red 127 and green
    // 200, 0.75 gives red 255 and green 100.
    green = Channel(v > 0.5f ? (1.0 - static_cast<double>(v)) * 400.0 : 200.0);
    red = Channel(v < 0.5f ? static_cast<double>(v) * 510.0 : 255.0);
  }
  // The bar is 35 pixels wide at any zoom, and at least one pixel is coloured so that a value of 0
  // still shows. A value of 0.5 gives 17, and the pale rest below takes the other 18.
  int w = static_cast<int>(static_cast<double>(v) * 35.0);
  if (w <= 1) w = 1;
  Fill(box.x, box.y + 2 * box.f, w, 4, red, green, 0);
  Fill(box.x + w, box.y + 2 * box.f, 35 - w, 4, 220, 232, 255);
}

}  // namespace vux::object
