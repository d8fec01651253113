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
#include "content/section_codec.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "weather_internal.h"
#include "world/save_fields.h"
#include "world/world.h"

namespace vux::weather {

// Builds the weather from a rules document, applies saved state to it and edits single channels of
// the manual colour. Create passes the file through ReadDocument, ReadParameters and CreateFrom,
// then publishes the weather in the game context. ReadParameters relies on the schema check before
// it indexes the document, and insists that key i holds hour i because the lighting code blends
// over one-hour gaps; it fills the output as it goes, so a failure can leave it partly written.
// LoadJson expects the event schedule to be rebuilt already.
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

// Truncates and keeps the low byte instead of clamping: 0.5 gives 127, 2.0 gives 510 and so 254,
// and -1.0 gives -255 and so 1.
std::uint32_t ChannelByte(float value) {
  return static_cast<std::uint32_t>(detail::Trunc(static_cast<double>(value) * 255.0)) & 0xFFu;
}

}  // namespace

// Leaves the game context alone and hands ownership to the caller.
std::unique_ptr<Weather> CreateFrom(const Parameters& parameters, const world::World&) {
  auto w = std::make_unique<Weather>();
  w->light_keys = parameters.light_keys;
  w->state_colors = parameters.state_colors;
  std::int32_t size[2] = {0, 0};
  if (GetLinks().view_size) GetLinks().view_size(size);
  // The size stays 0 by 0 when no view link is set, and drops are not scattered over an empty
  // view.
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
  // Stands in when the context has no world yet, since CreateFrom takes a reference.
  static const world::World kNoWorld{};
  const world::World* world = game::GetContext().world;
  Weather* weather = CreateFrom(parameters, world ? *world : kNoWorld).release();
  // Ownership has left the unique_ptr, so the weather lives until Destroy. It is published before
  // the first lighting update, so code that looks it up through the context during that update
  // finds this one.
  game::GetContext().weather = weather;
  UpdateLighting(weather);
  return weather;
}

void Destroy(Weather* weather) {
  counters::destruct.Count();
  if (!weather) return;
  // Clears the context only if it still points here, so destroying an older weather leaves a newer
  // one in place.
  if (game::GetContext().weather == weather) game::GetContext().weather = nullptr;
  delete weather;
}

bool ReadJson(Weather& w, const nlohmann::json& section, std::uint8_t& has_lightmap, std::string& error) {
  world_save::SectionReader reader("Weather", nullptr, section, error);
  if (reader.Failed()) return false;
  world_save::FieldReader fields(reader, world_save::ReadRules::kSection);
  // Kept because the field reader overwrites the count before it can be checked against the
  // schedule.
  const std::uint32_t event_count = w.event_count;
  WeatherSaveFields(w, has_lightmap, fields);
  // The cursor and the count index the schedule the scenario rebuilt.
  if (w.event_count > w.schedule.size()) {
    reader.Fail("event_count: " + std::to_string(w.event_count) + " outside 0 to " +
                std::to_string(w.schedule.size()));
    w.event_count = event_count;
  }
  // Equal to the count is allowed and means that no event is left. The check comes after the one
  // above so that it compares with a count already brought back into range.
  if (w.next_event > w.event_count) {
    reader.Fail("next_event: beyond the schedule");
    w.next_event = 0;
  }
  return !reader.Failed();
}

bool LoadJson(Weather* weather, const nlohmann::json& section, std::string& error) {
  error.clear();
  // A null weather returns false with an empty error text.
  if (!weather) return false;
  Weather& w = *weather;
  std::uint8_t has_lightmap = 0;
  if (!ReadJson(w, section, has_lightmap, error)) return false;
  // The section yields only a flag for the bolt, so its bitmap is made anew.
  if (has_lightmap != 0) CreateLightningBolt(&w);
  // Shifts the days in place, so each load needs a freshly rebuilt schedule: day 10 with offset 3
  // becomes 13, and a second load over the same entries would make it 16.
  for (std::uint32_t i = 0; i < w.event_count && i < w.schedule.size(); ++i) {
    w.schedule[i]->day += static_cast<std::uint32_t>(w.current_day_offset);
  }
  return true;
}

// The three setters replace one byte of the packed colour, red at bit 16, green at 8 and blue at
// 0. The call is counted even when the weather is null.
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
// Reading back does not return the exact value set: 0.5 is stored as 127 and comes back as about
// 0.498. A null weather reads as 0.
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
