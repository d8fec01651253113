/*
 * Draws every picture of the demo in code: small icons, buildings, GUI sprites, full-screen
 * backgrounds and the mouse cursor. The icon drawer is the base layer: building signs, button
 * faces, scenery thumbnails and the title screen call it with a name, and a building picture is in
 * turn scaled into thumbnails or pasted into the menu background. GUI sprites are returned as
 * named sets of pictures in which the position of a picture is its meaning (button state, mood,
 * icon number), so the order of the loops matters. Screens and the cursor are returned as encoded
 * TGA bytes. The state kept between calls is the set of opened fonts and the list of building
 * keys, both built on first use and constant afterwards.
 */
#include "demo_pictures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "convert_testsupport/fixture_demo_gui.h"

namespace vux::testsupport::demo_pictures {

namespace {

constexpr double kPi = 3.141592653589793;

// The demo's colours.
constexpr Rgb kSea = RgbOf(42, 111, 176), kSeaDark = RgbOf(24, 70, 120), kSand = RgbOf(244, 235, 208),
              kSandDark = RgbOf(214, 196, 150), kBorder = RgbOf(120, 92, 52), kInk = RgbOf(30, 42, 56),
              kWhite = RgbOf(255, 255, 255), kGold = RgbOf(255, 215, 90), kGreen = RgbOf(64, 160, 80),
              kRed = RgbOf(200, 60, 50), kGrey = RgbOf(150, 150, 150);

// Widens byte by byte, one UTF-16 unit for each char. That is right for ASCII such as the scenario
// numbers it is used for; a multi-byte UTF-8 character would come out as several wrong units.
std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

// Opens the six faces on the first call and keeps them for the life of the process. A face that
// cannot be opened is not fatal: the code here tests the pointer before it writes, so a missing
// font leaves out the words and still gives the picture.
const Faces& DemoFaces() {
  static const Faces faces = [] {
    Faces f;
    // All the calls share one error string, so it cannot tell by itself which face it belongs to;
    // test the face pointers for that.
    f.body = DemoFace::Open(kDejaVuSans, 13, f.error);
    f.bold = DemoFace::Open(kDejaVuSansBold, 13, f.error);
    f.title = DemoFace::Open(kDejaVuSansBold, 16, f.error);
    f.small = DemoFace::Open(kDejaVuSans, 11, f.error);
    f.big = DemoFace::Open(kDejaVuSansBold, 28, f.error);
    f.huge = DemoFace::Open(kDejaVuSansBold, 56, f.error);
    return f;
  }();
  return faces;
}

// ---------------------------------------------------------------------------
// Icons

void DrawIcon(Picture& p, std::string_view icon, double cx, double cy, double size, Rgb c) {
  // Shapes are given as fractions of half the size around the centre (cx, cy), so an icon scales
  // with `size` and stays mostly within cx - s to cx + s. Later shapes paint over earlier ones. A
  // name that matches no branch draws nothing and reports nothing, so a misspelt icon shows as an
  // empty face.
  const double s = size / 2;
  // Stroke width is a tenth of the size but at least 1.5 pixels, so small icons stay readable:
  // size 40 gives 4, while size 8.68 (a 16 x 14 button) would give 0.87 and is raised to 1.5.
  const double t = std::max(1.5, size / 10);
  auto tri = [&](double x0, double y0, double x1, double y1, double x2, double y2) {
    p.Polygon({{x0, y0}, {x1, y1}, {x2, y2}}, c);
  };
  if (icon == "close") {
    p.Line(cx - s * 0.6, cy - s * 0.6, cx + s * 0.6, cy + s * 0.6, t, c);
    p.Line(cx + s * 0.6, cy - s * 0.6, cx - s * 0.6, cy + s * 0.6, t, c);
  } else if (icon == "build" || icon == "hammer") {
    // The handle keeps its own brown whatever `c` is; the head below takes `c`. Several icons
    // (tree, bolt, sun, flower) ignore `c` altogether, so a caller cannot tint them.
    p.Line(cx - s * 0.6, cy + s * 0.7, cx + s * 0.3, cy - s * 0.2, t * 1.2, RgbOf(150, 100, 50));
    p.Polygon({{cx - s * 0.1, cy - s * 0.8}, {cx + s * 0.8, cy + s * 0.1}, {cx + s * 0.55, cy + s * 0.35},
               {cx - s * 0.35, cy - s * 0.55}},
              c);
  } else if (icon == "tree") {
    // Fill takes whole pixels, so its corners are cut to integers, while Disc, Line and Polygon
    // keep the fractions. At small sizes a filled part can therefore sit up to a pixel off the
    // round parts beside it.
    p.Fill(static_cast<int>(cx - t / 2), static_cast<int>(cy), static_cast<int>(cx + t / 2),
           static_cast<int>(cy + s * 0.9), RgbOf(130, 90, 40));
    p.Disc(cx, cy - s * 0.2, s * 0.6, RgbOf(60, 170, 80));
    p.Disc(cx - s * 0.35, cy + s * 0.05, s * 0.35, RgbOf(40, 140, 60));
  } else if (icon == "staff" || icon == "guests") {
    // "guests" is the "staff" figure drawn twice, 0.35 s to either side of the centre; a single
    // figure stands on the centre.
    const int n = icon == "guests" ? 2 : 1;
    for (int i = 0; i < n; ++i) {
      const double x = cx + (n == 2 ? (i == 0 ? -s * 0.35 : s * 0.35) : 0);
      p.Disc(x, cy - s * 0.45, s * 0.28, c);
      p.Polygon({{x - s * 0.4, cy + s * 0.8}, {x - s * 0.35, cy - s * 0.05}, {x + s * 0.35, cy - s * 0.05},
                 {x + s * 0.4, cy + s * 0.8}},
                c);
    }
    // The cap band must come after the head: the head's disc reaches up to cy - 0.73 s, and the
    // band from 0.78 s to 0.62 s above the centre covers its top.
    if (icon == "staff") p.Fill(static_cast<int>(cx - s * 0.45), static_cast<int>(cy - s * 0.78),
                                static_cast<int>(cx + s * 0.45), static_cast<int>(cy - s * 0.62), kGold);
  } else if (icon == "house") {
    tri(cx - s * 0.9, cy - s * 0.05, cx, cy - s * 0.85, cx + s * 0.9, cy - s * 0.05);
    p.Fill(static_cast<int>(cx - s * 0.65), static_cast<int>(cy - s * 0.1), static_cast<int>(cx + s * 0.65),
           static_cast<int>(cy + s * 0.8), c);
    p.Fill(static_cast<int>(cx - s * 0.15), static_cast<int>(cy + s * 0.25), static_cast<int>(cx + s * 0.15),
           static_cast<int>(cy + s * 0.8), kSeaDark);
  } else if (icon == "boat" || icon == "anchor") {
    p.Polygon({{cx - s * 0.9, cy + s * 0.1}, {cx + s * 0.9, cy + s * 0.1}, {cx + s * 0.6, cy + s * 0.6},
               {cx - s * 0.6, cy + s * 0.6}},
              c);
    p.Fill(static_cast<int>(cx - s * 0.3), static_cast<int>(cy - s * 0.4), static_cast<int>(cx + s * 0.35),
           static_cast<int>(cy + s * 0.1), c);
    p.Fill(static_cast<int>(cx - s * 0.05), static_cast<int>(cy - s * 0.8), static_cast<int>(cx + s * 0.1),
           static_cast<int>(cy - s * 0.4), kRed);
  } else if (icon == "coin") {
    p.Disc(cx, cy, s * 0.8, kGold);
    p.Ring(cx, cy, s * 0.8, t * 0.7, RgbOf(170, 120, 20));
    // The sign comes from the fixed bold face with a fixed drop of 5 pixels, so unlike the disc it
    // does not grow or shrink with `size`. Without the font the coin stays blank.
    if (const auto& f = DemoFaces().bold) p.Text(*f, static_cast<int>(cx), static_cast<int>(cy + 5), u"$", kInk, 2);
  } else if (icon == "island") {
    p.Disc(cx, cy + s * 0.2, s * 0.8, RgbOf(230, 210, 150));
    p.Disc(cx, cy + s * 0.1, s * 0.55, RgbOf(70, 160, 70));
    p.Line(cx + s * 0.2, cy + s * 0.1, cx + s * 0.3, cy - s * 0.7, t, RgbOf(130, 90, 40));
    p.Disc(cx + s * 0.3, cy - s * 0.75, s * 0.25, RgbOf(40, 140, 60));
  } else if (icon == "bolt") {
    p.Polygon({{cx + s * 0.2, cy - s * 0.9}, {cx - s * 0.5, cy + s * 0.1}, {cx - s * 0.05, cy + s * 0.1},
               {cx - s * 0.25, cy + s * 0.9}, {cx + s * 0.5, cy - s * 0.15}, {cx + s * 0.05, cy - s * 0.15}},
              kGold);
  } else if (icon == "flag") {
    p.Fill(static_cast<int>(cx - s * 0.55), static_cast<int>(cy - s * 0.85), static_cast<int>(cx - s * 0.4),
           static_cast<int>(cy + s * 0.85), c);
    p.Polygon({{cx - s * 0.4, cy - s * 0.85}, {cx + s * 0.7, cy - s * 0.5}, {cx - s * 0.4, cy - s * 0.1}}, kRed);
  } else if (icon == "note") {
    p.Disc(cx - s * 0.3, cy + s * 0.5, s * 0.3, c);
    p.Fill(static_cast<int>(cx - s * 0.05), static_cast<int>(cy - s * 0.8), static_cast<int>(cx + s * 0.05),
           static_cast<int>(cy + s * 0.5), c);
    p.Polygon({{cx, cy - s * 0.8}, {cx + s * 0.6, cy - s * 0.5}, {cx + s * 0.6, cy - s * 0.25}, {cx, cy - s * 0.55}},
              c);
  } else if (icon == "gear") {
    // Eight spokes, 45 degrees apart, run from the centre to 0.85 s. The disc of 0.6 s drawn next
    // hides their inner part, so just the ends from 0.6 s to 0.85 s remain as teeth.
    for (int i = 0; i < 8; ++i) {
      const double a = i * kPi / 4;
      p.Line(cx, cy, cx + std::cos(a) * s * 0.85, cy + std::sin(a) * s * 0.85, t * 1.6, c);
    }
    p.Disc(cx, cy, s * 0.6, c);
    // The hole is painted in the dark sea colour, not cut out, so these pixels stay opaque on any
    // background.
    p.Disc(cx, cy, s * 0.25, kSeaDark);
  } else if (icon == "camera") {
    p.Fill(static_cast<int>(cx - s * 0.85), static_cast<int>(cy - s * 0.4), static_cast<int>(cx + s * 0.85),
           static_cast<int>(cy + s * 0.6), c);
    p.Fill(static_cast<int>(cx - s * 0.3), static_cast<int>(cy - s * 0.65), static_cast<int>(cx + s * 0.3),
           static_cast<int>(cy - s * 0.4), c);
    p.Disc(cx, cy + s * 0.1, s * 0.38, kSeaDark);
    p.Disc(cx, cy + s * 0.1, s * 0.2, RgbOf(140, 190, 240));
  } else if (icon == "list") {
    for (int i = 0; i < 3; ++i) {
      // The rows are 0.55 s apart and centred on cy: -0.55 s, 0 and +0.55 s.
      const double y = cy - s * 0.55 + i * s * 0.55;
      p.Disc(cx - s * 0.65, y, s * 0.12, c);
      p.Line(cx - s * 0.35, y, cx + s * 0.8, y, t, c);
    }
  } else if (icon == "play" || icon == "fast" || icon == "faster" || icon == "next" || icon == "prev" ||
             icon == "right" || icon == "left") {
    // One branch serves all the arrows: the name sets how many triangles are drawn and which way
    // they point.
    const int n = icon == "faster" ? 3 : icon == "fast" || icon == "next" || icon == "prev" ? 2 : 1;
    const bool back = icon == "prev" || icon == "left";
    // The triangles share a fixed width of 1.2 s, so the icon is as wide with three as with one.
    // With s = 10, "faster" gets three of 4 pixels each, starting at cx - 6, cx - 2 and cx + 2.
    const double w = s * 1.2 / n;
    for (int i = 0; i < n; ++i) {
      const double x0 = cx - s * 0.6 + i * w;
      // Pointing back, the tip is at the left end x0 and the base at x0 + w; pointing forward it
      // is the other way round.
      if (back) tri(x0 + w, cy - s * 0.6, x0, cy, x0 + w, cy + s * 0.6);
      else tri(x0, cy - s * 0.6, x0 + w, cy, x0, cy + s * 0.6);
    }
  } else if (icon == "pause") {
    p.Fill(static_cast<int>(cx - s * 0.5), static_cast<int>(cy - s * 0.6), static_cast<int>(cx - s * 0.15),
           static_cast<int>(cy + s * 0.6), c);
    p.Fill(static_cast<int>(cx + s * 0.15), static_cast<int>(cy - s * 0.6), static_cast<int>(cx + s * 0.5),
           static_cast<int>(cy + s * 0.6), c);
  } else if (icon == "stop") {
    p.Fill(static_cast<int>(cx - s * 0.5), static_cast<int>(cy - s * 0.5), static_cast<int>(cx + s * 0.5),
           static_cast<int>(cy + s * 0.5), c);
  } else if (icon == "plus" || icon == "minus") {
    p.Line(cx - s * 0.6, cy, cx + s * 0.6, cy, t * 1.3, c);
    if (icon == "plus") p.Line(cx, cy - s * 0.6, cx, cy + s * 0.6, t * 1.3, c);
  } else if (icon == "up" || icon == "down") {
    // y grows downwards, so -1 points up: the base then lies at cy + 0.3 s and the tip at cy - 0.5
    // s.
    const double d = icon == "up" ? -1 : 1;
    tri(cx - s * 0.6, cy - d * s * 0.3, cx + s * 0.6, cy - d * s * 0.3, cx, cy + d * s * 0.5);
  } else if (icon == "sun") {
    for (int i = 0; i < 8; ++i) {
      const double a = i * kPi / 4;
      p.Line(cx + std::cos(a) * s * 0.5, cy + std::sin(a) * s * 0.5, cx + std::cos(a) * s * 0.9,
             cy + std::sin(a) * s * 0.9, t, kGold);
    }
    p.Disc(cx, cy, s * 0.42, kGold);
  } else if (icon == "moon") {
    p.Disc(cx, cy, s * 0.7, RgbOf(240, 230, 170));
    // The crescent is made by painting a dark disc over the pale one, shifted up and to the right.
    // It covers and does not erase, so it blends in on a dark blue background.
    p.Disc(cx + s * 0.35, cy - s * 0.2, s * 0.6, kSeaDark);
  } else if (icon == "repeat") {
    p.Ring(cx, cy, s * 0.65, t, c);
    tri(cx + s * 0.35, cy - s * 0.9, cx + s * 0.85, cy - s * 0.55, cx + s * 0.3, cy - s * 0.35);
  } else if (icon == "shuffle") {
    p.Line(cx - s * 0.8, cy - s * 0.5, cx + s * 0.6, cy + s * 0.5, t, c);
    p.Line(cx - s * 0.8, cy + s * 0.5, cx + s * 0.6, cy - s * 0.5, t, c);
    // The heads' bases lie at 0.45 s and the lines end at 0.6 s, so each line runs into its
    // arrowhead and no gap shows between them.
    tri(cx + s * 0.9, cy + s * 0.5, cx + s * 0.45, cy + s * 0.2, cx + s * 0.45, cy + s * 0.8);
    tri(cx + s * 0.9, cy - s * 0.5, cx + s * 0.45, cy - s * 0.2, cx + s * 0.45, cy - s * 0.8);
  } else if (icon == "check") {
    p.Line(cx - s * 0.6, cy, cx - s * 0.15, cy + s * 0.5, t * 1.4, c);
    p.Line(cx - s * 0.15, cy + s * 0.5, cx + s * 0.7, cy - s * 0.6, t * 1.4, c);
  } else if (icon == "broom") {
    p.Line(cx + s * 0.6, cy - s * 0.8, cx - s * 0.1, cy + s * 0.2, t, RgbOf(150, 100, 50));
    p.Polygon(
        {{cx - s * 0.3, cy}, {cx + s * 0.1, cy + s * 0.35}, {cx - s * 0.4, cy + s * 0.9}, {cx - s * 0.9, cy + s * 0.5}},
        kGold);
  } else if (icon == "spanner") {
    p.Line(cx - s * 0.6, cy + s * 0.6, cx + s * 0.3, cy - s * 0.3, t * 1.4, c);
    p.Ring(cx + s * 0.45, cy - s * 0.45, s * 0.35, t * 1.2, c);
  } else if (icon == "smile") {
    p.Disc(cx, cy, s * 0.85, kGold);
    p.Disc(cx - s * 0.3, cy - s * 0.2, s * 0.1, kInk);
    p.Disc(cx + s * 0.3, cy - s * 0.2, s * 0.1, kInk);
    for (int i = 0; i <= 8; ++i) {
      // Nine dots run from 27 to 153 degrees. With y growing downwards a positive sine lies below
      // the centre, so this is a smile: the middle dot (i = 4) is at 90 degrees, the lowest point,
      // cy + 0.45 s.
      const double a = kPi * (0.15 + 0.7 * i / 8.0);
      p.Disc(cx + std::cos(a) * s * 0.5, cy + std::sin(a) * s * 0.45, t * 0.5, kInk);
    }
  } else if (icon == "ring") {
    p.Ring(cx, cy, s * 0.8, s * 0.35, kRed);
    for (int i = 0; i < 4; ++i) {
      // The four white bands sit on the diagonals, at 45, 135, 225 and 315 degrees. They run from
      // 0.45 s to 0.8 s, which is the ring's radius of 0.8 s less its width of 0.35 s.
      const double a = kPi / 4 + i * kPi / 2;
      p.Line(cx + std::cos(a) * s * 0.45, cy + std::sin(a) * s * 0.45, cx + std::cos(a) * s * 0.8,
             cy + std::sin(a) * s * 0.8, t * 1.6, kWhite);
    }
  } else if (icon == "badge") {
    p.Polygon({{cx, cy - s * 0.9}, {cx + s * 0.75, cy - s * 0.55}, {cx + s * 0.6, cy + s * 0.4}, {cx, cy + s * 0.9},
               {cx - s * 0.6, cy + s * 0.4}, {cx - s * 0.75, cy - s * 0.55}},
              RgbOf(60, 80, 140));
    p.Disc(cx, cy - s * 0.05, s * 0.3, kGold);
  } else if (icon == "bed") {
    p.Fill(static_cast<int>(cx - s * 0.85), static_cast<int>(cy), static_cast<int>(cx + s * 0.85),
           static_cast<int>(cy + s * 0.35), c);
    p.Fill(static_cast<int>(cx - s * 0.85), static_cast<int>(cy - s * 0.5), static_cast<int>(cx - s * 0.65),
           static_cast<int>(cy + s * 0.7), c);
    p.Disc(cx - s * 0.35, cy - s * 0.2, s * 0.2, c);
  } else if (icon == "glass") {
    p.Polygon({{cx - s * 0.45, cy - s * 0.7}, {cx + s * 0.45, cy - s * 0.7}, {cx + s * 0.3, cy + s * 0.8},
               {cx - s * 0.3, cy + s * 0.8}},
              kGold);
    p.Fill(static_cast<int>(cx - s * 0.45), static_cast<int>(cy - s * 0.85), static_cast<int>(cx + s * 0.45),
           static_cast<int>(cy - s * 0.6), kWhite);
  } else if (icon == "burger") {
    p.Disc(cx, cy - s * 0.2, s * 0.65, RgbOf(220, 160, 70));
    p.Fill(static_cast<int>(cx - s * 0.75), static_cast<int>(cy), static_cast<int>(cx + s * 0.75),
           static_cast<int>(cy + s * 0.2), RgbOf(110, 60, 30));
    p.Fill(static_cast<int>(cx - s * 0.7), static_cast<int>(cy + s * 0.2), static_cast<int>(cx + s * 0.7),
           static_cast<int>(cy + s * 0.45), RgbOf(220, 160, 70));
    p.Fill(static_cast<int>(cx - s * 0.75), static_cast<int>(cy - s * 0.05), static_cast<int>(cx + s * 0.75),
           static_cast<int>(cy), kGreen);
  } else if (icon == "cone") {
    tri(cx - s * 0.4, cy - s * 0.1, cx + s * 0.4, cy - s * 0.1, cx, cy + s * 0.9);
    p.Disc(cx, cy - s * 0.35, s * 0.42, RgbOf(250, 190, 210));
  } else if (icon == "gift") {
    p.Fill(static_cast<int>(cx - s * 0.7), static_cast<int>(cy - s * 0.3), static_cast<int>(cx + s * 0.7),
           static_cast<int>(cy + s * 0.8), kRed);
    p.Fill(static_cast<int>(cx - s * 0.1), static_cast<int>(cy - s * 0.3), static_cast<int>(cx + s * 0.1),
           static_cast<int>(cy + s * 0.8), kGold);
    p.Disc(cx - s * 0.25, cy - s * 0.45, s * 0.2, kGold);
    p.Disc(cx + s * 0.25, cy - s * 0.45, s * 0.2, kGold);
  } else if (icon == "bag") {
    p.Fill(static_cast<int>(cx - s * 0.6), static_cast<int>(cy - s * 0.3), static_cast<int>(cx + s * 0.6),
           static_cast<int>(cy + s * 0.85), RgbOf(180, 130, 70));
    p.Ring(cx, cy - s * 0.35, s * 0.35, t, c);
  } else if (icon == "star") {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 10; ++i) {
      // Ten corners 36 degrees apart, starting straight up at -90 degrees. Even ones are the tips
      // at 0.9 s and odd ones the notches at 0.38 s, which gives five points with one on top.
      const double a = -kPi / 2 + i * kPi / 5;
      const double r = i % 2 == 0 ? s * 0.9 : s * 0.38;
      pts.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    p.Polygon(pts, kGold);
  } else if (icon == "wc") {
    if (const auto& f = DemoFaces().bold) p.Text(*f, static_cast<int>(cx), static_cast<int>(cy + 5), u"WC", c, 2);
  } else if (icon == "umbrella") {
    p.Polygon({{cx - s * 0.9, cy}, {cx - s * 0.5, cy - s * 0.55}, {cx, cy - s * 0.75}, {cx + s * 0.5, cy - s * 0.55},
               {cx + s * 0.9, cy}},
              kRed);
    p.Line(cx, cy, cx, cy + s * 0.85, t, c);
  } else if (icon == "flower") {
    for (int i = 0; i < 5; ++i) {
      // Five petals, 72 degrees apart, circle a point 0.2 s above the centre, which leaves room
      // for the stem below. The gold middle is drawn after them to cover where they meet.
      const double a = i * 2 * kPi / 5;
      p.Disc(cx + std::cos(a) * s * 0.4, cy - s * 0.2 + std::sin(a) * s * 0.4, s * 0.28, RgbOf(240, 120, 170));
    }
    p.Disc(cx, cy - s * 0.2, s * 0.2, kGold);
    p.Line(cx, cy + s * 0.1, cx, cy + s * 0.9, t, kGreen);
  } else if (icon == "bench") {
    p.Fill(static_cast<int>(cx - s * 0.8), static_cast<int>(cy - s * 0.3), static_cast<int>(cx + s * 0.8),
           static_cast<int>(cy - s * 0.1), RgbOf(150, 100, 50));
    p.Fill(static_cast<int>(cx - s * 0.8), static_cast<int>(cy + s * 0.05), static_cast<int>(cx + s * 0.8),
           static_cast<int>(cy + s * 0.25), RgbOf(150, 100, 50));
    p.Line(cx - s * 0.6, cy + s * 0.25, cx - s * 0.6, cy + s * 0.7, t, kGrey);
    p.Line(cx + s * 0.6, cy + s * 0.25, cx + s * 0.6, cy + s * 0.7, t, kGrey);
  } else if (icon == "bin") {
    p.Polygon({{cx - s * 0.45, cy - s * 0.5}, {cx + s * 0.45, cy - s * 0.5}, {cx + s * 0.35, cy + s * 0.8},
               {cx - s * 0.35, cy + s * 0.8}},
              RgbOf(60, 120, 70));
    p.Fill(static_cast<int>(cx - s * 0.55), static_cast<int>(cy - s * 0.65), static_cast<int>(cx + s * 0.55),
           static_cast<int>(cy - s * 0.5), kInk);
  } else if (icon == "lamp") {
    p.Line(cx, cy - s * 0.5, cx, cy + s * 0.9, t, kInk);
    p.Disc(cx, cy - s * 0.6, s * 0.3, kGold);
  } else if (icon == "path") {
    p.Polygon({{cx - s * 0.9, cy}, {cx, cy - s * 0.5}, {cx + s * 0.9, cy}, {cx, cy + s * 0.5}}, RgbOf(225, 205, 160));
  } else if (icon == "grass") {
    p.Polygon({{cx - s * 0.9, cy}, {cx, cy - s * 0.5}, {cx + s * 0.9, cy}, {cx, cy + s * 0.5}}, RgbOf(80, 170, 80));
  } else if (icon == "billboard") {
    p.Fill(static_cast<int>(cx - s * 0.8), static_cast<int>(cy - s * 0.6), static_cast<int>(cx + s * 0.8),
           static_cast<int>(cy + s * 0.1), kWhite);
    p.Frame(static_cast<int>(cx - s * 0.8), static_cast<int>(cy - s * 0.6), static_cast<int>(cx + s * 0.8),
            static_cast<int>(cy + s * 0.1), kInk);
    p.Line(cx, cy + s * 0.1, cx, cy + s * 0.9, t, kInk);
  }
}

// ---------------------------------------------------------------------------
// Buildings

BuildingLook LookOf(std::string_view key) {
  // Finds a building's wall colour, roof colour and sign icon by its key. The comparison is exact
  // and case-sensitive: "BEACHBAR" is found, "BeachBar" falls through to the default look.
  struct Entry {
    std::string_view key;
    BuildingLook look;
  };
  // The third value must be a name that DrawIcon knows, or the sign stays blank. The keys are the
  // same eighteen as in IconBuildings; one added there but not here still works, with the default
  // look.
  static constexpr Entry kLooks[] = {
      {"HOTEL", {RgbOf(245, 232, 210), RgbOf(190, 60, 50), "bed"}},
      {"BEACHBAR", {RgbOf(230, 200, 150), RgbOf(240, 140, 40), "glass"}},
      {"FASTFOOD", {RgbOf(250, 240, 200), RgbOf(230, 190, 30), "burger"}},
      {"ICESTALL", {RgbOf(255, 240, 245), RgbOf(240, 130, 170), "cone"}},
      {"SOUVSHOP", {RgbOf(240, 225, 250), RgbOf(140, 80, 170), "gift"}},
      {"GENSTORE", {RgbOf(235, 240, 220), RgbOf(70, 140, 70), "bag"}},
      {"STAGE", {RgbOf(60, 40, 90), RgbOf(200, 40, 120), "star"}},
      {"LOO", {RgbOf(230, 240, 250), RgbOf(60, 130, 200), "wc"}},
      {"BEACHHUT", {RgbOf(250, 250, 250), RgbOf(50, 150, 220), "umbrella"}},
      {"POWERGEN", {RgbOf(180, 180, 185), RgbOf(90, 90, 100), "bolt"}},
      {"BUILDERYARD", {RgbOf(220, 200, 170), RgbOf(230, 150, 40), "hammer"}},
      {"CLEANERSHACK", {RgbOf(220, 235, 220), RgbOf(60, 150, 90), "broom"}},
      {"HANDYMAN", {RgbOf(210, 210, 220), RgbOf(100, 110, 140), "spanner"}},
      {"BAYWATCH", {RgbOf(250, 250, 250), RgbOf(210, 50, 40), "ring"}},
      {"REP", {RgbOf(250, 240, 210), RgbOf(250, 200, 40), "smile"}},
      {"SECURITY_POST", {RgbOf(210, 215, 235), RgbOf(50, 70, 130), "badge"}},
      {"WHARF", {RgbOf(160, 110, 60), RgbOf(120, 80, 40), "anchor"}},
      {"ACCOMBLK", {RgbOf(235, 225, 205), RgbOf(160, 70, 60), "bed"}},
  };
  for (const Entry& e : kLooks) {
    if (e.key == key) return e.look;
  }
  // An unknown key is no error: it gets grey walls, a darker grey roof and a house on the sign.
  return {RgbOf(220, 220, 220), RgbOf(120, 120, 120), "house"};
}

// Draws one building in slanted view into a new w x h picture, its footprint resting on the bottom
// edge. `built` 0 to 3 are the building site and 4 or more the finished house; `turn` picks the
// side shown. "WHARF" leaves before either is looked at, so a wharf looks the same at every stage
// and turn.
Picture BuildingPicture(std::string_view key, int tiles_w, int tiles_h, int w, int h, int built, double unit,
                        int turn) {
  Picture p(w, h);
  const BuildingLook look = LookOf(key);
  // The footprint's diamond at the bottom of the picture.
  const double cx = w / 2.0, base = h - 2.0;
  // Half the width and half the height of the footprint's diamond, about 2 to 1. A 2 x 2 building
  // at unit 16 gets hw = 16 * 4 / 2 + 2 = 34 and hh = 8 * 4 / 2 + 1 = 17. Just the sum of the
  // sides counts, so 1 x 3 has the same diamond as 2 x 2; the shorter side matters for the wall
  // height only.
  const double hw = unit * (tiles_w + tiles_h) / 2.0 + 2, hh = unit / 2.0 * (tiles_w + tiles_h) / 2.0 + 1;
  const double roof_rise = std::max(8.0, hh * 0.8);
  // The wanted wall height is cut to what the picture has room for. For 2 x 2 tiles, unit 16 and h
  // = 72 the wish is 14 + 12 = 26, but the room is 72 - 34 - 10 - 13.6 = 14.4. When the room
  // decides, the roof's peak ends exactly 8 pixels below the top edge. `h` must exceed 2 * hh + 10
  // + roof_rise, or no height is left.
  const double wall_h =
      std::min(h - 2 * hh - 10.0 - roof_rise, (14.0 + 6.0 * std::min(tiles_w, tiles_h)) * unit / 16.0);
  // The four corners of the footprint on the screen: `front` is the lowest point and `back` the
  // highest, because y grows downwards. Left and right lie at the same height.
  const std::pair<double, double> left{cx - hw, base - hh}, right{cx + hw, base - hh}, front{cx, base},
      back{cx, base - 2 * hh};
  if (key == "WHARF") {
    p.Polygon({back, right, front, left}, look.wall);
    for (int i = 1; i < 6; ++i) {
      // Five plank lines at sixths of the deck. Each joins a point on the left-back edge to the
      // point as far along the front-right edge, so they run parallel to the left-front edge.
      const double f = i / 6.0;
      p.Line(left.first + (back.first - left.first) * f, left.second + (back.second - left.second) * f,
             front.first + (right.first - front.first) * f, front.second + (right.second - front.second) * f, 1,
             look.roof);
    }
    // The sizes are full widths for DrawIcon: the smaller of half the deck's width and its whole
    // depth keeps the anchor on the deck.
    DrawIcon(p, "anchor", cx, base - hh, std::min(hw, 2 * hh), RgbOf(60, 60, 70));
    return p;
  }
  if (built < 4) {
    // The site: the footprint in sand with a scaffold as tall as the part built.
    p.Polygon({back, right, front, left}, RgbOf(200, 180, 130));
    // The scaffold rises by quarters of the final wall height: a quarter at `built` 0, the full
    // height at 3.
    const double up = wall_h * (built + 1) / 4.0;
    // Poles stand at the three corners in view; the back corner gets none.
    for (const auto& corner : {left, front, right}) {
      p.Line(corner.first, corner.second, corner.first, corner.second - up, 2, RgbOf(110, 110, 110));
    }
    p.Line(left.first, left.second - up, front.first, front.second - up, 1.5, RgbOf(110, 110, 110));
    p.Line(front.first, front.second - up, right.first, right.second - up, 1.5, RgbOf(110, 110, 110));
    // At stage 0 there are just the ground and the scaffold. From stage 1 the two visible walls
    // follow, up to 60 percent of the scaffold, in a greyed wall colour.
    if (built > 0) {
      p.Polygon({left, front, {front.first, front.second - up * 0.6}, {left.first, left.second - up * 0.6}},
                Mix(look.wall, RgbOf(120, 120, 120), 0.4));
      p.Polygon({front, right, {right.first, right.second - up * 0.6}, {front.first, front.second - up * 0.6}},
                Mix(look.wall, RgbOf(90, 90, 90), 0.5));
    }
    return p;
  }
  // Two walls in light and shade, a hipped roof and a sign with the icon.
  const Rgb lit = look.wall, shade = Mix(look.wall, RgbOf(60, 60, 70), 0.3);
  // The left wall takes the plain colour and the right one the darker mix, as if the light came
  // from the left.
  p.Polygon({left, front, {front.first, front.second - wall_h}, {left.first, left.second - wall_h}}, lit);
  p.Polygon({front, right, {right.first, right.second - wall_h}, {front.first, front.second - wall_h}}, shade);
  const double roof_top = base - 2 * hh - wall_h - roof_rise;
  // The eaves stick out 2 pixels to each side and hang 2 pixels lower in front, so that no gap
  // opens between the roof and the top of the walls.
  const std::pair<double, double> rl{left.first - 2, left.second - wall_h}, rf{front.first, front.second - wall_h + 2},
      rr{right.first + 2, right.second - wall_h}, rb{back.first, back.second - wall_h - 2};
  // The point at roof_top + hh lies on the vertical line from `rf` to the peak, so it adds no
  // area: each front face is in effect the triangle of a side corner, the front corner and the
  // peak.
  p.Polygon({rl, rf, {cx, roof_top + hh}, {cx, roof_top}}, look.roof);
  p.Polygon({rf, rr, {cx, roof_top}, {cx, roof_top + hh}}, Mix(look.roof, RgbOf(40, 30, 30), 0.3));
  // These two faces must come after the front ones. `rb` lies straight below the peak, inside the
  // area the front faces have filled, so the back faces show as bands along the roof's upper
  // edges; drawn first, they would vanish.
  p.Polygon({rl, {cx, roof_top}, rb}, Mix(look.roof, kWhite, 0.15));
  p.Polygon({rr, rb, {cx, roof_top}}, Mix(look.roof, RgbOf(40, 30, 30), 0.15));
  // Each turn shows another side: the door and the sign on the lit wall
  // (turn 0) or the shaded one (1), the back with the sign on the shaded
  // wall (2) or on the lit one (3); windows wherever no door is.
  const int door_wall = turn == 0 ? 0 : turn == 1 ? 1 : -1;
  // A turn outside 0 to 3 is not refused: it gives no door and the sign on the shaded wall, the
  // same view as turn 2.
  const int sign_wall = turn == 0 || turn == 3 ? 0 : 1;
  // A point `f` of the way along wall `side` (0 lit, 1 shaded) at its foot.
  const auto along = [&](int side, double f) {
    // Both walls are measured from left to right on the screen: the lit one from the left corner
    // to the front, the shaded one from the front to the right corner. With hw = 34, f = 0.8 on
    // the lit wall is at cx - 34 + 27.2 = cx - 6.8.
    const auto& a = side == 0 ? left : front;
    const auto& b = side == 0 ? front : right;
    return std::pair<double, double>{a.first + (b.first - a.first) * f, a.second + (b.second - a.second) * f};
  };
  for (int side = 0; side < 2; ++side) {
    // The wall's foot runs down to the right on the lit wall, up on the shaded one.
    const double slope = side == 0 ? 1.0 : -1.0;
    if (side == door_wall) {
      // 0.55 and 0.45 mirror each other: on either wall the door stands 0.45 of the wall's length
      // away from the front corner.
      const auto [door_x, door_y] = along(side, side == 0 ? 0.55 : 0.45);
      // Over its 6 pixels of width the door shifts by 3 * slope in height, the one-in-two slant of
      // the wall's foot. A change to the width needs the same change to the shift.
      p.Polygon({{door_x - 3, door_y - slope}, {door_x + 3, door_y + 2 * slope},
                 {door_x + 3, door_y - 12 + 2 * slope}, {door_x - 3, door_y - 12 - slope}},
                RgbOf(120, 80, 40));
    }
    // A wall with the door gets no window, a wall with the sign alone one, and a plain wall two.
    // The single window is at the far end from the sign: 0.8 against the sign's 0.25 on the lit
    // wall, 0.2 against 0.75 on the shaded one.
    const std::vector<double> windows =
        side == door_wall ? std::vector<double>{} : side == sign_wall ? std::vector<double>{side == 0 ? 0.8 : 0.2}
                                                                      : std::vector<double>{0.2, 0.8};
    for (const double f : windows) {
      const auto [wx, wy] = along(side, f);
      // Windows are sheared like the door: 6 pixels across, 3 up or down. They span 35 to 70
      // percent of the wall's height.
      const double d = 3 * slope;
      p.Polygon({{wx - 3, wy - wall_h * 0.35}, {wx + 3, wy - wall_h * 0.35 + d}, {wx + 3, wy - wall_h * 0.7 + d},
                 {wx - 3, wy - wall_h * 0.7}},
                RgbOf(150, 200, 240));
    }
  }
  // The sign is 18 pixels across at most and smaller on low walls: a wall of 14.4 gives 10.8, one
  // of 24 or more the full 18.
  const double sign = std::min(18.0, wall_h * 0.75);
  const double sx = along(sign_wall, sign_wall == 0 ? 0.25 : 0.75).first;
  // The height is taken from the wall's outer corner, not from its foot below the sign. Left and
  // right corners are level, so the sign hangs equally high on either wall.
  const double sy = (sign_wall == 0 ? left.second : right.second) - wall_h * 0.5 + 2;
  // The dark disc is one pixel larger in radius than the white one drawn over it, which leaves a
  // thin rim. It comes after the windows, so it would win where they touch.
  p.Disc(sx, sy, sign / 2 + 1, RgbOf(40, 40, 50));
  p.Disc(sx, sy, sign / 2, kWhite);
  DrawIcon(p, look.icon, sx, sy, sign * 0.8, kInk);
  return p;
}

// The position of a key is its icon number: BuildingIcon returns it, and the thumbnail, grey
// thumbnail and preview frames follow it. Add new keys at the end, since one put in between
// renumbers those behind it. Scenery icons start at 20, so numbers 18 and 19 are the last ones
// open to buildings.
const std::vector<std::string>& IconBuildings() {
  static const std::vector<std::string> keys = {"HOTEL",    "BEACHBAR", "FASTFOOD",     "ICESTALL", "SOUVSHOP",
                                                "GENSTORE", "STAGE",    "LOO",          "BEACHHUT", "POWERGEN",
                                                "BUILDERYARD", "CLEANERSHACK", "HANDYMAN", "BAYWATCH", "REP",
                                                "SECURITY_POST", "WHARF", "ACCOMBLK"};
  return keys;
}

int BuildingIcon(std::string_view key) {
  const auto& keys = IconBuildings();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  // An unknown key shares icon 0, the hotel's, so a result of 0 does not prove that the key was
  // found.
  return 0;
}

// ---------------------------------------------------------------------------
// GUI sprites

namespace {

// Distances from the centre on a grid of 128 x 128, whatever the size of the picture. They must
// keep growing in this order, because IslandPicture tests them one after the other.
constexpr double kLandRadius = 28.0, kBeachRadius = 34.0, kShallowRadius = 41.0;

// A button face of the control's size in one of its four states.
Picture ButtonFace(int w, int h, int state, bool round) {
  // State 0 is the normal face, 1 pressed or selected, 2 under the mouse and 3 disabled. Any other
  // value looks like 0.
  Picture p(w, h);
  Rgb top = RgbOf(70, 150, 215), bottom = RgbOf(28, 88, 150), border = RgbOf(16, 52, 92);
  // Swapping the gradient puts the dark end on top, which makes the button look pushed in; the
  // light line along the top edge is left out for the same reason.
  if (state == 1) std::swap(top, bottom);
  if (state == 2) {
    top = RgbOf(110, 185, 240);
    bottom = RgbOf(45, 115, 185);
  }
  if (state == 3) {
    top = RgbOf(170, 170, 170);
    bottom = RgbOf(120, 120, 120);
    border = RgbOf(90, 90, 90);
  }
  // A round face gets nearly half its shorter side as the corner radius, others a fixed 5 pixels.
  p.RoundRect(0, 0, w - 1, h - 1, round ? std::min(w, h) / 2 - 1 : 5, top, bottom, border);
  if (state != 1) p.Line(5, 2.5, w - 6, 2.5, 1, Mix(top, kWhite, 0.5));
  return p;
}

Picture IconButtonFace(int w, int h, int state, std::string_view icon) {
  Picture p = ButtonFace(w, h, state, false);
  // The icon moves one pixel right and down with the pressed face, so it seems to sink with it.
  const double shift = state == 1 ? 1 : 0;
  DrawIcon(p, icon, w / 2.0 + shift, h / 2.0 + shift, std::min(w, h) * 0.62, kWhite);
  return p;
}

// Stores the pictures as directions of an animation with one frame each; Frames below stores them
// as frames of a single direction. The game picks a picture by one or the other, so swapping the
// two helpers changes which picture is shown.
SpriteAnimPictures Directions(std::vector<Picture> pictures, const char* anim = "Image") {
  SpriteAnimPictures a{anim, std::move(pictures), 1};
  // The count is read from `a.pictures`, because the parameter has been moved from by now and its
  // size can no longer be relied on.
  a.directions = static_cast<int>(a.pictures.size());
  return a;
}

SpriteAnimPictures Frames(std::vector<Picture> pictures, const char* anim = "Image") {
  return SpriteAnimPictures{anim, std::move(pictures), 1};
}

// Chooses the kind of control by its name: "tab_" and "check_box" give two faces (off, on),
// "radio_" five frames, and everything else a button with four states. The first match wins, and a
// new kind of control needs its test before the button fallback at the end.
ArchiveSpriteFixture Control(const DemoGuiControl& c) {
  const std::string name = c.name;
  const std::string_view icon = c.icon;
  if (name.starts_with("tab_")) {
    std::vector<Picture> faces;
    for (const bool selected : {false, true}) {
      Picture p(c.width, c.height);
      // The box is drawn 6 pixels past the lower edge, so its bottom border and lower rounded
      // corners fall outside the picture and the tab is open towards the page below it.
      p.RoundRect(0, 0, c.width - 1, c.height + 6, 6, selected ? kSand : kSandDark,
                  selected ? kSand : Mix(kSandDark, kBorder, 0.3), kBorder);
      faces.push_back(std::move(p));
    }
    return PictureSprite(name, {Directions(std::move(faces))});
  }
  if (name == "check_box") {
    std::vector<Picture> faces;
    for (const bool checked : {false, true}) {
      Picture p(c.width, c.height);
      p.RoundRect(0, 0, c.width - 1, c.height - 1, 3, kWhite, RgbOf(225, 225, 225), kBorder);
      if (checked) DrawIcon(p, "check", c.width / 2.0, c.height / 2.0, c.width * 0.8, RgbOf(30, 120, 50));
      faces.push_back(std::move(p));
    }
    return PictureSprite(name, {Directions(std::move(faces))});
  }
  if (name.starts_with("radio_")) {
    // Frames: normal, hover, selected, disabled, disabled and selected.
    std::vector<Picture> faces;
    for (const int frame : {0, 1, 2, 3, 4}) {
      // Turns the frame number into a ButtonFace state: frames 0, 1, 2, 3, 4 give states 0, 2, 1,
      // 3, 3. Hover and selected change places compared with an ordinary button.
      const int state = frame == 1 ? 2 : frame == 2 ? 1 : frame >= 3 ? 3 : 0;
      Picture p =
          icon.empty() ? ButtonFace(c.width, c.height, state, false) : IconButtonFace(c.width, c.height, state, icon);
      // The gold frame marks selection, and for frame 4 it is the one thing that tells it from
      // frame 3, since both use the disabled face.
      if (frame == 2 || frame == 4) p.Frame(0, 0, c.width - 1, c.height - 1, kGold);
      faces.push_back(std::move(p));
    }
    return PictureSprite(name, {Frames(std::move(faces))});
  }
  std::vector<Picture> faces;
  // Ordinary buttons keep their states as four directions, unlike the radio buttons above, which
  // keep theirs as frames.
  for (int state = 0; state < 4; ++state) {
    faces.push_back(icon.empty() ? ButtonFace(c.width, c.height, state, false)
                                 : IconButtonFace(c.width, c.height, state, icon));
  }
  return PictureSprite(name, {Directions(std::move(faces))});
}

// A dialog background: sand with a border and the 30-pixel title band.
Picture Panel(int w, int h) {
  Picture p(w, h);
  p.RoundRect(0, 0, w - 1, h - 1, 8, kSand, Mix(kSand, kSandDark, 0.35), kBorder);
  Picture band(w, 30);
  // The band is drawn as a box 38 pixels high into a picture of 30, so the lower rounding is cut
  // off: round corners on top, a straight edge below.
  band.RoundRect(0, 0, w - 1, 37, 8, RgbOf(60, 130, 195), kSea, kSeaDark);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < w; ++x) {
      // Only the band's opaque pixels are copied, so its clear corners do not wipe out the panel's
      // own border there.
      if (band.Opaque(x, y)) p.Put(x, y, band.At(x, y));
    }
  }
  // The dividing line starts at 1 and ends at w - 2 to leave the panel's border standing on both
  // sides.
  p.Fill(1, 30, w - 2, 30, kSeaDark);
  return p;
}

ArchiveSpriteFixture OneFrame(const std::string& name, Picture p) {
  return PictureSprite(name, {Frames({std::move(p)})});
}

// A row of frames from a drawing function.
template <class F>
std::vector<Picture> Drawn(int n, int w, int h, F draw) {
  // Each frame starts as a new, empty picture, so `draw` has to paint everything it wants to show;
  // nothing carries over from the frame before.
  std::vector<Picture> out;
  for (int i = 0; i < n; ++i) {
    Picture p(w, h);
    draw(p, i);
    out.push_back(std::move(p));
  }
  return out;
}

Picture Thumbnail(std::string_view key, int w, int h, bool grey) {
  Picture p(w, h);
  p.RoundRect(0, 0, w - 1, h - 1, 4, RgbOf(200, 225, 245), RgbOf(150, 190, 225), kBorder);
  // These three keys are drawn on 3 x 3 tiles and all others on 2 x 2, which makes them look
  // bigger relative to their doors and signs.
  const int tiles = key == "HOTEL" || key == "STAGE" || key == "POWERGEN" ? 3 : 2;
  // Room for the building at 16 pixels per tile with a margin: 72 x 72 for two tiles, 104 x 96 for
  // three.
  const int bw = 16 * 2 * tiles + 8, bh = 12 * 2 * tiles + 24;
  Picture b = BuildingPicture(key, tiles, tiles, bw, bh, 4);
  // Scale the building into the thumbnail by nearest pixel.
  const double scale = std::min((w - 6.0) / bw, (h - 6.0) / bh);
  // Centres the scaled building. For a hotel in 64 x 48 the scale is min(58 / 104, 42 / 96) =
  // 0.4375, which gives 45 x 42 pixels at offset (9, 3). In the 120 x 90 previews a small building
  // is enlarged instead, by 84 / 72.
  const int ox = static_cast<int>((w - bw * scale) / 2), oy = static_cast<int>((h - bh * scale) / 2);
  for (int y = 0; y < static_cast<int>(bh * scale); ++y) {
    for (int x = 0; x < static_cast<int>(bw * scale); ++x) {
      // x stays below bw * scale, so x / scale stays below bw and the source pixel is always
      // inside the building's picture; y works the same way.
      const int sx = static_cast<int>(x / scale), sy = static_cast<int>(y / scale);
      if (!b.Opaque(sx, sy)) continue;
      Rgb c = b.At(sx, sy);
      if (grey) {
        // Brightness in integers: the weights 77, 150 and 29 add up to 256, so after the shift the
        // result stays within 0 to 255. White gives 255, and the colour (230, 240, 250) gives
        // 60960 >> 8 = 238.
        const int g = (77 * (c >> 16 & 255) + 150 * (c >> 8 & 255) + 29 * (c & 255)) >> 8;
        c = RgbOf(g, g, g);
      }
      p.Put(ox + x, oy + y, c);
    }
  }
  return p;
}

// The scenery icons by icon number (the building list's ICON of each item).
constexpr std::pair<int, const char*> kSceneryIcons[] = {{20, "bench"}, {21, "bin"},   {22, "lamp"}, {23, "flower"},
                                                         {24, "tree"},  {25, "grass"}, {26, "path"}, {27, "billboard"}};
// One more than the highest scenery number, 27. A new scenery icon with a higher number needs this
// raised too, or the thumbnail sheets end before its frame.
constexpr int kIconFrames = 28;

// Draws the scenery icon of that number, or an almost empty picture if the number belongs to a
// building or to nothing. This lets a sheet hold a frame for every number, so the icon number can
// serve directly as the frame index.
Picture SceneryThumb(int icon, int w, int h) {
  Picture p(w, h);
  for (const auto& [number, name] : kSceneryIcons) {
    if (number != icon) continue;
    p.RoundRect(0, 0, w - 1, h - 1, 4, RgbOf(215, 235, 205), RgbOf(170, 205, 160), kBorder);
    DrawIcon(p, name, w / 2.0, h / 2.0, std::min(w, h) * 0.75, kInk);
  }
  // The rounded background covers the centre, so a clear centre pixel means that no number matched
  // above.
  if (!p.Opaque(w / 2, h / 2)) p.Put(0, 0, kBorder);  // an empty frame keeps one pixel
  return p;
}

// Numbers 0 to 17 give the buildings in IconBuildings order and 20 to 27 the scenery; 18 and 19
// are the almost empty frames of SceneryThumb. `icon` must not be negative, since it is cast to an
// unsigned index.
Picture PreviewFrame(int icon, int w, int h) {
  if (icon < static_cast<int>(IconBuildings().size())) {
    return Thumbnail(IconBuildings()[static_cast<std::size_t>(icon)], w, h, false);
  }
  return SceneryThumb(icon, w, h);
}

Picture StaffPhoto(Rgb shirt, Rgb hair, bool female) {
  Picture p(64, 64);
  p.RoundRect(0, 0, 63, 63, 6, RgbOf(190, 225, 250), RgbOf(120, 180, 230), kBorder);
  // The shoulders are a disc centred at y = 72, below the 64-pixel picture, so just its upper arc
  // from y = 46 shows.
  p.Disc(32, 72, 26, shirt);
  p.Disc(32, 28, 14, RgbOf(235, 190, 150));
  // The hair goes over the face and the eyes over the hair. An eye at (27, 28) lies about 11.2
  // pixels from the hair's centre, inside its radius of 12, and would be hidden if it were drawn
  // earlier.
  p.Disc(32, 18, 12, hair);
  if (female) {
    p.Disc(20, 30, 6, hair);
    p.Disc(44, 30, 6, hair);
  }
  p.Disc(27, 28, 1.6, kInk);
  p.Disc(37, 28, 1.6, kInk);
  p.Line(28, 35, 36, 35, 1.2, RgbOf(150, 60, 60));
  return p;
}

// `mood` runs from 0, the saddest, to 4, the happiest, and sets both the colour of the face and
// the curve of the mouth.
Picture Smiley(int mood, int size) {
  Picture p(size, size);
  const Rgb face = Mix(RgbOf(230, 80, 60), RgbOf(120, 200, 80), mood / 4.0);
  const double c = size / 2.0;
  p.Disc(c, c, c - 1, face);
  p.Disc(c - size * 0.18, c - size * 0.12, size * 0.07, kInk);
  p.Disc(c + size * 0.18, c - size * 0.12, size * 0.07, kInk);
  const double bend = (mood - 2) / 2.0;  // -1 sad .. 1 happy
  for (int i = 0; i <= 10; ++i) {
    const double x = -1 + i / 5.0;
    // The mouth is eleven dots on a parabola whose ends stay put while the middle moves. At size
    // 24 the ends are at y = 16.8; mood 4 puts the middle at 19.7 (a smile), mood 2 leaves it
    // level and mood 0 lifts it to 13.9.
    p.Disc(c + x * size * 0.22, c + size * 0.2 + bend * (0.12 - 0.12 * x * x) * size, size * 0.045, kInk);
  }
  return p;
}

// `fill` 0 is an empty grey star, 1 a half one and 2 a full gold one. The star is always drawn
// whole first.
Picture Star(int fill, int size) {
  Picture p(size, size);
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < 10; ++i) {
    const double a = -kPi / 2 + i * kPi / 5;
    const double r = i % 2 == 0 ? size * 0.48 : size * 0.2;
    pts.push_back({size / 2.0 + std::cos(a) * r, size / 2.0 + std::sin(a) * r + 0.5});
  }
  p.Polygon(pts, fill == 0 ? RgbOf(190, 190, 190) : kGold);
  if (fill == 1) {
    for (int y = 0; y < size; ++y) {
      // For the half star the right half, columns 8 to 15 at size 16, is repainted grey. Testing
      // for opaque pixels keeps the outline, as the clear pixels around the star stay clear.
      for (int x = size / 2; x < size; ++x) {
        if (p.Opaque(x, y)) p.Put(x, y, RgbOf(190, 190, 190));
      }
    }
  }
  return p;
}

}  // namespace

Picture IslandPicture(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Maps the middle of the pixel to the 128 x 128 grid and measures its distance from the
      // centre. In a 200-pixel-wide picture, on the middle row, x = 143 gives 27.8 (land) and x =
      // 144 gives 28.5 (beach). A picture that is not square shows the island as an ellipse.
      const double d = std::hypot((x + 0.5) * 128.0 / w - 64.0, (y + 0.5) * 128.0 / h - 64.0);
      Rgb c = RgbOf(20, 70, 150);
      // The first radius that is larger than the distance wins, so the tests must go from the
      // inside out; beyond all three the deep-sea colour stays.
      if (d < kLandRadius) c = RgbOf(70, 150, 60);
      else if (d < kBeachRadius) c = RgbOf(230, 210, 150);
      else if (d < kShallowRadius) c = RgbOf(70, 180, 210);
      p.Put(x, y, c);
    }
  }
  return p;
}

// Builds all the GUI sprites in one list. They are found by name and used by frame or direction
// number, so the names, their spelling in upper and lower case and the order of the pictures
// within a sprite must fit the layouts that use them.
std::vector<ArchiveSpriteFixture> GuiSprites() {
  std::vector<ArchiveSpriteFixture> s;
  for (const DemoGuiSprite& panel : DemoGuiLayouts().panels)
    s.push_back(OneFrame(panel.name, Panel(panel.width, panel.height)));
  for (const DemoGuiControl& c : DemoGuiControls()) s.push_back(Control(c));

  // The bar: a sea-blue strip with a sandy top edge and the radar's bay.
  Picture bar(800, 94);
  bar.VerticalGradient(0, 0, 799, 93, RgbOf(46, 108, 168), RgbOf(20, 58, 102));
  bar.Fill(0, 0, 799, 2, kSandDark);
  bar.Fill(0, 3, 799, 3, kBorder);
  // Dark grooves, two pixels wide, which divide the bar into its sections.
  for (const int x : {206, 320, 565, 646}) bar.Fill(x, 8, x + 1, 88, RgbOf(18, 48, 86));
  s.push_back(OneFrame("ui_bar", std::move(bar)));
  Picture highlight(68, 52);
  highlight.Frame(0, 0, 67, 51, kGold);
  highlight.Frame(1, 1, 66, 50, kGold);
  s.push_back(OneFrame("ui_thumb_highlight", std::move(highlight)));

  // Radar: the panel (with its island picture's bay), the toggle buttons and
  // the island itself.
  const int radar_w = 148, radar_h = 150;
  for (const bool up : {false, true}) {
    // The collapsed panel is 22 pixels high and the open one 150. The open one alone gets the dark
    // bay for the map, 140 x 128 pixels.
    Picture p(radar_w, up ? 22 : radar_h);
    p.RoundRect(0, 0, radar_w - 1, up ? 21 : radar_h - 1, 6, RgbOf(60, 130, 195), kSeaDark, RgbOf(12, 40, 72));
    if (!up) p.Fill(4, 18, radar_w - 5, radar_h - 5, RgbOf(12, 40, 72));
    s.push_back(OneFrame(up ? "ui3_scanner_panelup" : "ui3_scanner_paneldown", std::move(p)));
  }
  for (const bool up : {true, false}) {
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(16, 14, state, up ? "up" : "down"));
    s.push_back(PictureSprite(up ? "ui3_scanner_upbutton" : "ui3_scanner_downbutton", {Directions(std::move(faces))}));
  }
  // 138 x 126 pixels, two less each way than the bay of the open panel, so a rim of one pixel
  // remains when it is centred there. It has to change together with the panel's size.
  s.push_back(OneFrame("radar1", IslandPicture(radar_w - 10, radar_h - 24)));
  // The progress panel: its header strip shows when it is collapsed.
  for (const bool up : {false, true}) {
    // Both names get the same full-height picture; collapsed, the lower part is simply not seen.
    Picture p(266, 92);
    p.RoundRect(0, 0, 265, 91, 6, Mix(kSand, kWhite, 0.3), kSand, kBorder);
    p.Fill(1, 1, 264, 4, kSea);
    DrawIcon(p, "flag", 250, 14, 16, kInk);
    s.push_back(OneFrame(up ? "ui3_progress_panelup" : "ui3_progress_paneldown", std::move(p)));
  }
  for (const bool up : {true, false}) {
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(16, 14, state, up ? "up" : "down"));
    s.push_back(
        PictureSprite(up ? "ui3_progress_upbutton" : "ui3_progress_downbutton", {Directions(std::move(faces))}));
  }
  Picture tick(16, 16);
  DrawIcon(tick, "check", 8, 8, 14, kGreen);
  s.push_back(OneFrame("ui3_progress_i_tick", std::move(tick)));
  // Objective status: open, reached, failed.
  s.push_back(PictureSprite("UI3_obj_checks", {Frames(Drawn(3, 16, 16, [](Picture& p, int i) {
                              p.RoundRect(0, 0, 15, 15, 3, kWhite, RgbOf(220, 220, 220), kBorder);
                              if (i == 1) DrawIcon(p, "check", 8, 8, 13, kGreen);
                              if (i == 2) DrawIcon(p, "close", 8, 8, 13, kRed);
                            }))}));

  // Message line buttons and the ticker list's goto button.
  for (const char* name : {"UI3_bar_message_goto"}) {
    const std::string_view icon = std::string_view(name).ends_with("up")     ? "up"
                                  : std::string_view(name).ends_with("down") ? "down"
                                                                             : "right";
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(20, 16, state, icon));
    s.push_back(PictureSprite(name, {Directions(std::move(faces))}));
  }
  {
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(22, 18, state, "right"));
    s.push_back(PictureSprite("UI3_ob_goto", {Directions(std::move(faces))}));
  }


  // Scroll bars, sliders, drop-down lists and number fields.
  for (const bool up : {true, false}) {
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(14, 14, state, up ? "up" : "down"));
    s.push_back(PictureSprite(up ? "UI3_scrollbar_up" : "UI3_scrollbar_down", {Directions(std::move(faces))}));
  }
  s.push_back(PictureSprite("UI3_scrollbar_back",
                            {Frames(Drawn(2, 14, 4, [](Picture& p, int) { p.Fill(0, 0, 13, 3, kSeaDark); }))}));
  s.push_back(PictureSprite("UI3_SCROLLBAR_SLIDER", {Frames(Drawn(2, 12, 6, [](Picture& p, int) {
                              p.RoundRect(0, 0, 11, 5, 2, kGreen, kGreen, RgbOf(40, 110, 60));
                            }))}));
  s.push_back(OneFrame("UI3_slider_button", ButtonFace(8, 13, 0, false)));
  for (const char* name : {"UI3_combobox_textarea", "UI3_combobox_textarea_w", "UI3_combobox_textarea_b"}) {
    s.push_back(PictureSprite(name, {Frames(Drawn(2, 4, 16, [](Picture& p, int) { p.Fill(0, 0, 3, 15, kBorder); }))}));
  }
  for (const char* name : {"UI3_combobox_button", "UI3_combobox_button_w", "UI3_combobox_button_b"}) {
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(16, 16, state, "down"));
    s.push_back(PictureSprite(name, {Directions(std::move(faces))}));
  }
  // A number's fields: frame 0 light under black digits, frame 1 (the part
  // the arrows change) dark under white ones.
  for (const auto& field : {std::pair<const char*, int>{"UI3_field_n_left", 33}, {"UI3_field_n_right", 17}}) {
    const int width = field.second;  // a plain copy: a lambda may not capture a structured binding here
    s.push_back(PictureSprite(field.first, {Frames(Drawn(2, width, 16, [width](Picture& p, int frame) {
                                  if (frame == 0) {
                                    p.RoundRect(0, 0, width - 1, 15, 3, kWhite, RgbOf(235, 235, 235), kBorder);
                                  } else {
                                    p.RoundRect(0, 0, width - 1, 15, 3, RgbOf(40, 90, 150), RgbOf(28, 70, 125),
                                                kBorder);
                                  }
                                }))}));
  }
  for (const bool inc : {true, false}) {
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(8, 16, state, inc ? "up" : "down"));
    s.push_back(PictureSprite(inc ? "UI3_inc_flat" : "UI3_dec_flat", {Directions(std::move(faces))}));
  }
  for (const bool in : {true, false}) {
    std::vector<Picture> faces;
    for (int state = 0; state < 4; ++state) faces.push_back(IconButtonFace(20, 20, state, in ? "down" : "up"));
    s.push_back(PictureSprite(in ? "UI3_sc_in" : "UI3_sc_out", {Directions(std::move(faces))}));
  }

  // Stars (empty, half, full), smileys by mood, volume pips, power bars.
  for (const auto& [name, size] :
       {std::pair<const char*, int>{"UI3_STARS", 16}, {"UI3_BAR_STARS", 20}, {"UI3_bi_stars", 14}}) {
    std::vector<Picture> stars;
    // The star ratings are directions, not frames, so the fill level is chosen by direction.
    for (int fill = 0; fill < 3; ++fill) stars.push_back(Star(fill, size));
    s.push_back(PictureSprite(name, {Directions(std::move(stars))}));
  }
  for (const auto& [name, edge] : {std::pair<const char*, int>{"UI3_gp_smile", 24}, {"UI3_ob_listsmiles", 16}}) {
    const int size = edge;  // a lambda cannot capture a structured binding in every compiler we build with
    // Frame i is mood i, from 0 (sad) to 4 (happy).
    s.push_back(PictureSprite(
        name, {Frames(Drawn(5, size, size, [size](Picture& p, int i) { p.Paste(Smiley(i, size), 0, 0); }))}));
  }
  Picture hud(10, 10);
  hud.Paste(Smiley(4, 10), 0, 0);
  s.push_back(OneFrame("UI3_hud_smile", std::move(hud)));
  s.push_back(PictureSprite("UI3_mp3_pips", {Frames(Drawn(2, 16, 10, [](Picture& p, int i) {
                              p.RoundRect(0, 0, 15, 9, 2, i ? kGreen : kGrey, i ? kGreen : kGrey, kInk);
                            }))}));
  for (const auto& [name, icon] : {std::pair<const char*, const char*>{"UI3_mp3_icon_sun", "sun"},
                                   {"UI3_mp3_icon_moon", "moon"},
                                   {"UI3_mp3_icon_repeat", "repeat"}}) {
    Picture p(14, 14);
    DrawIcon(p, icon, 7, 7, 13, kInk);
    s.push_back(OneFrame(name, std::move(p)));
  }
  for (const char* name : {"UI3_POWERBAR", "UI2_POWERBAR"}) {
    std::vector<Picture> bars;
    // Three colours as directions 0 to 2: grey, orange and green.
    for (const Rgb c : {kGrey, RgbOf(230, 160, 40), kGreen}) {
      Picture p(200, 12);
      p.RoundRect(0, 0, 199, 11, 3, Mix(c, kWhite, 0.3), c, kInk);
      bars.push_back(std::move(p));
    }
    s.push_back(PictureSprite(name, {Directions(std::move(bars))}));
  }
  s.push_back(PictureSprite("UI3_pp_warnings", {Frames(Drawn(3, 16, 16, [](Picture& p, int i) {
                              p.Disc(8, 8, 7, i == 0 ? kGrey : i == 1 ? kGreen : kRed);
                            }))}));
  Picture filler(32, 94);
  // The same height and gradient as "ui_bar", so that the filler continues the bar without a
  // visible step in colour. Change both together.
  filler.VerticalGradient(0, 0, 31, 93, RgbOf(46, 108, 168), RgbOf(20, 58, 102));
  s.push_back(OneFrame("UI3_Bar_Filler", std::move(filler)));

  // Building thumbnails and previews by icon number, scenery thumbnails.
  std::vector<Picture> thumbs, greys, previews;
  // These two sheets hold just the eighteen buildings, in icon number order; the previews below
  // have all 28 frames, scenery included.
  for (const std::string& key : IconBuildings()) {
    thumbs.push_back(Thumbnail(key, 64, 48, false));
    greys.push_back(Thumbnail(key, 64, 48, true));
  }
  for (int i = 0; i < kIconFrames; ++i) previews.push_back(PreviewFrame(i, 120, 90));
  s.push_back(PictureSprite("UI3_bp_thumb", {Frames(std::move(thumbs))}));
  s.push_back(PictureSprite("UI3_bp_thumb_grey", {Frames(std::move(greys))}));
  s.push_back(PictureSprite("UI3_bp_preview", {Frames(std::move(previews))}));
  for (const char* name : {"UI3_sc_thumb_furn", "UI3_sc_thumb_grass", "UI3_sc_thumb_flower", "UI3_sc_thumb_orn",
                           "UI3_sc_thumb_tree", "UI3_sc_thumb_plant", "UI3_sc_thumb_bill"}) {
    std::vector<Picture> frames;
    // Each scenery sheet gets the full set of 28 frames, whatever its category, so an item's icon
    // number is a valid frame in any of them.
    for (int i = 0; i < kIconFrames; ++i) frames.push_back(SceneryThumb(i, 64, 48));
    s.push_back(PictureSprite(name, {Frames(std::move(frames))}));
  }
  // Eight equal frames: the picture does not depend on the frame number.
  s.push_back(PictureSprite("UI3_sc_thumb_path", {Frames(Drawn(8, 64, 48, [](Picture& p, int) {
                              p.RoundRect(0, 0, 63, 47, 4, RgbOf(215, 235, 205), RgbOf(170, 205, 160), kBorder);
                              DrawIcon(p, "path", 32, 24, 40, kInk);
                            }))}));
  for (const char* name :
       {"UI3_bp_gender_male", "UI3_bp_gender_female", "UI3_bi_sideicon_male", "UI3_bi_sideicon_female"}) {
    Picture p(16, 16);
    // The test has to look for "female": a name ending in "female" also ends in "male", so testing
    // for "male" would match all four.
    const bool female = std::string_view(name).ends_with("female");
    p.Ring(8, 8, 7, 2.2, female ? RgbOf(220, 80, 150) : RgbOf(60, 120, 220));
    s.push_back(OneFrame(name, std::move(p)));
  }

  // Portraits of the staff and the guests.
  const struct {
    const char* name;
    Rgb shirt, hair;
    bool female;
  } kPhotos[] = {{"ui3_st_ph_cleaner", RgbOf(60, 150, 90), RgbOf(120, 70, 30), true},
                 {"ui3_st_ph_builder", RgbOf(240, 140, 40), RgbOf(60, 40, 20), false},
                 {"ui3_st_ph_handy", RgbOf(100, 110, 140), RgbOf(40, 40, 40), false},
                 {"ui3_st_ph_security", RgbOf(40, 50, 80), RgbOf(30, 30, 30), false},
                 {"ui3_st_ph_rep_m", RgbOf(250, 200, 40), RgbOf(150, 90, 40), false},
                 {"ui3_st_ph_rep_f", RgbOf(250, 200, 40), RgbOf(230, 190, 90), true},
                 {"ui3_st_ph_lifeg_m", RgbOf(210, 50, 40), RgbOf(230, 190, 90), false},
                 {"ui3_st_ph_lifeg_f", RgbOf(210, 50, 40), RgbOf(90, 50, 20), true}};
  for (const auto& p : kPhotos) s.push_back(OneFrame(p.name, StaffPhoto(p.shirt, p.hair, p.female)));
  s.push_back(PictureSprite("ui3_gp_guests", {Frames({StaffPhoto(RgbOf(40, 110, 220), RgbOf(90, 60, 30), false),
                                                      StaffPhoto(RgbOf(60, 170, 90), RgbOf(30, 30, 30), false),
                                                      StaffPhoto(RgbOf(220, 60, 120), RgbOf(230, 200, 80), true),
                                                      StaffPhoto(RgbOf(200, 120, 40), RgbOf(120, 60, 20), true)})}));
  // The scenario pictures: the island from above, one frame per scenario.
  for (const auto& [name, w, h] : {std::tuple<const char*, int, int>{"ui3_fe_is_pics_large", 200, 150},
                                   {"ui3_fe_is_pics_small", 80, 60}}) {
    std::vector<Picture> frames;
    for (int i = 0; i < 24; ++i) {
      Picture p = IslandPicture(w, h);
      p.Frame(0, 0, w - 1, h - 1, kBorder);
      // The number is written on the large pictures alone; the small ones, 80 pixels wide, have
      // the island only.
      if (const auto& f = DemoFaces().bold; f && w > 100) {
        // 24 frames with numbers that start again after twelve: frames 0 to 11 show 1 to 12, and
        // so do frames 12 to 23; frame 13 shows 2.
        p.Text(*f, w - 8, h - 8, Wide(std::to_string(i % 12 + 1)), kWhite, 1);
      }
      frames.push_back(std::move(p));
    }
    s.push_back(PictureSprite(name, {Frames(std::move(frames))}));
  }
  // The camera's frame corners.
  for (const char* name : {"ui3_cam_upper_left", "ui3_cam_upper_right", "ui3_cam_lowleft", "ui3_cam_lowright"}) {
    Picture p(24, 24);
    const std::string_view n = name;
    const bool right = n.find("right") != std::string_view::npos, low = n.find("low") != std::string_view::npos;
    // Each corner is an L of two bars, 4 pixels thick, in a 24-pixel square. "right" and "low" in
    // the name move the upright and the level bar from 0 to 20, their last place inside the
    // picture.
    const int x = right ? 20 : 0, y = low ? 20 : 0;
    p.Fill(0, y, 23, y + 3, kWhite);
    p.Fill(x, 0, x + 3, 23, kWhite);
    s.push_back(OneFrame(name, std::move(p)));
  }
  // The photo's three marks along its white foot: the camera, the island
  // and the engine's name.
  {
    const Faces& faces = DemoFaces();
    const struct {
      const char* name;
      const char* icon;
      const char16_t* words;
    } kMarks[] = {{"photo_olympus", "camera", u"Photo"}, {"photo_mirtavale", "island", u"Demo"},
                  {"photo_qavlotz", "", u"Zandrovia"}};
    for (const auto& mark : kMarks) {
      Picture p(70, 40);
      p.RoundRect(0, 0, 69, 39, 6, RgbOf(235, 242, 250), RgbOf(200, 215, 235), kBorder);
      if (*mark.icon != '\0') DrawIcon(p, mark.icon, 35, 15, 22, kInk);
      // With an icon the words go below it at y = 35; without one they move up to y = 25, nearer
      // the middle of the mark.
      if (faces.small) p.Text(*faces.small, 35, *mark.icon != '\0' ? 35 : 25, mark.words, kInk, 2);
      s.push_back(OneFrame(mark.name, std::move(p)));
    }
  }
  for (const char* set : {"a", "b", "c"}) {
    for (const char* side : {"top", "bottom", "left", "right"}) {
      const std::string side_name = side;
      const bool across = side_name == "top" || side_name == "bottom";
      // Top and bottom edges are 32 x 4 strips, left and right ones 4 x 32. The set letter changes
      // the name only, so all three sets look alike.
      Picture p(across ? 32 : 4, across ? 4 : 32);
      p.Fill(0, 0, p.width() - 1, p.height() - 1, kWhite);
      s.push_back(OneFrame(std::string("ui3_cam_") + set + "_" + side, std::move(p)));
    }
  }
  return s;
}

// ---------------------------------------------------------------------------
// Screens

namespace {

// A sunny sea with the island, for the menus.
Picture Seascape(bool dusk) {
  // Painted from back to front: sky, sea, sun, glints, island, houses, palms and ferry. Each layer
  // covers the ones before it, so the order has to stay. `dusk` changes the colours and lowers the
  // sun to the horizon.
  Picture p(800, 600);
  const Rgb sky_top = dusk ? RgbOf(40, 40, 110) : RgbOf(70, 140, 220),
            sky_low = dusk ? RgbOf(240, 140, 90) : RgbOf(190, 225, 250);
  p.VerticalGradient(0, 0, 799, 299, sky_top, sky_low);
  p.VerticalGradient(0, 300, 799, 599, dusk ? RgbOf(60, 70, 130) : RgbOf(40, 130, 200), RgbOf(10, 50, 110));
  p.Disc(620, dusk ? 290 : 110, 48, dusk ? RgbOf(250, 170, 80) : RgbOf(255, 240, 170));
  // Glints on the sea.
  for (int i = 0; i < 220; ++i) {
    // Spreads the glints by fixed steps instead of random numbers, so each run gives the same
    // picture. y stays within 310 to 589, below the horizon at 300; i = 1 gives (137, 381) and i =
    // 6 gives (22, 456).
    const int x = (i * 137) % 800, y = 310 + (i * 71) % 280;
    p.Line(x, y, x + 8 + i % 12, y, 1, Mix(RgbOf(40, 130, 200), kWhite, 0.35));
  }
  // The island with its beach, palms and a few houses.
  p.Polygon({{120, 420}, {230, 370}, {420, 350}, {600, 372}, {700, 420}, {560, 452}, {260, 450}}, RgbOf(235, 215, 160));
  // The grass lies inside the outline of the beach drawn just before, which leaves a rim of sand
  // around it.
  p.Polygon({{190, 410}, {300, 372}, {450, 362}, {580, 380}, {620, 412}, {420, 425}}, RgbOf(70, 150, 70));
  const char* keys[] = {"HOTEL", "BEACHBAR", "STAGE", "ICESTALL"};
  int x = 300;
  for (const char* key : keys) {
    Picture b = BuildingPicture(key, 2, 2, 72, 72, 4);
    p.Paste(b, x, 332);
    // The houses are 72 pixels wide but 64 apart, at x = 300, 364, 428 and 492, so neighbouring
    // pictures overlap by 8 pixels of their margins. With their tops at 332 their feet come to
    // about y = 402, on the grass.
    x += 64;
  }
  for (const int px : {230, 270, 600, 640}) {
    p.Line(px, 410, px + 6, 350, 4, RgbOf(130, 90, 40));
    for (int k = 0; k < 5; ++k) {
      // Five fronds from 189 to about 347 degrees, all with a negative sine and so upwards. The 8
      // pixels added below make them droop: the outermost tip ends at about y = 356, under the
      // crown at 350, and the middle one at about 346, above it.
      const double a = kPi * (1.05 + 0.22 * k);
      p.Line(px + 6, 350, px + 6 + std::cos(a) * 26, 350 + std::sin(a) * 12 + 8, 5, RgbOf(40, 140, 60));
    }
  }
  // A ferry on its way.
  p.Polygon({{90, 480}, {190, 480}, {175, 500}, {105, 500}}, kWhite);
  p.Fill(120, 466, 160, 480, kWhite);
  p.Fill(128, 470, 152, 474, RgbOf(120, 180, 230));
  p.Fill(90, 488, 190, 490, kRed);
  return p;
}

void Title(Picture& p, int y, std::u16string_view text, const std::shared_ptr<const DemoFace>& face) {
  // Without the font the title is left out and the screen is still written.
  if (!face) return;
  for (int dy = -2; dy <= 2; ++dy) {
    // 25 dark copies, shifted by up to 2 pixels each way, form an outline around the letters; the
    // gold text must come last to lie on top. x = 400 is the middle of the 800-pixel screen.
    for (int dx = -2; dx <= 2; ++dx) p.Text(*face, 400 + dx, y + dy, text, RgbOf(20, 40, 80), 2);
  }
  p.Text(*face, 400, y, text, kGold, 2);
}

}  // namespace

// Returns pairs of file name and TGA bytes. The names go out as spelt here, including the
// upper-case "menu.TGA".
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Screens() {
  const Faces& f = DemoFaces();
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
  {
    Picture p(800, 600);
    p.VerticalGradient(0, 0, 799, 599, RgbOf(10, 30, 60), RgbOf(30, 90, 150));
    p.Ring(400, 260, 120, 10, kGold);
    DrawIcon(p, "island", 400, 260, 170, kGold);
    Title(p, 450, u"ZANDROVIA", f.huge);
    out.emplace_back("Title.tga", PictureTga(p));
  }
  // The front screen's title is the layout's text, in the player's language.
  out.emplace_back("front.tga", PictureTga(Seascape(false)));
  out.emplace_back("menu.TGA", PictureTga(Seascape(false)));
  // Drawn and encoded once, then copied for the three loading screens, which are therefore
  // identical.
  const std::vector<std::uint8_t> dusk = PictureTga(Seascape(true));
  // The loading screens of the menus and of a saved game being loaded.
  for (const char* name : {"loading.tga", "loading_1.tga", "loading_2.tga"}) out.emplace_back(name, dusk);
  return out;
}

std::vector<std::uint8_t> CursorTga() {
  // An arrow: its tip at the top-left corner (the hot spot).
  Picture p(32, 32);
  // Corners in pixels from the tip at (0, 0). Moving the tip would move the point the user clicks
  // with away from the drawn one.
  const std::vector<std::pair<double, double>> arrow = {{0, 0},   {0, 22},  {6, 17}, {10, 26},
                                                        {14, 24}, {10, 16}, {17, 16}};
  p.Polygon(arrow, kWhite);
  for (std::size_t i = 0; i < arrow.size(); ++i) {
    const auto& a = arrow[i];
    // The remainder joins the last corner back to the first, so the outline is closed.
    const auto& b = arrow[(i + 1) % arrow.size()];
    // Half a pixel is added so that the line runs through pixel centres. The colour is (1, 1, 1)
    // and not (0, 0, 0): it looks black but keeps a value different from plain zero.
    p.Line(a.first + 0.5, a.second + 0.5, b.first + 0.5, b.second + 0.5, 1.2, RgbOf(1, 1, 1));
  }
  // Clear pixels become index 0, which the cursor's conversion keys out.
  return PictureTga(p);
}

}  // namespace vux::testsupport::demo_pictures
