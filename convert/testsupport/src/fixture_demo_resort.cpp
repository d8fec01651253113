#include "convert_testsupport/fixture_demo_resort.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_demo_media.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_maps.h"
#include "convert_testsupport/fixture_scenarios.h"
#include "convert_testsupport/fixture_texts.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {

namespace {

// ---------------------------------------------------------------------------
// Building list

void Line(std::string& text, std::initializer_list<std::string_view> tokens) { AddBuildingListLine(text, tokens); }

struct DemoKind {
  const char* key;
  const char* name;
  const char* build_on;
  // Commodity lines: key, price (the other numbers are the same for all).
  std::vector<std::pair<const char*, const char*>> sells;
  const char* staff;  // a profession's staff key, or null
};

const std::vector<DemoKind>& DemoKinds() {
  static const std::vector<DemoKind> kinds = {
      {"HOTEL", "Seaview Hotel", "LAND", {{"ROOM", "40"}}, nullptr},
      {"BEACHBAR", "Beach bar", "LAND", {{"BEER", "3"}, {"COLA", "2"}}, nullptr},
      {"FASTFOOD", "Snack bar", "LAND", {{"BURGER", "4"}, {"CHIPS", "2.5"}}, nullptr},
      {"ICESTALL", "Ice cream stall", "LAND", {{"ICECREAM", "2"}}, nullptr},
      {"SOUVSHOP", "Souvenir shop", "LAND", {{"SOUVENIR", "6"}}, nullptr},
      {"GENSTORE", "General store", "LAND", {{"LOTION", "5"}, {"LEMONADE", "1.5"}}, nullptr},
      {"STAGE", "Stage", "LAND", {{"SHOWTICKET", "8"}}, nullptr},
      {"LOO", "Toilets", "LAND", {{"TOILET", "0.5"}}, nullptr},
      {"BEACHHUT", "Beach hut", "BEACH", {{"UMBRELLA", "3"}}, nullptr},
      {"POWERGEN", "Generator", "LAND", {}, "MECHANIC"},
      {"BUILDERYARD", "Builders' yard", "LAND", {}, "BUILDER"},
      {"CLEANERSHACK", "Cleaners' shack", "LAND", {}, "CLEANER"},
      {"HANDYMAN", "Handyman's hut", "LAND", {}, "MECHANIC"},
      {"BAYWATCH", "Lifeguard tower", "BEACH", {}, "LIFEGUARD"},
      {"REP", "Reps' office", "LAND", {}, "REPRESENTATIVE"},
      {"SECURITY_POST", "Security post", "LAND", {}, "GUARD"},
      {"WHARF", "Wharf", "SHALLOW_WATER", {}, nullptr},
  };
  return kinds;
}

// The families a guest's desires look for, by the engine's keys, and the
// demo's own commodities in them, so that every kind of shop has customers.
void DemoCommodities(std::string& t) {
  t += "// The families of the guests' desires\r\n";
  static constexpr std::pair<const char*, const char*> kFamilies[] = {
      {"ALCOHOL", "Alcohol"}, {"MEALS", "Meals"},       {"SNACKS", "Snacks"},       {"SOFTDRNK", "Soft drinks"},
      {"SOUVENIR", "Souvenirs"}, {"LOTION", "Sun lotion"}, {"PARTYFUN", "Shows"},   {"RELIEF", "Toilets"},
      {"SUNBATHE", "Sunbathing"}, {"ACCOMDTN", "Rooms"}, {"AMUSEMNT", "Shows"}};
  for (const auto& [key, name] : kFamilies) Line(t, {std::string("COMFAM_") + key, name});
  t += "// The demo's own commodities\r\n";
  Line(t, {"COM_BEER", "Beer", "ALCOHOL"});
  Line(t, {"COM_BURGER", "Burger", "MEALS"});
  Line(t, {"COM_ICECREAM", "Ice cream", "SNACKS"});
  Line(t, {"COM_LEMONADE", "Lemonade", "SOFTDRNK"});
  Line(t, {"COM_SOUVENIR", "Souvenir", "SOUVENIR"});
  Line(t, {"COM_LOTION", "Sun lotion", "LOTION"});
  Line(t, {"COM_SHOWTICKET", "Show ticket", "AMUSEMNT"});
  Line(t, {"COM_TOILET", "Toilet", "RELIEF"});
  Line(t, {"COM_UMBRELLA", "Umbrella", "SUNBATHE"});
  Line(t, {"COM_ROOM", "Room", "ACCOMDTN"});
}

void DemoStaff(std::string& t) {
  // The fifth column names the kind of staff member the building takes on.
  t += "// The professions: name, sex, wage, sprite, kind, menu, recommended wage, scale, growth, happiness, hours\r\n";
  struct Row {
    const char* key;
    const char* name;
    const char* sex;
    const char* sprite;
    const char* script;
  };
  static constexpr Row kRows[] = {
      {"STAFF_BUILDER", "Builder", "M", "Builder", "BUILDER"},
      {"STAFF_CLEANER", "Cleaner", "F", "Cleaner", "CLEANER"},
      {"STAFF_LIFEGUARD", "Lifeguard", "M", "Lifeguard", "LIFEGUARD"},
      {"STAFF_MECHANIC", "Mechanic", "M", "Mechanic", "MECHANIC"},
      {"STAFF_REPRESENTATIVE", "Rep", "F", "HolidayRep", "REP"},
      {"STAFF_GUARD", "Security guard", "M", "Security", "SECURITYGUARD"},
  };
  for (const Row& r : kRows) {
    Line(t, {r.key, r.name, r.sex, "100", r.sprite, r.script, "Staff", "110", "1.0", "0.1", "0.5", "7", "19"});
  }
}

void SceneryEntries(std::string& t) {
  t += "// Street furniture\r\n";
  struct Row {
    const char* key;
    const char* name;
    const char* cost;
    const char* clean;
  };
  static constexpr Row kRows[] = {
      {"BENCH", "Bench", "40", "0"}, {"BIN", "Litter bin", "25", "1"}, {"LAMP", "Street lamp", "60", "0"}};
  for (const Row& r : kRows) {
    const std::string k = r.key;
    Line(t, {"SCENERY_" + k});
    for (const auto& [field, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"NAME", r.name}, {"SPRITE", std::string_view(k == "BENCH" ? "bench" : k == "BIN" ? "bin" : "lamp")},
             {"ANIM", "Image"}, {"MENU", "Scenery"}, {"GRIDWIDTH", "1"}, {"GRIDHEIGHT", "1"},
             {"COST2BUILD", r.cost}, {"CAPACITY", k == "BENCH" ? "2" : k == "BIN" ? "4" : "0"}, {"ICON", "5"}, {"CATEGORY", "PATHS"},
             {"PATHFLAG", "1"}, {"BUILDON", "LAND"}, {"RATING", "0.05"}, {"COLLIDE", "1"}, {"CLEAN", r.clean},
             {"REPAIR", "1"}, {"BURN", "0"}, {"USERREMOVE", "1"}, {"VEGFLAG", "0"}, {"WATER", "0"}}) {
      Line(t, {k + "_" + std::string(field), value});
    }
  }
}

// What the player pays to build each kind (the hotel's price is the fixture
// list's own).
const char* BuildCost(std::string_view key) {
  static constexpr std::pair<std::string_view, const char*> kCosts[] = {
      {"BEACHBAR", "1200"}, {"FASTFOOD", "900"},     {"ICESTALL", "400"},      {"SOUVSHOP", "700"},
      {"GENSTORE", "800"},  {"STAGE", "2500"},       {"LOO", "300"},           {"BEACHHUT", "250"},
      {"POWERGEN", "3000"}, {"BUILDERYARD", "1000"}, {"CLEANERSHACK", "600"},  {"HANDYMAN", "800"},
      {"BAYWATCH", "700"},  {"REP", "900"},          {"SECURITY_POST", "900"},
  };
  for (const auto& [k, cost] : kCosts)
    if (k == key) return cost;
  return nullptr;
}

void DemoBuildingFields(std::string& t) {
  t += "// The demo's buildings\r\n";
  for (const DemoKind& kind : DemoKinds()) {
    const std::string k = kind.key;
    Line(t, {k + "_NAME", kind.name});
    Line(t, {k + "_BUILDON", kind.build_on});
    Line(t, {k + "_CONSTRUCT", "Build"});
    // The build tree: every kind opens once the wharf stands, so the player
    // can build them; the wharf itself is the scenario's own.
    Line(t, {k + "_TREE", k == "WHARF" ? "none" : "WHARF"});
    if (const char* cost = BuildCost(k)) Line(t, {k + "_COST2BUILD", cost});
    // A crew of up to three puts one up in a few game hours.
    Line(t, {k + "_MAXBUILDERS", "3"});
    Line(t, {k + "_BUILDTIME", "4"});
    // Eight guests at a time are served at the counter.
    if (!kind.sells.empty()) Line(t, {k + "_GUESTCAPACITY", "8"});
    for (const auto& [commodity, price] : kind.sells) {
      Line(t, {k + "_COMMODITY", commodity, "0.6", "0.9", "0.1", price, "1", "0.5"});
    }
    if (kind.staff != nullptr) {
      Line(t, {k + "_MAXSTAFF", "3"});
      Line(t, {k + "_STAFF", kind.staff});
      // Lifeguards and reps come as a man or a woman, each of their own file.
      const std::string staff = kind.staff;
      if (staff == "LIFEGUARD" || staff == "REPRESENTATIVE") {
        Line(t, {k + "_MALEFILENAME", kind.staff});
        Line(t, {k + "_FEMALEFILENAME", kind.staff});
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Island

constexpr int kGrid = 128;
constexpr double kLandRadius = 28.0, kBeachRadius = 34.0, kShallowRadius = 41.0;

double CentreDistance(double x, double y) { return std::hypot(x - 64.0, y - 64.0); }

// RGB565 of island pixel x, y (32 pixels a tile): grass, sand, shallow and
// deep water, with a light ripple so the sea is not one flat colour.
std::uint16_t IslandColor(int x, int y) {
  const double d = CentreDistance(x / 32.0, y / 32.0);
  const int ripple = ((x / 16 + y / 16) % 3 == 0) ? 1 : 0;
  auto rgb = [](int r, int g, int b) { return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); };
  if (d < kLandRadius) return rgb(70, 150 + 8 * ripple, 60);
  if (d < kBeachRadius) return rgb(230, 210, 150);
  if (d < kShallowRadius) return rgb(70, 180 + 8 * ripple, 210);
  return rgb(20, 70 + 8 * ripple, 150);
}

std::vector<std::uint8_t> IslandBlock(int r, int c) {
  std::vector<std::uint8_t> block(65536);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      PutLE16(block, 2 * (y * 128 + x), IslandColor(c * 128 + x, r * 128 + y));
      PutLE16(block, 32768 + 2 * (y * 128 + x), FixtureBizDepth(c * 128 + x, r * 128 + y));
    }
  }
  return block;
}

// ---------------------------------------------------------------------------
// Sprites: drawn with a few shapes into palette indices.

// The shared palette's named entries.
enum Ink : std::uint8_t {
  kClear = 0, kOutline, kWhite, kSkin, kShirt, kShorts, kHair, kWood, kRoof, kWall, kGlass, kLeaf, kMetal,
  kYellow, kSand, kWater, kOrange, kScaffold, kInkCount
};

constexpr std::uint8_t kBaseColours[kInkCount][3] = {
    {0, 0, 0},       {20, 20, 24},    {250, 250, 245}, {235, 190, 150}, {40, 110, 220}, {30, 40, 90},
    {90, 60, 30},    {150, 100, 50},  {200, 60, 50},   {245, 230, 200}, {120, 180, 230}, {40, 150, 60},
    {160, 160, 170}, {250, 210, 40},  {230, 210, 150}, {40, 120, 200},  {240, 140, 40},  {110, 110, 110},
};

// Palette `variant`: the base colours with the clothes and hair changed, so
// one sprite shows guests in different outfits.
std::vector<std::uint8_t> Palette(int variant) {
  static constexpr std::uint8_t kClothes[3][3][3] = {
      {{40, 110, 220}, {30, 40, 90}, {90, 60, 30}},
      {{220, 60, 120}, {240, 240, 240}, {230, 200, 80}},
      {{60, 170, 90}, {200, 120, 40}, {30, 30, 30}},
  };
  std::vector<std::uint8_t> rgb(768, 0);
  for (int i = 0; i < kInkCount; ++i) {
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = kBaseColours[i][c];
  }
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) rgb[3 * (kShirt + i) + c] = kClothes[variant % 3][i][c];
  }
  return rgb;
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), ink_(static_cast<std::size_t>(w) * h, kClear) {}
  void Rect(int x0, int y0, int x1, int y1, std::uint8_t ink) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) Put(x, y, ink);
    }
  }
  void Disc(int cx, int cy, int r, std::uint8_t ink) {
    for (int y = cy - r; y <= cy + r; ++y) {
      for (int x = cx - r; x <= cx + r; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Put(x, y, ink);
      }
    }
  }
  void Put(int x, int y, std::uint8_t ink) {
    if (x >= 0 && x < w_ && y >= 0 && y < h_) ink_[static_cast<std::size_t>(y) * w_ + x] = ink;
  }
  // (index, alpha) pairs: opaque where something is drawn.
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> pairs;
    pairs.reserve(ink_.size() * 2);
    for (const std::uint8_t ink : ink_) {
      pairs.push_back(ink);
      pairs.push_back(ink == kClear ? 0 : 255);
    }
    return pairs;
  }

 private:
  int w_, h_;
  std::vector<std::uint8_t> ink_;
};

ArchiveAnimFixture Anim(const std::string& name, int w, int h, std::vector<std::vector<std::uint8_t>> frames,
                        int directions = 1, int hot_x = -1, int hot_y = -1) {
  ArchiveAnimFixture a(name, w, h, std::move(frames));
  a.directions = static_cast<std::uint8_t>(directions);
  a.frames = static_cast<std::uint16_t>(a.unique.size() / directions);
  a.hotspot_x = static_cast<std::int16_t>(hot_x >= 0 ? hot_x : w / 2);
  a.hotspot_y = static_cast<std::int16_t>(hot_y >= 0 ? hot_y : h - 1);
  return a;
}

// A person 12 x 28: hair, head, shirt, shorts and legs; `dir` (0-7) turns
// the face, `step` (0-3) swings the legs, `pose` 0 stands or walks, 1 sits,
// 2 swims (only head and shoulders above the water), 3 reaches out to buy or
// work. `uniform` colours the shirt for staff.
std::vector<std::uint8_t> Person(int dir, int step, int pose, std::uint8_t uniform) {
  Canvas c(12, 28);
  const int face = dir < 4 ? 1 : -1;
  if (pose == 2) {
    c.Rect(0, 20, 11, 27, kWater);
    c.Disc(6, 16, 3, kSkin);
    c.Rect(4, 13, 8, 14, kHair);
    c.Rect(2, 19, 10, 20, kSkin);
    return c.Pixels();
  }
  const int sit = pose == 1 ? 5 : 0;
  c.Disc(6, 4 + sit, 3, kSkin);
  c.Rect(3, 1 + sit, 9, 2 + sit, kHair);
  c.Put(6 + 2 * face, 4 + sit, kOutline);
  c.Rect(3, 8 + sit, 9, 15 + sit, uniform);
  c.Rect(3, 16 + sit, 9, 19 + sit, kShorts);
  const int swing = pose == 0 ? (step % 2 == 0 ? 0 : (step == 1 ? 1 : -1)) : 0;
  if (pose == 1) {
    c.Rect(3, 25, 9, 26, kSkin);
  } else {
    c.Rect(4 + swing, 20, 5 + swing, 27, kSkin);
    c.Rect(7 - swing, 20, 8 - swing, 27, kSkin);
  }
  if (pose == 3) c.Rect(face > 0 ? 10 : 0, 10 + sit, face > 0 ? 11 : 1, 11 + sit, kSkin);
  return c.Pixels();
}

std::vector<std::vector<std::uint8_t>> PersonFrames(int frames, int pose, std::uint8_t uniform) {
  std::vector<std::vector<std::uint8_t>> all;
  for (int dir = 0; dir < 8; ++dir) {
    for (int f = 0; f < frames; ++f) all.push_back(Person(dir, f, pose, uniform));
  }
  return all;
}

ArchiveSpriteFixture PersonSprite(const std::string& name, std::uint8_t uniform, int palettes) {
  ArchiveSpriteFixture s{name, 3, {}, palettes};
  s.animations.push_back(Anim("Walk", 12, 28, PersonFrames(4, 0, uniform), 8));
  s.animations.push_back(Anim("Stand", 12, 28, PersonFrames(1, 0, uniform), 8));
  s.animations.push_back(Anim("Sit", 12, 28, PersonFrames(1, 1, uniform), 8));
  s.animations.push_back(Anim("Swim", 12, 28, PersonFrames(2, 2, uniform), 8));
  s.animations.push_back(Anim("Buy", 12, 28, PersonFrames(1, 3, uniform), 8));
  s.animations.push_back(Anim("Work", 12, 28, PersonFrames(2, 3, uniform), 8));
  for (int p = 0; p < palettes; ++p) s.palette_rgb.push_back(Palette(p));
  return s;
}

// A building of a footprint w x h tiles: walls, a roof in the kind's
// colour, a door and a window; `built` (0 to 4) of 4 draws the scaffold of a
// building going up instead, more of it finished at each frame.
std::vector<std::uint8_t> BuildingPicture(int tiles_w, int tiles_h, std::uint8_t roof, int built, int& w, int& h) {
  w = 16 * (tiles_w + tiles_h) + 8;
  h = 12 * (tiles_w + tiles_h) + 24;
  Canvas c(w, h);
  const int wall_top = h / 3;
  if (built < 4) {
    const int top = h - 1 - (h - wall_top) * built / 4;
    c.Rect(2, top, w - 3, h - 1, kWall);
    for (int x = 0; x < w; x += 8) c.Rect(x, wall_top - 4, x + 1, h - 1, kScaffold);
    for (int y = wall_top - 4; y < h; y += 8) c.Rect(0, y, w - 1, y + 1, kScaffold);
    return c.Pixels();
  }
  c.Rect(2, wall_top, w - 3, h - 1, kWall);
  for (int y = 0; y < wall_top; ++y) c.Rect(wall_top - y - 1, y + 1, w - wall_top + y, y + 1, roof);
  c.Rect(w / 2 - 3, h - 12, w / 2 + 3, h - 1, kWood);
  c.Rect(6, wall_top + 6, 14, wall_top + 12, kGlass);
  c.Rect(w - 15, wall_top + 6, w - 7, wall_top + 12, kGlass);
  return c.Pixels();
}

ArchiveSpriteFixture BuildingSprite(const std::string& key, int tiles_w, int tiles_h, std::uint8_t roof) {
  ArchiveSpriteFixture s{key, 5, {}, 1};
  int w = 0, h = 0;
  std::vector<std::uint8_t> image = BuildingPicture(tiles_w, tiles_h, roof, 4, w, h);
  // A building's second animation holds the depth steps of its pixels (0 at
  // the back to the sprite's extent of 8 at the front), by which the map
  // view bakes it; its shadows come after.
  std::vector<std::uint8_t> depth(image.size(), 0);
  for (std::size_t i = 0; i < image.size(); ++i) {
    const int row = static_cast<int>(i) / w;
    depth[i] = image[i] != 0 ? static_cast<std::uint8_t>(1 + 7 * row / std::max(h - 1, 1)) : 0;
  }
  std::vector<std::uint8_t> shadow(image.size(), 0);
  for (std::size_t i = 1; i < image.size(); i += 2) shadow[i] = image[i] != 0 ? 96 : 0;
  s.animations.push_back(Anim("Image", w, h, {image}));
  s.animations.push_back(Anim("Depth", w, h, {depth}));
  ArchiveAnimFixture shade = Anim("Shadow", w, h, {shadow});
  shade.no_indices = true;
  s.animations.push_back(shade);
  s.animations.push_back(Anim("Open", w, h, {image}));
  std::vector<std::vector<std::uint8_t>> frames;
  for (int built = 0; built < 4; ++built) frames.push_back(BuildingPicture(tiles_w, tiles_h, roof, built, w, h));
  s.animations.push_back(Anim("Build", w, h, frames));
  s.palette_rgb.push_back(Palette(0));
  return s;
}


// A 32 x 16 diamond of `ground`; the edges toward the cardinal neighbours
// the mask lacks (bit 0 north, 1 east, 2 south, 3 west) get a kerb.
std::vector<std::uint8_t> PathTileFrame(int mask, std::uint8_t ground, std::uint8_t kerb) {
  Canvas c(32, 16);
  for (int y = 0; y < 16; ++y) {
    const int half = y < 8 ? 2 * y + 2 : 2 * (15 - y) + 2;
    for (int x = 16 - half; x < 16 + half; ++x) {
      const bool north = y < 8 && x >= 16, west = y < 8 && x < 16, east = y >= 8 && x >= 16, south = y >= 8 && x < 16;
      const bool edge = x <= 16 - half + 1 || x >= 16 + half - 2;
      const bool open = (north && (mask & 1)) || (east && (mask & 2)) || (south && (mask & 4)) || (west && (mask & 8));
      c.Put(x, y, edge && !open ? kerb : ground);
    }
  }
  return c.Pixels();
}

ArchiveSpriteFixture PathTileSprite(const std::string& name, std::uint8_t ground, std::uint8_t kerb) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (int mask = 0; mask < 16; ++mask) frames.push_back(PathTileFrame(mask, ground, kerb));
  ArchiveSpriteFixture s{name, 6, {Anim("Tiles", 32, 16, frames, 1, 16, 8)}, 1};
  s.palette_rgb.push_back(Palette(0));
  return s;
}

// The ground pictures the path tiles lay under and between paths.
std::vector<ArchiveSpriteFixture> SurfaceSprites() {
  static constexpr std::pair<const char*, Ink> kSurfaces[] = {
      {"DarkSquares", kMetal}, {"PaleSquares", kWall}, {"Tarmac", kScaffold}, {"PaleHerring", kSand},
      {"DarkHerring", kWood},  {"BlueHerring", kGlass}, {"Grass08", kLeaf},   {"QuadSand", kSand},
      {"QuadBase", kWhite}};
  std::vector<ArchiveSpriteFixture> sprites;
  for (const auto& [name, ink] : kSurfaces) {
    ArchiveSpriteFixture s{name, 6, {Anim("Image", 32, 16, {PathTileFrame(15, ink, ink)}, 1, 16, 8)}, 1};
    s.palette_rgb.push_back(Palette(0));
    sprites.push_back(std::move(s));
  }
  return sprites;
}

// The autotile table: one line per set of cardinal neighbours (diagonals
// ignored), naming the frame of that mask, and the fully surrounded tile.
std::string DemoPathTilesText() {
  std::string t = "/ Path tiles: N NE E SE S SW W NW frame\r\n";
  for (int mask = 0; mask < 16; ++mask) {
    t += std::to_string(mask & 1) + " 0 " + std::to_string((mask >> 1) & 1) + " 0 " + std::to_string((mask >> 2) & 1) +
         " 0 " + std::to_string((mask >> 3) & 1) + " 0 " + std::to_string(mask) + "\r\n";
  }
  return t + "1 1 1 1 1 1 1 1 15\r\n";
}

ArchiveSpriteFixture BoatSprite(const std::string& name, int length, std::uint8_t stripe) {
  ArchiveSpriteFixture s{name, 3, {}, 1};
  std::vector<std::vector<std::uint8_t>> frames;
  const int w = length + 8, h = 20;
  for (int dir = 0; dir < 8; ++dir) {
    Canvas c(w, h);
    const int lean = dir % 4 - 2;
    c.Rect(2, 10, w - 3, 17, kWhite);
    c.Rect(2, 13, w - 3, 14, stripe);
    c.Rect(w / 3 + lean, 4, 2 * w / 3 + lean, 9, kGlass);
    c.Rect(0, 18, w - 1, 19, kWater);
    frames.push_back(c.Pixels());
  }
  s.animations.push_back(Anim("Move", w, h, frames, 8));
  s.animations.push_back(Anim("Stand", w, h, frames, 8));
  s.palette_rgb.push_back(Palette(0));
  return s;
}

ArchiveSpriteFixture ScenerySprite(const std::string& name, const std::string& anim, Canvas c, int w, int h) {
  ArchiveSpriteFixture s{name, 6, {Anim(anim, w, h, {c.Pixels()})}, 1};
  s.palette_rgb.push_back(Palette(0));
  return s;
}

std::vector<ArchiveSpriteFixture> ScenerySprites() {
  std::vector<ArchiveSpriteFixture> sprites;
  Canvas bench(16, 10);
  bench.Rect(0, 2, 15, 4, kWood);
  bench.Rect(0, 5, 15, 6, kWood);
  bench.Rect(1, 7, 2, 9, kMetal);
  bench.Rect(13, 7, 14, 9, kMetal);
  sprites.push_back(ScenerySprite("bench", "Image", bench, 16, 10));
  Canvas bin(8, 12);
  bin.Rect(1, 2, 6, 11, kMetal);
  bin.Rect(0, 1, 7, 2, kOutline);
  sprites.push_back(ScenerySprite("bin", "Image", bin, 8, 12));
  Canvas lamp(6, 30);
  lamp.Rect(2, 6, 3, 29, kMetal);
  lamp.Disc(3, 3, 3, kYellow);
  sprites.push_back(ScenerySprite("lamp", "Image", lamp, 6, 30));
  Canvas palm(20, 36);
  palm.Rect(9, 10, 11, 35, kWood);
  palm.Disc(10, 8, 8, kLeaf);
  sprites.push_back(ScenerySprite("palm", "sway", palm, 20, 36));
  Canvas path(32, 16);
  path.Rect(0, 4, 31, 11, kSand);
  sprites.push_back(ScenerySprite("path", "Image", path, 32, 16));
  Canvas litter(4, 3);
  litter.Rect(0, 0, 3, 2, kWhite);
  sprites.push_back(ScenerySprite("litter", "Image", litter, 4, 3));
  // The game draws this in place of any sprite its bank lacks, and stops
  // when the bank lacks it too.
  Canvas dummy(8, 8);
  dummy.Rect(0, 0, 7, 7, kOutline);
  dummy.Rect(2, 2, 5, 5, kWhite);
  sprites.push_back(ScenerySprite("dummy", "Image", dummy, 8, 8));
  // Every guest carries a mood icon and a thought bubble: frame 0 pleased,
  // frame 1 displeased.
  std::vector<std::vector<std::uint8_t>> moods;
  for (const std::uint8_t face : {kLeaf, kRoof}) {
    Canvas bubble(12, 12);
    bubble.Disc(6, 6, 5, kWhite);
    bubble.Disc(6, 6, 3, face);
    moods.push_back(bubble.Pixels());
  }
  ArchiveSpriteFixture bubble{"UI3_thoughtbubble", 6, {Anim("Image", 12, 12, moods)}, 1};
  bubble.palette_rgb.push_back(Palette(0));
  sprites.push_back(std::move(bubble));
  Canvas smile(10, 10);
  smile.Disc(5, 5, 4, kYellow);
  smile.Rect(3, 6, 6, 6, kOutline);
  sprites.push_back(ScenerySprite("UI3_hud_smile", "Image", smile, 10, 10));
  return sprites;
}

// The roof colour of each kind, so that kinds tell apart at a glance.
std::uint8_t RoofOf(std::string_view key) {
  if (key == "HOTEL" || key == "REP") return kRoof;
  if (key == "BEACHBAR" || key == "BEACHHUT" || key == "ICESTALL") return kOrange;
  if (key == "FASTFOOD" || key == "STAGE") return kYellow;
  if (key == "LOO" || key == "BAYWATCH") return kWater;
  if (key == "WHARF") return kWood;
  return kMetal;
}


// ---------------------------------------------------------------------------
// Font: a 3 x 5 pixel face drawn at twice its size (full coverage, level 3)
// into 8 x 12 cells of a 4-bit atlas, one cell for each byte 32 to 127
// (lower case shows the capitals).

// Each glyph: 15 characters, five rows of three, '#' set.
const char* Glyph(char c) {
  struct Row {
    char c;
    const char* bits;
  };
  static constexpr Row kGlyphs[] = {
      {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"}, {'2', "###..#####..###"}, {'3', "###..####..####"},
      {'4', "#.##.####..#..#"}, {'5', "####..###..####"}, {'6', "####..####.####"}, {'7', "###..#..#..#..#"},
      {'8', "####.#####.####"}, {'9', "####.####..####"}, {'A', ".#.#.#####.##.#"}, {'B', "##.#.###.#.###."},
      {'C', "####..#..#..###"}, {'D', "##.#.##.##.###."}, {'E', "####..####..###"}, {'F', "####..####..#.."},
      {'G', "####..#.##.####"}, {'H', "#.##.####.##.##"}, {'I', "###.#..#..#.###"}, {'J', "..#..#..##.####"},
      {'K', "#.##.###.#.##.#"}, {'L', "#..#..#..#..###"}, {'M', "#.#####.##.##.#"}, {'N', "###.##.##.##.##"},
      {'O', "####.##.##.####"}, {'P', "####.#####..#.."}, {'Q', "####.##.####..#"}, {'R', "####.###.#.##.#"},
      {'S', "####..###..####"}, {'T', "###.#..#..#..#."}, {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."},
      {'W', "#.##.##.#####.#"}, {'X', "#.##.#.#.#.##.#"}, {'Y', "#.##.#.#..#..#."}, {'Z', "###..#.#.#..###"},
      {'.', "............#.."}, {',', ".........#..#.."}, {':', "....#.....#...."}, {';', "....#.....#..#."},
      {'!', ".#..#..#.....#."}, {'?', "###..#.#.....#."}, {'-', "......###......"}, {'+', "....#.###.#...."},
      {'\'', ".#..#.........."}, {'"', "#.##.#........."}, {'(', "..#.#.#.#.#...#"}, {')', "#...#.#.#.#.#.."},
      {'/', "..#..#.#.#..#.."}, {'%', "#.#..#.#.#..#.#"}, {'=', "...###...###..."}, {'_', "............###"},
      {'*', "#.#.#.#.#......"}, {'<', "..#.#.#...#...#"}, {'>', "#...#...#.#.#.."}, {'$', ".###.#.#.##.##."},
  };
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Row& r : kGlyphs) {
    if (r.c == c) return r.bits;
  }
  return c == ' ' ? "..............." : "####.##.##.####";
}

constexpr int kCellW = 8, kCellH = 12, kAtlasW = 16 * kCellW, kAtlasH = 6 * kCellH;

std::vector<std::uint8_t> FontAtlasTiff() {
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(kAtlasW) * kAtlasH, 0);
  for (int code = 32; code < 128; ++code) {
    const char* bits = Glyph(static_cast<char>(code));
    const int x0 = (code - 32) % 16 * kCellW + 1, y0 = (code - 32) / 16 * kCellH + 1;
    for (int i = 0; i < 15 && bits[i] != 0; ++i) {
      if (bits[i] != '#') continue;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          coverage[static_cast<std::size_t>(y0 + 2 * (i / 3) + dy) * kAtlasW + x0 + 2 * (i % 3) + dx] = 3;
        }
      }
    }
  }
  return IndexedTiff(kAtlasW, kAtlasH, 4, coverage);
}

// Size, bold flag and each byte's cell (bytes outside 32-127 show a space).
std::vector<std::uint8_t> FontCells() {
  std::vector<std::uint8_t> m(8 + 256 * 8, 0);
  PutLE32(m, 0, kCellH);
  PutLE32(m, 4, 0);
  for (int b = 0; b < 256; ++b) {
    const int cell = b >= 32 && b < 128 ? b - 32 : 0;
    const int x = cell % 16 * kCellW, y = cell / 16 * kCellH;
    PutLE16(m, 8 + 8 * static_cast<std::size_t>(b), static_cast<std::uint32_t>(x));
    PutLE16(m, 10 + 8 * static_cast<std::size_t>(b), static_cast<std::uint32_t>(y));
    PutLE16(m, 12 + 8 * static_cast<std::size_t>(b), static_cast<std::uint32_t>(x + kCellW));
    PutLE16(m, 14 + 8 * static_cast<std::size_t>(b), static_cast<std::uint32_t>(y + kCellH));
  }
  return m;
}

// Each step of `frequency` Hz: an 8-bit sample around 128.
constexpr int kToneRate = 11025;

std::vector<std::int16_t> Samples(double frequency, double seconds, double fade) {
  const int n = static_cast<int>(seconds * kToneRate);
  std::vector<std::int16_t> data(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kToneRate;
    const double envelope = std::exp(-fade * t);
    data[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(23000.0 * envelope * std::sin(2.0 * 3.141592653589793 * frequency * t)));
  }
  return data;
}

// The path tiles of every scenario but the demo island: the engine reads the
// autotile table only from sprites whose key begins with "pathtile_".
constexpr const char* kPavingTiles = "PathTile_Paving";
constexpr const char* kPavingBeachTiles = "PathTile_PavingBeach";

// Every other scenario of the installation, campaign and sandbox, on the
// demo's paving and buildings, so that each one can be entered and drawn.
void PaveOtherScenarios(FixtureInstall& install) {
  for (const bool sandbox : {false, true}) {
    for (int number = sandbox ? 1 : 2; number <= 12; ++number) {
      std::vector<ScenarioFixtureEntry> entries = ScenarioFixtureEntries(number, sandbox);
      for (auto& [key, value] : entries) {
        if (key == "WORLD_PAVEMENT_TILESET") value = std::string("\"") + kPavingTiles + "\"";
        if (key == "WORLD_BEACH_EDGE_TILESET") value = std::string("\"") + kPavingBeachTiles + "\"";
      }
      const std::string name = (sandbox ? "SandScenario" : "Scenario") + std::to_string(number);
      const std::string folder = "Data/Scenario/" + name + "/" + name;
      install.Set(folder + ".pis", ScenarioFixtureText(entries));
      // A few palms and the demo's own bar start each of them.
      install.Set(folder + ".mvx", ComplementText("/ " + name + ": a few palms and a bar\r\n"
                                                  "State STATE_WORLD_STARTUP\r\n"
                                                  "\tOnEntry\r\n"
                                                  "\t\tCreate Scenery PALM 40 52 0 Number 2 BeachPalm ;\r\n"
                                                  "\t\tCreate Building BEACHBAR 60 50 0 ;\r\n"
                                                  "\tEnd\r\n"
                                                  "End\r\n"));
    }
  }
}

std::string ScenarioPis() {
  std::vector<ScenarioFixtureEntry> entries = ScenarioFixtureEntries(1, false);
  std::vector<ScenarioFixtureEntry> demo;
  for (auto& [key, value] : entries) {
    if (key.starts_with("BUILDING_") || key.starts_with("SCENARIO_OBJ_")) continue;
    if (key == "WORLD_NAME") value = "\"DemoIsland\"";
    // The camera's top-left map pixel: the eastern street with its
    // buildings, the beach, the wharf and the sea beyond, in an 800 x 500 view.
    if (key == "STARTMAPX") value = "2480";
    if (key == "STARTMAPY") value = "1798";
    if (key == "WORLD_PAVEMENT_TILESET") value = "\"PathTile_Sand\"";
    if (key == "WORLD_BEACH_EDGE_TILESET") value = "\"PathTile_SandBeach\"";
    demo.push_back({key, value});
  }
  demo.push_back({"SCENARIO_OBJ_TITLE", "\"DEMO_TITLE\""});
  demo.push_back({"SCENARIO_OBJ_DESCRIPTION", "\"DEMO_DESC\""});
  demo.push_back({"SCENARIO_OBJ_OBJECTIVES", "\"DEMO_OBJECTIVES\""});
  demo.push_back({"SCENARIO_OBJ_NUMBER", "3"});
  for (int i = 0; i < 3; ++i) demo.push_back({"SCENARIO_OBJ_" + std::to_string(i), "\"DEMO_OBJ" + std::to_string(i) + "\""});
  int n = 0;
  for (const DemoKind& kind : DemoKinds()) demo.push_back({"BUILDING_" + std::to_string(n++), std::string("\"") + kind.key + "\""});
  return ScenarioFixtureText(demo);
}

// The demo scenario's texts, added to both tables of the installation.
constexpr const char16_t* kDemoTexts[][2] = {
    {u"DEMO_TITLE", u"Demo Island"},
    {u"DEMO_DESC", u"A small island with a wharf, two streets and a beach. Make the guests happy."},
    {u"DEMO_OBJECTIVES", u"Objectives"},
    {u"DEMO_OBJ0", u"Welcome 40 guests at once"},
    {u"DEMO_OBJ1", u"Hold 30000 in cash"},
    {u"DEMO_OBJ2", u"Reach a resort rating of 50"},
    {u"MAINSS_SCENARIO1_TITLE", u"Demo Island"},
    {u"MAINSS_SCENARIO1_DESC", u"The demo resort"},
};

// The table `stored` (as the installation stores it) with the demo
// scenario's texts added at its end.
std::vector<std::uint8_t> WithDemoTexts(const std::vector<std::uint8_t>& stored) {
  std::u16string t;
  for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
    t += static_cast<char16_t>(~(stored[i] | stored[i + 1] << 8) & 0xFFFF);
  }
  if (!t.empty() && !t.ends_with(u"\n")) t += u"\r\n";
  for (const auto& row : kDemoTexts) {
    t += u"\"";
    t += row[0];
    t += u"\" \"";
    t += row[1];
    t += u"\"\r\n";
  }
  return TextTableFile(t);
}

}  // namespace

std::string DemoBuildingListText() {
  std::string t = BuildingListFixtureText();
  // The demo's ferry crosses from the edge of the map to the wharf in about
  // a game hour, not the fixture speed boat's half a day.
  const std::string slow = "\"BOAT_MAX_SPEED\" \"3.5\"";
  if (const std::size_t at = t.find(slow); at != std::string::npos) t.replace(at, slow.size(), "\"BOAT_MAX_SPEED\" \"40\"");
  DemoCommodities(t);
  DemoStaff(t);
  SceneryEntries(t);
  DemoBuildingFields(t);
  return t;
}

std::vector<std::uint8_t> DemoIslandGrid() {
  std::vector<std::uint8_t> grid(65536);
  for (int x = 0; x < kGrid; ++x) {
    for (int y = 0; y < kGrid; ++y) {
      const double d = CentreDistance(x, y);
      std::uint32_t word = 0x20000008u;                // deep sea
      if (d < kLandRadius) word = 0x80000001u;         // free land
      else if (d < kBeachRadius) word = 0x80000002u;   // beach
      else if (d < kShallowRadius) word = 0x40000004u; // shallow water
      PutLE32(grid, 4 * (x * kGrid + y), word);
    }
  }
  return grid;
}

const std::vector<std::uint8_t>& DemoIslandBiz() {
  static const std::vector<std::uint8_t> biz = [] {
    std::vector<std::vector<std::uint8_t>> streams;
    streams.reserve(1024);
    for (int r = 0; r < 32; ++r) {
      for (int c = 0; c < 32; ++c) streams.push_back(EncodeRefPack(IslandBlock(r, c)));
    }
    return BuildMapBiz(streams);
  }();
  return biz;
}

std::vector<ArchiveSpriteFixture> DemoResortSprites() {
  std::vector<ArchiveSpriteFixture> sprites = ResortSprites(false);
  sprites.push_back(PathTileSprite("PathTile_Sand", kSand, kWood));
  sprites.push_back(PathTileSprite("PathTile_SandBeach", kWall, kSand));
  sprites.push_back(PathTileSprite(kPavingTiles, kWall, kMetal));
  sprites.push_back(PathTileSprite(kPavingBeachTiles, kSand, kWall));
  for (ArchiveSpriteFixture& s : SurfaceSprites()) sprites.push_back(std::move(s));
  sprites.push_back(PersonSprite("Surfer_A", kShirt, 3));
  sprites.push_back(PersonSprite("lady", kShirt, 3));
  static constexpr std::pair<const char*, Ink> kStaff[] = {
      {"Builder", kOrange}, {"Cleaner", kLeaf},    {"Lifeguard", kRoof}, {"Mechanic", kMetal},
      {"HolidayRep", kYellow},     {"Security", kOutline}, {"Cook_Sprite", kWhite}, {"WAITRESS", kWall}};
  for (const auto& [name, uniform] : kStaff) sprites.push_back(PersonSprite(name, uniform, 1));
  const std::vector<FootprintFixtureEntry> footprints = FixtureFootprintEntries();
  for (const DemoKind& kind : DemoKinds()) {
    for (const FootprintFixtureEntry& f : footprints) {
      if (f.key == kind.key) sprites.push_back(BuildingSprite(kind.key, f.width, f.height, RoofOf(kind.key)));
    }
  }
  sprites.push_back(BoatSprite("Ferry", 40, kRoof));
  sprites.push_back(BoatSprite("SpeedBoat", 20, kOrange));
  sprites.push_back(BoatSprite("bus", 30, kYellow));
  for (ArchiveSpriteFixture& s : ScenerySprites()) sprites.push_back(std::move(s));
  return sprites;
}

// 16-bit, the one sample format the game plays.
std::vector<std::uint8_t> ToneWave(double frequency, double seconds, double fade) {
  return PcmWaveFile(Samples(frequency, seconds, fade), kToneRate);
}

FixtureInstall DemoResortInstall(std::string* media_error, int boat_scale) {
  FixtureInstall install = DefaultFixtureInstall();
  const std::string folder = "Data/Scenario/Scenario1/Scenario1";
  install.Set(folder + ".pis", ScenarioPis());
  PaveOtherScenarios(install);
  install.Set(folder + ".mvx", ComplementText(DemoResortWorldScriptText(boat_scale)));
  for (const DemoObjectScript& script : DemoObjectScripts()) {
    install.Set(std::string("Data/Script/Object/") + script.stem + ".mvx", ComplementText(script.text));
  }
  install.Set("Data/Script/BuildingList.mvx", ComplementText(DemoBuildingListText()));
  install.Set("Data/Script/guests01.mvx", ComplementText(DemoGuestSetText()));
  install.Set(kFixtureMapBizPath, DemoIslandBiz());
  install.Set(kFixtureMapGridPath, DemoIslandGrid());
  install.Set("Data/pathtiles.mvx", Complemented(DemoPathTilesText()));
  for (const char* table : {"Data/text_french.mvx", "Data/text_polish.mvx"}) {
    install.Set(table, WithDemoTexts(install.files[table]));
  }
  SetSpriteArchive(install, BuildSpriteArchive(DemoResortSprites()));
  for (const char* font : {"Arial", "ArialPol"}) {
    install.Set(std::string("Data/Fonts/") + font + "texcoord.dat", FontCells());
    install.Set(std::string("Data/Fonts/") + font + ".tiff", FontAtlasTiff());
  }
  const SoundBankFixture bank = BuildSoundBank({{"Splash.WAV", ToneWave(220, 0.4, 6)},
                                                {"cheer", ToneWave(660, 0.6, 3)},
                                                {"gull_cry.wav", ToneWave(1320, 0.3, 8)},
                                                {"toilet1", ToneWave(180, 0.5, 5)},
                                                {"ferry_horn", ToneWave(110, 1.2, 1)},
                                                {"till", ToneWave(1760, 0.2, 12)}});
  install.Set("Data/Sounds/mvsnd.hdr", bank.index);
  install.Set("Data/Sounds/mvsnd.spf", bank.bank);

  std::string error;
  std::vector<std::uint8_t> movie = DemoIntroMovie(error);
  if (!movie.empty()) install.Set("Data/Movies/QavloMovie.mpg", std::move(movie));
  const char* const tracks[] = {"Data/Soundtrack/Track01.MP3", "Data/Soundtrack/beach_party.mp3"};
  for (int i = 0; i < 2 && error.empty(); ++i) {
    std::vector<std::uint8_t> track = DemoMusicTrack(i, error);
    if (!track.empty()) install.Set(tracks[i], std::move(track));
  }
  if (media_error != nullptr) *media_error = error;
  return install;
}

}  // namespace vux::testsupport
