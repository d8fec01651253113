// The light tables against a plain reference: every entry of all 256 rows,
// written out from the lighting rules channel by channel, over the hours of a
// day, the weather states and their transitions, the flash phases, the manual
// colour and both pixel formats.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "weather_fixture.h"

namespace vux::weather_test {
namespace {

using Tables = std::array<std::uint16_t, weather::kLightRows * weather::kLightRowEntries>;

int Part(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// What the reference needs of the weather before an update.
struct Before {
  std::array<weather::LightKey, 24> keys;
  std::array<std::uint32_t, 14> colours;
  std::uint32_t index, previous_index, state, previous_state;
  float time;
  bool manual;
  std::uint32_t manual_colour;
  bool flash;
  float flash_time;
  std::uint32_t last_colour;
};

Before Snapshot(const weather::Weather& w) {
  Before b;
  std::copy(w.light_keys.begin(), w.light_keys.end(), b.keys.begin());
  std::copy(w.state_colors.begin(), w.state_colors.end(), b.colours.begin());
  b.index = w.light_index;
  b.previous_index = w.light_previous_index;
  b.state = w.state;
  b.previous_state = w.previous_state;
  b.time = w.time;
  b.manual = w.manual != 0;
  b.manual_colour = w.manual_colour;
  b.flash = w.light_flash != 0;
  b.flash_time = w.flash_time;
  b.last_colour = w.last_colour;
  return b;
}

// Byte by byte: trunc(t x to + (1 - t) x from).
std::uint32_t Mix(std::uint32_t from, std::uint32_t to, double t) {
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const double v = t * Part(to, shift) + (1.0 - t) * Part(from, shift);
    out |= (static_cast<std::uint32_t>(static_cast<std::int64_t>(v)) & 0xFF) << shift;
  }
  return out;
}

std::uint32_t ReferenceAmbient(Before& b, float hour) {
  if (b.manual) return b.manual_colour;
  while (b.keys[b.index].hour <= hour && !(hour >= 12.0f && b.index == 0)) {
    b.index = (b.index + 1) % 24;
    b.previous_index = (b.previous_index + 1) % 24;
  }
  std::uint32_t weather_colour = b.colours[b.state];
  if (b.state == 1 && b.previous_state == 1) {
    weather_colour = b.colours[1];
  } else {
    const float elapsed = hour - (b.time <= hour ? b.time : b.time - 24.0f);
    if (elapsed <= 0.25f && b.state != b.previous_state)
      weather_colour = Mix(b.colours[b.previous_state], b.colours[b.state], 4.0 * elapsed);
  }
  const weather::LightKey& p = b.keys[b.previous_index];
  const weather::LightKey& n = b.keys[b.index];
  const float base = b.index == 0 && p.hour > hour ? p.hour - 24.0f : p.hour;
  const std::uint32_t day = Mix(p.colour, n.colour, hour - base);
  if (b.state == 0) return day;
  std::uint32_t ambient = 0;
  for (int shift : {0, 8, 16}) ambient |= static_cast<std::uint32_t>((Part(day, shift) - Part(weather_colour, shift)) & 0xFF) << shift;
  return ambient;
}

// One row from its red, green and blue factors.
void ReferenceRow(std::uint16_t* row, double r, float g, double b, bool is555) {
  for (int i = 0; i < 32; ++i) {
    const auto red = static_cast<int>(std::min(static_cast<float>(i * r), 31.0f));
    const auto blue = static_cast<int>(std::min(i * b, 31.0));
    row[i] = static_cast<std::uint16_t>(red << (is555 ? 10 : 11));
    row[(is555 ? 64 : 96) + i] = static_cast<std::uint16_t>(blue);
  }
  for (int i = 0; i < (is555 ? 32 : 64); ++i) {
    const auto green = static_cast<int>(std::min(static_cast<float>(i) * g, is555 ? 31.0f : 63.0f));
    row[32 + i] = static_cast<std::uint16_t>(green << 5);
  }
}

Tables ReferenceTables(Before b, float hour, float now, bool is555, std::uint32_t& last_colour) {
  const std::uint32_t a = ReferenceAmbient(b, hour);
  const float inv = 1.0f / 255.0f;
  double r = static_cast<float>(Part(a, 16)) * inv;
  float g = static_cast<float>(Part(a, 8)) * inv;
  double bl = static_cast<float>(Part(a, 0)) * inv;
  if (b.flash) {
    const float age = now - b.flash_time;
    if (age < 0.15f || (age >= 0.3f && age < 0.45f)) {
      r *= 2.0;
      g *= 2.0f;
      bl *= 4.0;
    } else if (age >= 0.45f) {
      r = static_cast<float>(r);
      bl = static_cast<float>(bl);
    }
  }
  if (b.state == 0) {
    r *= 1.3;
    g = static_cast<float>(g * 1.3);
    bl *= 1.3;
  }
  if (b.manual) {
    r *= 3.0;
    g = static_cast<float>(g * 3.0);
    bl *= 3.0;
  }
  Tables t{};
  ReferenceRow(&t[0], r, g, bl, is555);
  for (int k = 1; k <= 7; ++k) {
    auto white = [&](int shift) { return (Part(a, shift) * (8.0 - k) + 255.0 * k) / 8.0 / 255.0; };
    ReferenceRow(&t[k * 128], white(16), static_cast<float>(white(8)), white(0), is555);
  }
  const float bright[9] = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f, 1.675f, 1.75f, 1.875f, 2.0f};
  for (int k = 8; k <= 16; ++k) {
    const double f = static_cast<double>(bright[k - 8]) * 255.0 * static_cast<double>(inv);
    ReferenceRow(&t[k * 128], f, static_cast<float>(f), f, is555);
  }
  for (int k = 17; k < 256; ++k) ReferenceRow(&t[k * 128], 255.0, 255.0f, 255.0, is555);
  last_colour = b.manual ? b.manual_colour : (b.last_colour & 0xFF000000u) | a;
  return t;
}

TEST_F(WeatherTest, LightTablesMatchAPlainReference) {
  // Keys and state colours whose bytes differ per channel and per hour, so a
  // swapped channel, byte or key shows; every other key holds bytes whose
  // products with i / 255 land on whole numbers (255, 0x55, 0x33, 0xAA), where
  // single and double precision part. Keys a quarter past the hour: just after
  // midnight the previous key is yesterday's.
  weather::Parameters p;
  for (int i = 0; i < 24; ++i) {
    const auto h = static_cast<std::uint32_t>(i);
    const std::uint32_t mixed = ((h * 37 + 40) & 0xFF) << 16 | ((h * 53 + 90) & 0xFF) << 8 | ((h * 11 + 200) & 0xFF);
    const std::uint32_t whole[4] = {0xFFFFFF, 0xFF5533, 0x33AAFF, 0xAAFF55};
    p.light_keys[i] = {static_cast<float>(i) + 0.25f, i % 2 == 0 ? mixed : whole[(i / 2) % 4]};
  }
  for (int i = 0; i < 14; ++i) {
    const auto s = static_cast<std::uint32_t>(i);
    p.state_colors[i] = ((s * 29 + 3) & 0xFF) << 16 | ((s * 71 + 9) & 0xFF) << 8 | ((s * 97 + 180) & 0xFF);
  }
  struct Weather {
    std::uint32_t state, previous_state;
    bool manual;
  };
  const Weather weathers[] = {{1, 1, false}, {0, 0, false}, {3, 1, false}, {2, 4, false}, {5, 5, false},
                              {0, 3, false}, {1, 1, true},  {4, 0, true}};
  // Hours through a day and across midnight; with each, the weather's entry
  // started a tenth or exactly a quarter of an hour before (a transition
  // still blending, or at its last blended step).
  const float hours[] = {0.0f, 0.05f, 3.5f, 6.25f, 11.99f, 12.0f, 12.5f, 17.75f, 22.0f, 23.5f, 23.95f};
  const float since[] = {0.1f, 0.25f};
  // No flash, then each phase by its age in game seconds.
  const float flash_ages[] = {-1.0f, 0.1f, 0.2f, 0.35f, 0.5f};
  int compared = 0;
  for (const bool is555 : {true, false}) {
    renderer.is555 = is555 ? 1 : 0;
    for (const Weather& sky : weathers) {
      for (std::size_t a = 0; a < std::size(flash_ages); ++a) {
        const float age = flash_ages[a];
        w = weather::runtime::CreateFrom(p, *world);
        w->state = sky.state;
        w->previous_state = sky.previous_state;
        w->manual = sky.manual ? 1 : 0;
        w->manual_colour = 0x00C08040u;
        w->last_colour = 0xAB000000u;
        // Every other run starts at noon: keys still at midnight wait there.
        for (std::size_t h = a % 2 == 0 ? 0 : 5; h < std::size(hours); ++h) {
          const float hour = hours[h];
          const float start = hour - since[h % 2];
          SCOPED_TRACE(testing::Message() << "555 " << is555 << " state " << sky.state << "/" << sky.previous_state
                                          << " manual " << sky.manual << " flash age " << age << " hour " << hour);
          w->time = start < 0.0f ? start + 24.0f : start;
          w->previous_state = sky.previous_state;
          w->light_flash = age >= 0.0f ? 1 : 0;
          w->flash_time = 50.0f;
          At(0, hour, 50.0f + age);
          const Before before = Snapshot(*w);
          std::uint32_t last_colour = 0;
          const Tables want = ReferenceTables(before, hour, 50.0f + age, is555, last_colour);
          weather::runtime::UpdateLighting(w.get());
          ASSERT_EQ(w->last_colour, last_colour);
          for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(w->light_tables[i], want[i]) << "row " << i / 128 << " entry " << i % 128;
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 2 * 8 * (3 * 11 + 2 * 6));
}

// Every byte value of each channel once, through the manual colour (whose
// factor 3 and the rows toward white meet each rounding step) and through the
// day colour of a heat wave.
TEST_F(WeatherTest, LightTablesMatchAPlainReferenceForEveryByte) {
  for (const bool is555 : {true, false}) {
    renderer.is555 = is555 ? 1 : 0;
    for (const bool manual : {true, false}) {
      for (std::uint32_t c = 0; c < 256; ++c) {
        SCOPED_TRACE(testing::Message() << "555 " << is555 << " manual " << manual << " byte " << c);
        const std::uint32_t colour = c << 16 | (255 - c) << 8 | ((c * 7) & 0xFF);
        w->manual = manual ? 1 : 0;
        w->manual_colour = colour;
        for (auto& key : w->light_keys) key.colour = colour;
        w->state = w->previous_state = 0;
        At(0, 12.0f);
        const Before before = Snapshot(*w);
        std::uint32_t last_colour = 0;
        const Tables want = ReferenceTables(before, 12.0f, 100.0f, is555, last_colour);
        weather::runtime::UpdateLighting(w.get());
        ASSERT_EQ(w->last_colour, last_colour);
        for (std::size_t i = 0; i < want.size(); ++i) {
          ASSERT_EQ(w->light_tables[i], want[i]) << "row " << i / 128 << " entry " << i % 128;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vux::weather_test
