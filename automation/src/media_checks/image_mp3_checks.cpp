// "image-load", "mp3-scan" and "id3-read": one media file through the game's
// own loaders, and what came out logged for the script to check.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/playlist.h"
#include "automation/families.h"
#include "base/image.h"
#include "base/log.h"
#include "base/mp3.h"
#include "platform/services.h"
#include "render/ui_images.h"

namespace vux::test {
namespace {

// The text from the last '.' on, ASCII letters lower-cased; empty without one.
std::string LowerExtension(const std::string& path) {
  // "Cover.TGA" gives ".tga". The last dot counts even when it belongs to a folder name, so
  // "a.b/cover" gives ".b/cover".
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// What the log shows of a tag text in place of the text itself. A length of -1 means that there
// was no text, while 0 means an empty one.
struct TextField {
  std::int32_t length = -1;
  std::uint32_t sum = 0;
};

TextField Measure(const std::optional<std::string>& text) {
  TextField field;
  if (!text) return field;
  // Up to the first zero byte, as the tag's C string ends there.
  const std::size_t end = std::strlen(text->c_str());
  // The text "AB" gives length 2 and sum 65 + 66 = 131.
  field.length = static_cast<std::int32_t>(end);
  // The cast makes bytes above 127 add their positive value, so 0xE9 adds 233 even where char is
  // signed.
  for (std::size_t i = 0; i < end; ++i) field.sum += static_cast<unsigned char>((*text)[i]);
  return field;
}

// Init prepares the record before the scan fills it, and the fields are then logged as they stand,
// whether or not the scan found the file valid.
void Mp3Scan(const std::string& directory, const std::string& file) {
  mp3::Mp3Info info{};
  mp3::Init(info);
  platform::ScanMp3Length(info, directory, file);
  log::Write("autotest: mp3-scan %s frames=%d ms=%d bitrate=%d rate=%d junk=%d bytes=%d valid=%d", directory.c_str(),
             static_cast<int>(info.frames), info.lengthMs, info.bitrate, info.sampleRate,
             static_cast<int>(info.junkBytes), static_cast<int>(info.frameBytes), info.valid ? 1 : 0);
}

void Id3Read(const std::string& directory, const std::string& file) {
  audio::PlaylistTrack track;
  // File and directory are set before ReadId3Tag, which takes no arguments and has only the track
  // to go by.
  track.file = file;
  track.directory = directory;
  track.ReadId3Tag();
  const TextField artist = Measure(track.artist);
  const TextField title = Measure(track.title);
  // Set only when artist and title are both there. With just one of them tag is 0, but its length
  // and sum are still logged.
  const int tag = track.artist && track.title ? 1 : 0;
  log::Write("autotest: id3-read %s tag=%d artist-len=%d title-len=%d artist-sum=%u title-sum=%u", directory.c_str(),
             tag, artist.length, title.length, artist.sum, title.sum);
}

}  // namespace

// Both commands take a directory and a file name. False means that the command was not handled
// here, which covers a wrong number of arguments as well as an unknown name.
bool ExecuteMp3ScanCommand(const std::string& name, const std::vector<std::string>& args) {
  if (args.size() != 2) return false;
  if (name == "mp3-scan") {
    Mp3Scan(args[0], args[1]);
    return true;
  }
  if (name == "id3-read") {
    Id3Read(args[0], args[1]);
    return true;
  }
  return false;
}

// Loads one picture with the loader its extension selects, then logs its size, depth and a hash of
// its contents. Returns false only for another command name or argument count.
bool ExecuteImageLoadCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name != "image-load" || args.size() != 1) return false;
  const std::string extension = LowerExtension(args[0]);
  std::unique_ptr<ui::images::UiImage> loaded;
  if (extension == ".tga") {
    loaded = ui::images::LoadTga(args[0].c_str());
  } else if (extension == ".tif" || extension == ".tiff") {
    loaded = ui::images::LoadTiff(args[0].c_str());
  } else {
    // The command itself was recognised, so it returns true; the failure shows only in this log
    // line.
    log::Write("autotest: FAILED image-load: unsupported extension '%s'", extension.c_str());
    return true;
  }
  const ui::images::ImageCopy copy = ui::images::Read(loaded.get());
  // The copied values are gathered into an Image because that is the form the hash function takes.
  image::Image picture;
  picture.width = copy.width;
  picture.height = copy.height;
  picture.bits_per_pixel = copy.bits_per_pixel;
  picture.palette = copy.palette;
  picture.pixels = copy.pixels;
  const std::uint64_t hash = image::Hash(picture);
  // The log shows 32 bits, so the upper half of the hash is folded into the lower:
  // 0x0000000100000003 becomes 1 ^ 3 = 2.
  log::Write("autotest: image-load %s loaded=%d width=%d height=%d bpp=%d palette=%d hash=%u", args[0].c_str(),
             loaded ? 1 : 0, copy.width, copy.height, copy.bits_per_pixel, copy.palette.empty() ? 0 : 1,
             static_cast<std::uint32_t>(hash ^ (hash >> 32)));
  // Comes last, once the picture has been copied, hashed and logged, and is skipped when nothing
  // was loaded.
  if (loaded) ui::images::Destruct(*loaded);
  return true;
}

}  // namespace vux::test
