// Turning the composed document of the largest old save slot (500 buildings,
// 1,500 guests, 128 x 128 cells) from the engine's positional form into the
// record form the file stores, the step between composing and writing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/save_codec.h"
#include "content/save_forms.h"
#include "content_testsupport/fixture_pack.h"
#include "convert/old_save_body.h"
#include "convert_testsupport/fixture_old_save.h"
#include "old_save_compose.h"
#include "testsupport/temp_dir.h"

namespace {

[[noreturn]] void Fail(const std::string& error) {
  std::cerr << "cannot compose the large slot: " << error << "\n";
  std::abort();
}

// The engine-form document, composed once.
const nlohmann::ordered_json& Composed() {
  static const nlohmann::ordered_json* composed = [] {
    vux::testsupport::TempDir temp;
    vux::testsupport::FixturePack pack{temp.path(), "base"};
    vux::testsupport::WriteOldSavePack(pack);
    const std::vector<std::uint8_t> bytes = vux::testsupport::OldSlotBytes(vux::testsupport::LargeOldSlot());
    std::string error;
    vux::convert::OldSaveBody body;
    if (!vux::convert::ReadOldSaveBody(bytes, body, error)) Fail(error);
    vux::formats::SaveOrigin origin;
    origin.file = "save1.dat";
    if (!vux::formats::ReadSavePackOrigin(pack.dir(), origin, error)) Fail(error);
    std::ifstream in(pack.dir() / "catalog" / "index.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json index = nlohmann::json::parse(text);
    vux::convert::detail::OldSaveContext ctx{body, index, origin, error};
    auto* document = new nlohmann::ordered_json;
    if (!vux::convert::detail::ComposeSaveDocument(ctx, *document)) Fail(error);
    return document;
  }();
  return *composed;
}

void BM_SlotsToRecords(benchmark::State& state) {
  const nlohmann::ordered_json& composed = Composed();
  for (auto _ : state) {
    // Copying and freeing the document are not part of the step.
    state.PauseTiming();
    nlohmann::ordered_json document = composed;
    state.ResumeTiming();
    vux::formats::SlotsToRecords(document);
    benchmark::DoNotOptimize(document);
    state.PauseTiming();
    document = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SlotsToRecords)->Unit(benchmark::kMillisecond);

}  // namespace
