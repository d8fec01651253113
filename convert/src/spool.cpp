/*
 * Keeps named byte streams that are created, appended to, read back at an offset and removed,
 * either as files in a directory or as vectors in memory. Create comes first for a name, since
 * Append and Read return false for one that is not in the map. Each spool owns a map from name to
 * stream or vector, which its methods share without a lock. The directory kind puts a random
 * number into its file names and deletes its files when it is destroyed.
 */
#include "convert/spool.h"

#include "directory_spool.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <system_error>
#include <vector>

namespace vux::convert {

namespace fs = std::filesystem;

namespace {

class DirectorySpool final : public Spool {
 public:
  DirectorySpool(fs::path directory, std::uint32_t number)
      : directory_(std::move(directory)), prefix_("spool-" + std::to_string(number) + "-") {}

  ~DirectorySpool() override {
    for (auto& [name, stream] : files_) {
      // Closed first, because some platforms refuse to delete an open file; the error code
      // overload of remove keeps a failure from throwing out of the destructor.
      stream->close();
      std::error_code ec;
      fs::remove(FilePath(name), ec);
    }
  }

  bool Create(std::string_view name) override {
    // An older stream of this name has to go first: emplace leaves an existing entry as it is and
    // would drop the new stream.
    Remove(name);
    std::error_code ec;
    fs::create_directories(directory_, ec);
    auto stream = std::make_unique<std::fstream>();
    stream->open(FilePath(name), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    bool good = stream->good();
    // Stored even when the open failed; Append then fails on the stream's state and Read on
    // is_open.
    files_.emplace(std::string(name), std::move(stream));
    return good;
  }

  bool Append(std::string_view name, std::span<const std::uint8_t> bytes) override {
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    std::fstream& stream = *it->second;
    // Reading and writing share one file position, so after a Read this seek brings the stream
    // back to the end.
    if (stream.good()) stream.seekp(0, std::ios::end);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !stream.fail() && !stream.bad();
  }

  bool Read(std::string_view name, std::uint64_t offset, std::span<std::uint8_t> out) override {
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    std::fstream& stream = *it->second;
    if (!stream.is_open()) return false;
    // A larger offset would turn negative in the signed cast below.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
    // A fail bit left by earlier use would make seekg do nothing.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset));
    stream.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    std::size_t got = static_cast<std::size_t>(stream.gcount());
    // A short read sets the end and fail bits, which would make the next Append fail.
    stream.clear();
    return got == out.size();
  }

  void Remove(std::string_view name) override {
    auto it = files_.find(name);
    if (it == files_.end()) return;
    it->second->close();
    std::error_code ec;
    fs::remove(FilePath(it->first), ec);
    files_.erase(it);
  }

  bool Has(std::string_view) const override { return false; }

 private:
  fs::path FilePath(std::string_view name) const { return directory_ / (prefix_ + std::string(name)); }

  fs::path directory_;
  std::string prefix_;
  std::map<std::string, std::unique_ptr<std::fstream>, std::less<>> files_;
};

class MemorySpool final : public Spool {
 public:
  bool Create(std::string_view name) override {
    auto it = files_.find(name);
    if (it == files_.end()) {
      files_.emplace(std::string(name), std::vector<std::uint8_t>());
    } else {
      it->second.clear();
    }
    return true;
  }

  bool Append(std::string_view name, std::span<const std::uint8_t> bytes) override {
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    it->second.insert(it->second.end(), bytes.begin(), bytes.end());
    return true;
  }

  bool Read(std::string_view name, std::uint64_t offset, std::span<std::uint8_t> out) override {
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    const std::vector<std::uint8_t>& bytes = it->second;
    // Subtracting avoids the overflow that offset + out.size() could have: with 10 bytes stored,
    // offset 8 and 3 bytes wanted, 10 - 8 = 2 is too few.
    if (offset > bytes.size() || bytes.size() - offset < out.size()) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size());
    return true;
  }

  void Remove(std::string_view name) override {
    auto it = files_.find(name);
    if (it != files_.end()) files_.erase(it);
  }

  bool Has(std::string_view name) const override { return files_.find(name) != files_.end(); }

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
};

}  // namespace

namespace detail {

std::unique_ptr<Spool> OpenDirectorySpool(const fs::path& directory, const fs::path& random_device,
                                          std::string& error) {
  // The number keeps two spools in one directory apart; without a real random
  // number that promise does not hold, so the spool is refused.
  std::uint8_t bytes[4] = {};
  std::ifstream in(random_device, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (!in || in.gcount() != static_cast<std::streamsize>(sizeof bytes)) {
    error = "cannot read " + random_device.string() + " for the spool's file names";
    return nullptr;
  }
  // The first byte is the lowest: bytes 1, 2, 0, 0 give 513 and file names starting with
  // "spool-513-". The casts keep the shift by 24 out of a signed int's sign bit.
  std::uint32_t number = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return std::make_unique<DirectorySpool>(directory, number);
}

}  // namespace detail

std::unique_ptr<Spool> OpenDirectorySpool(const fs::path& directory, std::string& error) {
  return detail::OpenDirectorySpool(directory, "/dev/urandom", error);
}

std::unique_ptr<Spool> OpenMemorySpool() { return std::make_unique<MemorySpool>(); }

}  // namespace vux::convert
