// Converting the largest old save slot the game writes: 500 buildings, 1,500
// guests and one object of every other type on the 128 x 128 map, into a
// validated JSON save on disk; and each step of it alone: reading and checking
// the body, composing the document, and validating and writing it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/save_codec.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/old_save_body.h"
#include "convert/old_save_convert.h"
#include "convert_testsupport/fixture_old_save.h"
#include "testsupport/temp_dir.h"

namespace {

struct LargeSlot {
  vux::testsupport::TempDir temp;
  vux::testsupport::FixturePack pack{temp.path(), "base"};
  std::vector<std::uint8_t> bytes = vux::testsupport::OldSlotBytes(vux::testsupport::LargeOldSlot());
  std::filesystem::path slot;
  LargeSlot() {
    vux::testsupport::WriteOldSavePack(pack);
    slot = temp.Write("save1.dat", bytes);
  }
};

LargeSlot& Slot() {
  static LargeSlot* slot = new LargeSlot;
  return *slot;
}

void BM_ConvertOldSave(benchmark::State& state) {
  LargeSlot& s = Slot();
  const auto& registry = vux::testsupport::EmbeddedSchemas();
  std::string error;
  for (auto _ : state) {
    if (!vux::convert::ConvertOldSave(s.slot, s.pack.dir(), s.temp / "save1.json", registry, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}
BENCHMARK(BM_ConvertOldSave)->Unit(benchmark::kMillisecond);

// Reading the body and checking it, the first two steps of the conversion.
void BM_ReadOldSaveBody(benchmark::State& state) {
  LargeSlot& s = Slot();
  std::string error;
  for (auto _ : state) {
    vux::convert::OldSaveBody body;
    if (!vux::convert::ReadOldSaveBody(s.bytes, body, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(vux::convert::CheckOldSaveBody(body));
  }
}
BENCHMARK(BM_ReadOldSaveBody)->Unit(benchmark::kMillisecond);

// Everything before the write: body, checks, pack, catalog and the document.
void BM_OldSaveBytesDocument(benchmark::State& state) {
  LargeSlot& s = Slot();
  std::string error;
  for (auto _ : state) {
    vux::formats::SaveOrigin origin;
    origin.file = "save1.dat";
    nlohmann::ordered_json document;
    if (!vux::convert::OldSaveBytesDocument(s.bytes, s.pack.dir(), origin, document, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_OldSaveBytesDocument)->Unit(benchmark::kMillisecond);

// The write alone: validating the composed document and writing its text.
void BM_WriteConvertedSave(benchmark::State& state) {
  LargeSlot& s = Slot();
  const auto& registry = vux::testsupport::EmbeddedSchemas();
  std::string error;
  vux::formats::SaveOrigin origin;
  origin.file = "save1.dat";
  nlohmann::ordered_json document;
  if (!vux::convert::OldSaveBytesDocument(s.bytes, s.pack.dir(), origin, document, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!vux::formats::WriteVuxSaveDocument(document, s.temp / "save1.json", registry, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_WriteConvertedSave)->Unit(benchmark::kMillisecond);

}  // namespace
