// Water animation files from the input: the loader must refuse every file
// whose fields do not fit its data or the mask, and every frame of a file it
// accepts must unpack inside the mask.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "world/water_anim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/vux_fuzz_water_" + std::to_string(::getpid()) + ".bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  static auto anim = std::make_unique<vux::ui::WaterAnim>();
  const vux::water_anim::Allocator allocator = vux::water_anim::EngineAllocator();
  std::uint32_t length = 0;
  if (vux::water_anim::Load(*anim, path.c_str(), allocator, &length)) {
    if (static_cast<std::size_t>(length) + 124 != size) __builtin_trap();
    for (int frame = 0; frame < vux::ui::kWaterFrames; ++frame) {
      vux::water_anim::Update(*anim, static_cast<float>(frame) / 7.5f + 0.01f);
    }
  }
  vux::water_anim::Release(*anim, allocator);
  return 0;
}
