#pragma once
// The writable pack the converters fill: a directory on disk or files in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::convert {

// Files addressed by relative '/'-separated pack paths ("pack.json",
// "sprites/conversion.stamp").
class PackSink {
 public:
  virtual ~PackSink() = default;

  // Stores the file, replacing an earlier one; false with `error` set.
  virtual bool Write(std::string_view path, std::span<const std::uint8_t> bytes, std::string& error) = 0;
  // The stored file, or nothing.
  virtual std::optional<std::vector<std::uint8_t>> Read(std::string_view path) const = 0;
  // Deletes the file; a missing file is no failure.
  virtual bool Remove(std::string_view path) = 0;
  // Pack paths of all stored files.
  virtual std::vector<std::string> Files() const = 0;
  // How messages name `path`.
  virtual std::string Describe(std::string_view path) const;
  // Removes the temporary files that writes killed mid-way left anywhere in
  // the pack, whatever stage wrote them; one that a live writer holds stays.
  // The default has none to remove.
  virtual void RemoveStaleTemporaries() {}

  // Write of the text's bytes, unchanged.
  bool WriteText(std::string_view path, std::string_view text, std::string& error);

  // Stores a file of `size` bytes that `read(offset, piece, error)` hands
  // over in pieces of at most kCopyPieceBytes, in order, so that a large file
  // need not be held whole; when a read fails nothing is stored and its
  // message is kept. The default gathers the pieces and calls Write.
  using PieceReader = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> piece, std::string& error)>;
  virtual bool WriteFrom(std::string_view path, std::uint64_t size, const PieceReader& read, std::string& error);
};

inline constexpr std::size_t kCopyPieceBytes = std::size_t{1} << 20;

class MemorySink : public PackSink {
 public:
  bool Write(std::string_view path, std::span<const std::uint8_t> bytes, std::string& error) override;
  std::optional<std::vector<std::uint8_t>> Read(std::string_view path) const override;
  bool Remove(std::string_view path) override;
  // In byte order of the paths.
  std::vector<std::string> Files() const override;

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
};

// A sink over a directory, created as needed by Write. Only relative paths
// whose components are neither empty, "." nor "..", without backslashes, are
// accepted ("unsafe pack path: <path>"); each file is written to a temporary
// file beside it and renamed into place ("<full path>: cannot write"). Files
// lists no such temporary file, even one a killed write left behind, and
// RemoveStaleTemporaries removes those.
std::unique_ptr<PackSink> OpenDirectorySink(const std::filesystem::path& root);

}  // namespace vux::convert
