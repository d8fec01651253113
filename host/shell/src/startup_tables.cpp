/*
 * Fills the game's small constant tables at start-up, builds square-root and sine reference
 * tables, and fingerprints them all for a self-check. SetWaterBlockImage has to come before
 * RunStartup, which fills everything, and SnapshotStartupData after it, because hashing follows
 * sprite-name pointers that are null until then. LogStartupReport prints the stored hashes,
 * directly or through the "StaticInit" call driver. Apart from this, the file remembers whether
 * the scenario was won or lost, judged by the dialogs scripts open. All state is in file-level
 * variables without locks.
 */
#include "host/startup_tables.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "automation/bot.h"
#include "base/call_counter.h"
#include "base/det_math.h"
#include "base/log.h"

namespace vux::game {
namespace {

float g_speed[3];
float g_gradient[3];
float g_offset_1[2];
float g_offset_2[2];
const char* g_list_sprites[3];
const char* g_main_item_sprites[3];

WaterBlockImage g_water;
// Stays null when no construct function was supplied; TableHash then hashes sixteen zero bytes in
// its place.
const void* g_water_image = nullptr;
std::vector<std::uint32_t> g_sqrt_table;
std::vector<float> g_sine_table;

std::uint32_t g_cpp_init_count = 0;
bool g_snapshot_taken = false;
std::uint32_t g_snapshot_hash = 0;
std::uint32_t g_sqrt_hash = 0;
std::uint32_t g_sin_hash = 0;
int g_outcome = kRunning;

test::CallCounter g_static_init("StaticInit");

constexpr std::uint32_t kFnvBasis = 2166136261u;

// FNV-1a: each byte is xored in before the multiplication. Passing an earlier result as `hash`
// chains several blocks into one value, so the order of the calls matters.
std::uint32_t Fnv(std::uint32_t hash, const void* bytes, std::size_t size) {
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

// Takes and returns raw float bits, keeping only the 23 mantissa bits of the root. For 0x40000000,
// which is 2.0, the root 1.41421 has the bits 0x3FB504F3 and the result is 0x3504F3.
std::uint32_t SqrtMantissa(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  const float root = std::sqrt(value);
  std::uint32_t root_bits;
  std::memcpy(&root_bits, &root, sizeof root_bits);
  return root_bits & 0x7FFFFFu;
}

void BuildReferenceTables() {
  g_sqrt_table.assign(65536, 0);
  // j supplies the top 15 mantissa bits. The lower half of the table covers inputs from 2 up to 4,
  // the upper half those from 1 up to 2: entry 0 comes from the root of 2, entry 32768 from the
  // root of 1 and is 0.
  for (std::uint32_t j = 0; j < 32768; ++j) {
    g_sqrt_table[j] = SqrtMantissa(0x40000000u | (j << 8));
    g_sqrt_table[32768 + j] = SqrtMantissa(0x3F800000u | (j << 8));
  }
  g_sine_table.assign(det_math::kSineTableSize, 0.0f);
  det_math::BuildSineTable(g_sine_table.data());
}

std::uint32_t TableHash() {
  // The three floats sit at fixed offsets in a zeroed record. The zero bytes are hashed too, so
  // moving an offset or resizing the record changes the hash.
  std::uint8_t gradient_record[72] = {};
  std::memcpy(gradient_record + 24, &g_gradient[0], 4);
  std::memcpy(gradient_record + 44, &g_gradient[1], 4);
  std::memcpy(gradient_record + 68, &g_gradient[2], 4);
  std::uint8_t water[16] = {};
  // Reads sixteen bytes, so the image that construct returns must be at least that long.
  if (g_water_image != nullptr) std::memcpy(water, g_water_image, sizeof water);
  std::uint32_t hash = Fnv(kFnvBasis, gradient_record, sizeof gradient_record);
  hash = Fnv(hash, water, sizeof water);
  hash = Fnv(hash, g_speed, sizeof g_speed);
  hash = Fnv(hash, g_offset_1, sizeof g_offset_1);
  hash = Fnv(hash, g_offset_2, sizeof g_offset_2);
  // The + 1 hashes the terminating zero, which keeps name boundaries distinct: "ab","c" and
  // "a","bc" give different hashes.
  for (const char* name : g_list_sprites) hash = Fnv(hash, name, std::strlen(name) + 1);
  for (const char* name : g_main_item_sprites) hash = Fnv(hash, name, std::strlen(name) + 1);
  return hash;
}

void ReportDriver(int) {
  g_static_init.calls.fetch_add(1, std::memory_order_relaxed);
  LogStartupReport();
}

}  // namespace

void SetWaterBlockImage(const WaterBlockImage& image) { g_water = image; }

void InitStartupTables() {
  g_speed[0] = 1.0f;
  g_speed[1] = 2.0f;
  g_speed[2] = 8.0f;
  g_gradient[0] = 0.15064562857151031f;
  g_gradient[1] = 0.3342898190021515f;
  g_gradient[2] = 0.215208038687706f;
  g_offset_1[0] = 15.0f;
  g_offset_1[1] = 0.0f;
  g_offset_2[0] = -15.0f;
  g_offset_2[1] = 0.0f;
  g_list_sprites[0] = "UI3_combobox_button";
  g_list_sprites[1] = "UI3_combobox_button_w";
  g_list_sprites[2] = "UI3_combobox_button_b";
  g_main_item_sprites[0] = "UI3_combobox_textarea";
  g_main_item_sprites[1] = "UI3_combobox_textarea_w";
  g_main_item_sprites[2] = "UI3_combobox_textarea_b";
}

// register_fn receives the water image's destroy function, and only after construct has run, so
// nothing unbuilt is registered for destruction. The counter shows in the report how many times
// start-up ran.
void RunStartup(void (*register_fn)(void (*destructor)())) {
  ++g_cpp_init_count;
  InitStartupTables();
  if (g_water.construct != nullptr) {
    g_water_image = g_water.construct();
    if (register_fn != nullptr && g_water.destroy != nullptr) register_fn(g_water.destroy);
  }
  BuildReferenceTables();
}

float* GameSpeedTable() { return g_speed; }
float* PositionOffset(int which) { return which == 1 ? g_offset_1 : g_offset_2; }
float* LoadingGradient() { return g_gradient; }
const char* const* GuiListSpriteNames() { return g_list_sprites; }
const char* const* GuiMainItemSpriteNames() { return g_main_item_sprites; }

// Only the first call counts. The table getters hand out writable pointers, so later changes to
// the tables do not alter the hashes already taken.
void SnapshotStartupData() {
  if (g_snapshot_taken) return;
  g_snapshot_taken = true;
  const std::uint32_t hash = TableHash();
  g_sqrt_hash = Fnv(kFnvBasis, g_sqrt_table.data(), g_sqrt_table.size() * sizeof(std::uint32_t));
  g_sin_hash = Fnv(kFnvBasis, g_sine_table.data(), g_sine_table.size() * sizeof(float));
  g_snapshot_hash = hash ^ g_sqrt_hash ^ g_sin_hash;
}

void RegisterStartupReport() { test::SetCallDriver("StaticInit", ReportDriver); }

void LogStartupReport() {
  log::Write("autotest: static-init cpp-init=%u snapshot=%d hash=%u sqrt-hash=%u sin-hash=%u", g_cpp_init_count,
             g_snapshot_taken ? 1 : 0, g_snapshot_hash, g_sqrt_hash, g_sin_hash);
}

// The first win or loss stands until ResetScenarioOutcome; dialogs that mean neither map to
// kRunning and are ignored.
void NoteScriptDialog(const char* dialog_name) {
  if (dialog_name == nullptr) return;
  const int outcome = static_cast<int>(bot::OutcomeOfDialog(dialog_name));
  if (outcome == kRunning || g_outcome != kRunning) return;
  g_outcome = outcome;
  log::Write("scenario: %s (ShowMenu %s)", outcome == kWon ? "won" : "lost", dialog_name);
}

int GetScenarioOutcome() { return g_outcome; }
void ResetScenarioOutcome() { g_outcome = kRunning; }

}  // namespace vux::game
