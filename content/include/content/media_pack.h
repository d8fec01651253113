#pragma once
// Plain file paths of the pack's media (the intro movie and the music
// tracks) for players that open files by name; the mod layer wins.
#include <filesystem>
#include <string>

namespace vux::media_pack {

// The settings' default music directory, which means the pack's own music.
inline constexpr const char* kDefaultMusicDirectory = "packs/base/music/";

// "video/intro.mpg" of the pack, resolved through the mod layer.
std::filesystem::path IntroPath(const std::filesystem::path& pack);

// The directory a music track plays from: a directory the player chose is
// returned unchanged; the default one becomes the folder (mod layer or pack)
// that holds "music/<track>", with a trailing '/'.
std::string TrackDirectory(const std::filesystem::path& pack, const char* directory, const char* track);

// TrackDirectory followed directly by the track name; empty when the track
// is not a plain file name (a separator, "." or ".."), so that no name can
// reach outside its directory.
std::string TrackPath(const std::filesystem::path& pack, const char* directory, const char* track);

// True when the file is a regular file of at most os::kStreamLimit bytes
// that opens for reading; otherwise false with os::CheckRegularFile's message
// ("<path>: cannot open (<reason>)").
bool CheckReadable(const std::string& path, std::string& message);

}  // namespace vux::media_pack
