#pragma once
// Where converted content lives: "packs/<id>" in the game directory, and the
// mod layer "mod" beside "packs" whose regular files override the pack's.
// "VUX_PACK" selects the pack (default "base"); it is read on every call.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vux::pack_path {

// "packs"/id, or nothing when `id` is not a pack id ([a-z0-9_-]+).
std::optional<std::filesystem::path> PackDirectory(std::string_view id);
// "VUX_PACK" when set and not empty, else "base" (not validated).
std::string SelectedId();
// The selected pack's directory; empty when the selected id is not a pack id.
std::filesystem::path Selected();
// Start-up check of the selection against the game directory `root`; on
// failure `message` says why.
bool CheckSelected(const std::filesystem::path& root, std::string& message);
// The "mod" folder beside the folder that holds the pack directory.
std::filesystem::path ModLayer(const std::filesystem::path& pack_directory);
// The mod layer's copy when it is a regular file, else pack_directory/relative.
std::filesystem::path Resolve(const std::filesystem::path& pack_directory,
                              const std::filesystem::path& relative);
// Resolve for a file inside a pack's sub-folder `directory` (e.g. packs/base/maps).
std::filesystem::path ResolveIn(const std::filesystem::path& directory,
                                const std::filesystem::path& relative);
// Stems of the regular files with exactly `extension` in the mod layer's and
// the pack's `folder`, merged, unique, in byte order.
std::vector<std::string> ListStems(const std::filesystem::path& pack_directory,
                                   const std::filesystem::path& folder, std::string_view extension);

}  // namespace vux::pack_path
