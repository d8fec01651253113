/*
 * Copies the soundtrack's MP3 files and the intro movie from an installation into the pack,
 * unchanged but under new names. ConvertMedia is the entry point and hands the work to CopyAll,
 * which finds the sources, derives a key for each track and passes each file to CopyMediaFile.
 * That function checks the first four bytes before it streams the rest. The first failure ends the
 * run with a message, and files copied before it stay counted.
 */
#include "convert/media_convert.h"

#include <array>
#include <exception>
#include <functional>
#include <map>

#include "base/ascii.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"

namespace vux::convert {
namespace {

using Signature = std::function<bool(const std::array<std::uint8_t, 4>&)>;

bool IsMp3Start(const std::array<std::uint8_t, 4>& b) {
  // Either eleven set bits, which begin an MPEG audio frame (0xFF, then a byte of at least 0xE0),
  // or the letters of an ID3 tag.
  return (b[0] == 0xFF && b[1] >= 0xE0) || (b[0] == 'I' && b[1] == 'D' && b[2] == '3');
}

bool IsProgramStreamStart(const std::array<std::uint8_t, 4>& b) {
  // The pack start code that opens a program stream.
  return b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x01 && b[3] == 0xBA;
}

// The signature first, then the file piece by piece into the pack.
bool CopyMediaFile(const ByteSource& source, const std::string& path, PackSink& sink, const std::string& pack_path,
                   const Signature& signature, const char* description, std::string& error) {
  std::array<std::uint8_t, 4> head{};
  if (!source.Read(path, 0, head) || !signature(head)) {
    error = source.Describe(path) + " is not " + description;
    return false;
  }
  const std::string cannot_copy = "cannot copy " + source.Describe(path) + " to " + sink.Describe(pack_path);
  const std::optional<std::uint64_t> size = source.Size(path);
  if (!size) {
    error = cannot_copy;
    return false;
  }
  // Captures locals by reference, so it must not be kept beyond this call.
  const auto read = [&](std::uint64_t offset, std::span<std::uint8_t> piece, std::string& e) {
    if (source.Read(path, offset, piece)) return true;
    e = cannot_copy;
    return false;
  };
  return sink.WriteFrom(pack_path, *size, read, error);
}

bool CopyAll(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  const std::optional<std::string> dir = FindFile(source, "Data/Soundtrack");
  const std::optional<std::string> movie = FindFile(source, "Data/Movies/QavloMovie.mpg");
  const std::optional<std::vector<DirEntry>> entries = dir ? source.List(*dir) : std::nullopt;
  // Both sources are looked up before anything is copied, so a missing movie is reported before
  // the first track is written.
  if (!entries || !movie) {
    error = "missing installation Data/Soundtrack or Data/Movies/QavloMovie.mpg";
    return false;
  }
  std::map<std::string, std::string> tracks;  // key -> the name that gave it
  for (const DirEntry& entry : *entries) {
    if (entry.is_directory) continue;
    const std::size_t dot = entry.name.rfind('.');
    // Other files are skipped without an error, as is a file named just ".mp3".
    if (dot == std::string::npos || dot == 0 || ascii::ToLower(entry.name.substr(dot)) != ".mp3") continue;
    const std::string key = ascii::ToLower(entry.name.substr(0, dot));
    if (!ascii::IsKey(key)) {
      error = "track " + entry.name + " has a name that is not a content key";
      return false;
    }
    // Checked before copying: "Theme.mp3" and "theme.MP3" share the key "theme" and would be
    // written to the same pack path.
    const auto [earlier, fresh] = tracks.emplace(key, entry.name);
    if (!fresh) {
      error = "tracks " + earlier->second + " and " + entry.name + " have the same key";
      return false;
    }
    if (!CopyMediaFile(source, *dir + "/" + entry.name, sink, "music/" + key + ".mp3", IsMp3Start, "an MP3",
                       error)) {
      return false;
    }
    ++count;
  }
  if (!CopyMediaFile(source, *movie, sink, "video/intro.mpg", IsProgramStreamStart, "an MPEG-1 program stream",
                     error)) {
    return false;
  }
  ++count;
  return true;
}

}  // namespace

bool ConvertMedia(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  count = 0;
  // Turns standard exceptions into the same false result and message as other failures.
  try {
    return CopyAll(source, sink, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
