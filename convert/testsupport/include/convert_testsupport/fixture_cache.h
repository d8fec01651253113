#pragma once
// Conversions that take seconds (the demo installation with its encoded
// media, its imported pack, the executable's icon and cursors) kept in the
// build tree's fixture cache: one folder per conversion and build of the
// program that made it. Under ctest the suite's set-up program
// (vux-shared-demo, whose path VUX_SHARED_DEMO holds) fills the cache before
// the test programs start and they read its entries. A run outside ctest, or
// one that finds the set-up's entry missing, made by another build of the
// set-up program or damaged, makes its own: one process of a parallel run
// while the others wait for it.
#include <filesystem>
#include <functional>
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The environment variable that names the suite set-up's program.
inline constexpr char kSharedDemoVariable[] = "VUX_SHARED_DEMO";
// Set to "off", the process neither reads nor keeps entries: every
// conversion is made anew (a check that two runs write the same bytes).
inline constexpr char kCacheOffVariable[] = "VUX_FIXTURE_CACHE";

// An up-to-date conversion: the folder of files it wrote and the note it
// left (a media error, say). The folder is read, never written into.
struct CachedTree {
  std::filesystem::path files;
  std::string note;
  bool made = false;  // made by this call rather than found
};

// Writes a conversion's files below `files` (an empty folder) and its note;
// false with a message, and then nothing is kept.
using MakeTree = std::function<bool(const std::filesystem::path& files, std::string& note, std::string& error)>;

class FixtureCache {
 public:
  // Entries under `root`: those `own` makes (a program file, whose size and
  // modification time change whenever it is relinked; empty: none are kept)
  // and, when `shared` names one, those of the set-up program `shared`.
  FixtureCache(std::filesystem::path root, std::filesystem::path own, std::filesystem::path shared);

  // The process's cache: the build tree's, this program's own entries and
  // the set-up's that VUX_SHARED_DEMO names.
  static FixtureCache& Process();

  // The one place that decides: the conversion `name`/`variant` as the
  // current build of the set-up program made it, else as this program's
  // build made it, else made now by `make` and kept (entries of other builds
  // of this program under `name` go). An entry is used only when every file
  // is as it was made; `contents`, when given, receives them. False with
  // `make`'s message.
  bool Find(const std::string& name, const std::string& variant, const MakeTree& make, CachedTree& tree,
            std::string& error, FixtureInstall* contents = nullptr);

 private:
  std::filesystem::path root_, own_, shared_;
};

// A digest of every path and byte of the installation.
std::string InstallKey(const FixtureInstall& install);

// Marks an installation as one whose import is worth caching (the demo's and
// the harness's, imported by hundreds of test processes); `IsRememberedInstall`
// answers whether one is, with its key.
void RememberInstall(const FixtureInstall& install);
bool IsRememberedInstall(const FixtureInstall& install, std::string& key);

}  // namespace vux::testsupport
