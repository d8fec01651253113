// Pack directories, the "VUX_PACK" selection and the mod layer.
#include "base/pack_path.h"

#include <cstdlib>
#include <set>

namespace vux::pack_path {
namespace {

namespace fs = std::filesystem;

// Maps a pack id to a directory under "packs" and finds files there, letting a "mod" directory
// beside "packs" override them. The id comes from the VUX_PACK environment variable, read anew on
// each call, and is checked here before a path is built from it, so separators and dots never
// reach that path. Lookups and listings both derive the mod directory from the pack directory they
// are given.
bool IsPackId(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// "packs/base/" and "packs/base" name the same folder.
fs::path WithoutTrailingSeparator(const fs::path& path) {
  // A bare root such as "/" has no relative path and is returned unchanged.
  if (!path.has_filename() && path.has_relative_path()) return path.parent_path();
  return path;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);  // follows symbolic links
}

void AddStems(const fs::path& directory, std::string_view extension, std::set<std::string>& stems) {
  std::error_code error;
  fs::directory_iterator it(directory, error);
  // A missing directory adds no stems, so either layer may be absent.
  if (error) return;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    const fs::path& path = it->path();
    // The extension is compared with its dot, as in ".json", and case matters.
    if (path.extension().native() != extension) continue;
    if (!IsRegularFile(path)) continue;
    stems.insert(path.stem().native());
  }
}

}  // namespace

std::optional<fs::path> PackDirectory(std::string_view id) {
  if (!IsPackId(id)) return std::nullopt;
  return fs::path("packs") / std::string(id);
}

std::string SelectedId() {
  const char* value = std::getenv("VUX_PACK");
  if (value && *value) return value;
  return "base";
}

// An invalid id gives an empty path here; CheckSelected is what produces the message.
fs::path Selected() { return PackDirectory(SelectedId()).value_or(fs::path()); }

bool CheckSelected(const fs::path& root, std::string& message) {
  const std::string id = SelectedId();
  if (!IsPackId(id)) {
    message = "VUX_PACK \"" + id + "\" is not a pack id (lowercase letters, digits, _ and -)";
    return false;
  }
  const char* value = std::getenv("VUX_PACK");
  if (!value || !*value) return true;  // the default pack is checked by its loaders
  const fs::path pack = root / "packs" / id;
  if (!IsRegularFile(pack / "pack.json")) {
    message = "no pack.json in " + pack.string();
    return false;
  }
  return true;
}

// Two levels up from the pack: "root/packs/base" gives "root/mod".
fs::path ModLayer(const fs::path& pack_directory) {
  return WithoutTrailingSeparator(pack_directory).parent_path().parent_path() / "mod";
}

fs::path Resolve(const fs::path& pack_directory, const fs::path& relative) {
  fs::path mod = ModLayer(pack_directory) / relative;
  if (IsRegularFile(mod)) return mod;
  // Returned without an existence check, so a missing file surfaces when the caller opens it.
  return pack_directory / relative;
}

// The directory must sit directly inside the pack: "packs/base/maps" with "a.json" becomes
// "maps/a.json" resolved against "packs/base".
fs::path ResolveIn(const fs::path& directory, const fs::path& relative) {
  const fs::path folder = WithoutTrailingSeparator(directory);
  return Resolve(folder.parent_path(), folder.filename() / relative);
}

std::vector<std::string> ListStems(const fs::path& pack_directory, const fs::path& folder,
                                   std::string_view extension) {
  // The set merges a stem found in both layers into one and keeps the result sorted.
  std::set<std::string> stems;
  AddStems(ModLayer(pack_directory) / folder, extension, stems);
  AddStems(pack_directory / folder, extension, stems);
  return {stems.begin(), stems.end()};
}

}  // namespace vux::pack_path
