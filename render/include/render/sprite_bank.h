#pragma once
// The sprite bank: every sprite of the selected pack by name, with its
// palettes and animation headers. Frames (run-length coded as blit.h
// describes) are produced from the pack's sheets when an animation is first
// drawn, checked with blit::ValidateFrame, and freed again after five seconds
// of game time without use. Main thread only.
//
// Failures end the process at once with exit code 1:
//  - bank: logs "FatalError: sprite bank: <message>" when the sprite folder
//    cannot be listed, a sprite document does not read, or the "dummy"
//    fallback is missing ("bank has no dummy fallback");
//  - animation: logs "FatalError: sprite animation: <message>" for more than
//    eight directions ("more than eight directions"), a frame size outside 1
//    to 16384 ("frame size out of range"), a frame map that names a frame
//    the animation lacks ("frame map outside the unique frames"), a missing
//    frame source ("animation without converted frames"), a sheet that does
//    not decode (the reader's message) or a produced frame that is damaged
//    ("<animation> frame <n>: <blit::ValidateFrame message>").
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/sprite_pack.h"
#include "render/blit.h"

namespace vux::ui {

struct SpriteInstance;
struct PaletteModifiers;

// One animation of a sprite. Frames are absent after AttachPackAnim, loaded
// whole or one direction at a time by GetFrame, absent again after Unload.
struct SpriteAnim {
  std::string name;
  std::uint16_t frames_per_direction = 0;
  std::uint8_t directions = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t hotspot_x = 0;  // offset of the frame's top-left corner from the drawing point
  std::int16_t hotspot_y = 0;
  float last_use = 0.0f;  // game seconds
  std::uint16_t unique_frames = 0;
  bool shape_only = false;  // "shadow" and "pick" planes: no index bytes
  // Unique frame shown by direction d, frame f at d x frames_per_direction + f.
  std::vector<std::uint16_t> frame_map;
  std::uint32_t frame_source = 0xFFFFFFFFu;
  // Unique frames x width x height (saturated), 0 when the directions are not
  // contiguous; 128000 and more loads one direction at a time.
  std::uint32_t pixel_total = 0;
  std::array<std::int32_t, 8> direction_base{};
  std::vector<std::uint8_t> whole;
  std::array<std::vector<std::uint8_t>, 8> by_direction;
  std::vector<std::uint32_t> offsets;  // per unique frame, into the storage
  bool whole_loaded = false;
  bool frames_available = false;
  bool tables_ready = false;

  // Frees the frames and their tables; the next GetFrame produces them again.
  void Unload();
  void LoadAll();
  void LoadDirection(int direction);
  // The run-length frame shown at (frame, direction), both clamped to the
  // animation; produces the frames first when needed. Null for an animation
  // without frames or directions.
  const std::uint8_t* GetFrame(int frame, int direction);
  // The frame GetFrame(frame, direction) just handed out, decoded for the
  // opaque kernels (blit::DecodeFrame) on its first request and kept until
  // Unload. Null for a shape-only animation or when GetFrame gave null.
  const blit::DecodedFrame* GetDecodedFrame(int frame, int direction);
  // Per unique frame; empty (height 0) until first requested.
  std::vector<blit::DecodedFrame> decoded;
};

// Fills `anim` from a pack animation and registers its frame source (the
// frame-source list only grows). `blank` makes every frame one transparent
// frame without reading sheets.
void AttachPackAnim(SpriteAnim& anim, sprite_pack::Anim pack_anim, bool blank);

struct Sprite {
  std::string name;
  std::int32_t use_count = 0;  // live instances
  std::vector<SpriteAnim> anims;
  // Each sprite_pack::PaletteSize(kind) colours of the display's format.
  std::vector<std::vector<std::uint16_t>> palettes;
  std::int32_t kind = 1;  // 1 ui, 2 special, 3 character, 5 building, 6 object variants
  std::int32_t tone_group = 0;
  std::array<std::uint8_t, 4> depth_extents{};  // buildings only
};

struct SpriteBank {
  std::vector<Sprite> sprites;  // in the pack's (sorted) order
  std::unique_ptr<PaletteModifiers> modifiers;

  SpriteBank();
  ~SpriteBank();
  SpriteBank(const SpriteBank&) = delete;
  SpriteBank& operator=(const SpriteBank&) = delete;

  // Loads every sprite of the configured sprite folder, palettes in RGB555
  // when `rgb555` else RGB565. Headless: no palettes are read (each is
  // zeros) and every animation is blank. Returns 0.
  int Load(bool rgb555, bool headless = false);
  // A new instance of the sprite whose name equals `name` ignoring ASCII
  // case, else of "dummy" (the instance's name is then "dummy"); raises the
  // sprite's use count. Reported to the sprite observer as unobserved /
  // observed.
  SpriteInstance* CreateInstance(const char* name);
  SpriteInstance* CreateObservedInstance(const char* name);
  // The instance CreateInstance(name) (`observed`: CreateObservedInstance)
  // makes, for the bank's `sprite` that Find(name) has just given, without
  // searching the bank again.
  SpriteInstance* CreateInstanceOf(const Sprite& sprite, const char* name, bool observed);
  // The sprite whose name equals `name` ignoring ASCII case; null when the
  // bank has none (no "dummy" stand-in).
  const Sprite* Find(const char* name) const;
  // Lowers the use count and frees the instance. Null is ignored.
  void ReleaseInstance(SpriteInstance* instance);
  // Looks at up to ten sprites from the game context's sprite cycle on and
  // unloads every animation with frames unused for five seconds before `now`;
  // the cycle moves past them and wraps to 0 at the end.
  void UnloadStale(float now);
};

// The sprite folder the bank lists and the folder frames are decoded from
// (the selected pack's "sprites"); each installs its self-check driver and
// returns true.
bool ConfigureSpriteBank(const std::filesystem::path& sprites_dir);
bool ConfigureSpriteAnimations(const std::filesystem::path& sprites_dir);

// Installs the self-check driver of "ui.sprite-bank" on the game context's
// bank: on scratch banks loaded from the configured folder in both pixel
// formats (their content hashes must differ) it checks the stale-unload
// cursor over twelve sprites (10, then 0), that an exact-name and a
// lower-cased-name instance of every sprite share it with use count 2 and the
// default fields, that no frames exist before use, that both instances get
// the same first frame, loaded whole below 128000 pixels and per direction
// above, that Unload clears it, and that unknown names fall back to "dummy".
// Logs "autotest: sprite-bank-drive sprites=<n> anims=<n> instances=<n>
// cache-pairs=<n> assertions=<n>"; a failed check is a bank failure "driver
// assertion failed". The sprite cycle is restored.
void RegisterSpriteBankDrivers();

// Installs the self-check driver of "ui.sprite-anim" on the game context's
// bank: every N-th animation (N below 2 means 1) is attached twice more, once
// loaded whole and once forced to load direction by direction when its
// directions are contiguous; every frame of every direction must be the same
// bytes both ways, the last frame and out-of-range requests must agree, and
// Unload must free both. Logs "autotest: sprite-anim-drive anims=<n>
// frames=<n> directional=<n> assertions=<n> hash=<FNV-1a of the frames>"; a
// failed check is an animation failure "driver assertion failed".
void RegisterSpriteAnimDrivers();

// The game context's sprite-bank slot.
SpriteBank* GetSpriteBank();
void SetSpriteBank(SpriteBank* bank);

// Game destruction: a sprite that still has instances ends the game with
// "Sprite bank shutdown found an active reference: <name>"; otherwise the
// modifiers are released (the current pointer cleared), the context slot is
// cleared when it holds this bank, and the bank is freed.
void DestroySpriteBank(SpriteBank* bank);

}  // namespace vux::ui
