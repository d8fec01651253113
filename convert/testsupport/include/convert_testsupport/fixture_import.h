#pragma once
// A fixture installation imported as vux-convert imports a supported copy,
// with the fixture executable taken as one (the digital release), for the
// tests and benchmarks that need its pack.
#include <filesystem>
#include <string>

#include "convert/byte_source.h"
#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The installation's files as the converter reads them.
convert::MemorySource InstallSource(const FixtureInstall& install);

// Imports the installation into the pack directory `pack`; false with the
// converter's message.
bool ImportFixtureInstall(const convert::ByteSource& source, const std::filesystem::path& pack, std::string& error);
// Into an empty or missing `pack`, the pack of an installation whose import
// is remembered (the demo's, the harness's) is copied from the fixture cache.
bool ImportFixtureInstall(const FixtureInstall& install, const std::filesystem::path& pack, std::string& error);

// An installation converted as vux-convert-demo converts it: its pack and the
// executable's icon and cursors ("remaster"), folders of the fixture cache
// (read them, never write into them). False with the converter's message.
struct ConvertedFolders {
  std::filesystem::path pack, resources;
};
bool ConvertFixtureInstall(const FixtureInstall& install, ConvertedFolders& folders, std::string& error);

}  // namespace vux::testsupport
