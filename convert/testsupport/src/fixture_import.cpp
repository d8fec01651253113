#include "convert_testsupport/fixture_import.h"

#include <memory>

#include "base/sha256.h"
#include "content_testsupport/save_schemas.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_exe.h"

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
  return ImportFixtureInstall(InstallSource(install), pack, error);
}

}  // namespace vux::testsupport
