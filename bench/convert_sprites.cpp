// The sprite archive's hot paths: decoding an animation block with the
// re-encode check on one thread (frames per second), and the whole archive
// conversion of a synthetic installation at 1, 2, 4 and 8 jobs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/sprite_archive.h"
#include "convert/sprite_bank.h"
#include "convert_testsupport/fixture_assets.h"

namespace {

using namespace vux::convert;
using vux::testsupport::ArchiveAnimFixture;
using vux::testsupport::ArchiveSpriteFixture;

// A frame of stretches a few pixels to a few dozen long, like a drawn sprite.
std::vector<std::uint8_t> Frame(int width, int height, int seed) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The sum grows by one every 9 columns and every 6 rows, and one value in four is
      // transparent. With seed 0, row 0 is clear for x 0 to 8, opaque for 9 to 35, then clear
      // again from 36.
      const bool opaque = ((x / 9 + y / 6 + seed) % 4) != 0;
      // A pixel is two bytes, value then alpha. The value wraps at 256, so an opaque pixel can
      // hold 0 too: seed 0, x 1, y 83 gives 7 + 249 = 256. Alpha alone tells it from a clear one.
      pixels.push_back(opaque ? static_cast<std::uint8_t>(x * 7 + y * 3 + seed) : 0);
      pixels.push_back(opaque ? 255 : 0);
    }
  }
  return pixels;
}

ArchiveAnimFixture Animation(const std::string& name, int width, int height, int frames, int seed) {
  std::vector<std::vector<std::uint8_t>> unique;
  // Consecutive seeds shift the pattern and the values, so neighbouring frames differ.
  for (int f = 0; f < frames; ++f) unique.push_back(Frame(width, height, seed + f));
  return ArchiveAnimFixture(name, width, height, std::move(unique));
}

void DecodeWithCheck(benchmark::State& state) {
  const int frames = 48;
  const auto archive = vux::testsupport::BuildSpriteArchive({{"Guest", 3, {Animation("Walk", 64, 96, frames, 0)}}});
  SpriteBank bank;
  std::string error;
  if (!ParseSpriteBank(archive.header, bank, error)) state.SkipWithError(error.c_str());
  const SpriteAnimRecord& anim = bank.sprites[0].animations[0];
  // The block is a view into archive.data at the offset the parsed record gives, so both archive
  // and bank must stay alive through the loop.
  const std::span<const std::uint8_t> block(archive.data.data() + anim.block_offset, SpriteBlockSize(anim));
  // Shared by all iterations rather than created anew in the loop.
  std::vector<std::uint16_t> map;
  std::int32_t run_length = 0;
  // The sink stores nothing, which keeps the cost of collecting frames out of the figure.
  const SpriteFrameSink sink = [](int, std::span<const std::uint8_t> pixels, std::string&) {
    benchmark::DoNotOptimize(pixels.data());
    return true;
  };
  for (auto _ : state) {
    if (!DecodeSpriteAnim(anim, block, false, map, run_length, sink, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  // One iteration decodes the whole animation, so 10 iterations count as 480 frames.
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * frames),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeWithCheck);

// 120 sprites of the five types, 3 animations of 16 frames each, 48 x 64 to
// 96 x 128 pixels: about 40 million pixels decoded, checked and sheeted.
MemorySource& SyntheticInstallation() {
  // Widths cycle through 4 values and heights through 5, so the 20 sizes occur 6 times each. The
  // mean frame is 72 x 96 = 6,912 pixels, and 120 * 3 * 16 = 5,760 frames make the 40 million.
  static MemorySource source = [] {
    std::vector<ArchiveSpriteFixture> sprites;
    const std::uint32_t types[] = {1, 2, 3, 5, 6};
    for (int s = 0; s < 120; ++s) {
      const int width = 48 + 16 * (s % 4);
      const int height = 64 + 16 * (s % 5);
      std::vector<ArchiveAnimFixture> anims;
      // Seeds overlap within a sprite: frame 1 of Anim0 and frame 0 of Anim1 both use s + 1 at the
      // same size, so their pixels are identical.
      for (int a = 0; a < 3; ++a) anims.push_back(Animation("Anim" + std::to_string(a), width, height, 16, s + a));
      // Type and height both follow s % 5, so a type always comes with the same height: type 1
      // with 64 pixels, type 6 with 128.
      sprites.push_back({"Sprite" + std::to_string(s), types[s % 5], std::move(anims)});
    }
    MemorySource m;
    const auto archive = vux::testsupport::BuildSpriteArchive(sprites);
    m.Add("Data/Sprites/MVSprite.hdr", archive.header);
    m.Add("Data/Sprites/MVSprite.dat", archive.data);
    return m;
  }();
  return source;
}

void ConvertArchive(benchmark::State& state) {
  vux::json_schema::Registry registry;
  std::string error;
  if (!vux::formats::LoadEmbeddedSchemas(registry, error)) state.SkipWithError(error.c_str());
  SpriteArchive archive;
  // Schemas and archive are opened once, before the loop, which leaves the conversion as the timed
  // work.
  if (!SpriteArchive::Open(SyntheticInstallation(), archive, error)) state.SkipWithError(error.c_str());
  std::int32_t frames = 0;
  for (auto _ : state) {
    MemorySink sink;
    SpriteConversionStats stats;
    // stats carries data both ways: the job count goes in here and the frame count is read back
    // after Convert.
    stats.jobs = static_cast<std::int32_t>(state.range(0));
    if (!archive.Convert(sink, registry, "", stats, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    frames = stats.unique_frames;
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * frames), benchmark::Counter::kIsRate);
}
// Wall time is what shows the gain from more jobs; the calling thread's CPU time would miss work
// done on other threads.
BENCHMARK(ConvertArchive)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
