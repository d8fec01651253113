#pragma once
// Read-only views of a Mirtavale installation: a directory on disk or files
// held in memory, the lookup of a path without ASCII case, and the capped
// whole-file reads every converter goes through.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::convert {

struct DirEntry {
  std::string name;  // one path component, spelled as the source stores it
  bool is_directory = false;
};

// A tree of files addressed by relative '/'-separated paths; the root is the
// empty path. List, Size and Read compare paths byte for byte: resolve names
// from the installation's data with FindFile first.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Entries directly inside `dir`; nothing when `dir` is not a directory.
  virtual std::optional<std::vector<DirEntry>> List(std::string_view dir) const = 0;
  // Size in bytes; nothing when `path` is not a file.
  virtual std::optional<std::uint64_t> Size(std::string_view path) const = 0;
  // Fills `out` from `offset`; true only when all of `out` was filled.
  virtual bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
  // How messages name `path`.
  virtual std::string Describe(std::string_view path) const;
  // Why a Read of `path` failed, in the system's words; empty when the
  // source cannot tell.
  virtual std::string ReadFailure(std::string_view path) const;

  // The whole file; nothing when it is missing, cannot be read, or is larger
  // than kReadAllCap (a size from a cabinet header must not decide an
  // allocation on its own).
  std::optional<std::vector<std::uint8_t>> ReadAll(std::string_view path) const;
};

// Larger than any file of a Mirtavale CD.
inline constexpr std::uint64_t kReadAllCap = std::uint64_t{1} << 30;

// Files in memory, paths stored exactly as added.
class MemorySource : public ByteSource {
 public:
  // Stores a file, replacing an earlier one of the same path.
  void Add(std::string path, std::vector<std::uint8_t> bytes);

  std::optional<std::vector<DirEntry>> List(std::string_view dir) const override;
  std::optional<std::uint64_t> Size(std::string_view path) const override;
  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
};

// `path` resolved component by component without ASCII case to the spelling
// the source uses; nothing when a component is absent.
std::optional<std::string> FindFile(const ByteSource& source, std::string_view path);

// "cannot read <Describe(path)> (<ReadFailure(path)>)", without the
// parentheses when the source cannot tell why.
std::string CannotRead(const ByteSource& source, std::string_view path);

// A source over a directory; a missing root simply holds nothing.
// Reads are serialised (one stream stays open on the last file read).
std::unique_ptr<ByteSource> OpenDirectorySource(const std::filesystem::path& root);

// The whole file, refused when larger than `cap` bytes ("<desc>: larger than
// <cap> bytes") or unreadable (CannotRead). `bytes` is empty on failure.
bool ReadBoundedFile(const ByteSource& source, std::string_view path, std::uint64_t cap,
                     std::vector<std::uint8_t>& bytes, std::string& error);
// The same for a file of the file system, through os::ReadRegularFile (its
// messages name the file: a FIFO, a device or a file larger than `cap` is
// refused at once).
bool ReadBoundedFile(const std::filesystem::path& path, std::uint64_t cap, std::vector<std::uint8_t>& bytes,
                     std::string& error);

}  // namespace vux::convert
