// The ambient light: light keys, state transition, flash phases and the
// light tables that the day-and-night presentation reads.
#include <algorithm>
#include <cstring>

#include "base/fatal.h"
#include "weather_internal.h"

namespace vux::weather::runtime {
namespace {

using detail::Byte;
using detail::Trunc;

// Turns the hour, the weather state and a lightning flash into one ambient colour, and that colour
// into rows of channel values already shifted for 16-bit pixels. UpdateLighting checks the
// indices, takes the manual colour or calls Ambient, scales the result and ends in FillTables. The
// update also changes the weather: it moves the light keys, ends state transitions, starts strikes
// and frees a finished bolt.
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kBrightRows[9] = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f, 1.675f, 1.75f, 1.875f, 2.0f};

[[noreturn]] void OutOfRange() {
  fatal::UnhandledInput("weather.update-lighting-driver", "state out of range or strike area empty");
}

// The mixed precision affects results: products are truncated to whole steps, so widening green or
// narrowing red can move a table entry by one.
struct Factors {
  double r = 0.0;
  float g = 0.0f;
  double b = 0.0;
};

// One row: red and green products rounded to float before clamping, blue kept in double.
void FillRow(std::uint16_t* row, const Factors& f, bool is555) {
  // A 5-6-5 row holds red at 0, green at 32 and blue at 96; in 5-5-5 green has 32 entries and blue
  // starts at 64. With a red factor of 0.5, entry 31 is 15.5, cut to 15 and stored as 15 << 11 =
  // 30720.
  const int green_count = is555 ? 32 : 64;
  const float green_max = is555 ? 31.0f : 63.0f;
  const int red_shift = is555 ? 10 : 11;
  const int blue_base = is555 ? 64 : 96;
  for (int i = 0; i < 32; ++i) {
    const float red = std::min(static_cast<float>(i * f.r), 31.0f);
    const double blue = std::min(i * f.b, 31.0);
    row[i] = static_cast<std::uint16_t>(Trunc(red) << red_shift);
    row[blue_base + i] = static_cast<std::uint16_t>(Trunc(blue));
  }
  for (int i = 0; i < green_count; ++i) {
    const float green = std::min(static_cast<float>(i) * f.g, green_max);
    row[32 + i] = static_cast<std::uint16_t>(Trunc(green) << 5);
  }
}

void AdvanceLightKeys(Weather& w, float hour) {
  std::uint32_t m = w.light_index;
  while (w.light_keys[m].hour <= hour) {
    // Key 0 is then the coming midnight. At 23.5 every key's hour has passed, so without this stop
    // the loop would not end.
    if (hour >= 12.0f && m == 0) break;
    m = (m + 1) % kLightKeyCount;
    w.light_index = m;
    w.light_previous_index = (w.light_previous_index + 1) % kLightKeyCount;
  }
}

// The weight t is not clamped; results outside a byte wrap to their low 8 bits. From 64 to 128 at
// 0.25 gives 80.
std::uint32_t Blend(std::uint32_t from, std::uint32_t to, double t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double v = t * Byte(to, shift) + (1.0 - t) * Byte(from, shift);
    out |= (static_cast<std::uint32_t>(Trunc(v)) & 0xFFu) << shift;
  }
  return out;
}

std::uint32_t WeatherColour(Weather& w, float hour) {
  if (w.state == 1 && w.previous_state == 1) return w.state_colors[1];
  // A change at 23.9 seen at hour 0.1 starts at -0.1, so 0.2 hours have elapsed and the new colour
  // weighs 0.8.
  const float start = w.time <= hour ? w.time : w.time - 24.0f;
  const float elapsed = hour - start;
  if (elapsed > 0.25f) w.previous_state = w.state;
  if (elapsed <= 0.25f && w.state != w.previous_state) {
    return Blend(w.state_colors[w.previous_state], w.state_colors[w.state], 4.0 * elapsed);
  }
  if (w.state == kThunderStorm && w.strikes && w.strike_time < detail::GameTime()) detail::Strike(w);
  return w.state_colors[w.state];
}

std::uint32_t DayColour(const Weather& w, float hour) {
  const LightKey& p = w.light_keys[w.light_previous_index];
  const LightKey& n = w.light_keys[w.light_index];
  float base = p.hour;
  if (w.light_index == 0 && p.hour > hour) base -= 24.0f;
  // Hours since the previous key serve directly as the weight, which holds only while keys lie one
  // hour apart.
  const double f = hour - base;
  return Blend(p.colour, n.colour, f);
}

std::uint32_t Ambient(Weather& w) {
  const float hour = detail::DayTime();
  AdvanceLightKeys(w, hour);
  // Runs even when a heat wave ignores its colour, because it also ends the transition.
  const std::uint32_t weather = WeatherColour(w, hour);
  const std::uint32_t day = DayColour(w, hour);
  if (w.state == kHeatWave) return day;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Masking keeps a borrow inside its channel: 0x20 - 0x30 gives 0xF0.
    out |= ((Byte(day, shift) - Byte(weather, shift)) & 0xFFu) << shift;
  }
  return out;
}

// Flash phases by the age of the strike; frees the bolt once the flash is over.
void ApplyFlash(Weather& w, Factors& f) {
  if (!w.light_flash) return;
  const float d = detail::GameTime() - w.flash_time;
  if (d < 0.15f || (d >= 0.3f && d < 0.45f)) {
    f.r *= 2.0;
    f.g *= 2.0f;
    f.b *= 4.0;
    return;
  }
  if (d < 0.3f) return;
  f.r = static_cast<float>(f.r);
  f.b = static_cast<float>(f.b);
  if (d < 0.6f) {
    DrawLightningFrame(&w);
    return;
  }
  w.lightning_lightmap.reset();
  w.lightmap_rows = 0;
  w.light_flash = 0;
}

// Whether this update fires a strike (before a target or area is looked at).
bool StrikeDue(const Weather& w) {
  // Repeats the conditions of WeatherColour without changing anything, so the two must be edited
  // together. It has to run before Ambient, which may overwrite previous_state.
  if (w.manual || w.state != kThunderStorm || !w.strikes || !(w.strike_time < detail::GameTime())) return false;
  if (w.previous_state == kThunderStorm) return true;
  const float hour = detail::DayTime();
  const float start = w.time <= hour ? w.time : w.time - 24.0f;
  return hour - start > 0.25f;
}

void FillTables(Weather& w, std::uint32_t ambient, const Factors& row0) {
  const bool is555 = detail::RendererIs555();
  std::uint16_t* rows = w.light_tables.data();
  // A 5-5-5 row fills 96 entries and a 5-6-5 row 128, so leftovers of the other format must go.
  std::memset(rows, 0, sizeof(std::uint16_t) * kLightRowEntries * 18);
  FillRow(rows, row0, is555);
  for (int k = 1; k <= 7; ++k) {
    // Rows 1 to 7 start from the plain ambient colour, without flash or multipliers. A channel of
    // 64 at k = 4 gives 159.5 / 255, about 0.625.
    auto toward_white = [&](int shift) {
      return (static_cast<double>(Byte(ambient, shift)) * (8 - k) + 255.0 * k) / 8.0 / 255.0;
    };
    Factors f;
    f.r = toward_white(16);
    f.g = static_cast<float>(toward_white(8));
    f.b = toward_white(0);
    FillRow(rows + k * kLightRowEntries, f, is555);
  }
  for (int k = 8; k <= 17; ++k) {
    // Factor 255 drives row 17 to the maximum at each index except 0, which stays 0.
    const double factor = k == 17 ? 255.0 : static_cast<double>(kBrightRows[k - 8]) * 255.0 * kInv255;
    FillRow(rows + k * kLightRowEntries, Factors{factor, static_cast<float>(factor), factor}, is555);
  }
  for (int k = 18; k < kLightRows; ++k) {
    std::memcpy(rows + k * kLightRowEntries, rows + 17 * kLightRowEntries, sizeof(std::uint16_t) * kLightRowEntries);
  }
}

}  // namespace

void UpdateLighting(Weather* weather) {
  counters::update_lighting.Count();
  if (!weather) return;
  Weather& w = *weather;
  if (w.light_index > 23 || w.light_previous_index > 23 || w.state > 13 || w.previous_state > 13) OutOfRange();
  if (StrikeDue(w)) counters::update_lighting_strike.Count();
  const std::uint32_t ambient = w.manual ? w.manual_colour : Ambient(w);
  Factors f;
  f.r = static_cast<double>(Byte(ambient, 16) * kInv255);
  f.g = static_cast<float>(Byte(ambient, 8)) * kInv255;
  f.b = static_cast<double>(Byte(ambient, 0) * kInv255);
  ApplyFlash(w, f);
  // Both can apply, giving 3.9 in total, and they reach row 0 only.
  for (double multiplier : {w.state == kHeatWave ? 1.3 : 1.0, w.manual ? 3.0 : 1.0}) {
    if (multiplier == 1.0) continue;
    f.r *= multiplier;
    f.g = static_cast<float>(f.g * multiplier);
    f.b *= multiplier;
  }
  FillTables(w, ambient, f);
  w.last_colour = w.manual ? w.manual_colour : (w.last_colour & 0xFF000000u) | (ambient & 0xFFFFFFu);
}

}  // namespace vux::weather::runtime
