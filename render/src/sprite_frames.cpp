// Animation frames: attaching pack animations, producing their run-length
// frames on first use (whole or one direction at a time) and freeing them.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "render/blit.h"
#include "render/sprite_bank.h"
#include "sprite_failure.h"

namespace vux::ui {
namespace {

namespace fs = std::filesystem;

test::CallCounter g_anim_counter{"ui.sprite-anim"};

// GetFrame decodes one direction at a time from this many pixels up, counted over the unique
// frames. With 64x64 frames, 31 unique frames give 126976 pixels and load whole, while 32 give
// 131072 and load by direction.
constexpr std::uint32_t kPerDirectionPixels = 128000;
constexpr std::int32_t kMaxSide = 16384;

// What decoding needs after attaching: the pack's description plus the split of its unique frames
// by direction. SpriteAnim keeps only the index of its entry, so Unload can drop the frames and
// GetFrame can produce them again.
struct SpriteFrameSource {
  sprite_pack::Anim anim;
  bool blank = false;
  bool contiguous = false;
  // Direction d owns the unique frames from direction_starts[d] up to, but not including,
  // direction_starts[d + 1]. The ninth entry closes the range of an eighth direction.
  std::array<std::int32_t, 9> direction_starts{};
  // Where each direction's offsets begin, counted at two bytes per pixel of all earlier frames.
  // They stay zero when the directions are not contiguous.
  std::array<std::int32_t, 8> direction_base{};
};

// Sources outlive banks: an animation names its source by index.
std::deque<SpriteFrameSource>& FrameSources() {
  // A deque, because push_back leaves references to its existing elements valid. DriveAnim holds
  // such a reference while AttachPackAnim appends.
  static std::deque<SpriteFrameSource> sources;
  return sources;
}

fs::path& FrameDir() {
  static fs::path dir;
  return dir;
}

// True when each direction uses only its own rising block of unique frames, which is what lets it
// be decoded alone. For two directions of three frames, the map 0 1 2 3 4 5 has starts 0, 3, 6 and
// passes; 0 1 2 0 1 2 has starts 0, 0, 6 and fails, since both directions share frames.
bool DirectionsContiguous(const sprite_pack::Anim& a, const std::array<std::int32_t, 9>& starts) {
  if (starts[0] != 0) return false;
  for (int d = 0; d < a.directions; ++d) {
    if (starts[d] >= starts[d + 1]) return false;
    for (int f = 0; f < a.frames; ++f) {
      const std::int32_t u = a.frame_map[static_cast<std::size_t>(d) * a.frames + f];
      if (u < starts[d] || u >= starts[d + 1]) return false;
    }
  }
  // Bases and offsets are kept in 32 bits, so the two-bytes-per-pixel total must fit. Eight unique
  // frames of 16384x16384 reach exactly 2^32 and are refused.
  const std::uint64_t bytes = 2ull * a.width * a.height * a.unique_frames;
  return bytes < (1ull << 32);
}

// Has to pass before AttachPackAnim fills the direction tables: nine starts leave room for eight
// directions and the closing entry, and the map is indexed there without further checks.
void CheckPackAnim(const sprite_pack::Anim& a) {
  if (a.directions > 8) AnimationFailure("more than eight directions");
  if (a.width < 1 || a.height < 1 || a.width > kMaxSide || a.height > kMaxSide)
    AnimationFailure("frame size out of range");
  const std::size_t cells = static_cast<std::size_t>(a.directions) * a.frames;
  if (a.frame_map.size() < cells) AnimationFailure("frame map outside the unique frames");
  for (std::size_t i = 0; i < cells; ++i)
    if (a.frame_map[i] >= a.unique_frames) AnimationFailure("frame map outside the unique frames");
}

const SpriteFrameSource& SourceOf(const SpriteAnim& anim) {
  if (anim.frame_source >= FrameSources().size()) AnimationFailure("animation without converted frames");
  return FrameSources()[anim.frame_source];
}

// Every frame a kernel may be handed must lie whole inside its buffer.
void ValidateFrames(const SpriteFrameSource& source, const std::vector<std::uint8_t>& bytes,
                    const std::vector<std::uint32_t>& offsets, int first, int end, std::uint32_t base) {
  const sprite_pack::Anim& a = source.anim;
  const blit::FrameLayout layout =
      a.plane == "shadow" || a.plane == "pick" ? blit::FrameLayout::kShapeOnly : blit::FrameLayout::kIndexed;
  for (int i = first; i < end; ++i) {
    std::string error = "offset outside the frame data";
    // The subtraction is unsigned and wraps when the offset lies below base, so the test below
    // compares the offset with base before it relies on this value.
    const std::uint64_t at = static_cast<std::uint64_t>(offsets[static_cast<std::size_t>(i)]) - base;
    if (offsets[static_cast<std::size_t>(i)] >= base && at < bytes.size() &&
        blit::ValidateFrame(std::span(bytes).subspan(static_cast<std::size_t>(at)), a.width, a.height, layout,
                            error) != 0)
      continue;
    AnimationFailure((a.name + " frame " + std::to_string(i) + ": " + error).c_str());
  }
}

// Fills offsets for the unique frames from first up to end, and bytes with their runs. Offsets
// include base, so byte 0 of the buffer has offset base. Only that range of offsets is written,
// yet the vector must be long enough to be indexed by unique frame number.
void DecodeFrameRange(const SpriteFrameSource& source, int first, int end, std::uint32_t base,
                      std::vector<std::uint32_t>& offsets, std::vector<std::uint8_t>& bytes) {
  const sprite_pack::Anim& a = source.anim;
  if (source.blank) {
    const bool shape_only = a.plane == "shadow" || a.plane == "pick";
    const int run = a.run_length >= 1 && a.run_length <= sprite_pack::kDefaultRunLength
                        ? a.run_length
                        : sprite_pack::kDefaultRunLength;
    const std::vector<std::uint8_t> clear(static_cast<std::size_t>(a.width) * a.height * 2, 0);
    sprite_pack::EncodeFrame(clear, a.width, a.height, shape_only, run, bytes);
    // A blank animation stores a single clear frame, and every unique frame in the range points at
    // it.
    for (int i = first; i < end; ++i) offsets[static_cast<std::size_t>(i)] = base;
  } else {
    std::string error;
    if (!sprite_pack::EncodeFrames(FrameDir(), a, first, end, base, bytes, offsets, error))
      AnimationFailure(error.c_str());
  }
  ValidateFrames(source, bytes, offsets, first, end, base);
}

struct DriveTally {
  std::uint32_t anims = 0, frames = 0, directional = 0, assertions = 0;
  std::uint32_t hash = 2166136261u;
};

void Assert(DriveTally& tally, bool ok) {
  ++tally.assertions;
  if (!ok) AnimationFailure("driver assertion failed");
}

// The bytes of a frame that GetFrame handed out, up to the end of its buffer.
std::span<const std::uint8_t> FrameBytes(const SpriteAnim& anim, const std::uint8_t* frame, int direction) {
  const std::vector<std::uint8_t>& buffer = anim.whole_loaded ? anim.whole : anim.by_direction[static_cast<std::size_t>(direction)];
  // An empty span marks a pointer outside the buffer, null included; DriveAnim's assertion then
  // fails.
  if (frame < buffer.data() || frame >= buffer.data() + buffer.size()) return {};
  const std::span<const std::uint8_t> rest(frame, buffer.data() + buffer.size());
  std::string error;
  const std::size_t length = blit::ValidateFrame(rest, anim.width, anim.height,
                                                 anim.shape_only ? blit::FrameLayout::kShapeOnly
                                                                 : blit::FrameLayout::kIndexed,
                                                 error);
  return rest.first(length);
}

// Checks that the way of loading does not change the frames: two copies of one animation are
// attached, one is pushed to load by direction, and the bytes of each cell are compared. The hash
// takes in the bytes in order, so a changed frame order can change it too.
void DriveAnim(const SpriteFrameSource& source, DriveTally& tally) {
  SpriteAnim whole;
  SpriteAnim split;
  AttachPackAnim(whole, source.anim, source.blank);
  AttachPackAnim(split, source.anim, source.blank);
  const bool directional = split.pixel_total != 0;
  // The largest value always reaches kPerDirectionPixels, so even a small animation goes through
  // LoadDirection. Zero is left alone because it marks directions that cannot be decoded apart.
  if (directional) split.pixel_total = 0xFFFFFFFFu;
  tally.directional += directional ? 1 : 0;
  for (int d = 0; d < whole.directions; ++d) {
    for (int f = 0; f < whole.frames_per_direction; ++f) {
      const auto a = FrameBytes(whole, whole.GetFrame(f, d), d);
      const auto b = FrameBytes(split, split.GetFrame(f, d), d);
      Assert(tally, !a.empty() && std::equal(a.begin(), a.end(), b.begin(), b.end()));
      for (const std::uint8_t byte : a) tally.hash = (tally.hash ^ byte) * 16777619u;
      ++tally.frames;
    }
  }
  // Indexes far past the end must clamp to the last frame of the last direction and give the very
  // same pointer.
  if (whole.frames_per_direction > 0 && whole.directions > 0)
    Assert(tally, whole.GetFrame(whole.frames_per_direction - 1, whole.directions - 1) ==
                      whole.GetFrame(0x7FFFFFFF, 0x7FFFFFFF));
  whole.Unload();
  split.Unload();
  Assert(tally, !whole.frames_available && whole.whole.empty() && whole.offsets.empty());
  Assert(tally, std::all_of(split.by_direction.begin(), split.by_direction.end(),
                            [](const std::vector<std::uint8_t>& b) { return b.empty(); }));
  ++tally.anims;
}

void AnimDriver(int stride) {
  const SpriteBank* bank = GetSpriteBank();
  if (bank == nullptr) return;
  const int step = stride < 2 ? 1 : stride;
  DriveTally tally;
  int index = 0;
  // The index runs on across sprites, so a stride of 3 drives animations 0, 3, 6 and so on of the
  // whole bank.
  for (const Sprite& sprite : bank->sprites)
    for (const SpriteAnim& anim : sprite.anims)
      if (index++ % step == 0) DriveAnim(SourceOf(anim), tally);
  log::Write("autotest: sprite-anim-drive anims=%u frames=%u directional=%u assertions=%u hash=%u", tally.anims,
             tally.frames, tally.directional, tally.assertions, tally.hash);
}

}  // namespace

void RegisterSpriteAnimDrivers() { test::SetCallDriver("ui.sprite-anim", AnimDriver); }

bool ConfigureSpriteAnimations(const std::filesystem::path& sprites_dir) {
  FrameDir() = sprites_dir;
  RegisterSpriteAnimDrivers();
  return true;
}

// Copies the measures and registers a source, but decodes nothing; the first GetFrame does that.
void AttachPackAnim(SpriteAnim& anim, sprite_pack::Anim pack_anim, bool blank) {
  g_anim_counter.calls.fetch_add(1, std::memory_order_relaxed);
  CheckPackAnim(pack_anim);
  anim.name = pack_anim.name;
  anim.frames_per_direction = pack_anim.frames;
  anim.directions = pack_anim.directions;
  anim.width = pack_anim.width;
  anim.height = pack_anim.height;
  anim.hotspot_x = pack_anim.hotspot_x;
  anim.hotspot_y = pack_anim.hotspot_y;
  anim.unique_frames = pack_anim.unique_frames;
  anim.shape_only = pack_anim.plane == "shadow" || pack_anim.plane == "pick";

  SpriteFrameSource source;
  source.blank = blank;
  const int directions = pack_anim.directions;
  // The first map cell of each direction is taken as the start of its block. That holds only if
  // DirectionsContiguous agrees, and LoadDirection is chosen only then.
  for (int d = 0; d < directions; ++d)
    source.direction_starts[static_cast<std::size_t>(d)] =
        pack_anim.frames > 0 ? pack_anim.frame_map[static_cast<std::size_t>(d) * pack_anim.frames] : 0;
  source.direction_starts[static_cast<std::size_t>(directions)] = pack_anim.unique_frames;
  source.contiguous = pack_anim.frames > 0 && DirectionsContiguous(pack_anim, source.direction_starts);
  const std::uint64_t frame_pixels = static_cast<std::uint64_t>(pack_anim.width) * pack_anim.height;
  // A direction starting at unique frame 4 of 64x64 pixels gets base 4096 * 2 * 4 = 32768.
  for (int d = 0; d < directions; ++d)
    source.direction_base[static_cast<std::size_t>(d)] =
        source.contiguous ? static_cast<std::int32_t>(frame_pixels * 2 * source.direction_starts[d]) : 0;
  const std::uint64_t total = frame_pixels * pack_anim.unique_frames;
  // Zero sends GetFrame to LoadAll whatever the size. Otherwise the total is capped so that it
  // cannot wrap to a small number.
  anim.pixel_total = source.contiguous
                         ? static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFull))
                         : 0;
  // The index has to be read before the push_back below, when the size is still the position of
  // the new entry.
  anim.frame_source = static_cast<std::uint32_t>(FrameSources().size());
  source.anim = std::move(pack_anim);
  FrameSources().push_back(std::move(source));
}

// Ends the life of the pointers handed out by GetFrame and GetDecodedFrame. The frame_source is
// kept, so the next GetFrame decodes again.
void SpriteAnim::Unload() {
  g_anim_counter.calls.fetch_add(1, std::memory_order_relaxed);
  frames_available = false;
  tables_ready = false;
  frame_map.clear();
  frame_map.shrink_to_fit();
  offsets.clear();
  offsets.shrink_to_fit();
  whole = {};
  for (auto& buffer : by_direction) buffer = {};
  whole_loaded = false;
  decoded = {};
}

// Decodes with base 0, so the offsets index whole directly. The results are built in locals and
// moved in once they have been validated.
void SpriteAnim::LoadAll() {
  g_anim_counter.calls.fetch_add(1, std::memory_order_relaxed);
  const SpriteFrameSource& source = SourceOf(*this);
  std::vector<std::uint32_t> new_offsets(unique_frames, 0);
  std::vector<std::uint8_t> bytes;
  DecodeFrameRange(source, 0, unique_frames, 0, new_offsets, bytes);
  frame_map = source.anim.frame_map;
  offsets = std::move(new_offsets);
  for (auto& buffer : by_direction) buffer = {};
  whole = std::move(bytes);
  whole_loaded = true;
  frames_available = true;
}

// Needs a direction within range and contiguous directions; GetFrame sees to both.
void SpriteAnim::LoadDirection(int direction) {
  g_anim_counter.calls.fetch_add(1, std::memory_order_relaxed);
  const SpriteFrameSource& source = SourceOf(*this);
  whole_loaded = false;
  // The tables are set up once and then shared by the directions. Resetting them on each load
  // would lose the offsets of directions decoded earlier.
  if (!tables_ready) {
    frame_map = source.anim.frame_map;
    offsets.assign(unique_frames, 0);
    direction_base = source.direction_base;
    tables_ready = true;
  }
  const auto d = static_cast<std::size_t>(direction);
  const int first = source.direction_starts[d];
  const int end = source.direction_starts[d + 1];
  std::vector<std::uint32_t> range(unique_frames, 0);
  std::vector<std::uint8_t> bytes;
  DecodeFrameRange(source, first, end, static_cast<std::uint32_t>(direction_base[d]), range, bytes);
  // Only this direction's slice is copied, since the rest of range is still zero.
  std::copy(range.begin() + first, range.begin() + end, offsets.begin() + first);
  by_direction[d] = std::move(bytes);
  frames_available = true;
}

namespace {

// The unique frame shown at (frame, direction), both clamped to the animation.
std::size_t UniqueFrame(const SpriteAnim& anim, int frame_index, int direction) {
  // std::clamp needs an upper bound not below the lower one, so callers must first rule out zero
  // frames or directions, as GetDecodedFrame does.
  frame_index = std::clamp(frame_index, 0, anim.frames_per_direction - 1);
  direction = std::clamp(direction, 0, anim.directions - 1);
  return anim.frame_map[static_cast<std::size_t>(direction) * anim.frames_per_direction +
                        static_cast<std::size_t>(frame_index)];
}

}  // namespace

// Never loads anything itself: it returns null until GetFrame has brought in the whole animation
// or this direction. Results are cached by unique frame, so cells that show the same frame share
// one decoding.
const blit::DecodedFrame* SpriteAnim::GetDecodedFrame(int frame_index, int direction) {
  if (shape_only || frames_per_direction == 0 || directions == 0 || unique_frames == 0 || !frames_available)
    return nullptr;
  const std::size_t unique = UniqueFrame(*this, frame_index, direction);
  const auto d = static_cast<std::size_t>(std::clamp(direction, 0, directions - 1));
  if (!whole_loaded && by_direction[d].empty()) return nullptr;
  if (decoded.size() != unique_frames) decoded.resize(unique_frames);
  blit::DecodedFrame& out = decoded[unique];
  // A height of zero marks a slot not decoded yet; attached frames are at least one pixel high.
  if (out.height == 0) {
    const std::uint32_t offset = offsets[unique];
    const std::uint8_t* bytes = whole_loaded ? whole.data() + offset
                                             : by_direction[d].data() + (offset - static_cast<std::uint32_t>(direction_base[d]));
    blit::DecodeFrame(bytes, width, height, out);
  }
  return &out;
}

// Returns the run-length bytes of a cell, loading them if needed. The pointer leads into the
// animation's own buffer, so it lasts only until that buffer is replaced or unloaded.
const std::uint8_t* SpriteAnim::GetFrame(int frame_index, int direction) {
  g_anim_counter.calls.fetch_add(1, std::memory_order_relaxed);
  if (frames_per_direction == 0 || directions == 0 || unique_frames == 0) return nullptr;
  frame_index = std::clamp(frame_index, 0, frames_per_direction - 1);
  direction = std::clamp(direction, 0, directions - 1);
  const auto d = static_cast<std::size_t>(direction);
  if (!frames_available || (!whole_loaded && by_direction[d].empty())) {
    if (pixel_total >= kPerDirectionPixels)
      LoadDirection(direction);
    else
      LoadAll();
  }
  const std::uint32_t offset =
      offsets[frame_map[static_cast<std::size_t>(direction) * frames_per_direction + frame_index]];
  if (whole_loaded) return whole.data() + offset;
  // Offsets count from the start of the animation but the buffer from the start of the direction.
  // With base 32768, offset 32900 is byte 132.
  return by_direction[d].data() + (offset - static_cast<std::uint32_t>(direction_base[d]));
}

}  // namespace vux::ui
