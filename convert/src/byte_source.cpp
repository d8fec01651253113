/*
 * Offers one way to list, size and read files by '/'-separated path, whether the bytes sit in
 * memory or under a root directory on disk. The two sources supply listing, size and positioned
 * reads, and the free helpers build on these without knowing which source they hold. FindFile
 * walks a path through the listings, ReadAll and ReadBoundedFile ask for the size before they
 * allocate, and CannotRead joins a source's own description and reason into a message. The disk
 * source keeps its last opened stream between reads, behind a mutex.
 */
#include "convert/byte_source.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <system_error>

#include "base/ascii.h"
#include "base/os.h"

namespace vux::convert {

namespace fs = std::filesystem;

std::string ByteSource::Describe(std::string_view path) const { return std::string(path); }

// An empty reason means none is known; CannotRead then leaves out the parentheses.
std::string ByteSource::ReadFailure(std::string_view) const { return {}; }

std::string CannotRead(const ByteSource& source, std::string_view path) {
  const std::string reason = source.ReadFailure(path);
  return "cannot read " + source.Describe(path) + (reason.empty() ? "" : " (" + reason + ")");
}

std::optional<std::vector<std::uint8_t>> ByteSource::ReadAll(std::string_view path) const {
  std::optional<std::uint64_t> size = Size(path);
  // The cap is tested before the vector is allocated, so a huge listed size costs no memory.
  if (!size || *size > kReadAllCap) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
  if (!Read(path, 0, bytes)) return std::nullopt;
  return bytes;
}

// ---------------------------------------------------------------------------
// MemorySource

void MemorySource::Add(std::string path, std::vector<std::uint8_t> bytes) {
  files_.insert_or_assign(std::move(path), std::move(bytes));
}

// Directories exist here only as prefixes of stored paths. For `dir` "a", the file "a/b/c" yields
// "b" as a directory and "a/d" yields "d" as a file. `dir` must come without a trailing slash,
// since the slash is looked for just behind it.
std::optional<std::vector<DirEntry>> MemorySource::List(std::string_view dir) const {
  std::vector<DirEntry> entries;
  // The root exists even with no files and then gives an empty list; another directory without a
  // file below it gives nullopt.
  bool found = dir.empty();
  for (const auto& [path, bytes] : files_) {
    std::string_view rest(path);
    if (!dir.empty()) {
      // `dir` is an ancestor of the file exactly when the path continues below it.
      if (rest.size() <= dir.size() || rest.substr(0, dir.size()) != dir || rest[dir.size()] != '/') continue;
      rest.remove_prefix(dir.size() + 1);
    }
    found = true;
    std::size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    // Paths below one directory are adjacent in byte order, so comparing with
    // the last entry is enough to list each name once.
    if (!entries.empty() && entries.back().name == name) continue;
    entries.push_back(DirEntry{std::string(name), slash != std::string_view::npos});
  }
  if (!found) return std::nullopt;
  return entries;
}

std::optional<std::uint64_t> MemorySource::Size(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second.size();
}

bool MemorySource::Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto it = files_.find(path);
  if (it == files_.end()) return false;
  const std::vector<std::uint8_t>& bytes = it->second;
  // Testing the offset first keeps the subtraction from wrapping. An empty read exactly at the end
  // succeeds, while a range that reaches past the end fails without copying.
  if (offset > bytes.size() || bytes.size() - offset < out.size()) return false;
  if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size());
  return true;
}

// ---------------------------------------------------------------------------
// DirectorySource

namespace {

class DirectorySource final : public ByteSource {
 public:
  explicit DirectorySource(fs::path root) : root_(std::move(root)) {}

  std::optional<std::vector<DirEntry>> List(std::string_view dir) const override {
    std::error_code ec;
    fs::directory_iterator it(FullPath(dir), ec);
    if (ec) return std::nullopt;
    std::vector<DirEntry> entries;
    // Advancing throws on a file-system error, as the callers expect.
    for (const fs::directory_entry& entry : it) {
      std::error_code type_ec;
      bool is_directory = entry.is_directory(type_ec);
      // An entry whose type cannot be determined stays in the list, as a non-directory.
      entries.push_back(DirEntry{entry.path().filename().string(), !type_ec && is_directory});
    }
    return entries;
  }

  std::optional<std::uint64_t> Size(std::string_view path) const override {
    std::error_code ec;
    fs::path full = FullPath(path);
    if (!fs::is_regular_file(full, ec)) return std::nullopt;
    std::uintmax_t size = fs::file_size(full, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(size);
  }

  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // The const reads share one stream and its position, so the lock must cover everything from
    // the path comparison to the byte count.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stream_.is_open() || open_path_ != path) {
      stream_.close();
      // Cleared before the open, so a failed open leaves no remembered path that the stream does
      // not belong to.
      open_path_.clear();
      stream_.open(FullPath(path), std::ios::binary);
      if (!stream_.is_open()) return false;
      open_path_ = std::string(path);
    }
    // A short read leaves the end-of-file and fail bits set, and the seek below would fail on the
    // reused stream if they stayed.
    stream_.clear();
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
    stream_.seekg(static_cast<std::streamoff>(offset));
    if (!stream_) return false;
    stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(stream_.gcount()) == out.size();
  }

  std::string Describe(std::string_view path) const override { return FullPath(path).string(); }

  // Checks the file again after a failure, just to learn the reason. If the check now passes,
  // there is no reason to give.
  std::string ReadFailure(std::string_view path) const override {
    const fs::path full = FullPath(path);
    std::string error;
    if (os::CheckRegularFile(full, std::numeric_limits<std::uint64_t>::max(), error)) return {};
    // The message names the file; the reason is what stands in its parentheses.
    const std::string head = full.string() + ": cannot open (";
    if (!error.starts_with(head) || !error.ends_with(")")) return error;
    // For "/cd/x: cannot open (denied)" this leaves "denied". The head ends in "(", so the closing
    // ")" is a separate character and the length cannot wrap.
    return error.substr(head.size(), error.size() - head.size() - 1);
  }

 private:
  // Joining an empty path would add a trailing separator to the root, hence the separate case.
  fs::path FullPath(std::string_view path) const { return path.empty() ? root_ : root_ / fs::path(path); }

  fs::path root_;
  mutable std::ifstream stream_;
  mutable std::string open_path_;
  mutable std::mutex mutex_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenDirectorySource(const fs::path& root) {
  return std::make_unique<DirectorySource>(root);
}

// Returns the path as the source spells it, which matters where names differ in case only. An
// empty component, as in "a//b" or "/a", gives nullopt. The result may name a directory, because
// the entry kind is not tested.
std::optional<std::string> FindFile(const ByteSource& source, std::string_view path) {
  std::string resolved;
  std::string_view rest = path;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty()) return std::nullopt;
    std::optional<std::vector<DirEntry>> entries = source.List(resolved);
    if (!entries) return std::nullopt;
    const DirEntry* chosen = nullptr;
    for (const DirEntry& entry : *entries) {
      if (entry.name == component) {
        chosen = &entry;
        break;
      }
      // Keeps the first match that ignores case but goes on looking, since an exact match later in
      // the list wins.
      if (chosen == nullptr && ascii::EqualsNoCase(entry.name, component)) chosen = &entry;
    }
    if (chosen == nullptr) return std::nullopt;
    if (!resolved.empty()) resolved += '/';
    resolved += chosen->name;
  }
  return resolved;
}

bool ReadBoundedFile(const ByteSource& source, std::string_view path, std::uint64_t cap,
                     std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  if (std::optional<std::uint64_t> size = source.Size(path)) {
    if (*size > cap) {
      error = source.Describe(path) + ": larger than " + std::to_string(cap) + " bytes";
      return false;
    }
    bytes.resize(static_cast<std::size_t>(*size));
    // An empty file counts as read without calling Read.
    if (*size == 0 || source.Read(path, 0, bytes)) return true;
    bytes.clear();
    bytes.shrink_to_fit();
  }
  error = CannotRead(source, path);
  return false;
}

bool ReadBoundedFile(const fs::path& path, std::uint64_t cap, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
  bytes.clear();
  return os::ReadRegularFile(path, cap, bytes, error);
}

}  // namespace vux::convert
