// The map conversion over a scenario parameter script and a world script from
// the input (split at the first NUL byte), beside the fixture building list
// and a small height map. The map sources the script names are mostly
// missing, so the image units fail at once; what is exercised is the reading
// of keys, numbers and paths, the map and water keys, the documents and the
// prop keys. The call must end with a result and, on success, a stamp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/map_convert.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_install.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vux::json_schema::Registry* registry = [] {
    std::string error;
    return vux::formats::EmbeddedRegistry(error);
  }();
  static const vux::testsupport::FixtureInstall install = [] {
    vux::testsupport::FixtureInstall i;
    vux::testsupport::AddBuildingListFixture(i);
    i.Set("Data/Maps/Height.tga", std::vector<std::uint8_t>{1, 2, 3});
    return i;
  }();
  if (registry == nullptr) __builtin_trap();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  vux::convert::MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  const std::string pis = input.substr(0, split);
  source.Add("Data/Scenario/S1/S1.pis", std::vector<std::uint8_t>(pis.begin(), pis.end()));
  if (split != std::string::npos) {
    source.Add("Data/Scenario/S1/S1.mvx", vux::testsupport::ComplementText(input.substr(split + 1)));
  }
  vux::convert::MemorySink sink;
  int written = 0;
  std::string error;
  const bool ok = vux::convert::ConvertMaps(source, sink, *registry, written, error, {}, nullptr, 2, nullptr);
  if (ok && !error.empty()) __builtin_trap();
  if (ok && !sink.Read("maps/props.json")) __builtin_trap();
  return 0;
}
