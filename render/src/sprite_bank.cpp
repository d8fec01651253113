/*
 * Loads a folder of sprites into a bank, hands out instances of them by name and drops frames that
 * have gone unused. ConfigureSpriteBank must set the folder before Load reads it. An instance
 * holds a raw pointer to its sprite and counts in use_count until ReleaseInstance, so clearing the
 * bank while instances live would leave those pointers dangling. UnloadStale works through the
 * bank a few sprites per call, with its cursor in the game context. Load errors end the process.
 */
#include "render/sprite_bank.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "render/palette_toning.h"
#include "render/sprite_instance.h"
#include "sprite_failure.h"

namespace vux::ui {
namespace {

namespace fs = std::filesystem;

test::CallCounter g_bank_counter{"ui.sprite-bank"};

constexpr int kStaleSpritesPerCall = 10;
constexpr double kIdleSeconds = 5.0;

fs::path& BankDir() {
  static fs::path dir;
  return dir;
}

void Count() { g_bank_counter.calls.fetch_add(1, std::memory_order_relaxed); }

// Without palettes from the pack, the sprite still gets the right number of them, each of the size
// for its kind and filled with zeros, so palette indexes stay in range.
Sprite BuildSprite(sprite_pack::Sprite&& doc, bool with_palettes) {
  Sprite sprite;
  sprite.name = doc.name;
  sprite.kind = doc.kind;
  sprite.tone_group = doc.tone_group;
  if (doc.kind == 5) sprite.depth_extents = doc.depth_extents;
  if (with_palettes) {
    sprite.palettes = std::move(doc.palettes);
  } else {
    int size = 256;
    try {
      size = sprite_pack::PaletteSize(static_cast<unsigned>(doc.kind));
    } catch (const std::exception& e) {
      BankFailure((doc.name + ": " + e.what()).c_str());
    }
    sprite.palettes.assign(static_cast<std::size_t>(doc.palette_count),
                           std::vector<std::uint16_t>(static_cast<std::size_t>(size), 0));
  }
  sprite.anims.resize(doc.animations.size());
  for (std::size_t i = 0; i < doc.animations.size(); ++i)
    AttachPackAnim(sprite.anims[i], std::move(doc.animations[i]), !with_palettes);
  return sprite;
}

Sprite* FindSprite(SpriteBank& bank, const char* name) { return const_cast<Sprite*>(bank.Find(name)); }

// `found` is the sprite Find(name) gives when the caller has it already.
SpriteInstance* NewSpriteInstance(SpriteBank& bank, const char* name, bool observed, Sprite* found = nullptr) {
  Count();
  const char* requested = name != nullptr ? name : "";
  const char* wanted = requested;
  Sprite* sprite = found != nullptr ? found : FindSprite(bank, wanted);
  // A missing sprite turns into "dummy", so the caller gets an instance with a sprite or the
  // process ends.
  if (sprite == nullptr) {
    if (ascii::EqualsNoCase(wanted, "dummy")) BankFailure("bank has no dummy fallback");
    wanted = "dummy";
    sprite = FindSprite(bank, wanted);
    if (sprite == nullptr) BankFailure("bank has no dummy fallback");
  }
  // The caller owns the instance and must hand it to ReleaseInstance, which also undoes the count
  // below.
  auto* instance = new SpriteInstance;
  instance->name = wanted;
  instance->sprite = sprite;
  ++sprite->use_count;
  // Observers learn the name the caller asked for, also when it shows the fallback.
  NotifySpriteCreate(observed, requested, instance);
  return instance;
}

struct BankTally {
  std::uint32_t sprites = 0, anims = 0, instances = 0, cache_pairs = 0, assertions = 0;
};

void Check(BankTally& tally, bool ok) {
  ++tally.assertions;
  if (!ok) BankFailure("driver assertion failed");
}

// FNV-1a over names, kinds, palettes and animation headers.
std::uint32_t ContentHash(const SpriteBank& bank) {
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](std::uint32_t value) {
    // Each value goes in as four bytes, lowest first, whatever the machine's byte order.
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFFu)) * 16777619u;
  };
  for (const Sprite& sprite : bank.sprites) {
    for (const char c : sprite.name) mix(static_cast<unsigned char>(c));
    mix(static_cast<std::uint32_t>(sprite.kind));
    for (const auto& palette : sprite.palettes)
      for (const std::uint16_t colour : palette) mix(colour);
    for (const SpriteAnim& anim : sprite.anims) {
      for (const char c : anim.name) mix(static_cast<unsigned char>(c));
      mix(anim.frames_per_direction | anim.directions << 16);
      mix(anim.width | static_cast<std::uint32_t>(anim.height) << 16);
    }
  }
  return hash;
}

// Twelve sprites take two calls: the first looks at ten and leaves the cursor at 10, the second
// handles the last two and wraps to 0. A smaller bank is repeated to reach twelve.
void CheckStaleCursor(const SpriteBank& bank, BankTally& tally) {
  SpriteBank twelve;
  for (int i = 0; i < 12; ++i) twelve.sprites.push_back(bank.sprites[static_cast<std::size_t>(i) % bank.sprites.size()]);
  std::int32_t& cycle = game::GetContext().sprite_cycle;
  cycle = 0;
  twelve.UnloadStale(0.0f);
  Check(tally, cycle == 10);
  twelve.UnloadStale(0.0f);
  Check(tally, cycle == 0);
}

// Needs a freshly loaded bank: the use count must be exactly 2 after the two creations, and no
// frames may be available before the first GetFrame.
void CheckSprite(SpriteBank& scratch, Sprite& sprite, BankTally& tally) {
  SpriteInstance* exact = scratch.CreateInstance(sprite.name.c_str());
  SpriteInstance* lower = scratch.CreateInstance(ascii::ToLower(sprite.name).c_str());
  tally.instances += 2;
  Check(tally, exact->sprite == &sprite && lower->sprite == &sprite && sprite.use_count == 2);
  Check(tally, exact->anim == 0 && exact->frame == 0 && exact->dir == 0 && exact->fps == 18 &&
                   exact->anim_type == 0 && exact->palette == 0 && exact->toned_palette == nullptr);
  for (SpriteAnim& anim : sprite.anims) {
    Check(tally, !anim.frames_available);
    const std::uint8_t* first = anim.GetFrame(exact->frame, exact->dir);
    Check(tally, first != nullptr && first == anim.GetFrame(lower->frame, lower->dir));
    Check(tally, anim.whole_loaded == (anim.pixel_total < 128000));
    anim.Unload();
    Check(tally, !anim.frames_available && anim.whole.empty());
    ++tally.anims;
    ++tally.cache_pairs;
  }
  scratch.ReleaseInstance(exact);
  scratch.ReleaseInstance(lower);
  ++tally.sprites;
}

// Works on banks of its own, loaded from the same folder. The live bank only supplies sprites to
// copy, but the cursor in the game context is shared, so it is saved and put back.
void BankDriver(int) {
  const SpriteBank* bank = GetSpriteBank();
  if (bank == nullptr || bank->sprites.empty()) return;
  const std::int32_t saved_cycle = game::GetContext().sprite_cycle;
  BankTally tally;
  CheckStaleCursor(*bank, tally);
  SpriteBank rgb565;
  rgb565.Load(false);
  SpriteBank scratch;
  scratch.Load(true);
  // The two banks differ only in the colour format asked for, so equal hashes would mean that the
  // format had no effect on the palettes.
  Check(tally, ContentHash(rgb565) != ContentHash(scratch));
  for (Sprite& sprite : scratch.sprites) CheckSprite(scratch, sprite, tally);
  for (const char* unknown : {"no_such_sprite_1", "no_such_sprite_2", "NO_SUCH_SPRITE_3"}) {
    SpriteInstance* instance = scratch.CreateInstance(unknown);
    Check(tally, instance->name == "dummy");
    scratch.ReleaseInstance(instance);
  }
  game::GetContext().sprite_cycle = saved_cycle;
  log::Write("autotest: sprite-bank-drive sprites=%u anims=%u instances=%u cache-pairs=%u assertions=%u",
             tally.sprites, tally.anims, tally.instances, tally.cache_pairs, tally.assertions);
}

}  // namespace

void RegisterSpriteBankDrivers() { test::SetCallDriver("ui.sprite-bank", BankDriver); }

// Does not return, and callers rely on that: NewSpriteInstance uses the sprite right after the
// null test that leads here.
void BankFailure(const char* message) {
  game::ReportFatalLine("FatalError: sprite bank: %s", message);
  std::exit(1);
}

void AnimationFailure(const char* message) {
  game::ReportFatalLine("FatalError: sprite animation: %s", message);
  std::exit(1);
}

// The folder is not looked at here, so a bad path shows only when Load runs; the result is true
// either way.
bool ConfigureSpriteBank(const std::filesystem::path& sprites_dir) {
  BankDir() = sprites_dir;
  RegisterSpriteBankDrivers();
  return true;
}

SpriteBank::SpriteBank() = default;
SpriteBank::~SpriteBank() = default;

// A list or read error ends the process, so 0 is the only result a caller can see.
int SpriteBank::Load(bool rgb555, bool headless) {
  Count();
  const bool with_palettes = !headless;
  std::vector<std::string> names;
  std::string error;
  if (!sprite_pack::ListSprites(BankDir(), names, error)) BankFailure(error.c_str());
  // Destroys the old sprites, so instances made from them must be released before a reload.
  sprites.clear();
  sprites.reserve(names.size());
  for (const std::string& name : names) {
    sprite_pack::Sprite doc;
    const auto mode = with_palettes ? sprite_pack::kWithPalettes : sprite_pack::kDocumentOnly;
    if (!sprite_pack::ReadSprite(BankDir(), name, rgb555, doc, error, mode)) BankFailure(error.c_str());
    sprites.push_back(BuildSprite(std::move(doc), with_palettes));
  }
  return 0;
}

const Sprite* SpriteBank::Find(const char* name) const {
  if (name == nullptr) return nullptr;
  // A load makes thousands of instances over a bank of hundreds of sprites:
  // the name is measured once and most sprites differ in length.
  // Names of one length mostly share their first letters ("bar_...") and
  // differ nearer the end, so the last letter is compared first.
  const std::string_view wanted(name);
  // Calling back() on an empty string is undefined, so an empty name is matched separately.
  if (wanted.empty()) {
    for (const Sprite& sprite : sprites)
      if (sprite.name.empty()) return &sprite;
    return nullptr;
  }
  const char last = ascii::ToLower(wanted.back());
  for (const Sprite& sprite : sprites) {
    if (sprite.name.size() == wanted.size() && ascii::ToLower(sprite.name.back()) == last &&
        ascii::EqualsNoCase(sprite.name, wanted))
      return &sprite;
  }
  return nullptr;
}

SpriteInstance* SpriteBank::CreateInstance(const char* name) { return NewSpriteInstance(*this, name, false); }

// The sprite must be an element of this bank's own vector, as the pointer difference gives its
// index. The name is not compared with it, so the caller must pass the matching one.
SpriteInstance* SpriteBank::CreateInstanceOf(const Sprite& sprite, const char* name, bool observed) {
  return NewSpriteInstance(*this, name, observed, &sprites[static_cast<std::size_t>(&sprite - sprites.data())]);
}

SpriteInstance* SpriteBank::CreateObservedInstance(const char* name) { return NewSpriteInstance(*this, name, true); }

void SpriteBank::ReleaseInstance(SpriteInstance* instance) {
  Count();
  if (instance == nullptr) return;
  if (instance->sprite != nullptr) --instance->sprite->use_count;
  delete instance;
}

// Spreads the work over several calls: with 25 sprites the cursor stops at 10, then at 20, and
// wraps to 0 in the third call.
void SpriteBank::UnloadStale(float now) {
  Count();
  std::int32_t& cursor = game::GetContext().sprite_cycle;
  const auto count = static_cast<std::int32_t>(sprites.size());
  // The cursor is not tied to one bank, so it may lie past the end of a smaller one.
  if (cursor < 0 || cursor >= count) cursor = 0;
  for (int looked = 0; looked < kStaleSpritesPerCall && cursor < count; ++looked) {
    // The test is strict: frames last used at 10.0 are kept at 15.0 and dropped after that.
    for (SpriteAnim& anim : sprites[static_cast<std::size_t>(cursor)].anims)
      if (anim.frames_available && static_cast<double>(anim.last_use) + kIdleSeconds < static_cast<double>(now))
        anim.Unload();
    ++cursor;
  }
  if (cursor >= count) cursor = 0;
}

SpriteBank* GetSpriteBank() { return game::GetContext().sprite_bank; }
void SetSpriteBank(SpriteBank* bank) { game::GetContext().sprite_bank = bank; }

// Takes over the bank and deletes it. A sprite still in use is reported as fatal, because its
// instances would point into freed memory.
void DestroySpriteBank(SpriteBank* bank) {
  if (bank == nullptr) return;
  for (const Sprite& sprite : bank->sprites)
    if (sprite.use_count != 0)
      game::FatalError("Sprite bank shutdown found an active reference: %s", sprite.name.c_str());
  bank->sprites.clear();
  // The current modifiers must be unset before their owner frees them, or the shared pointer would
  // dangle; the bank pointer below is cleared for the same reason.
  if (bank->modifiers != nullptr && CurrentPaletteModifiers() == bank->modifiers.get()) SetPaletteModifiers(nullptr);
  bank->modifiers.reset();
  if (GetSpriteBank() == bank) SetSpriteBank(nullptr);
  delete bank;
}

}  // namespace vux::ui
