/*
 * Works out which release of the game a source holds, from the digest of its executable and a
 * build stamp at the start of its sprite header. IdentifySource drives the steps: it looks the
 * digest up in the caller's list, fetches the header from a loose file or from a cabinet, and
 * matches the stamp. Both answers must be known before it fills its result, which also records the
 * digests of the two files.
 */
#include "convert/identify.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "base/sha256.h"
#include "convert/byte_source.h"
#include "convert/cabinet.h"

namespace vux::convert {

namespace {

constexpr std::string_view kExecutable = "Mirtavale.exe";
constexpr std::string_view kSpriteHeader = "Data/Sprites/MVSprite.hdr";
constexpr std::string_view kCabinetHeader = "data1.hdr";
// Limits what unpacking the header from a cabinet may put in memory to 64 MiB.
constexpr std::uint64_t kHeaderExtractCap = 67108864;
// Nineteen characters of date and time plus the terminating zero.
constexpr std::size_t kStampSize = 20;

struct BuildStamp {
  std::string_view text;
  DataRevision revision;
};
constexpr std::array<BuildStamp, 2> kBuildStamps = {{
    {"2002:08:20 14:19:21", DataRevision::kEu2002_08},
    {"2002:08:06 16:16:02", DataRevision::kUk2002_08},
}};


// The label says where the bytes were found, so that an unknown stamp can be reported against the
// right file or cabinet member.
struct SpriteHeader {
  std::vector<std::uint8_t> bytes;
  std::string label;
};

bool ReadSpriteHeaderFromCabinet(const ByteSource& source, const std::string& cabinet_header, SpriteHeader& header,
                                 std::string& error) {
  std::optional<Cabinet> cabinet = Cabinet::Open(source, cabinet_header, error);
  if (!cabinet) return false;
  const CabinetFile* file = cabinet->Find(kSpriteHeader, error);
  if (file == nullptr) return false;
  if (!cabinet->ExtractToMemory(*file, header.bytes, error, kHeaderExtractCap)) return false;
  header.label = source.Describe(cabinet_header) + ": " + file->path;
  return true;
}

// A loose header wins over a cabinet. If it exists but cannot be read, that is an error and the
// cabinet is not tried, so a damaged copy is not hidden by another one.
bool ReadSpriteHeader(const ByteSource& source, SpriteHeader& header, std::string& error) {
  if (std::optional<std::string> path = FindFile(source, kSpriteHeader)) {
    std::optional<std::vector<std::uint8_t>> bytes = source.ReadAll(*path);
    if (!bytes) {
      error = CannotRead(source, *path);
      return false;
    }
    header.bytes = std::move(*bytes);
    header.label = source.Describe(*path);
    return true;
  }
  if (std::optional<std::string> cabinet = FindFile(source, kCabinetHeader)) {
    return ReadSpriteHeaderFromCabinet(source, *cabinet, header, error);
  }
  error = std::string(kSpriteHeader) + " (or a CD's " + std::string(kCabinetHeader) + ") not found under " +
          source.Describe("");
  return false;
}

}  // namespace

// Any value other than kDigital2002_10 gets the CD name, so a new build needs its own branch here.
std::string_view Name(ExeBuild build) {
  return build == ExeBuild::kDigital2002_10 ? "digital-2002-10" : "cd-2002-08";
}

std::string_view Name(DataRevision revision) {
  return revision == DataRevision::kEu2002_08 ? "eu-2002-08" : "uk-2002-08";
}

// The digests are compared as text, so entries in known must use the same letter case as
// sha256::Hex; the first match wins.
std::optional<ExeBuild> IdentifyExe(std::string_view sha256, std::span<const KnownExe> known) {
  for (const KnownExe& row : known) {
    if (row.sha256 == sha256) return row.build;
  }
  return std::nullopt;
}

// The header must begin with 19 nonzero bytes and a zero in byte 19; shorter or differently shaped
// input gives no revision. A header starting with "2002:08:20 14:19:21" and a zero gives
// kEu2002_08.
std::optional<DataRevision> IdentifyData(std::span<const std::uint8_t> header) {
  if (header.size() < kStampSize || header[kStampSize - 1] != 0) return std::nullopt;
  if (std::memchr(header.data(), 0, kStampSize - 1) != nullptr) return std::nullopt;
  const std::string_view stamp(reinterpret_cast<const char*>(header.data()), kStampSize - 1);
  for (const BuildStamp& known : kBuildStamps) {
    if (known.text == stamp) return known.revision;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> FindInstalledFile(const std::filesystem::path& root, std::string_view name) {
  std::unique_ptr<ByteSource> source = OpenDirectorySource(root);
  std::optional<std::string> found = FindFile(*source, name);
  if (!found) return std::nullopt;
  // An empty result means the root is itself the file; appending an empty path would add a
  // trailing separator to it.
  if (found->empty()) return root;
  return root / *found;
}

// The result is reset at the start and filled only after the last check, so it stays at its
// defaults on failure.
bool IdentifySource(const ByteSource& source, Source& out, std::string& error, std::span<const KnownExe> known) {
  out = Source{};
  error.clear();
  std::optional<std::string> exe_path = FindFile(source, kExecutable);
  if (!exe_path) {
    error = std::string(kExecutable) + " not found under " + source.Describe("");
    return false;
  }
  std::optional<std::vector<std::uint8_t>> exe = source.ReadAll(*exe_path);
  if (!exe) {
    error = CannotRead(source, *exe_path);
    return false;
  }
  const std::string exe_digest = sha256::Hex(*exe);
  std::optional<ExeBuild> build = IdentifyExe(exe_digest, known);
  if (!build) {
    error = source.Describe(*exe_path) + " is not a supported Mirtavale.exe (sha256 " + exe_digest + ")";
    return false;
  }
  SpriteHeader header;
  if (!ReadSpriteHeader(source, header, error)) return false;
  std::optional<DataRevision> revision = IdentifyData(header.bytes);
  if (!revision) {
    error = header.label + " has an unrecognized build stamp";
    return false;
  }
  out.exe_build = *build;
  out.data_revision = *revision;
  out.files[*exe_path] = exe_digest;
  // Filed under the fixed name even when the bytes came out of a cabinet, whereas the executable
  // is filed under the path where it was found.
  out.files[std::string(kSpriteHeader)] = sha256::Hex(header.bytes);
  return true;
}

}  // namespace vux::convert
