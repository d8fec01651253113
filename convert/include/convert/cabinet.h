#pragma once
// InstallShield cabinets of the Mirtavale CDs: the header "data1.hdr" lists
// every file; the volumes "data<N>.cab" beside it hold the stored bytes.
// Every extracted file is checked against its listed size and MD5 digest.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/byte_source.h"

namespace vux::convert {

// MD5 of RFC 1321.
class Md5 {
 public:
  void Update(std::span<const std::uint8_t> bytes);
  // Pads and finishes; the state is spent afterwards.
  std::array<std::uint8_t, 16> Digest();
  // One 64-byte block into the chaining values.
  void Compress(const std::uint8_t* block);

 private:
  std::uint32_t state_[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  std::uint8_t buffer_[64] = {};
  std::size_t buffered_ = 0;
  std::uint64_t total_ = 0;
};

std::array<std::uint8_t, 16> Md5Of(std::span<const std::uint8_t> bytes);
// 32 lower-case hexadecimal digits, high digit first, bytes in order.
std::string HexOf(const std::array<std::uint8_t, 16>& digest);

struct CabinetFile {
  static constexpr std::uint16_t kSplit = 1;
  static constexpr std::uint16_t kObfuscated = 2;
  static constexpr std::uint16_t kCompressed = 4;
  static constexpr std::uint16_t kInvalid = 8;

  // Directory and name joined with '/', UTF-8, in the header's case. Every
  // backslash is turned into '/' and runs of '/' into one, so "Data\\" and
  // "f.txt" give "Data/f.txt" and a name "sub\\f.txt" is "sub/f.txt".
  std::string path;
  std::string group;  // the file group that lists the file, or empty
  std::uint32_t index = 0;  // position in the header's file table
  std::uint16_t flags = 0;
  std::uint16_t volume = 0;  // stored in "data<volume>.cab"
  std::uint64_t expanded_size = 0;
  std::uint64_t compressed_size = 0;
  // Start of the stored bytes in the volume; 0 for an uncompressed file means
  // it lies next to the cabinet on the CD.
  std::uint64_t offset = 0;
  std::array<std::uint8_t, 16> md5{};

  // True when `path` stays inside any directory it is joined to: relative,
  // with no empty, "." or ".." component (an absolute path, "..", or an empty
  // name is unsafe). A caller that writes several entries checks them all
  // before writing any.
  bool HasSafePath() const;
};

class Cabinet {
 public:
  // The header is read with a cap of kHeaderCap bytes. The names the listing
  // keeps (directories, paths, each file's group) may take at most
  // kListingCap bytes: "<header>: listing larger than <cap> bytes". Entries
  // with unsafe paths are listed like any other: one bad name never refuses
  // the cabinet, only that entry when it is looked up or extracted.
  static std::optional<Cabinet> Open(const ByteSource& source, std::string_view header, std::string& error);
  // Opens the header through a directory source over its parent directory,
  // which the cabinet then keeps alive.
  static std::optional<Cabinet> Open(const std::filesystem::path& header, std::string& error);

  // The one file whose path equals `path` without ASCII case; null with
  // `error`: "<path> is not in the cabinet", "<path> is in more than one file
  // group (<group>, <group>)", or for an entry whose path is unsafe
  // "unsafe path in the cabinet: <its path>".
  const CabinetFile* Find(std::string_view path, std::string& error) const;
  // Hands the file's bytes to `sink` in order, in pieces of at most 65536
  // bytes; a false answer stops. On false the sink may already hold bytes that
  // must be discarded. An entry whose path is unsafe is refused before
  // anything is read: "unsafe path in the cabinet: <path>"; every other
  // message is "<path>: " and the reason.
  bool Extract(const CabinetFile& file, const std::function<bool(std::span<const std::uint8_t>)>& sink,
               std::string& error) const;
  // The whole file, refused when larger than `cap` bytes (checked after the
  // path's safety).
  bool ExtractToMemory(const CabinetFile& file, std::vector<std::uint8_t>& bytes, std::string& error,
                       std::uint64_t cap) const;

  static constexpr std::uint64_t kHeaderCap = 64ull << 20;
  static constexpr std::uint64_t kListingCap = 64ull << 20;

  std::shared_ptr<const ByteSource> owner;  // set when opened from a file-system path
  const ByteSource* source = nullptr;       // holds the header and the volumes
  std::string directory;                    // the header's directory in `source`
  std::vector<CabinetFile> files;           // file-table order
};

}  // namespace vux::convert
