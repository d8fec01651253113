// Sprite documents, palettes and sheets from the input, written into a
// scratch sprites directory, read with ReadSprite and encoded with
// EncodeFrames; the input's tail is also encoded directly as a frame.
//
// Input: byte 0 flags (bit 0 palettes read, bit 1 RGB555), a 16-bit
// little-endian length and the document "sprites/f.json", a 16-bit length
// and the palettes picture "sprites/f.palettes.png", the rest the sheet
// "sprites/s.png".
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include "content/sprite_pack.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The scratch directory, removed when the run ends.
const vux::testsupport::TempDir& Root() {
  static const vux::testsupport::TempDir root;
  return root;
}

void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  vux::testsupport::WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Takes a 16-bit length and that many bytes (or what is left).
std::span<const std::uint8_t> Take(std::span<const std::uint8_t>& in) {
  if (in.size() < 2) {
    in = {};
    return {};
  }
  const std::size_t length = std::min<std::size_t>(in[0] | (in[1] << 8), in.size() - 2);
  std::span<const std::uint8_t> part = in.subspan(2, length);
  in = in.subspan(2 + length);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fs::path dir = Root() / "packs" / "base" / "sprites";
  const std::uint8_t flags = data[0];
  std::span<const std::uint8_t> in(data + 1, size - 1);
  WriteBytes(dir / "f.json", Take(in));
  WriteBytes(dir / "f.palettes.png", Take(in));
  WriteBytes(dir / "s.png", in);

  vux::sprite_pack::Sprite sprite;
  std::string error;
  const auto mode = (flags & 1) ? vux::sprite_pack::kWithPalettes : vux::sprite_pack::kDocumentOnly;
  if (vux::sprite_pack::ReadSprite(dir, "f", (flags & 2) != 0, sprite, error, mode)) {
    std::vector<std::uint8_t> bytes;
    for (const vux::sprite_pack::Anim& anim : sprite.animations) {
      const int end = std::min<int>(anim.unique_frames, 64);
      std::vector<std::uint32_t> offsets(static_cast<std::size_t>(end));
      vux::sprite_pack::EncodeFrames(dir, anim, 0, end, 7, bytes, offsets, error);
    }
  }
  std::vector<std::string> names;
  vux::sprite_pack::ListSprites(dir, names, error);

  if (in.size() >= 3) {
    std::vector<std::uint8_t> bytes;
    vux::sprite_pack::EncodeFrame(in.subspan(3), in[0] % 64 + 1, in[1] % 64 + 1, (in[2] & 0x80) != 0, in[2] & 0x7F,
                                  bytes);
  }
  return 0;
}
