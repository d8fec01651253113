#pragma once
// Temporary store for files taken out of the CD's cabinets that are too large
// to keep in memory. A spool owns its files and deletes them when destroyed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vux::convert {

class Spool {
 public:
  virtual ~Spool() = default;

  // Starts the file `name` empty, replacing an earlier one of that name.
  virtual bool Create(std::string_view name) = 0;
  // Adds the bytes at the end; false when the file was not created.
  virtual bool Append(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
  // Fills `out` from `offset`; true only when all of `out` was filled.
  virtual bool Read(std::string_view name, std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Deletes the file; nothing happens when it does not exist.
  virtual void Remove(std::string_view name) = 0;
  // True when a file of that name may be used by a new reader as it is.
  virtual bool Has(std::string_view name) const = 0;
};

// Files "spool-<random>-<name>" in `directory` (created by the first Create).
// The random number comes from /dev/urandom; when it cannot be read the result
// is null and `error` says so.
std::unique_ptr<Spool> OpenDirectorySpool(const std::filesystem::path& directory, std::string& error);
std::unique_ptr<Spool> OpenMemorySpool();

}  // namespace vux::convert
