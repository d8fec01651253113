#include "convert_testsupport/fixture_import.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "base/sha256.h"
#include "content_testsupport/save_schemas.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/shared_demo.h"
#include "fixture_cache.h"

namespace vux::testsupport {

convert::MemorySource InstallSource(const FixtureInstall& install) {
  convert::MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  return source;
}

bool ImportFixtureInstall(const convert::ByteSource& source, const std::filesystem::path& pack, std::string& error) {
  const std::string digest = sha256::Hex(FixtureExecutable());
  const convert::KnownExe known[] = {{digest, convert::ExeBuild::kDigital2002_10}};
  convert::ImportOptions options;
  options.known_exes = known;
  std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(pack);
  return convert::ImportPack(source, *sink, EmbeddedSchemas(), options, error);
}

bool ImportFixtureInstall(const FixtureInstall& install, const std::filesystem::path& pack, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string key;
  const bool fresh = !fs::exists(pack, ec) || fs::is_empty(pack, ec);
  // Under ctest the demo's and the harness's packs were imported once for
  // every test process.
  if (fresh && FindSharedDemo() != nullptr && CopySharedPack(InstallKey(install), pack)) return true;
  if (!fresh || !IsRememberedInstall(install, key)) return ImportFixtureInstall(InstallSource(install), pack, error);
  // The demo's pack is the same for every process of a build: imported once,
  // then copied from the fixture cache.
  bool from_cache = false, imported = false;
  const CachedFiles cached = CachedFixtureInstall(
      "import", key,
      [&] {
        CachedFiles built;
        imported = ImportFixtureInstall(InstallSource(install), pack, error);
        built.keep = imported;
        if (!imported) return built;
        for (fs::recursive_directory_iterator it(pack, ec), end; !ec && it != end; it.increment(ec)) {
          if (!it->is_regular_file()) continue;
          std::ifstream file(it->path(), std::ios::binary);
          built.install.files[fs::relative(it->path(), pack).generic_string()] =
              std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        built.keep = !ec;
        return built;
      },
      &from_cache);
  if (!from_cache) return imported;
  cached.install.Write(pack);
  return true;
}

}  // namespace vux::testsupport
