#pragma once
// Test helpers: a scratch directory removed at scope end, and fixture files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vux::testsupport {

// A fresh directory under the system's temporary directory, removed with all
// its content when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `relative` joined to the directory (no check that it exists).
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  // Writes a file below the directory, creating parent directories.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const;
  std::filesystem::path Write(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

// Points TMPDIR at /dev/shm when TMPDIR is unset and /dev/shm exists, so that
// the scratch files a fuzz target rewrites for every input stay in memory (a
// disk file system flushes the data of a file truncated while still cached).
void PreferMemoryTempDirectory();

// Writes `bytes` to `file`, creating its parent directories; throws on failure.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
// Reads a whole file; throws on failure.
std::string ReadFile(const std::filesystem::path& file);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file);
// Builds bytes from a list such as {0x10, 0xFB} (shorter than a vector literal in tables).
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values);
// Store a little-endian value at `at`, growing `bytes` when it is too short.
void PutLE16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
void PutLE32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
void PutLE64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value);

}  // namespace vux::testsupport
