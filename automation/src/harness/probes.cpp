// The harness's probe table, the central value reader and the '$'
// substitution of script arguments.
#include "automation/probes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "audio/sound.h"
#include "automation/assertions.h"
#include "automation/determinism.h"
#include "automation/families.h"
#include "automation/game_links.h"
#include "automation/world_hash.h"
#include "commands/command_text.h"
#include "game/context.h"
#include "game_access.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "platform/intro_movie.h"
#include "render/map_math.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "scripting/world_script.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_script.h"

namespace vux::test {
namespace {

using Probe = std::function<bool(double&)>;

// A probe of one object that may be absent: null from the getter reads nothing.
template <class T, class Read>
Probe ObjectProbe(T* (*get)(), Read read) {
  // The getter is captured, not the object, so each read asks for the current one. A world or map
  // view replaced between two reads is picked up without rebuilding the table. When the getter
  // gives null, value is left untouched and the false return is the only sign of it.
  return [get, read](double& value) {
    const T* object = get();
    if (object == nullptr) return false;
    value = static_cast<double>(read(*object));
    return true;
  };
}

// Only the pointer to the member is stored, and its type is deduced, so flags, integers and floats
// all share this path and become doubles in ObjectProbe. A member that cannot be cast to double,
// such as a pair of counters, needs its own reader through ObjectProbe.
template <class Member>
Probe WorldField(Member world::World::*member) {
  return ObjectProbe(game::GetWorld, [member](const world::World& w) { return w.*member; });
}

// For readings that need no game object and so never fail. The reader must cope by itself with a
// missing source, as the world script size does by giving -1.
template <class Read>
Probe Always(Read read) {
  return [read](double& value) {
    value = static_cast<double>(read());
    return true;
  };
}

// The settings are fetched afresh for each read into a local copy, then one field is taken from
// it.
template <class Read>
Probe Settings(Read read) {
  return [read](double& value) {
    SettingsValues settings;
    // The order matters: the link is tested for null before it is called, and the call itself may
    // still refuse. In any of these cases the probe reads nothing, so the fields of an unfilled
    // local are not reported as settings.
    if (game_access::GamePointer() == nullptr || Links().settings == nullptr || !Links().settings(settings)) {
      return false;
    }
    value = static_cast<double>(read(settings));
    return true;
  };
}

// Like Always, but reads nothing until a game exists. The reader is called only after that test,
// so it may rely on the game pointer being set.
template <class Read>
Probe GameFlag(Read read) {
  return [read](double& value) {
    if (game_access::GamePointer() == nullptr) return false;
    value = static_cast<double>(read());
    return true;
  };
}

// Both counters are widened before the addition, so the sum cannot overflow 32 bits: 2,000,000,000
// and 2,000,000,000 give 4,000,000,000.
double Pair(const std::array<std::int32_t, 2>& counters) {
  return static_cast<double>(counters[0]) + static_cast<double>(counters[1]);
}

// The map view's baked blocks: "map-blocks" counts them, the others hash
// each block's index and, unless only counting, its side x side words.
enum class BlockHash { kFull, kLow, kHigh, kCount };

// One walk over the blocks serves four probes, and the kind picks which result is reported. The
// hash depends on block order and on which blocks are mapped, so equal pixels at another index
// give another value.
Probe MapBlocks(BlockHash kind) {
  return [kind](double& value) {
    const ui::MapView* view = ui::GetMapView();
    // Before the first block is built there is nothing to report, and a size of zero or less would
    // make the unsigned pixel count below meaningless. The probe then reads nothing instead of
    // giving the hash of no blocks.
    if (view == nullptr || view->blocks_built == 0 || view->block_size <= 0) return false;
    const auto side = static_cast<std::size_t>(view->block_size);
    std::uint32_t h = 2166136261u;
    std::uint32_t n = 0;
    // Negative extents count as zero before the cast, since a negative int would turn into a huge
    // unsigned count. The loop is bounded by the vector's size as well, in case the grid claims
    // more blocks than are stored.
    const auto count =
        static_cast<std::size_t>(std::max(view->across, 0)) * static_cast<std::size_t>(std::max(view->down, 0));
    for (std::size_t i = 0; i < count && i < view->blocks.size(); ++i) {
      const ui::MapBlock& block = view->blocks[i];
      // Unmapped blocks are passed over but keep their index, so a gap still shows in the hash
      // through the indexes of the blocks after it.
      if (block.mapped == 0 || block.pixels == nullptr) continue;
      const auto index = static_cast<std::uint32_t>(i);
      // The index is split into bytes, lowest first, so its part of the hash does not depend on
      // the machine's byte order. Index 258 becomes 2, 1, 0, 0.
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                                     static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
      h = map_blocks::Fnv1a(h, bytes, sizeof bytes);
      ++n;
      // Pixels are read only when a hash is wanted. The length is in bytes, so a side of 64 reads
      // 64 x 64 x 4 = 16384 bytes, and the block must hold that many.
      if (kind != BlockHash::kCount) h = map_blocks::Fnv1a(h, block.pixels, side * side * sizeof(std::uint32_t));
    }
    // The two halves together carry the full hash: 0x12345678 reads as 22136 (0x5678) for the low
    // half and 4660 (0x1234) for the high one. All results are unsigned, so a hash with its top
    // bit set does not turn negative.
    value = kind == BlockHash::kCount  ? n
            : kind == BlockHash::kLow  ? (h & 0xFFFFu)
            : kind == BlockHash::kHigh ? (h >> 16)
                                       : h;
    return true;
  };
}

// 1 when the start-up fade differs from what the last world script's size
// makes it, else 0.
bool StartupFadeError(double& value) {
  // Reads nothing unless both a fade and a script size are there, since there would be nothing to
  // compare.
  float fade = 0;
  bool flag = false;
  unsigned size = 0;
  if (!ui::GetStartupFade(fade, flag) || !world::GetLastWorldScriptLoadSize(size)) return false;
  // With the flag set the expected fade is 0.5 whatever the size. Otherwise it falls in a straight
  // line from 1.0 as the script grows and stops at 0.5: a size of 100,000 gives about 0.656, and
  // from about 145,489 on the floor applies.
  float expected = 0.5f;
  if (!flag) {
    // The sum is done in double and narrowed once at the end. Because the comparison below is
    // exact, changing the order of the factors or the precision of a step could alter the last bit
    // and report an error.
    expected = static_cast<float>(1.0 + static_cast<std::int32_t>(size) * (-6.873372058180394e-06) * 0.5);
    if (expected < 0.5f) expected = 0.5f;
  }
  // Bit patterns are compared, not values, so there is no tolerance: a fade off by the smallest
  // float step gives 1, and so would 0.0 against -0.0.
  value = std::bit_cast<std::uint32_t>(fade) == std::bit_cast<std::uint32_t>(expected) ? 0 : 1;
  return true;
}

// Guests with no building to be at: neither the lodging they stay at nor the
// object they head for names a building of the manager. The guest record
// keeps no single target-building id, so the place is taken from those two.
double GuestsWithoutPlace(const object::Manager& m) {
  // The ids are gathered and sorted once, so each guest costs two binary searches instead of a
  // walk over all buildings. Empty slots in the manager's list are skipped.
  std::vector<std::uint32_t> buildings;
  buildings.reserve(m.active_buildings.size());
  for (const object::Base* b : m.active_buildings)
    if (b != nullptr) buildings.push_back(b->id);
  std::sort(buildings.begin(), buildings.end());
  const auto names_building = [&buildings](std::int32_t id) {
    // The sign test must come before the cast: -1 would become 4294967295 and be looked up as if
    // it were an id.
    return id >= 0 && std::binary_search(buildings.begin(), buildings.end(), static_cast<std::uint32_t>(id));
  };
  std::size_t without = 0;
  for (const object::Base* o : m.active_guests) {
    const auto* guest = dynamic_cast<const object::Guest*>(o);
    // The cast also gives null for an empty slot, so both null entries and objects of another kind
    // are left out of the count.
    if (guest == nullptr) continue;
    // One known building is enough. A guest who stays at building 7 and heads for an object that
    // is no building is not counted.
    if (!names_building(guest->staying_at) && !names_building(guest->destination_object)) ++without;
  }
  return static_cast<double>(without);
}

// The status is read as unsigned, so a stored -1 shows up as 4294967295 and not as a negative
// number. The index is not checked and must be inside the array; the table uses 0 to 2.
double Objective(const world::World& w, std::size_t index) {
  return static_cast<std::uint32_t>(w.objective_status[index]);
}

// Ties each script name to its reader. The map keeps the first of two entries with the same name
// and drops the second silently, so a new name must be unique. Building the table reads no game
// state; that happens only when a probe is called.
std::map<std::string, Probe, std::less<>> BuildProbes() {
  using W = world::World;
  // The lambda captures nothing and is copied into each intro movie probe, so those probes stay
  // valid after this function returns. Every read fetches the statistics again.
  const auto movie = [] { return platform::GetIntroMovieStats(); };
  return {
      {"hour", WorldField(&W::day_time)},
      {"day", WorldField(&W::game_day)},
      {"game-seconds", WorldField(&W::game_time)},
      {"speed", WorldField(&W::speed)},
      {"speed-level", WorldField(&W::speed_level)},
      {"paused", WorldField(&W::paused)},
      {"forced-paused", WorldField(&W::forced_paused)},
      {"weather-manual", ObjectProbe(game::GetWeather, [](const weather::Weather& w) { return w.manual; })},
      {"weather-manual-col", ObjectProbe(game::GetWeather, [](const weather::Weather& w) { return w.manual_colour; })},
      {"power-demand-all", WorldField(&W::power_use)},
      {"power-capacity", WorldField(&W::max_power)},
      {"power-output", WorldField(&W::current_power)},
      {"power-demand", WorldField(&W::power_demand)},
      {"cash", ObjectProbe(game::GetWorld, [](const W& w) { return w.player != nullptr ? w.player->cash : 0.0f; })},
      {"income-today", WorldField(&W::income_today)},
      {"demolish-income-today", WorldField(&W::demolition_income_today)},
      {"costs-today", WorldField(&W::costs_today)},
      {"scenery-costs-today", WorldField(&W::scenery_cost_today)},
      {"buildings",
       ObjectProbe(game::GetObjectManager, [](const object::Manager& m) { return m.active_buildings.size(); })},
      {"guests", ObjectProbe(game::GetObjectManager, [](const object::Manager& m) { return m.active_guests.size(); })},
      {"guests-arrived-total", ObjectProbe(game::GetWorld, [](const W& w) { return Pair(w.total_guest_arrivals); })},
      {"guests-departed-total", ObjectProbe(game::GetWorld, [](const W& w) { return Pair(w.total_guest_departures); })},
      {"guests-departed-today", ObjectProbe(game::GetWorld, [](const W& w) { return Pair(w.today_guest_departures); })},
      {"guests-unhappy-departed-total",
       ObjectProbe(game::GetWorld, [](const W& w) { return Pair(w.total_unhappy_departures); })},
      {"guests-without-place", ObjectProbe(game::GetObjectManager, GuestsWithoutPlace)},
      {"guests-drawn", ObjectProbe(ui::GetMapView, [](const ui::MapView& v) { return v.visible_guests; })},
      {"sea-share",
       [](double& value) {
         const ui::MapView* view = ui::GetMapView();
         // The map grid and the renderer are required besides the view; without either the probe
         // reads nothing and the view is not asked.
         if (view == nullptr || game::GetContext().map_grid == nullptr || game::GetRenderer() == nullptr) return false;
         value = view->GetVisibleTileRange();
         return true;
       }},
      {"map-hash", MapBlocks(BlockHash::kFull)},
      {"map-hash-lo", MapBlocks(BlockHash::kLow)},
      {"map-hash-hi", MapBlocks(BlockHash::kHigh)},
      {"map-blocks", MapBlocks(BlockHash::kCount)},
      {"rebuild-queue",
       [](double& value) {
         const ui::MapView* view = ui::GetMapView();
         // An unbuilt map reads nothing, so a script does not take it for a map whose rebuild
         // queue is empty.
         if (view == nullptr || view->blocks_built == 0) return false;
         value = static_cast<double>(view->GetRebuildQueueSize());
         return true;
       }},
      {"camera-x", ObjectProbe(ui::GetMapView, [](const ui::MapView& v) { return v.camera_x; })},
      {"camera-y", ObjectProbe(ui::GetMapView, [](const ui::MapView& v) { return v.camera_y; })},
      {"camera-fx", ObjectProbe(ui::GetMapView, [](const ui::MapView& v) { return v.camera_pos_x; })},
      {"camera-fy", ObjectProbe(ui::GetMapView, [](const ui::MapView& v) { return v.camera_pos_y; })},
      {"camera-locked", ObjectProbe(ui::GetMapView, [](const ui::MapView& v) { return v.camera_locked; })},
      {"camera-moving", ObjectProbe(ui::GetMapView, [](const ui::MapView& v) { return v.tween_active; })},
      {"sound-music-volume", ObjectProbe(audio::CurrentSound, [](const audio::Sound& s) { return s.music_volume; })},
      {"sound-max-distance", ObjectProbe(audio::CurrentSound, [](const audio::Sound& s) { return s.far_distance; })},
      {"sound-effects-scale", ObjectProbe(audio::CurrentSound, [](const audio::Sound& s) { return s.effects_volume; })},
      {"render-width", ObjectProbe(game::GetRenderer, [](const ui::Renderer& r) { return r.width; })},
      {"render-height", ObjectProbe(game::GetRenderer, [](const ui::Renderer& r) { return r.height; })},
      {"zoom-level", ObjectProbe(game::GetRenderer, [](const ui::Renderer& r) { return r.zoom_level; })},
      {"settings-language", Settings([](const SettingsValues& s) { return s.language; })},
      {"settings-shown-language", Settings([](const SettingsValues& s) { return s.shown_language; })},
      {"settings-music-volume", Settings([](const SettingsValues& s) { return s.music_volume; })},
      {"settings-effects-volume", Settings([](const SettingsValues& s) { return s.effects_volume; })},
      {"settings-video-flags", Settings([](const SettingsValues& s) { return s.video_flags; })},
      {"state", Always(game_access::CurrentState)},
      {"scenario-objective0", ObjectProbe(game::GetWorld, [](const W& w) { return Objective(w, 0); })},
      {"scenario-objective1", ObjectProbe(game::GetWorld, [](const W& w) { return Objective(w, 1); })},
      {"scenario-objective2", ObjectProbe(game::GetWorld, [](const W& w) { return Objective(w, 2); })},
      {"build-tree-missing", WorldField(&W::buildings_left_to_build)},
      {"gui-pending", GameFlag(game_access::GuiReloadPending)},
      {"sandbox", GameFlag([] { return Links().sandbox != nullptr && Links().sandbox(); })},
      {"frame-dt", GameFlag([] { return Links().frame_step != nullptr ? Links().frame_step() : 0.0f; })},
      {"frames", Always(Frames)},
      {"world-hash-checkpoints", Always([] { return GetWorldHashStats().checkpoints; })},
      {"rand-calls", Always([] { return GameRandTape().draws; })},
      {"world-hash-deferred", Always([] { return GetWorldHashStats().resumed; })},
      {"world-hash-pending", Always([] { return GetWorldHashStats().deferred ? 1 : 0; })},
      {"intro-movie-complete", Always([movie] { return movie().completed; })},
      {"intro-movie-skipped", Always([movie] { return movie().skipped_by_user; })},
      {"intro-movie-player", Always([movie] { return movie().finished; })},
      {"intro-movie-frames", Always([movie] { return movie().frames; })},
      {"intro-movie-seconds", Always([movie] { return movie().seconds; })},
      {"intro-movie-duration", Always([movie] { return movie().duration; })},
      {"intro-movie-audio", Always([movie] { return movie().had_audio_stream; })},
      {"intro-movie-audio-clock", Always([movie] { return movie().audio_clock; })},
      {"intro-movie-audio-seconds", Always([movie] { return movie().audio_seconds; })},
      {"intro-movie-audio-open", Always([movie] { return movie().sdl_audio_initialised; })},
      {"intro-movie-destructed", Always([movie] { return movie().finish_calls; })},
      {"world-script-state", ObjectProbe(game::GetWorld, [](const W& w) {
         // A world without a script reads -1, while no world at all reads nothing. Both branches
         // are double so that the two cases have one type.
         return w.world_script != nullptr ? static_cast<double>(w.world_script->current_state) : -1.0;
       })},
      {"world-load-fade-error", StartupFadeError},
      {"world-script-bytes", Always([] {
         unsigned size = 0;
         // Here -1 means that no load size is known. The size goes through a signed 32-bit cast,
         // the same one StartupFadeError uses, so sizes from 2^31 up read as negative.
         return world::GetLastWorldScriptLoadSize(size) ? static_cast<double>(static_cast<std::int32_t>(size)) : -1.0;
       })},
  };
}

const std::map<std::string, Probe, std::less<>>& Probes() {
  // Built on first use and kept for the life of the program, so the table does not depend on the
  // start-up order of other statics. The readings themselves are not cached.
  static const std::map<std::string, Probe, std::less<>> probes = BuildProbes();
  return probes;
}

// The hyphen belongs to names, because many probes have one. In "$day-1" the name is therefore
// "day-1", not "day" followed by "-1", while "$day,1" ends the name at the comma.
bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// 2^63: the first magnitude the 64-bit integer form cannot hold.
constexpr double kInt64Limit = 9223372036854775808.0;

void AppendValue(double value, std::string& out) {
  // Whole numbers keep every digit: 4294967295 is written as it is, where a float would round it
  // to 4294967296. The limit test guards the cast, which is undefined for values outside the
  // 64-bit range, and it also sends infinities to the other branch.
  if (std::trunc(value) == value && std::fabs(value) < kInt64Limit) {
    out += std::to_string(static_cast<long long>(value));
  } else {
    // Fractions, and whole numbers too large for the integer form, are narrowed to float first, so
    // a script sees no more than float precision.
    out += command::FormatFloat(static_cast<float>(value));
  }
}

}  // namespace

bool ReadValue(const std::string& name, double& value) {
  const auto& probes = Probes();
  // A name in the table is settled here even when its probe reads nothing. The registered readers
  // are not tried as a fallback, so they cannot stand in for a table name whose object is absent.
  if (const auto found = probes.find(name); found != probes.end()) return found->second(value);
  // Readers are asked in their listed order and the first that succeeds wins. Only when all of
  // them decline is the name tried as a tap value.
  for (const ProbeReaderEntry& reader : ProbeReaders()) {
    if (reader.read(name, value)) return true;
  }
  return ReadTapValue(name, value);
}

// The names come out sorted, as the map orders them. Only the fixed table is listed; names
// answered by registered readers or taps are not.
std::vector<std::string> ProbeNames() {
  std::vector<std::string> names;
  for (const auto& entry : Probes()) names.push_back(entry.first);
  return names;
}

// Copies the text and replaces each '$' name by its current value. With day at 3, "d=$day;"
// becomes "d=3;". A value is appended without being scanned again. The text and out must be
// different strings, since out is cleared first.
bool SubstituteValues(const std::string& text, std::string& out, std::string& missing) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && NameChar(text[end])) ++end;
    const std::string name = text.substr(i + 1, end - i - 1);
    double value = 0;
    // A '$' with no name after it fails too, with missing left empty, so "$$" is no escape for a
    // dollar sign. Values that are not finite are refused because they have no usable number text.
    // After a failure out holds only the part done so far, and the caller must not use it.
    if (name.empty() || !ReadValue(name, value) || !std::isfinite(value)) {
      missing = name;
      return false;
    }
    AppendValue(value, out);
    // Continues right after the name, so the character that ended it is copied, or starts the next
    // name if it is another '$'.
    i = end;
  }
  return true;
}

}  // namespace vux::test
