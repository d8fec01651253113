/*
 * Stores the files of a pack under relative paths, either in a map in memory or as files below a
 * root folder. The text and piecewise writers of the base class end in the virtual Write, so a
 * sink has to supply that one and may replace the piecewise one to avoid holding a whole file. On
 * disk a write first has its path checked and its folders made, then goes through an atomic write,
 * and a false result comes with a message in `error`. Reading and listing answer failures with
 * nothing or a shorter list, without a message.
 */
#include "convert/pack_sink.h"

#include <algorithm>
#include <system_error>

#include "base/ascii.h"
#include "base/os.h"

namespace vux::convert {

namespace fs = std::filesystem;

std::string PackSink::Describe(std::string_view path) const { return std::string(path); }

namespace {

// "<file>: cannot write (<step>: <the system's reason>)" from the message of
// an atomic write, which starts "cannot write <file>: ".
std::string WriteFailure(const fs::path& full, const std::string& write_error) {
  // With full = "out/a.bin", "cannot write out/a.bin: rename: denied" becomes "out/a.bin: cannot
  // write (rename: denied)"; a message without this head goes into the brackets whole.
  const std::string head = "cannot write " + full.string() + ": ";
  const std::string reason = write_error.starts_with(head) ? write_error.substr(head.size()) : write_error;
  return full.string() + ": cannot write (" + reason + ")";
}

}  // namespace

bool PackSink::WriteText(std::string_view path, std::string_view text, std::string& error) {
  return Write(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
               error);
}

bool PackSink::WriteFrom(std::string_view path, std::uint64_t size, const PieceReader& read, std::string& error) {
  // The whole file is gathered before Write is called, so a failing read leaves the sink
  // unchanged.
  std::vector<std::uint8_t> bytes(size);
  for (std::uint64_t at = 0; at < size; at += kCopyPieceBytes) {
    // The last piece is cut to what is left: 10 bytes in pieces of 4 would give 4, 4 and 2. A size
    // of 0 skips the loop and writes an empty file.
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPieceBytes, size - at));
    if (!read(at, std::span<std::uint8_t>(bytes.data() + at, length), error)) return false;
  }
  return Write(path, bytes, error);
}

// ---------------------------------------------------------------------------
// MemorySink

bool MemorySink::Write(std::string_view path, std::span<const std::uint8_t> bytes, std::string&) {
  files_.insert_or_assign(std::string(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return true;
}

// Hands out a copy, so a later Write or Remove does not change what the caller holds; nullopt
// tells a missing file from an empty one.
std::optional<std::vector<std::uint8_t>> MemorySink::Read(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

// An absent path counts as removed, as it does in the directory sink, where fs::remove reports no
// error for a missing file.
bool MemorySink::Remove(std::string_view path) {
  auto it = files_.find(path);
  if (it != files_.end()) files_.erase(it);
  return true;
}

std::vector<std::string> MemorySink::Files() const {
  std::vector<std::string> paths;
  paths.reserve(files_.size());
  for (const auto& entry : files_) paths.push_back(entry.first);
  return paths;
}

// ---------------------------------------------------------------------------
// DirectorySink

namespace {

class DirectorySink final : public PackSink {
 public:
  explicit DirectorySink(fs::path root) : root_(std::move(root)) {}

  bool Write(std::string_view path, std::span<const std::uint8_t> bytes, std::string& error) override {
    fs::path full;
    if (!PrepareTarget(path, full, error)) return false;

    // A crash or a full disk must not leave a half-written file under the
    // final name, so the bytes go to a temporary file that is renamed over it.
    std::string write_error;
    if (!os::WriteFileAtomically(
            full, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), write_error)) {
      error = WriteFailure(full, write_error);
      return false;
    }
    return true;
  }

  // Passes the file on piece by piece instead of gathering it in a vector as the base version
  // does.
  bool WriteFrom(std::string_view path, std::uint64_t size, const PieceReader& read, std::string& error) override {
    fs::path full;
    if (!PrepareTarget(path, full, error)) return false;
    std::uint64_t at = 0;
    bool read_failed = false;
    std::string read_error;
    // Fills one piece and moves `at` on. Once `at` reaches `size` the length is 0 and `read` is
    // not called again.
    const auto next = [&](std::span<std::uint8_t> piece, std::size_t& length, std::string& e) {
      length = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - at));
      if (length != 0 && !read(at, piece.first(length), e)) {
        read_failed = true;
        read_error = e;
        return false;
      }
      at += length;
      return true;
    };
    std::string write_error;
    if (!os::WriteFileAtomically(full, kCopyPieceBytes, next, write_error)) {
      // A failed read keeps the message of the reader; other failures are reported as failures to
      // write the target.
      error = read_failed ? read_error : WriteFailure(full, write_error);
      return false;
    }
    return true;
  }

  std::optional<std::vector<std::uint8_t>> Read(std::string_view path) const override {
    // An unsafe path is answered like a missing file.
    if (!ascii::IsSafeRelativePath(path)) return std::nullopt;
    fs::path full = FullPath(path);
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!os::ReadRegularFile(full, os::kStreamLimit, bytes, error)) return std::nullopt;
    return bytes;
  }

  bool Remove(std::string_view path) override {
    if (!ascii::IsSafeRelativePath(path)) return false;
    std::error_code ec;
    fs::remove(FullPath(path), ec);
    return !ec;
  }

  std::vector<std::string> Files() const override {
    std::vector<std::string> paths;
    std::error_code ec;
    fs::recursive_directory_iterator it(root_, ec);
    // A root that does not exist yet lists as empty.
    if (ec) return paths;
    // Root and entries are both canonicalised, or a root given through a link would not be a
    // prefix of its entries. /p and /p/maps/a.bin give "maps/a.bin", with forward slashes on all
    // platforms.
    fs::path root = fs::weakly_canonical(root_, ec);
    if (ec) return paths;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      // The entry has its own error code, so one unreadable entry is skipped and the walk goes on.
      std::error_code entry_ec;
      if (!it->is_regular_file(entry_ec)) continue;
      // A write killed mid-way may leave its temporary file; it is no pack file.
      if (os::IsAtomicWriteTemporary(it->path().filename().string())) continue;
      fs::path entry = fs::weakly_canonical(it->path(), entry_ec);
      if (entry_ec) continue;
      paths.push_back(entry.lexically_relative(root).generic_string());
    }
    return paths;
  }

  std::string Describe(std::string_view path) const override { return FullPath(path).string(); }

  void RemoveStaleTemporaries() override {
    std::error_code ec;
    // Collected first and deleted after the walk, because it is unspecified what a directory
    // iterator sees of files removed while it runs.
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
      if (os::IsAtomicWriteTemporary(it->path().filename().string())) stale.push_back(it->path());
    }
    for (const fs::path& file : stale) os::RemoveStaleTemporary(file);
  }

 private:
  // An empty path means the root itself; joining it would append a trailing separator. An absolute
  // path would replace root_ in the join, so the methods that read or change files check the path
  // first.
  fs::path FullPath(std::string_view path) const { return path.empty() ? root_ : root_ / fs::path(path); }

  // The file-system path a write of `path` goes to, its folders created; false
  // for a path that would leave the pack.
  bool PrepareTarget(std::string_view path, fs::path& full, std::string& error) const {
    // Checked before any folder is made, so a refused path leaves nothing behind.
    if (!ascii::IsSafeRelativePath(path)) {
      error = "unsafe pack path: " + std::string(path);
      return false;
    }
    full = FullPath(path);
    std::error_code ec;
    // Folders that already exist are no error here.
    fs::create_directories(full.parent_path(), ec);
    if (ec) {
      error = full.parent_path().string() + ": cannot create the folder (" + ec.message() + ")";
      return false;
    }
    return true;
  }

  fs::path root_;
};

}  // namespace

// Does not touch the disk; a missing root is created by the first write.
std::unique_ptr<PackSink> OpenDirectorySink(const fs::path& root) { return std::make_unique<DirectorySink>(root); }

}  // namespace vux::convert
