// Creation from the parameters document, destruction, the save section
// "Weather" and the colour overrides.
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "base/exact_float.h"
#include "base/file_message.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "content/embedded_schemas.h"
#include "content/save_states.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "weather_internal.h"
#include "world/world.h"

namespace vux::weather {

bool ReadParameters(const nlohmann::ordered_json& document, Parameters& out, std::string& error) {
  if (document.is_discarded()) {
    error = "invalid weather parameters JSON";
    return false;
  }
  const json_schema::Registry* registry = formats::EmbeddedRegistry(error);
  if (!registry || !formats::ValidateDocument(*registry, "vux.weather_parameters", document, error)) return false;
  const auto& keys = document["light_keys"];
  for (int i = 0; i < kLightKeyCount; ++i) {
    if (keys[i][0].get<double>() != i) {
      error = "weather light keys must contain each hour in order";
      return false;
    }
    out.light_keys[i] = LightKey{static_cast<float>(i), keys[i][1].get<std::uint32_t>()};
  }
  for (int i = 0; i < kStateCount; ++i) out.state_colors[i] = document["state_colors"][i].get<std::uint32_t>();
  return true;
}

}  // namespace vux::weather

namespace vux::weather::runtime {
namespace {

constexpr const char* kParametersPath = "rules/weather_parameters.json";

// The parameters document, or false with `error` saying why it cannot be
// read or is not JSON (where the text goes wrong).
bool ReadDocument(nlohmann::ordered_json& document, std::string& error) {
  const std::filesystem::path path = pack_path::Resolve(pack_path::Selected(), kParametersPath);
  std::string text;
  if (!os::ReadRegularFile(path, os::kDocumentLimit, text, error)) return false;
  try {
    document = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception& failure) {
    error = file_message::InvalidJson(path, failure.what());
    return false;
  }
  return true;
}

// The save reader: the first message wins, later keys are still read.
class SectionReader {
 public:
  SectionReader(const nlohmann::json& section, std::string& error) : section_(section), error_(error) {}

  void Fail(const std::string& key, const std::string& problem) {
    if (error_.empty()) error_ = "Weather." + key + ": " + problem;
  }

  const nlohmann::json* Find(const nlohmann::json& object, const char* key) const {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }

  std::int64_t Int(const char* key) { return IntOf(Find(section_, key), key); }

  std::int64_t IntOf(const nlohmann::json* v, const std::string& key) {
    if (!v) return 0;
    if (v->is_number_integer()) {
      return v->is_number_unsigned() ? static_cast<std::int32_t>(v->get<std::uint64_t>())
                                     : static_cast<std::int32_t>(v->get<std::int64_t>());
    }
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_array()) return static_cast<std::int64_t>(v->size());
    if (v->is_string()) {
      const auto number =
          formats::SaveStateNumber(formats::SaveStateSetOf("Weather." + key), *v, nullptr);
      if (number) return *number;
      Fail(key, "no state " + v->dump());
      return 0;
    }
    Fail(key, "not an integer");
    return 0;
  }

  float FloatOf(const nlohmann::json* v, const std::string& key) {
    if (!v) return 0.0f;
    const auto bits = json_float::ParseBits(*v);
    if (!bits) {
      Fail(key, "not a float");
      return 0.0f;
    }
    float out;
    std::memcpy(&out, &*bits, sizeof out);
    return out;
  }

  float Float(const char* key) { return FloatOf(Find(section_, key), key); }

  // A value that the running weather cannot use is refused and the field kept.
  template <typename T>
  void Bounded(const char* key, T& field, std::int64_t max) {
    const std::int64_t v = Int(key);
    if (v < 0 || v > max) {
      Fail(key, "out of range");
      return;
    }
    field = static_cast<T>(v);
  }

  const nlohmann::json& section() const { return section_; }

 private:
  const nlohmann::json& section_;
  std::string& error_;
};

void ReadModifiers(SectionReader& in, Weather& w) {
  const nlohmann::json* list = in.Find(in.section(), "desire_modifiers");
  if (!list) {
    w.desire_modifiers.fill(0.0f);
    return;
  }
  if (!list->is_array() || list->size() != kDesireCount) {
    in.Fail("desire_modifiers", "not a list of " + std::to_string(kDesireCount));
    return;
  }
  for (int i = 0; i < kDesireCount; ++i) w.desire_modifiers[i] = in.FloatOf(&(*list)[i], "desire_modifiers");
}

void ReadStrikeArea(SectionReader& in, Weather& w) {
  const nlohmann::json* area = in.Find(in.section(), "strike_area");
  const nlohmann::json empty = nlohmann::json::object();
  const nlohmann::json& a = area && area->is_object() ? *area : empty;
  if (area && !area->is_object()) in.Fail("strike_area", "not an object");
  w.strike_area.top = static_cast<std::int32_t>(in.IntOf(in.Find(a, "top"), "strike_area.top"));
  w.strike_area.bottom = static_cast<std::int32_t>(in.IntOf(in.Find(a, "bottom"), "strike_area.bottom"));
  w.strike_area.left = static_cast<std::int32_t>(in.IntOf(in.Find(a, "left"), "strike_area.left"));
  w.strike_area.right = static_cast<std::int32_t>(in.IntOf(in.Find(a, "right"), "strike_area.right"));
}

void ReadStrikePoint(SectionReader& in, Weather& w) {
  const nlohmann::json* point = in.Find(in.section(), "strike_point");
  const nlohmann::json empty = nlohmann::json::object();
  const nlohmann::json& p = point && point->is_object() ? *point : empty;
  if (point && !point->is_object()) in.Fail("strike_point", "not an object");
  const char* names[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    w.strike_point[i] = in.FloatOf(in.Find(p, names[i]), std::string("strike_point.") + names[i]);
  }
}

std::uint32_t ChannelByte(float value) {
  return static_cast<std::uint32_t>(detail::Trunc(static_cast<double>(value) * 255.0)) & 0xFFu;
}

}  // namespace

std::unique_ptr<Weather> CreateFrom(const Parameters& parameters, const world::World&) {
  auto w = std::make_unique<Weather>();
  w->light_keys = parameters.light_keys;
  w->state_colors = parameters.state_colors;
  std::int32_t size[2] = {0, 0};
  if (GetLinks().view_size) GetLinks().view_size(size);
  if (size[0] != 0 && size[1] != 0) detail::ScatterRainDrops();
  return w;
}

Weather* Create() {
  counters::construct.Count();
  Parameters parameters;
  std::string error;
  nlohmann::ordered_json document;
  if (!ReadDocument(document, error) || !ReadParameters(document, parameters, error)) {
    game::FatalError("Cannot load %s (%s). Import the game data again", kParametersPath, error.c_str());
  }
  static const world::World kNoWorld{};
  const world::World* world = game::GetContext().world;
  Weather* weather = CreateFrom(parameters, world ? *world : kNoWorld).release();
  game::GetContext().weather = weather;
  UpdateLighting(weather);
  return weather;
}

void Destroy(Weather* weather) {
  counters::destruct.Count();
  if (!weather) return;
  if (game::GetContext().weather == weather) game::GetContext().weather = nullptr;
  delete weather;
}

bool LoadJson(Weather* weather, const nlohmann::json& section, std::string& error) {
  error.clear();
  if (!weather) return false;
  if (!section.is_object()) {
    error = "Weather.section is not an object";
    return false;
  }
  Weather& w = *weather;
  SectionReader in(section, error);
  in.Bounded("light_index", w.light_index, kLightKeyCount - 1);
  in.Bounded("light_previous_index", w.light_previous_index, kLightKeyCount - 1);
  w.time = in.Float("time");
  ReadModifiers(in, w);
  const std::uint32_t next_event = static_cast<std::uint32_t>(in.Int("next_event"));
  in.Bounded("event_count", w.event_count, static_cast<std::int64_t>(w.schedule.size()));
  if (next_event > w.event_count) {
    in.Fail("next_event", "beyond the schedule");
  } else {
    w.next_event = next_event;
  }
  w.light_flash = static_cast<std::uint8_t>(in.Int("light_flash"));
  w.light_colour = static_cast<std::uint32_t>(in.Int("light_colour"));
  w.flash_time = in.Float("flash_time");
  w.manual = static_cast<std::uint8_t>(in.Int("manual"));
  w.manual_colour = static_cast<std::uint32_t>(in.Int("manual_colour"));
  w.strike_time = in.Float("strike_time");
  w.strike_level = static_cast<std::uint32_t>(in.Int("strike_level"));
  w.strike_building = static_cast<std::int32_t>(in.Int("strike_building"));
  w.striking_building = static_cast<std::uint8_t>(in.Int("striking_building"));
  ReadStrikeArea(in, w);
  ReadStrikePoint(in, w);
  w.strikes = static_cast<std::uint8_t>(in.Int("strikes"));
  if (in.Int("lightning_lightmap") != 0) CreateLightningBolt(&w);
  in.Bounded("previous_state", w.previous_state, kStateCount - 1);
  in.Bounded("state", w.state, kStateCount - 1);
  w.last_colour = static_cast<std::uint32_t>(in.Int("last_colour"));
  w.day_offset = static_cast<std::int32_t>(in.Int("day_offset"));
  w.current_day_offset = static_cast<std::int32_t>(in.Int("current_day_offset"));
  for (std::uint32_t i = 0; i < w.event_count && i < w.schedule.size(); ++i) {
    w.schedule[i]->day += static_cast<std::uint32_t>(w.current_day_offset);
  }
  return error.empty();
}

void SetOverrideRed(Weather* weather, float value) {
  counters::set_red.Count();
  if (weather) weather->manual_colour = (weather->manual_colour & 0x0000FFFFu) | (ChannelByte(value) << 16);
}
void SetOverrideGreen(Weather* weather, float value) {
  counters::set_green.Count();
  if (weather) weather->manual_colour = (weather->manual_colour & 0xFFFF00FFu) | (ChannelByte(value) << 8);
}
void SetOverrideBlue(Weather* weather, float value) {
  counters::set_blue.Count();
  if (weather) weather->manual_colour = (weather->manual_colour & 0x00FFFF00u) | ChannelByte(value);
}
float GetOverrideRed(Weather* weather) {
  counters::get_red.Count();
  return weather ? static_cast<float>((weather->manual_colour >> 16) & 0xFFu) / 255.0f : 0.0f;
}
float GetOverrideGreen(Weather* weather) {
  counters::get_green.Count();
  return weather ? static_cast<float>((weather->manual_colour >> 8) & 0xFFu) / 255.0f : 0.0f;
}
float GetOverrideBlue(Weather* weather) {
  counters::get_blue.Count();
  return weather ? static_cast<float>(weather->manual_colour & 0xFFu) / 255.0f : 0.0f;
}

}  // namespace vux::weather::runtime
