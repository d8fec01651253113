// Decoding of one animation block of "MVSprite.dat". The engine never reads
// these frames: it codes them again from the converted sheets, so a block is
// accepted only when that re-coding gives back its bytes exactly.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "content/sprite_pack.h"
#include "convert/sprite_bank.h"
#include "le_bytes.h"
#include "sprite_layout.h"

namespace vux::convert {
namespace {

constexpr int kLongestRun = sprite_pack::kDefaultRunLength;
using detail::LoadLE16;
using detail::LoadLE32;
using sprite_layout::kPixelsPerRunByte;

// What one frame's decoding leaves for the checks that follow it.
struct FrameScan {
  std::size_t end = 0;  // position after its last run byte
  int split = 0;        // the length at which it cuts runs, 0 when it cuts none
  int longest = 0;      // its longest run
};

class AnimDecoder {
 public:
  AnimDecoder(const SpriteAnimRecord& anim, std::span<const std::uint8_t> pixels, bool no_indices,
              std::string& error)
      : anim_(anim), pixels_(pixels), no_indices_(no_indices), error_(error),
        prefix_("animation " + anim.name + ": ") {}

  bool Fail(const std::string& what) {
    error_ = prefix_ + what;
    return false;
  }

  // Fills `buffer` from the runs at `offset`.
  bool Scan(int n, std::size_t offset, std::vector<std::uint8_t>& buffer, FrameScan& scan) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    const std::string frame = "frame " + std::to_string(n);
    const int width = anim_.width;
    std::size_t p = offset;
    for (int y = 0; y < anim_.height; ++y) {
      std::uint8_t* row = buffer.data() + static_cast<std::size_t>(y) * anim_.width * 2;
      int previous = 0;
      for (int x = 0; x < width;) {
        if (p >= pixels_.size()) return Fail(frame + " runs past the pixel data");
        const int c = static_cast<std::int8_t>(pixels_[p]);
        const int length = std::abs(c);
        if (c == 0 || x + length > width) {
          return Fail(frame + " row " + std::to_string(y) + ": a run of " + std::to_string(c) + " at x " +
                      std::to_string(x) + " does not fit the width " + std::to_string(width));
        }
        scan.longest = std::max(scan.longest, length);
        if (previous != 0 && (previous > 0) == (c > 0) && !NoteSplit(frame, std::abs(previous), scan)) return false;
        ++p;
        if (c > 0) {
          if (!no_indices_ && pixels_.size() - p < static_cast<std::size_t>(c)) {
            return Fail(frame + " runs past the pixel data");
          }
          for (int k = 0; k < c; ++k) {
            row[(x + k) * 2] = no_indices_ ? 0 : pixels_[p + static_cast<std::size_t>(k)];
            row[(x + k) * 2 + 1] = 255;
          }
          if (!no_indices_) p += static_cast<std::size_t>(c);
        }
        x += length;
        previous = c;
      }
    }
    scan.end = p;
    return true;
  }

  // A run followed by one of its own kind was cut at its length.
  bool NoteSplit(const std::string& frame, int length, FrameScan& scan) {
    // -128, -128 would ask the encoder for runs it never writes.
    if (length > kLongestRun) {
      return Fail(frame + " splits runs at " + std::to_string(length) + " pixels, beyond the longest run of " +
                  std::to_string(kLongestRun));
    }
    if (scan.split != 0 && scan.split != length) {
      return Fail(frame + " splits runs at " + std::to_string(scan.split) + " and at " + std::to_string(length) +
                  " pixels");
    }
    scan.split = length;
    return true;
  }

  bool Recoded(int n, std::span<const std::uint8_t> buffer, std::size_t offset, const FrameScan& scan,
               std::vector<std::uint8_t>& encoded) {
    encoded.clear();
    sprite_pack::EncodeFrame(buffer, anim_.width, anim_.height, no_indices_, scan.split != 0 ? scan.split : kLongestRun,
                             encoded);
    const auto stored = pixels_.subspan(offset, scan.end - offset);
    if (!std::equal(encoded.begin(), encoded.end(), stored.begin(), stored.end())) {
      return Fail("frame " + std::to_string(n) + " is not in the run form the engine rebuilds");
    }
    return true;
  }

 private:
  const SpriteAnimRecord& anim_;
  std::span<const std::uint8_t> pixels_;
  bool no_indices_;
  std::string& error_;
  std::string prefix_;
};

// Every row of a frame needs a run byte for each 128 pixels or part of them,
// so a frame larger than that can never be coded in the pixel data; checking
// first keeps a damaged size from asking for gigabytes.
bool FramesCanFit(const SpriteAnimRecord& anim) {
  const std::uint64_t per_row = (anim.width + kPixelsPerRunByte - 1) / kPixelsPerRunByte;
  return per_row * anim.height <= anim.pixel_bytes;
}

}  // namespace

std::uint64_t SpriteBlockSize(const SpriteAnimRecord& anim) {
  return 2 * std::uint64_t{anim.frames} * anim.directions + 4 * std::uint64_t{anim.unique_frames} + anim.pixel_bytes;
}

bool DecodeSpriteAnim(const SpriteAnimRecord& anim, std::span<const std::uint8_t> block, bool no_indices,
                      std::vector<std::uint16_t>& frame_map, std::int32_t& run_length,
                      const SpriteFrameSink& on_frame, std::string& error) {
  run_length = 0;
  const std::string prefix = "animation " + anim.name + ": ";
  const std::uint64_t expected = SpriteBlockSize(anim);
  if (block.size() != expected) {
    error = prefix + "block size " + std::to_string(block.size()) + ", expected " + std::to_string(expected);
    return false;
  }
  if (anim.frames == 0 || anim.directions == 0 || anim.unique_frames == 0 || anim.width == 0 || anim.height == 0) {
    error = prefix + "empty frame count, direction count or size";
    return false;
  }
  const std::size_t entries = std::size_t{anim.frames} * anim.directions;
  frame_map.resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    frame_map[i] = LoadLE16(block.data() + 2 * i);
    if (frame_map[i] >= anim.unique_frames) {
      error = prefix + "frame index " + std::to_string(frame_map[i]) + " outside " +
              std::to_string(anim.unique_frames) + " unique frames";
      return false;
    }
  }
  const std::uint8_t* offsets = block.data() + 2 * entries;
  const auto pixels = block.subspan(2 * entries + 4 * std::size_t{anim.unique_frames});
  if (!FramesCanFit(anim)) {
    error = prefix + "frames of " + std::to_string(anim.width) + " x " + std::to_string(anim.height) +
            " pixels cannot fit in " + std::to_string(anim.pixel_bytes) + " pixel bytes";
    return false;
  }
  AnimDecoder decoder(anim, pixels, no_indices, error);
  std::vector<std::uint8_t> buffer(std::size_t{anim.width} * anim.height * 2);
  std::vector<std::uint8_t> encoded;
  encoded.reserve(pixels.size());
  int longest = 0;
  for (int n = 0; n < anim.unique_frames; ++n) {
    const std::size_t offset = LoadLE32(offsets + 4 * static_cast<std::size_t>(n));
    FrameScan scan;
    if (!decoder.Scan(n, offset, buffer, scan) || !decoder.Recoded(n, buffer, offset, scan, encoded)) return false;
    longest = std::max(longest, scan.longest);
    if (scan.split != 0) {
      if (run_length != 0 && run_length != scan.split) {
        return decoder.Fail("frames split runs at " + std::to_string(run_length) + " and at " +
                            std::to_string(scan.split) + " pixels");
      }
      run_length = scan.split;
    }
    if (!on_frame(n, buffer, error)) return false;
  }
  if (run_length == 0) run_length = kLongestRun;
  if (longest > run_length) {
    return decoder.Fail("a run of " + std::to_string(longest) + " pixels where runs split at " +
                        std::to_string(run_length));
  }
  return true;
}

}  // namespace vux::convert
