#pragma once
// Fixture installations that take seconds to build (the demo's encoded media,
// compressed maps and sprites) are built once per build of the running
// program: the first test process writes them to the build tree's fixture
// cache and the others read them back. A rebuilt program gets a fresh entry.
#include <functional>
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The files and note `build` makes, from the cache entry `name` of this
// program when there is one. Any failure of the cache falls back to `build`.
FixtureInstall CachedFixtureInstall(const std::string& name,
                                    const std::function<FixtureInstall(std::string& note)>& build, std::string& note);

}  // namespace vux::testsupport
