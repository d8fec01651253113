/*
 * Turns a fixture installation held in memory into a converted pack, or into a pack and a
 * resources folder. The files go into a memory source, and the converter writes through a
 * directory sink. Conversions of a known installation go through the process-wide cache under its
 * key, so the same work is not repeated.
 */
#include "convert_testsupport/fixture_import.h"

#include <memory>
#include <system_error>

#include "base/sha256.h"
#include "content_testsupport/save_schemas.h"
#include "convert/exe_resources.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_cache.h"
#include "convert_testsupport/fixture_exe.h"

namespace vux::testsupport {

convert::MemorySource InstallSource(const FixtureInstall& install) {
  convert::MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  return source;
}

bool ImportFixtureInstall(const convert::ByteSource& source, const std::filesystem::path& pack, std::string& error) {
  // The fixture executable's own digest is listed as a known build, because its hash is computed
  // rather than fixed. `digest` and `known` have to stay alive until ImportPack returns.
  const std::string digest = sha256::Hex(FixtureExecutable());
  const convert::KnownExe known[] = {{digest, convert::ExeBuild::kDigital2002_10}};
  convert::ImportOptions options;
  options.known_exes = known;
  std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(pack);
  return convert::ImportPack(source, *sink, EmbeddedSchemas(), options, error);
}

namespace {

// The pack of the installation whose InstallKey is `key`, kept in the cache.
bool CachedImport(const FixtureInstall& install, const std::string& key, CachedTree& tree, std::string& error,
                  FixtureInstall* files = nullptr) {
  const MakeTree make = [&install](const std::filesystem::path& pack, std::string&, std::string& message) {
    return ImportFixtureInstall(InstallSource(install), pack, message);
  };
  return FixtureCache::Process().Find("import", key, make, tree, error, files);
}

}  // namespace

bool ImportFixtureInstall(const FixtureInstall& install, const std::filesystem::path& pack, std::string& error) {
  std::error_code ec;
  std::string key;
  // If is_empty fails it returns false, so an unreadable folder counts as not fresh and takes the
  // direct import.
  const bool fresh = !std::filesystem::exists(pack, ec) || std::filesystem::is_empty(pack, ec);
  // The call picks the ByteSource overload, so this is no recursion. `key` is needed only on the
  // cached path below.
  if (!fresh || !IsRememberedInstall(install, key)) return ImportFixtureInstall(InstallSource(install), pack, error);
  // The pack is the same for every process of a build: imported once, then
  // copied from the cache.
  CachedTree tree;
  FixtureInstall files;
  if (!CachedImport(install, key, tree, error, &files)) return false;
  files.Write(pack);
  return true;
}

bool ConvertFixtureInstall(const FixtureInstall& install, ConvertedFolders& folders, std::string& error) {
  const std::string key = InstallKey(install);
  CachedTree pack, resources;
  const MakeTree make_resources = [&install](const std::filesystem::path& folder, std::string&, std::string& message) {
    std::unique_ptr<convert::PackSink> sink = convert::OpenDirectorySink(folder);
    int count = 0;
    return convert::ConvertResources(InstallSource(install), *sink, count, message);
  };
  // Both trees share one key and differ by the name "import" or "resources". A failed import skips
  // the resources, and `folders` stays untouched unless both succeed.
  if (!CachedImport(install, key, pack, error) ||
      !FixtureCache::Process().Find("resources", key, make_resources, resources, error)) {
    return false;
  }
  folders.pack = pack.files;
  folders.resources = resources.files;
  return true;
}

}  // namespace vux::testsupport
