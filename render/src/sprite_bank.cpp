#include "render/sprite_bank.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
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

Sprite* FindSprite(SpriteBank& bank, const char* name) {
  for (Sprite& sprite : bank.sprites)
    if (ascii::EqualsNoCase(sprite.name, name)) return &sprite;
  return nullptr;
}

SpriteInstance* NewSpriteInstance(SpriteBank& bank, const char* name, bool observed) {
  Count();
  const char* wanted = name != nullptr ? name : "";
  Sprite* sprite = FindSprite(bank, wanted);
  if (sprite == nullptr) {
    if (ascii::EqualsNoCase(wanted, "dummy")) BankFailure("bank has no dummy fallback");
    wanted = "dummy";
    sprite = FindSprite(bank, wanted);
    if (sprite == nullptr) BankFailure("bank has no dummy fallback");
  }
  auto* instance = new SpriteInstance;
  instance->name = wanted;
  instance->sprite = sprite;
  ++sprite->use_count;
  NotifySpriteCreate(observed, instance->name.c_str(), instance);
  return instance;
}

}  // namespace

void BankFailure(const char* message) {
  log::Write("FatalError: sprite bank: %s", message);
  std::exit(1);
}

void AnimationFailure(const char* message) {
  log::Write("FatalError: sprite animation: %s", message);
  std::exit(1);
}

bool ConfigureSpriteBank(const std::filesystem::path& sprites_dir) {
  BankDir() = sprites_dir;
  return true;
}

SpriteBank::SpriteBank() = default;
SpriteBank::~SpriteBank() = default;

int SpriteBank::Load(bool rgb555, bool headless) {
  Count();
  const bool with_palettes = !headless;
  std::vector<std::string> names;
  std::string error;
  if (!sprite_pack::ListSprites(BankDir(), names, error)) BankFailure(error.c_str());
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

SpriteInstance* SpriteBank::CreateInstance(const char* name) { return NewSpriteInstance(*this, name, false); }

SpriteInstance* SpriteBank::CreateObservedInstance(const char* name) { return NewSpriteInstance(*this, name, true); }

void SpriteBank::ReleaseInstance(SpriteInstance* instance) {
  Count();
  if (instance == nullptr) return;
  if (instance->sprite != nullptr) --instance->sprite->use_count;
  delete instance;
}

void SpriteBank::UnloadStale(float now) {
  Count();
  std::int32_t& cursor = game::GetContext().sprite_cycle;
  const auto count = static_cast<std::int32_t>(sprites.size());
  if (cursor < 0 || cursor >= count) cursor = 0;
  for (int looked = 0; looked < kStaleSpritesPerCall && cursor < count; ++looked) {
    for (SpriteAnim& anim : sprites[static_cast<std::size_t>(cursor)].anims)
      if (anim.frames_available && static_cast<double>(anim.last_use) + kIdleSeconds < static_cast<double>(now))
        anim.Unload();
    ++cursor;
  }
  if (cursor >= count) cursor = 0;
}

SpriteBank* GetSpriteBank() { return game::GetContext().sprite_bank; }
void SetSpriteBank(SpriteBank* bank) { game::GetContext().sprite_bank = bank; }

void DestroySpriteBank(SpriteBank* bank) {
  if (bank == nullptr) return;
  for (const Sprite& sprite : bank->sprites)
    if (sprite.use_count != 0)
      game::FatalError("Sprite bank shutdown found an active reference: %s", sprite.name.c_str());
  bank->sprites.clear();
  if (bank->modifiers != nullptr && CurrentPaletteModifiers() == bank->modifiers.get()) SetPaletteModifiers(nullptr);
  bank->modifiers.reset();
  if (GetSpriteBank() == bank) SetSpriteBank(nullptr);
  delete bank;
}

}  // namespace vux::ui
