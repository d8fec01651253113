#pragma once
// Fixture installations that take seconds to build (the demo's encoded media,
// compressed maps and sprites) are built once per build of the running
// program: the first test process writes them to the build tree's fixture
// cache and the others read them back. A rebuilt program gets a fresh entry.
#include <functional>
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

struct CachedFiles {
  FixtureInstall install;
  std::string note;
  bool keep = true;  // false: not worth keeping (a failure, say)
};

// What `build` makes, from this program's cache entry `name`/`variant` when
// there is one; `from_cache` tells which. Entries of earlier builds of the
// program are dropped when one is written. Any failure of the cache falls
// back to `build`.
CachedFiles CachedFixtureInstall(const std::string& name, const std::string& variant,
                                 const std::function<CachedFiles()>& build, bool* from_cache = nullptr);

// A digest of every path and byte of the installation.
std::string InstallKey(const FixtureInstall& install);

// Marks an installation as one whose import is worth caching (the demo's,
// imported by hundreds of test processes); `IsRememberedInstall` answers
// whether one is, with its key.
void RememberInstall(const FixtureInstall& install);
bool IsRememberedInstall(const FixtureInstall& install, std::string& key);

}  // namespace vux::testsupport
