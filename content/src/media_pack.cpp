/*
 * Works out where a pack's intro video and music tracks lie, as paths or strings, and tests that a
 * chosen path can be read as a regular file within the stream limit.
 */
#include "content/media_pack.h"

#include <cstdio>
#include <string_view>

#include "base/os.h"
#include "base/pack_path.h"

namespace vux::media_pack {

namespace fs = std::filesystem;

namespace {

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

fs::path IntroPath(const fs::path& pack) { return pack_path::Resolve(pack, "video/intro.mpg"); }

// TrackPath appends the track name directly to this result, so a directory other than the default,
// returned as given, must bring its own trailing separator.
std::string TrackDirectory(const fs::path& pack, const char* directory, const char* track) {
  if (std::string_view(directory) != kDefaultMusicDirectory) return directory;
  const std::string_view name(track);
  // A name that is not a plain file name is looked up nowhere but the pack.
  if (!IsPlainFileName(name)) return (pack / "music").string() + "/";
  return pack_path::Resolve(pack, fs::path("music") / name).parent_path().string() + "/";
}

std::string TrackPath(const fs::path& pack, const char* directory, const char* track) {
  // An unusable name gives an empty path, before any directory is worked out.
  if (!IsPlainFileName(track)) return {};
  return TrackDirectory(pack, directory, track) + track;
}

bool CheckReadable(const std::string& path, std::string& message) {
  return os::CheckRegularFile(path, os::kStreamLimit, message);
}

}  // namespace vux::media_pack
