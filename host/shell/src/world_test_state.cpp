/*
 * Runs the in-world state of the game: it creates and destroys the World, updates and draws it,
 * mixes the ambient sound and lands arriving guests. The outside is reached through function links
 * held in links_, and a null link is skipped, so the state also runs without sound or screen.
 * Enter completes a new game by itself, but for a save it stops once the World is created and
 * FinishLoad must do the rest. Update advances the World, then the ambience, then passes a due
 * boat to LandArrival. Random choices all draw from Rand, so adding, dropping or reordering a draw
 * changes those after it.
 */
#include "host/world_test_state.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/call_counter.h"
#include "base/game_text.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "host/game_services.h"
#include "world/ferry.h"
#include "world/world.h"

namespace vux::game {
namespace {

test::CallCounter g_calls("WorldTestState.calls");
test::CallCounter g_arrivals("WorldTestState.arrivals");

// The smallest change in crowd level that UpdateAmbience answers with new fades.
constexpr float kLevelEpsilon = 1.0f / 8388608.0f;  // 2^-23
const char* const kBirds[3] = {"bird01", "bird02", "bird03"};

struct TypeCounts {
  int types = 0;
  int remaining[ferry::kMaxGuestTypes] = {};
  long long sum = 0;
};

// Negative entries count as zero, so sum equals what remaining really holds. LandArrival caps its
// loop by that sum, which is what keeps DrawType from being called with nothing left. The sum is a
// long long so that large per-type counts cannot overflow it.
TypeCounts CountsOf(ArrivalHost& host, const ferry::Arrival& arrival) {
  TypeCounts counts;
  counts.types = std::clamp(host.GuestTypeCount(), 0, ferry::kMaxGuestTypes);
  for (int i = 0; i < counts.types; ++i) {
    counts.remaining[i] = std::max(0, arrival.per_type[i]);
    counts.sum += counts.remaining[i];
  }
  return counts;
}

// Only called while some type has guests left, so the redraw ends.
int DrawType(TypeCounts& counts) {
  // Drawing again on an empty type gives the types that still have guests equal chances, however
  // many each has left. With 9, 0 and 1 remaining, the first and third are equally likely.
  int type = RandBelow(Rand(), counts.types);
  while (counts.remaining[type] == 0) type = RandBelow(Rand(), counts.types);
  counts.remaining[type] -= 1;
  return type;
}

// Turns the rating into opinions with a floor of 0.22, and 0.5 for variety. A rating of 10 gives v
// = 0.22 and variety = 0.5, so the last entry, the mean of the seven before it, is (1.32 + 0.5) /
// 7 = 0.26.
void SetRatingOpinions(ArrivalHost& host, int guest) {
  const float v = std::max(host.ResortRating() * 0.01f, 0.22f);
  const float variety = std::max(v, 0.5f);
  const float opinions[8] = {v, v, v, v, v, v, variety, (6 * v + variety) / 7};
  host.SetOpinions(guest, opinions);
}

// The pack text takes only the count.
std::u16string WithCount(const std::u16string& text, int count) {
  std::u16string out(text.size() + 48, u'\0');
  out.resize(game_text::FillIntegers(out.data(), out.size() + 1, text.c_str(), &count, 1));
  return out;
}

void AddArrivalFeedback(ArrivalHost& host, bool bus, int total) {
  const char* key = bus ? "FEEDBACK_BUS_ARRIVAL" : "FEEDBACK_FERRY_ARRIVAL";
  const std::vector<int> places = host.ObjectsNamed(bus ? "BUSSTOP" : "WHARF");
  // A place is passed on only when it is the single one of its name; with none or several the
  // target is -2.
  const int target = places.size() == 1 ? places.front() : -2;
  host.AddFeedback(WithCount(host.Text(key), total), target);
}

// Links are optional: a missing one is skipped.
template <typename... Params, typename... Args>
void Call(void (*link)(Params...), Args... args) {
  if (link != nullptr) link(args...);
}

}  // namespace

int RandBelow(int value, int modulus) {
  // A modulus of zero or less cannot be divided by, so the value itself comes back, with negatives
  // raised to 0.
  if (modulus <= 0) return value < 0 ? 0 : value;
  const int remainder = value % modulus;
  // In C++ the remainder takes the sign of the value, so -3 with modulus 5 leaves -3 and is
  // shifted to 2. Callers can therefore use the result as an index.
  return remainder < 0 ? remainder + modulus : remainder;
}

// Brings the arrival by bus when no WHARF exists, otherwise by boat. If the vehicle cannot be
// created, the result has a negative vehicle and no guests, and nothing is posted or announced.
ArrivalResult LandArrival(ArrivalHost& host, const ferry::Arrival& arrival) {
  g_arrivals.Count();
  ArrivalResult result;
  result.bus = host.ObjectsNamed("WHARF").empty();
  result.vehicle = host.CreateVehicle(result.bus ? "BUS" : "BOAT");
  if (result.vehicle < 0) return result;
  host.PostMessage(result.vehicle, 3, 1, 0);
  TypeCounts counts = CountsOf(host, arrival);
  // A vehicle never carries more than its passenger list holds.
  const long long landing =
      std::min<long long>(std::min<long long>(std::max(arrival.total, 0), counts.sum), kMaxPassengers);
  for (long long k = 0; k < landing; ++k) {
    const int type = DrawType(counts);
    const int guest = host.CreateGuest(type, result.vehicle);
    // A failed creation ends the landing but keeps the guests made so far; they still become the
    // vehicle's passengers below.
    if (guest < 0) break;
    if (arrival.kind == 1) SetRatingOpinions(host, guest);
    host.PostMessage(guest, 3, 0, 0);
    // Spreads the last argument evenly from 0 to 2, both ends included: a draw of 0 gives 0 and
    // 32767 gives 2.
    host.PostMessage(guest, 63, 0, static_cast<float>(RandBelow(Rand(), 32768)) / 32767.0f * 2.0f);
    result.guests.push_back(guest);
  }
  host.SetPassengers(result.vehicle, result.guests);
  host.PostMessage(result.vehicle, 3, 71, 0);
  AddArrivalFeedback(host, result.bus, arrival.total);
  return result;
}

std::string SelectedScenarioKey(const std::vector<std::string>& list, std::int32_t selected) {
  // The sign is tested before the cast, since a negative number would turn into a huge unsigned
  // index.
  if (selected < 0 || static_cast<std::size_t>(selected) >= list.size()) {
    FatalError("The selected scenario %d is not in the scenario list", selected);
  }
  return list[static_cast<std::size_t>(selected)];
}

WorldTestState::WorldTestState(const InWorldLinks& links) : GameState("WorldTest"), links_(links) {
  SeedGameRand(static_cast<unsigned>(std::time(nullptr)));
}

WorldTestState::~WorldTestState() {
  // Exit has already dropped the World when it ran, so the DropWorld below then finds null and
  // does nothing.
  if (active) WorldTestState::Exit();
  DropWorld();
}

void WorldTestState::DropWorld() {
  if (world_ != nullptr && links_.destroy_world != nullptr) links_.destroy_world(world_);
  // Clearing the pointer lets Enter, Exit and the destructor each call this without destroying a
  // World twice.
  world_ = nullptr;
}

void WorldTestState::Enter() {
  g_calls.Count();
  active = true;
  Call(links_.set_software_cursor, false);
  const std::string key = links_.scenario_key != nullptr ? links_.scenario_key() : std::string();
  // The loading picture's number is drawn even where no picture is shown, so
  // the random stream is the same with and without a screen.
  if (loading_save) {
    // Gives picture 1 or 2.
    const int picture = RandBelow(Rand(), 2) + 1;
    Call(links_.draw_loading_picture, picture);
  }
  night_ = 0;
  Call(links_.music_set_night, 0);
  // The previous World goes before the next is created, so the two do not exist side by side.
  DropWorld();
  if (links_.create_world != nullptr) world_ = links_.create_world(key.c_str(), loading_save);
  // The remaining setup depends on the loaded World, for instance its time of day, and is left to
  // FinishLoad.
  if (loading_save) return;
  Call(links_.apply_resolution, true);
  Call(links_.scatter_rain);
  SetUpGui();
  SetUpMusic();
  ShowProgressPanel();
  if (world_ != nullptr && links_.update_world != nullptr) links_.update_world(*world_);
  Call(links_.restart_playlist);
}

void WorldTestState::FinishLoad() {
  g_calls.Count();
  Call(links_.apply_resolution, false);
  Call(links_.scatter_rain);
  SetUpGui();
  SetUpMusic();
  const float time = world_ != nullptr && links_.time_of_day != nullptr ? links_.time_of_day(*world_) : 0.0f;
  // At 18.5 this gives 0, at 19 it gives 1.
  night_ = time >= 19 ? 1 : 0;
  Call(links_.music_set_night, night_);
  Call(links_.restart_playlist);
  ShowProgressPanel();
}

void WorldTestState::SetUpGui() {
  Call(links_.set_gui_mode, kInWorldGuiMode);
  Call(links_.load_gui_script, GetGuiScript());
  Call(links_.update_radar_view);
  SetUpAmbience();
  // Enter switched this cursor off; it returns once the GUI script has been loaded.
  Call(links_.set_software_cursor, true);
  Call(links_.clear_input_buttons);
}

// Playlist mode 0 plays every track whatever the hour; mode 1 follows the
// day and night the player was last told.
void WorldTestState::SetUpMusic() {
  // Without the link the music follows the time of day, as in mode 1. The selection is then
  // night_, 0 or 1, while 2 stands for every track.
  const bool follow_time = links_.playlist_mode == nullptr || links_.playlist_mode() != 0;
  Call(links_.set_day_night_buttons, follow_time);
  Call(links_.set_playlist_selection, follow_time ? night_ : 2);
}

void WorldTestState::ShowProgressPanel() { Call(links_.show_progress_panel); }

void WorldTestState::SetUpAmbience() {
  // Old channels stop first, so loops from an earlier setup do not play on beneath the new ones.
  Call(links_.stop_all_channels);
  if (links_.play_loop != nullptr) {
    waves_channel = links_.play_loop("waves_loop");
    crowd_channel = links_.play_loop("crowdbig");
    cricket_channel = links_.play_loop("cricket_loop");
  }
  // Must match the zero volume set below, because UpdateAmbience compares new levels with this
  // value to decide whether to fade.
  crowd_level = 0;
  if (links_.set_channel_volume != nullptr) {
    for (const int channel : {waves_channel, crowd_channel, cricket_channel}) links_.set_channel_volume(channel, 0);
  }
}

void WorldTestState::Update() {
  g_calls.Count();
  if (world_ == nullptr) return;
  if (links_.unload_stale_sprites != nullptr && links_.game_time != nullptr)
    links_.unload_stale_sprites(links_.game_time(*world_));
  if (links_.update_world != nullptr) links_.update_world(*world_);
  const bool paused = links_.paused != nullptr && links_.paused(*world_);
  // A pause holds back the ambience and its random draws, while the World update and the boat
  // check still run.
  if (!paused) UpdateAmbience();
  LandDueBoats();
}

void WorldTestState::UpdateAmbience() {
  auto fade = [this](int channel, float volume, float seconds) {
    if (links_.fade_channel != nullptr) links_.fade_channel(channel, volume, seconds);
  };
  const float sea = links_.sea_share != nullptr ? std::clamp(links_.sea_share(), 0.0f, 1.0f) : 0.0f;
  const float time = links_.time_of_day != nullptr ? links_.time_of_day(*world_) : 12.0f;
  // Some surf is heard even inland: a sea share of 0 gives 0.05, 0.5 gives 0.475, and 1 is cut
  // from 0.95 to 0.8.
  const float waves = std::clamp(sea * 0.95f, 0.05f, 0.8f);
  fade(waves_channel, waves, 0.3f);

  float max_volume = 0, max_number = 0, fade_time = 0;
  if (links_.crowd_settings != nullptr) links_.crowd_settings(&max_volume, &max_number, &fade_time);
  const int drawn = links_.guests_drawn != nullptr ? links_.guests_drawn() : 0;
  // Volume grows with the guests drawn up to max_volume. With a maximum of 0.5 at 100 guests, 40
  // guests give 0.2 and 200 give 0.5. A max_number of zero gives silence instead of a division by
  // zero.
  const float level = max_number > 0 ? std::min(max_volume, static_cast<float>(drawn) / max_number * max_volume) : 0.0f;
  if (std::fabs(level - crowd_level) >= kLevelEpsilon) {
    fade(crowd_channel, level, fade_time);
    crowd_level = level;
    const bool quiet = (time >= 5 && time <= 21) || waves >= 0.1f;
    fade(cricket_channel, quiet ? 0.0f : 0.4f - level, fade_time);
  }

  // The bird numbers are drawn every unpaused frame, so the World's random
  // stream does not depend on where the camera looks.
  if (RandBelow(Rand(), 2000) < 1986) return;
  // Only 14 of 2000 draws get here, about one unpaused frame in 143. Position and bird are drawn
  // before the view is tested, for the same reason as the draw above.
  float listener[3] = {0, 0, 0};
  float far_distance = 0;
  if (links_.listener != nullptr) links_.listener(listener, &far_distance);
  // The bird is placed in a square around the listener: at x = 1000 with a far distance of 300,
  // span is 600 and x falls between 701 and 1300.
  const int span = static_cast<int>(2 * far_distance);
  const int rx = Rand();
  const int ry = Rand();
  const float position[3] = {listener[0] + far_distance - static_cast<float>(span > 0 ? RandBelow(rx, span) : rx),
                             listener[1] + far_distance - static_cast<float>(span > 0 ? RandBelow(ry, span) : ry),
                             listener[2]};
  const char* bird = kBirds[RandBelow(Rand(), 3)];
  // Birds need a sea share below a tenth and an hour strictly between 5 and 21. A crowd level of
  // 0.25 leaves them a volume of 0.5, and above 0.75 they are not played.
  const bool view_allows = 1 - sea > 0.9f && time > 5 && time < 21;
  if (view_allows && 0.75f - crowd_level >= 0 && links_.play_bird != nullptr) {
    links_.play_bird(bird, position, 0.75f - crowd_level);
  }
}

void WorldTestState::LandDueBoats() {
  if (links_.pop_due_boat == nullptr || links_.arrival_host == nullptr) return;
  ArrivalHost* host = links_.arrival_host(*world_);
  // The host is checked before the boat is popped; the other way round, a popped arrival would be
  // lost with nobody to land it.
  if (host == nullptr) return;
  ferry::Arrival arrival;
  // At most one boat lands per update.
  if (links_.pop_due_boat(*world_, &arrival)) LandArrival(*host, arrival);
}

void WorldTestState::Render() {
  g_calls.Count();
  if (world_ != nullptr && links_.draw_world != nullptr) links_.draw_world(*world_);
}

void WorldTestState::PostRender() {
  g_calls.Count();
  if (world_ != nullptr && links_.draw_overlays != nullptr) links_.draw_overlays(*world_);
}

void WorldTestState::Exit() {
  g_calls.Count();
  Call(links_.stop_all_channels);
  Call(links_.stop_music);
  Call(links_.clear_camera_grab);
  Call(links_.drop_gui_message);
  Call(links_.hide_progress_panel);
  DropWorld();
  Call(links_.reset_zoom);
  // Tells the destructor that Exit need not run again.
  active = false;
}

void WorldTestState::ChangeResolution(int width, int height) {
  g_calls.Count();
  Call(links_.resize_view, width, height);
}

const char* WorldTestState::GetGuiScript() {
  g_calls.Count();
  return Services().GuiScriptFile("in_game");
}

}  // namespace vux::game
