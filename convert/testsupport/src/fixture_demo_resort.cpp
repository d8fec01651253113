#include "convert_testsupport/fixture_demo_resort.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

#include "convert_testsupport/fixture_assets.h"
#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_demo_art.h"
#include "convert_testsupport/fixture_demo_gui.h"
#include "convert_testsupport/fixture_demo_media.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_maps.h"
#include "convert_testsupport/fixture_scenarios.h"
#include "convert_testsupport/fixture_texts.h"
#include "demo_pictures.h"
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
  const char* staff;     // a profession's staff key, or null
  const char* category;  // the build panel's tab: "Hotel", "Food", "Leisure" or "Other"
};

const std::vector<DemoKind>& DemoKinds() {
  static const std::vector<DemoKind> kinds = {
      {"HOTEL", "Seaview Hotel", "LAND", {{"ROOM", "40"}}, nullptr, "Hotel"},
      {"BEACHBAR", "Beach bar", "LAND", {{"BEER", "3"}, {"COLA", "2"}}, nullptr, "Food"},
      {"FASTFOOD", "Snack bar", "LAND", {{"BURGER", "4"}, {"CHIPS", "2.5"}}, nullptr, "Food"},
      {"ICESTALL", "Ice cream stall", "LAND", {{"ICECREAM", "2"}}, nullptr, "Food"},
      {"SOUVSHOP", "Souvenir shop", "LAND", {{"SOUVENIR", "6"}}, nullptr, "Leisure"},
      {"GENSTORE", "General store", "LAND", {{"LOTION", "5"}, {"LEMONADE", "1.5"}}, nullptr, "Leisure"},
      {"STAGE", "Stage", "LAND", {{"SHOWTICKET", "8"}}, nullptr, "Leisure"},
      {"LOO", "Toilets", "LAND", {{"TOILET", "0.5"}}, nullptr, "Leisure"},
      {"BEACHHUT", "Beach hut", "BEACH", {{"UMBRELLA", "3"}}, nullptr, "Leisure"},
      {"POWERGEN", "Generator", "LAND", {}, "MECHANIC", "Hotel"},
      {"BUILDERYARD", "Builders' yard", "LAND", {}, "BUILDER", "Hotel"},
      {"CLEANERSHACK", "Cleaners' shack", "LAND", {}, "CLEANER", "Hotel"},
      {"HANDYMAN", "Handyman's hut", "LAND", {}, "MECHANIC", "Hotel"},
      {"BAYWATCH", "Lifeguard tower", "BEACH", {}, "LIFEGUARD", "Hotel"},
      {"REP", "Reps' office", "LAND", {}, "REPRESENTATIVE", "Hotel"},
      {"SECURITY_POST", "Security post", "LAND", {}, "GUARD", "Hotel"},
      {"WHARF", "Wharf", "SHALLOW_WATER", {}, nullptr, "Other"},
      // The harness's probes demolish an occupied block while its guests sleep or are away.
      {"ACCOMBLK", "Apartment block", "LAND", {{"ROOM", "30"}}, nullptr, "Hotel"},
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
  t += "// The professions: name, sex, wage, sprite, kind, menu, recommended wage, scale, growth, happiness, hours\r\n";
  static constexpr DemoStaffRow kRows[] = {
      {"STAFF_BUILDER", "Builder", "M", "Builder", "BUILDER"},
      {"STAFF_CLEANER", "Cleaner", "F", "Cleaner", "CLEANER"},
      {"STAFF_LIFEGUARD", "Lifeguard", "M", "Lifeguard", "LIFEGUARD"},
      {"STAFF_MECHANIC", "Mechanic", "M", "Mechanic", "MECHANIC"},
      {"STAFF_REPRESENTATIVE", "Rep", "F", "HolidayRep", "REP"},
      {"STAFF_GUARD", "Security guard", "M", "Security", "SECURITYGUARD"},
  };
  AddDemoStaff(t, kRows);
}

void SceneryEntries(std::string& t) {
  t += "// Street furniture and the grass surface\r\n";
  struct Row {
    const char* key;
    const char* name;
    const char* sprite;
    const char* cost;
    const char* clean;
    const char* capacity;
    const char* icon;
    const char* category;
  };
  static constexpr Row kRows[] = {
      {"BENCH", "Bench", "bench", "40", "0", "2", "20", "FURNITURE"},
      {"BIN", "Litter bin", "bin", "25", "1", "4", "21", "FURNITURE"},
      // The engine lights this key's lamps at night.
      {"STREETLAMP", "Street lamp", "lamp", "60", "0", "0", "22", "FURNITURE"},
      {"GRASS", "Grass", "Grass08", "5", "0", "0", "25", "PATHS"},
      // The harness's scenery-sale probe sells it three times in one tick.
      {"FOUNTAIN04", "Fountain", "fountain04", "150", "0", "0", "23", "FURNITURE"},
      // The beach hut sets these out on the sand around it (not in the panel).
      {"LOUNGER", "Sun lounger", "lounger", "0", "0", "1", "20", "OTHER"},
  };
  for (const Row& r : kRows) {
    const std::string k = r.key;
    const bool grass = k == "GRASS", lounger = k == "LOUNGER";
    Line(t, {"SCENERY_" + k});
    for (const auto& [field, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"NAME", r.name}, {"SPRITE", r.sprite}, {"ANIM", "Image"}, {"MENU", "Scenery"}, {"GRIDWIDTH", "1"},
             {"GRIDHEIGHT", "1"}, {"COST2BUILD", r.cost}, {"CAPACITY", r.capacity}, {"ICON", r.icon},
             {"CATEGORY", r.category}, {"PATHFLAG", grass ? "1" : "0"}, {"BUILDON", lounger ? "BEACH" : "LAND"}, {"RATING", "0.05"},
             {"COLLIDE", grass || lounger ? "0" : "1"}, {"CLEAN", r.clean}, {"REPAIR", grass || lounger ? "0" : "1"}, {"BURN", "0"},
             {"USERREMOVE", lounger ? "0" : "1"}, {"VEGFLAG", grass ? "1" : "0"}, {"WATER", "0"}}) {
      Line(t, {k + "_" + std::string(field), value});
    }
  }
  // The fixture's palm and path get the demo's thumbnails.
  Line(t, {"PALM_ICON", "24"});
  Line(t, {"PATH_ICON", "26"});
}

// What the player pays to build each kind (the hotel's price is the fixture
// list's own).
const char* BuildCost(std::string_view key) {
  static constexpr std::pair<std::string_view, const char*> kCosts[] = {
      {"BEACHBAR", "1200"}, {"FASTFOOD", "900"},     {"ICESTALL", "400"},      {"SOUVSHOP", "700"},
      {"GENSTORE", "800"},  {"STAGE", "2500"},       {"LOO", "300"},           {"BEACHHUT", "250"},
      {"POWERGEN", "3000"}, {"BUILDERYARD", "1000"}, {"CLEANERSHACK", "600"},  {"HANDYMAN", "800"},
      {"BAYWATCH", "700"},  {"REP", "900"},          {"SECURITY_POST", "900"},
      {"ACCOMBLK", "1500"},
  };
  for (const auto& [k, cost] : kCosts)
    if (k == key) return cost;
  return nullptr;
}

void DemoBuildingFields(std::string& t) {
  t += "// The demo's buildings, open day and night\r\n";
  Line(t, {"HOURS_ALLHOURS", "0", "24"});
  for (const DemoKind& kind : DemoKinds()) {
    const std::string k = kind.key;
    Line(t, {k + "_NAME", kind.name});
    Line(t, {k + "_BUILDON", kind.build_on});
    Line(t, {k + "_ICON", std::to_string(demo_pictures::BuildingIcon(k))});
    Line(t, {k + "_CATEGORY", kind.category});
    // Shops show their prices and guests' thoughts; the others their care.
    Line(t, {k + "_MENU", kind.sells.empty() ? "ServiceDialog" : "ShopDialog"});
    Line(t, {k + "_OPENINGHOURS", "ALLHOURS"});
    Line(t, {k + "_CONSTRUCT", "Build"});
    // The build tree: every kind opens once the wharf stands, so the player
    // can build them; the wharf itself is the scenario's own.
    Line(t, {k + "_TREE", k == "WHARF" ? "none" : "WHARF"});
    if (const char* cost = BuildCost(k)) Line(t, {k + "_COST2BUILD", cost});
    // Leaving guests line up at the wharf for the next ferry.
    if (k == "WHARF") Line(t, {k + "_MAX_QUEUE", "250"});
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
      // The staff file a hire takes on, a man or a woman of the home's trade.
      Line(t, {k + "_MALEFILENAME", kind.staff});
      Line(t, {k + "_FEMALEFILENAME", kind.staff});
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

// The guests' clothes and hair have entries of their own, past the 24 that
// the game tones (skin, outline and the rest follow the sun and the night
// through the palette modifiers; the clothes keep their colours).
constexpr std::uint8_t kGuestShirt = 25, kGuestShorts = 26, kGuestHair = 27;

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
  // The guests' outfits: the game picks palette 2 to 8 of a group of ten,
  // so the shirt follows the palette's place in its group and the shorts
  // and hair its group.
  static constexpr std::uint8_t kShirts[10][3] = {
      {40, 110, 220}, {220, 60, 120}, {60, 170, 90},  {240, 200, 40}, {230, 90, 40},
      {140, 80, 200}, {40, 190, 200}, {250, 250, 245}, {200, 40, 50}, {250, 150, 180}};
  static constexpr std::uint8_t kShortsColours[6][3] = {
      {30, 40, 90}, {240, 240, 240}, {200, 120, 40}, {60, 60, 60}, {90, 140, 60}, {40, 90, 170}};
  static constexpr std::uint8_t kHairColours[6][3] = {
      {90, 60, 30}, {230, 200, 80}, {30, 30, 30}, {170, 70, 30}, {200, 200, 200}, {120, 80, 40}};
  const int group = variant / 10;
  for (int c = 0; c < 3; ++c) {
    rgb[3 * kGuestShirt + c] = kShirts[variant % 10][c];
    rgb[3 * kGuestShorts + c] = kShortsColours[(group + variant) % 6][c];
    rgb[3 * kGuestHair + c] = kHairColours[group % 6][c];
  }
  return rgb;
}

// The palette modifiers: 12 rows of 64 colours, four for each tone group
// (pale, as the palette is, sunburnt, at night). The rows as the palette is
// hold the shared base colours, so that a guest toned back to normal looks
// as drawn.
std::vector<std::uint8_t> DemoPaletteModifiers() {
  std::vector<std::uint8_t> rows(12 * 64 * 3, 0);
  for (int group = 0; group < 3; ++group) {
    for (int entry = 0; entry < kInkCount; ++entry) {
      const std::uint8_t* base = kBaseColours[entry];
      for (int c = 0; c < 3; ++c) {
        const int normal = base[c];
        static constexpr int kPale[3] = {180, 200, 170}, kBurnt[3] = {235, 110, 80}, kNight[3] = {12, 16, 48};
        const int pale = (normal * 6 + kPale[c] * 4) / 10;
        const int burnt = entry == kSkin ? kBurnt[c] : normal;
        const int night = (normal * 4 + kNight[c] * 6) / 10;
        const int values[4] = {pale, normal, burnt, night};
        for (int row = 0; row < 4; ++row) {
          rows[3 * ((4 * group + row) * 64 + entry) + c] = static_cast<std::uint8_t>(values[row]);
        }
      }
    }
  }
  return rows;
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
  // A hot spot is the frame's top-left corner seen from the point the sprite
  // stands on: by default that point is the bottom row's middle.
  a.hotspot_x = static_cast<std::int16_t>(hot_x >= 0 ? hot_x : -(w / 2));
  a.hotspot_y = static_cast<std::int16_t>(hot_y >= 0 ? hot_y : -(h - 1));
  return a;
}

// A person 12 x 28: hair (or a hat), head, shirt, shorts and legs; `dir`
// (0-7) turns the face, `step` (0-3) swings the legs, `pose` 0 stands or
// walks, 1 sits, 2 swims (only head and shoulders above the water), 3
// reaches out to buy or work. `uniform` colours the shirt and `hat` the
// head (a hat with a brim unless it is the hair's colour).
std::vector<std::uint8_t> Person(int dir, int step, int pose, std::uint8_t uniform, std::uint8_t hat) {
  Canvas c(12, 28);
  const int face = dir < 4 ? 1 : -1;
  if (pose == 2) {
    c.Rect(0, 20, 11, 27, kWater);
    c.Disc(6, 16, 3, kSkin);
    c.Rect(4, 13, 8, 14, hat);
    c.Rect(2, 19, 10, 20, kSkin);
    return c.Pixels();
  }
  const int sit = pose == 1 ? 5 : 0;
  c.Disc(6, 4 + sit, 3, kSkin);
  c.Rect(3, 1 + sit, 9, 2 + sit, hat);
  if (hat != kHair) {
    c.Rect(3, 0 + sit, 9, 1 + sit, hat);
    c.Rect(face > 0 ? 6 : 1, 3 + sit, face > 0 ? 11 : 6, 3 + sit, hat);
  }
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

std::vector<std::vector<std::uint8_t>> PersonFrames(int frames, int pose, std::uint8_t uniform, std::uint8_t hat) {
  std::vector<std::vector<std::uint8_t>> all;
  for (int dir = 0; dir < 8; ++dir) {
    for (int f = 0; f < frames; ++f) all.push_back(Person(dir, f, pose, uniform, hat));
  }
  return all;
}

ArchiveSpriteFixture PersonSprite(const std::string& name, std::uint8_t uniform, std::uint8_t hat, int palettes) {
  ArchiveSpriteFixture s{name, 3, {}, palettes};
  // Guests (in several outfits) wear the entries the toning leaves alone.
  if (palettes > 1) {
    auto guest_frames = [&](int frames, int pose) {
      std::vector<std::vector<std::uint8_t>> all = PersonFrames(frames, pose, uniform, hat);
      for (auto& frame : all) {
        for (std::uint8_t& ink : frame) {
          ink = ink == kShirt ? kGuestShirt : ink == kShorts ? kGuestShorts : ink == kHair ? kGuestHair : ink;
        }
      }
      return all;
    };
    s.animations.push_back(Anim("Walk", 12, 28, guest_frames(4, 0), 8));
    s.animations.push_back(Anim("Stand", 12, 28, guest_frames(1, 0), 8));
    s.animations.push_back(Anim("Sit", 12, 28, guest_frames(1, 1), 8));
    s.animations.push_back(Anim("Swim", 12, 28, guest_frames(2, 2), 8));
    s.animations.push_back(Anim("Buy", 12, 28, guest_frames(1, 3), 8));
    s.animations.push_back(Anim("Work", 12, 28, guest_frames(2, 3), 8));
    for (int p = 0; p < palettes; ++p) s.palette_rgb.push_back(Palette(p));
    return s;
  }
  s.animations.push_back(Anim("Walk", 12, 28, PersonFrames(4, 0, uniform, hat), 8));
  s.animations.push_back(Anim("Stand", 12, 28, PersonFrames(1, 0, uniform, hat), 8));
  s.animations.push_back(Anim("Sit", 12, 28, PersonFrames(1, 1, uniform, hat), 8));
  s.animations.push_back(Anim("Swim", 12, 28, PersonFrames(2, 2, uniform, hat), 8));
  s.animations.push_back(Anim("Buy", 12, 28, PersonFrames(1, 3, uniform, hat), 8));
  s.animations.push_back(Anim("Work", 12, 28, PersonFrames(2, 3, uniform, hat), 8));
  for (int p = 0; p < palettes; ++p) s.palette_rgb.push_back(Palette(p));
  return s;
}

constexpr int kTileW = 64, kTileH = 32;

// A building of a footprint tiles_w x tiles_h: its picture (the kind's walls,
// roof and sign) in the four turns the player can give it, the depth steps
// by which the map view bakes it (0 at the back to the sprite's extent of 8
// at the front), its shadow, and the scaffold of the building going up in
// four frames; one palette for all.
ArchiveSpriteFixture BuildingSprite(const std::string& key, int tiles_w, int tiles_h) {
  // The footprint's diamond spans half a tile's width per tile along each
  // side; walls and roof stand above it.
  constexpr int kTurns = 4;
  const int w = kTileW / 2 * (tiles_w + tiles_h) + 8, h = 24 * (tiles_w + tiles_h) + 40;
  const double unit = kTileW / 2.0;
  std::vector<Picture> build;
  for (int turn = 0; turn < kTurns; ++turn) {
    for (int built = 0; built < 4; ++built) {
      build.push_back(demo_pictures::BuildingPicture(key, tiles_w, tiles_h, w, h, built, unit, turn));
    }
  }
  std::vector<Picture> turns;
  for (int turn = 0; turn < kTurns; ++turn) {
    turns.push_back(demo_pictures::BuildingPicture(key, tiles_w, tiles_h, w, h, 4, unit, turn));
  }
  ArchiveSpriteFixture s =
      PictureSprite(key, {{"Image", turns, kTurns}, {"Open", turns, kTurns}, {"Build", build, kTurns}}, 5);
  // Every turn has the same outline, so one depth and one shadow frame serve all.
  const Picture& image = turns.front();
  std::vector<std::uint8_t> depth(static_cast<std::size_t>(w) * h * 2, 0), shadow(depth.size(), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = 2 * (static_cast<std::size_t>(y) * w + x);
      if (!image.Opaque(x, y)) continue;
      depth[i] = static_cast<std::uint8_t>(1 + 7 * y / std::max(h - 1, 1));
      depth[i + 1] = 255;
      shadow[i + 1] = 96;
    }
  }
  ArchiveAnimFixture depth_anim = Anim("Depth", w, h, {depth});
  ArchiveAnimFixture shade = Anim("Shadow", w, h, {shadow});
  for (ArchiveAnimFixture* a : {&depth_anim, &shade}) {
    a->directions = kTurns;
    a->frames = 1;
    a->frame_map.assign(kTurns, 0);
  }
  shade.no_indices = true;
  // At night the windows and the door glow (light level 6), in each turn: a
  // light plane's byte is 24 above its level (24 and below light nothing).
  std::vector<std::vector<std::uint8_t>> lights;
  const Rgb window = RgbOf(150, 200, 240), door = RgbOf(120, 80, 40);
  for (const Picture& picture : turns) {
    std::vector<std::uint8_t> light(depth.size(), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t i = 2 * (static_cast<std::size_t>(y) * w + x);
        if (!picture.Opaque(x, y) || (picture.At(x, y) != window && picture.At(x, y) != door)) continue;
        light[i] = 24 + 6;
        light[i + 1] = 255;
      }
    }
    lights.push_back(std::move(light));
  }
  ArchiveAnimFixture lightmap = Anim("lightmap", w, h, std::move(lights), kTurns);
  // The order the map view reads: image, depth, shadow, then the others.
  s.animations.insert(s.animations.begin() + 1, std::move(depth_anim));
  s.animations.insert(s.animations.begin() + 2, std::move(shade));
  s.animations.push_back(std::move(lightmap));
  for (ArchiveAnimFixture& a : s.animations) {
    a.hotspot_x = static_cast<std::int16_t>(-(w / 2));
    a.hotspot_y = static_cast<std::int16_t>(-(h - 1));
  }
  return s;
}

// A tile's diamond on the screen (64 x 32 pixels) in `ground`; the edges
// toward the cardinal neighbours the mask lacks (bit 0 north, 1 east, 2
// south, 3 west) get a kerb.
std::vector<std::uint8_t> PathTileFrame(int mask, std::uint8_t ground, std::uint8_t kerb) {
  Canvas c(kTileW, kTileH);
  const int mid_x = kTileW / 2, mid_y = kTileH / 2;
  for (int y = 0; y < kTileH; ++y) {
    const int half = y < mid_y ? 2 * y + 2 : 2 * (kTileH - 1 - y) + 2;
    for (int x = mid_x - half; x < mid_x + half; ++x) {
      const bool north = y < mid_y && x >= mid_x, west = y < mid_y && x < mid_x, east = y >= mid_y && x >= mid_x,
                 south = y >= mid_y && x < mid_x;
      const bool edge = x <= mid_x - half + 1 || x >= mid_x + half - 2;
      const bool open = (north && (mask & 1)) || (east && (mask & 2)) || (south && (mask & 4)) || (west && (mask & 8));
      c.Put(x, y, edge && !open ? kerb : ground);
    }
  }
  return c.Pixels();
}

ArchiveSpriteFixture PathTileSprite(const std::string& name, std::uint8_t ground, std::uint8_t kerb) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (int mask = 0; mask < 16; ++mask) frames.push_back(PathTileFrame(mask, ground, kerb));
  ArchiveSpriteFixture s{name, 6, {Anim("Tiles", kTileW, kTileH, frames, 1, kTileW / 2, kTileH / 2)}, 1};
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
    ArchiveSpriteFixture s{
        name, 6, {Anim("Image", kTileW, kTileH, {PathTileFrame(15, ink, ink)}, 1, kTileW / 2, kTileH / 2)}, 1};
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
  // The lamp's light at night: light levels (1 to 7, brighter toward the
  // middle) in a pool on the ground round its foot (the hot spot) and a
  // glow round its head.
  {
    constexpr int kW = 64, kH = 56, kFootY = 40, kHeadY = 13;
    std::vector<std::uint8_t> pairs(static_cast<std::size_t>(kW) * kH * 2, 0);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const double px = (x - kW / 2) / 30.0, py = (y - kFootY) / 15.0;
        const double hx = (x - kW / 2) / 7.0, hy = (y - kHeadY) / 7.0;
        const double d = std::min(std::sqrt(px * px + py * py), std::sqrt(hx * hx + hy * hy));
        if (d >= 1.0) continue;
        const std::size_t i = 2 * (static_cast<std::size_t>(y) * kW + x);
        pairs[i] = static_cast<std::uint8_t>(24 + 1 + static_cast<int>((1.0 - d) * 6.99));
        pairs[i + 1] = 255;
      }
    }
    // The map view puts a frame's top left corner at the drawn point plus the
    // hot spot; the lamp's (3, 29) puts its foot at (6, 58) from that point,
    // so the pool's middle goes there too.
    ArchiveAnimFixture pool = Anim("Image", kW, kH, {pairs});
    pool.hotspot_x = static_cast<std::int16_t>(2 * 3 - kW / 2);
    pool.hotspot_y = static_cast<std::int16_t>(2 * 29 - kFootY);
    ArchiveSpriteFixture light{"streetlightmap", 6, {std::move(pool)}, 1};
    light.palette_rgb.push_back(Palette(0));
    sprites.push_back(std::move(light));
  }
  // A sun lounger in eight directions (the beach hut turns it to the sea),
  // in three colours.
  {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int dir = 0; dir < 8; ++dir) {
      Canvas c(24, 14);
      const int lean = (dir % 4) - 2;
      c.Rect(2, 6 + lean / 2, 21, 9 + lean / 2, kShirt);
      c.Rect(dir < 4 ? 2 : 16, 2, dir < 4 ? 7 : 21, 8, kShorts);
      c.Rect(3, 10, 4, 13, kMetal);
      c.Rect(19, 10, 20, 13, kMetal);
      frames.push_back(c.Pixels());
    }
    ArchiveSpriteFixture lounger{"lounger", 6, {Anim("Image", 24, 14, frames, 8), Anim("static", 24, 14, frames, 8)}, 3};
    for (int p = 0; p < 3; ++p) lounger.palette_rgb.push_back(Palette(p));
    sprites.push_back(std::move(lounger));
  }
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
  Canvas fountain(16, 14);
  fountain.Rect(0, 8, 15, 13, kMetal);
  fountain.Rect(7, 2, 8, 8, kMetal);
  fountain.Disc(7, 3, 3, kWhite);
  sprites.push_back(ScenerySprite("fountain04", "Image", fountain, 16, 14));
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
  return sprites;
}

// The path tiles of every scenario but the demo island: the engine reads the
// autotile table only from sprites whose key begins with "pathtile_".
constexpr const char* kPavingTiles = "PathTile_Paving";
constexpr const char* kPavingBeachTiles = "PathTile_PavingBeach";

// The radar (the island's picture at the bar's right) and the progress
// panel (the layout's "ProgressPanel") of every scenario.
std::vector<ScenarioFixtureEntry> DemoScenarioPanels() {
  return {{"RADAR_IMAGE", "\"radar1\""}, {"RADAR_POSX", "648"}, {"RADAR_POSY", "450"},
          {"PROGRESS_DIALOG", "\"ProgressPanel\""}};
}

// Every other scenario of the installation, campaign and sandbox, on the
// demo's paving and buildings, so that each one can be entered and drawn.
void PaveOtherScenarios(FixtureInstall& install) {
  for (const bool sandbox : {false, true}) {
    for (int number = sandbox ? 1 : 3; number <= 12; ++number) {
      std::vector<ScenarioFixtureEntry> entries = ScenarioFixtureEntries(number, sandbox);
      for (auto& [key, value] : entries) {
        if (key == "WORLD_PAVEMENT_TILESET") value = std::string("\"") + kPavingTiles + "\"";
        if (key == "WORLD_BEACH_EDGE_TILESET") value = std::string("\"") + kPavingBeachTiles + "\"";
        // The camera's top-left map pixel: the palms and the bar in the
        // middle of an 800 x 500 view (the map's corner is open sea).
        if (key == "STARTMAPX") value = "1520";
        if (key == "STARTMAPY") value = "1280";
        for (const auto& [panel, setting] : DemoScenarioPanels()) {
          if (key == panel) value = setting;
        }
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

// Scenario `number` of the campaign on the demo island: 1 can be won, 2 lost.
std::string ScenarioPis(int number) {
  std::vector<ScenarioFixtureEntry> entries = ScenarioFixtureEntries(1, false);
  std::vector<ScenarioFixtureEntry> demo;
  const std::string key = "DEMO" + std::to_string(number);
  for (auto& [name, value] : entries) {
    if (name.starts_with("BUILDING_") || name.starts_with("SCENARIO_OBJ_") || name.starts_with("RADAR_") ||
        name == "PROGRESS_DIALOG") {
      continue;
    }
    if (name == "WORLD_NAME") value = number == 1 ? "\"DemoIsland\"" : "\"StormyCove\"";
    if (name == "WORLD_SCRIPT")
      value = "\"Data\\Scenario\\Scenario" + std::to_string(number) + "\\Scenario" + std::to_string(number) + ".lgc\"";
    // The camera's top-left map pixel: the eastern street with its
    // buildings, the beach, the wharf and the sea beyond, in an 800 x 500 view.
    if (name == "STARTMAPX") value = "2480";
    if (name == "STARTMAPY") value = "1568";
    if (name == "WORLD_PAVEMENT_TILESET") value = "\"PathTile_Sand\"";
    if (name == "WORLD_BEACH_EDGE_TILESET") value = "\"PathTile_SandBeach\"";
    demo.push_back({name, value});
  }
  demo.push_back({"SCENARIO_OBJ_TITLE", "\"" + key + "_TITLE\""});
  demo.push_back({"SCENARIO_OBJ_DESCRIPTION", "\"" + key + "_DESC\""});
  demo.push_back({"SCENARIO_OBJ_OBJECTIVES", "\"" + key + "_OBJECTIVES\""});
  const int objectives = number == 1 ? 3 : 2;
  demo.push_back({"SCENARIO_OBJ_NUMBER", std::to_string(objectives)});
  for (int i = 0; i < objectives; ++i) {
    demo.push_back({"SCENARIO_OBJ_" + std::to_string(i), "\"" + key + "_OBJ" + std::to_string(i) + "\""});
  }
  int n = 0;
  for (const DemoKind& kind : DemoKinds())
    demo.push_back({"BUILDING_" + std::to_string(n++), std::string("\"") + kind.key + "\""});
  for (const auto& extra : DemoScenarioPanels()) demo.push_back(extra);
  return ScenarioFixtureText(demo);
}

// The text table of one language: the demo's own texts.
std::vector<std::uint8_t> DemoTextTable(std::string_view language) {
  std::u16string t = u"\uFEFF";
  for (const auto& [key, value] : DemoTexts(language)) {
    t += u"\"" + std::u16string(key.begin(), key.end()) + u"\" \"" + value + u"\"\r\n";
  }
  return TextTableFile(t);
}

}  // namespace

void AddDemoStaff(std::string& text, std::span<const DemoStaffRow> rows) {
  for (const DemoStaffRow& r : rows) {
    Line(text, {r.key, r.name, r.sex, "8", r.sprite, r.script, "Staff", "9", "1.0", "0.1", "0.5", "7", "19"});
  }
}

std::string DemoBuildingListText() {
  std::string t = BuildingListFixtureText();
  // The demo's ferry crosses from the edge of the map to the wharf in about
  // a game hour, not the fixture speed boat's half a day.
  const std::string slow = "\"BOAT_MAX_SPEED\" \"3.5\"";
  if (const std::size_t at = t.find(slow); at != std::string::npos)
    t.replace(at, slow.size(), "\"BOAT_MAX_SPEED\" \"40\"");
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
  // Men in six groups of ten outfits, women in four, as the game picks them.
  sprites.push_back(PersonSprite("Surfer_A", kShirt, kHair, 60));
  sprites.push_back(PersonSprite("lady", kShirt, kHair, 40));
  // Each profession in its own uniform and headgear.
  static constexpr std::tuple<const char*, Ink, Ink> kStaff[] = {
      {"Builder", kOrange, kYellow}, {"Cleaner", kLeaf, kLeaf},        {"Lifeguard", kRoof, kRoof},
      {"Mechanic", kMetal, kOutline}, {"HolidayRep", kYellow, kHair},  {"Security", kOutline, kOutline},
      {"Cook_Sprite", kWhite, kWhite}, {"WAITRESS", kWall, kHair}};
  for (const auto& [name, uniform, hat] : kStaff) sprites.push_back(PersonSprite(name, uniform, hat, 1));
  const std::vector<FootprintFixtureEntry> footprints = FixtureFootprintEntries();
  for (const DemoKind& kind : DemoKinds()) {
    for (const FootprintFixtureEntry& f : footprints) {
      if (f.key == kind.key) sprites.push_back(BuildingSprite(kind.key, f.width, f.height));
    }
  }
  sprites.push_back(BoatSprite("Ferry", 40, kRoof));
  sprites.push_back(BoatSprite("SpeedBoat", 20, kOrange));
  sprites.push_back(BoatSprite("bus", 30, kYellow));
  for (ArchiveSpriteFixture& s : ScenerySprites()) sprites.push_back(std::move(s));
  for (ArchiveSpriteFixture& s : demo_pictures::GuiSprites()) sprites.push_back(std::move(s));
  return sprites;
}

namespace {

// The demo's sound script: the ambience crowd's settings, the birds' and
// the ferry's sounds, the buildings' loops and the guests' purchases.
std::string DemoSoundScript() {
  return "// The demo's sounds\r\n"
         "Groups 1 2 2 3 End\r\n"
         "CrowdSound FadeTime 2.0 MaxNumber 40 MaxVolume 0.6 End\r\n"
         "SpriteSounds Gull\r\n  Fly Group 1 2 gull_cry 0.5 bird02 0.5\r\n  Land 1 bird01 0.4\r\nEnd\r\n"
         "OpinionSounds Male_GoodSale Group 2 1 till 0.6 Female_GoodSale Group 2 1 till 0.6\r\n"
         "  Male_BadSale 1 click_bad_01 0.5 Female_BadSale 1 click_bad_01 0.5 End\r\n"
         "BuildingSounds STAGE cheer 0.5 0 POWERGEN hum 0.4 0 BUILDERYARD hammer 0.5 0 End\r\n";
}

// The game's tuning with the sound on, evenings and nights lit by the
// hour's light and the resort's lamps, and the intro movie played before
// the menus when the installation has one.
std::string DemoGameParameters(bool movie) {
  return std::string("// Game tuning\r\n"
                     "'iDAY_LENGTH_IN_SECONDS' 600\r\n"
                     "'fGUEST_WALK_SPEED' 1.25\r\n"
                     "'bNIGHT_DAY_ENABLED' \"true\"\r\n") +
         (movie ? "'bPLAY_MOVIE' \"true\"\r\n" : "") +
         "'bSOUND_ENABLED' \"true\"\r\n"
         "'sRESORT_NAME' \"Mirtavale\"\r\n";
}

// The bitmap fonts the layouts name, rendered from DejaVu: an empty error
// when they are all there.
std::string SetDemoFonts(FixtureInstall& install) {
  const demo_pictures::Faces& faces = demo_pictures::DemoFaces();
  if (!faces.error.empty()) return faces.error;
  const struct {
    const char* name;
    const std::shared_ptr<const DemoFace>* face;
    bool bold;
    bool polish;
  } kFonts[] = {{"Arial", &faces.body, false, false},    {"ArialPol", &faces.body, false, true},
                {"ArialBold", &faces.bold, true, false}, {"Title", &faces.title, true, false},
                {"Small", &faces.small, false, false},   {"Big", &faces.big, true, false}};
  for (const auto& f : kFonts) {
    const BitmapFontFiles files = RenderBitmapFont(**f.face, f.bold, f.polish);
    const std::string base = std::string("Data/Fonts/") + f.name;
    install.Set(base + "texcoord.dat", files.metrics);
    install.Set(base + ".dat", files.kerning);
    install.Set(base + ".tiff", files.atlas);
  }
  return {};
}

// The media the encoders make, once per process (they take the longest).
struct DemoMedia {
  std::vector<std::uint8_t> movie;
  std::vector<std::vector<std::uint8_t>> tracks;
  std::string error;
};
const DemoMedia& EncodedMedia() {
  static const DemoMedia media = [] {
    DemoMedia m;
    m.movie = DemoIntroMovie(m.error);
    for (int i = 0; i < 3 && m.error.empty(); ++i) m.tracks.push_back(DemoMusicTrack(i, m.error));
    return m;
  }();
  return media;
}

}  // namespace

const char* const kDemoTracks[3] = {"track01.mp3", "beach_party.mp3", "night6.mp3"};

std::string DemoOptionsIni() {
  std::string ini = "[Mirta Vale Options]\r\nVersion=1\r\n[Sound]\r\nPlayListCount=3\r\n";
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    ini += "PlayListTrack" + n + "=" + kDemoTracks[i] + "\r\nPlayListDirectory" + n +
           "=packs/base/music/\r\nPlayListAttribute" + n + "=" + (i == 2 ? "1" : "0") + "\r\n";
  }
  return ini;
}

namespace {

FixtureInstall BuildDemoResortInstall(std::string& media_error, int boat_scale) {
  FixtureInstall install = DefaultFixtureInstall();
  for (const int number : {1, 2}) {
    const std::string folder = "Data/Scenario/Scenario" + std::to_string(number) + "/Scenario" + std::to_string(number);
    install.Set(folder + ".pis", ScenarioPis(number));
    install.Set(folder + ".mvx", ComplementText(number == 1 ? DemoResortWorldScriptText(boat_scale)
                                                            : DemoLosingWorldScriptText()));
  }
  PaveOtherScenarios(install);
  for (const DemoObjectScript& script : DemoObjectScripts()) {
    install.Set(std::string("Data/Script/Object/") + script.stem + ".mvx", ComplementText(script.text));
  }
  install.Set("Data/Script/BuildingList.mvx", ComplementText(DemoBuildingListText()));
  install.Set("Data/Script/guests01.mvx", ComplementText(DemoGuestSetText()));
  install.Set("Data/Script/guests02.mvx", ComplementText(DemoGuestSetText()));
  install.Set(kFixtureMapBizPath, DemoIslandBiz());
  install.Set(kFixtureMapGridPath, DemoIslandGrid());
  install.Set("Data/pathtiles.mvx", Complemented(DemoPathTilesText()));
  // The screens and texts: the demo's own layouts replace the fixture's,
  // English and French tables. The demo has no Polish texts of its own, so
  // it offers no Polish.
  for (auto it = install.files.begin(); it != install.files.end();) {
    const bool replaced = it->first.starts_with("Data/Script/GUI/") || it->first.starts_with("Data/Screens/") ||
                          it->first.starts_with("Data/Fonts/") || it->first.starts_with("Data/Soundtrack/");
    it = replaced ? install.files.erase(it) : std::next(it);
  }
  for (const DemoGuiFile& file : DemoGuiLayouts().files) {
    install.Set("Data/Script/GUI/" + file.name, ComplementedScript(file.text));
  }
  install.Set("Data/text_uk.mvx", DemoTextTable("en"));
  install.Set("Data/text_french.mvx", DemoTextTable("fr"));
  install.files.erase("Data/text_polish.mvx");
  for (const auto& [name, tga] : demo_pictures::Screens()) install.Set("Data/Screens/" + name, tga);
  // The harness's image check loads a 2 x 2 true-colour picture (the haze
  // frames are its TIFF pictures).
  install.Set("Data/Screens/harness.tga", BuildTga(TgaFixture{2, 2, 2, 24, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}));
  install.Set("Data/cursor.tga", demo_pictures::CursorTga());
  SetSpriteArchive(install, BuildSpriteArchive(DemoResortSprites()));
  install.Set("Data/Sprites/PaletteModifiers.bin", DemoPaletteModifiers());
  std::string error = SetDemoFonts(install);
  const SoundBankFixture bank = BuildSoundBank(DemoSoundSamples());
  install.Set("Data/Sounds/mvsnd.hdr", bank.index);
  install.Set("Data/Sounds/mvsnd.spf", bank.bank);
  install.Set("Data/Sounds/Sounds.mvx", Complemented(DemoSoundScript()));

  const DemoMedia& media = EncodedMedia();
  install.Set("Data/Script/GameParameters.pis", DemoGameParameters(!media.movie.empty()));
  if (!media.movie.empty()) install.Set("Data/Movies/QavloMovie.mpg", media.movie);
  for (std::size_t i = 0; i < media.tracks.size(); ++i) {
    if (!media.tracks[i].empty()) install.Set(std::string("Data/Soundtrack/") + kDemoTracks[i], media.tracks[i]);
  }
  // The harness's music checks play the first tracks of the game's default
  // playlist: the demo's tunes under those names.
  const char* const harness_tracks[3] = {"day1.mp3", "day2.mp3", "night1.mp3"};
  for (std::size_t i = 0; i < media.tracks.size() && i < 3; ++i) {
    if (!media.tracks[i].empty()) install.Set(std::string("Data/Soundtrack/") + harness_tracks[i], media.tracks[i]);
  }
  if (error.empty()) error = media.error;
  media_error = error;
  return install;
}

}  // namespace

bool CachedDemoResortInstall(int boat_scale, CachedTree& tree, std::string& error, FixtureInstall* install) {
  FixtureInstall files;
  const auto make = [boat_scale](const std::filesystem::path& folder, std::string& note, std::string&) {
    BuildDemoResortInstall(note, boat_scale).Write(folder);
    return true;
  };
  if (!FixtureCache::Process().Find("demo-resort", std::to_string(boat_scale), make, tree, error, &files)) return false;
  RememberInstall(files);
  if (install != nullptr) *install = std::move(files);
  return true;
}

FixtureInstall DemoResortInstall(std::string* media_error, int boat_scale) {
  FixtureInstall install;
  CachedTree tree;
  std::string error;
  if (!CachedDemoResortInstall(boat_scale, tree, error, &install)) {
    // Nothing could be kept: built for this process alone.
    install = BuildDemoResortInstall(tree.note, boat_scale);
  }
  if (media_error != nullptr) *media_error = tree.note;
  return install;
}

}  // namespace vux::testsupport
