// Font documents and atlases from arbitrary bytes: the document runs up to the
// first NUL byte, the atlas PNG is the rest. The first byte picks a Polish or
// a plain font name. Every check must fail cleanly; an accepted font must keep
// every glyph inside its atlas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "render/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view name = (data[0] & 1) != 0 ? "body_pol" : "body";
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = bytes.find('\0');
  const std::string_view document = bytes.substr(0, split);
  std::span<const std::uint8_t> atlas;
  if (split != std::string_view::npos) atlas = {data + 1 + split + 1, size - 1 - split - 1};
  static vux::font_pack::Font font;
  std::string error;
  if (!vux::font_pack::ParseFont(name, document, atlas, font, error)) return 0;
  for (const auto& g : font.glyphs)
    if (g.right > font.atlas_width || g.bottom > font.atlas_height || g.left > g.right || g.top > g.bottom)
      std::abort();
  if (font.atlas.size() != static_cast<std::size_t>(font.atlas_width) * static_cast<std::size_t>(font.atlas_height))
    std::abort();
  return 0;
}
