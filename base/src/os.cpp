// Operating-system services, whole-file reads and atomic file replacement.
#include "base/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ascii.h"
#include "base/codepage.h"
#include "base/file_message.h"

namespace vux::os {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool ExistsAsWritten(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The byte-wise smallest entry of `directory` that equals `component`
// without ASCII case; empty when none does or the directory cannot be read.
std::string FindFolded(const std::string& directory, const std::string& component) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!ascii::EqualsNoCase(name, component)) continue;
    if (best.empty() || name < best) best = name;
  }
  ::closedir(dir);
  return best;
}

// Upper-case folding puts '_' after the letters, as the original listing did.
bool ListingLess(const DirEntry& a, const DirEntry& b) {
  const std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii::ToUpper(a.name[i]));
    const auto y = static_cast<unsigned char>(ascii::ToUpper(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;  // names equal but for case: byte order, for a stable listing
}

// Opens without waiting (an ordinary open of a FIFO waits for a writer), then
// refuses what is not a regular file or is larger than `limit`. The
// descriptor, or -1 with `error` set.
int OpenChecked(const std::filesystem::path& path, std::uint64_t limit, std::uint64_t& size, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    error = file_message::CannotOpen(path, std::strerror(errno));
    return -1;
  }
  struct stat info;
  std::string reason;
  if (::fstat(descriptor, &info) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
    reason = "larger than " + std::to_string(limit) + " bytes";
  }
  if (!reason.empty()) {
    ::close(descriptor);
    error = file_message::CannotOpen(path, reason);
    return -1;
  }
  // A regular file never blocks; reads go back to the ordinary mode.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags != -1) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  size = static_cast<std::uint64_t>(info.st_size);
  return descriptor;
}

template <typename Buffer>
bool ReadRegular(const std::filesystem::path& path, std::uint64_t limit, Buffer& out, std::string& error) {
  std::uint64_t size = 0;
  const int descriptor = OpenChecked(path, limit, size, error);
  if (descriptor < 0) return false;
  Buffer data;
  // Sized once rather than grown copy by copy; the loop still reads to the
  // end should the file have grown, but never past the limit.
  data.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(descriptor, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = file_message::CannotRead(path, std::strerror(errno));
      ::close(descriptor);
      return false;
    }
    total += static_cast<std::uint64_t>(n);
    if (total > limit) {
      error = file_message::CannotOpen(path, "larger than " + std::to_string(limit) + " bytes");
      ::close(descriptor);
      return false;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  ::close(descriptor);
  out = std::move(data);
  return true;
}

bool IsDirectory(const std::string& directory, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  const std::string full = (directory.empty() ? std::string(".") : directory) + "/" + entry->d_name;
  struct stat info;
  return ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

unsigned int TickMs() {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  return static_cast<unsigned int>(static_cast<std::uint64_t>(nanos) / 1000000u);
}

void PrepareHeap() {
#if defined(__GLIBC__)
  // No fast bins: glibc keeps small freed blocks in them unmerged and merges
  // them all, scattered over the heap, at the next large allocation.
  mallopt(M_MXFAST, 0);
  // A loaded save is hundreds of megabytes of small blocks, and on fresh heap
  // in 4 KiB pages every first touch is a page fault (several microseconds
  // each in a virtual machine: more than half of a large load's time). So the
  // heap grows by a large pad, kept rather than given back, over which huge
  // pages are asked for; blocks up to the largest mapping threshold come from
  // it too rather than from a fresh mapping each.
  constexpr std::size_t kPad = std::size_t{256} << 20;
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  constexpr std::size_t kLargestBlock = std::size_t{16} << 20;
  mallopt(M_TOP_PAD, static_cast<int>(kPad));
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  char* const start = static_cast<char*>(::sbrk(0));
  if (start == reinterpret_cast<char*>(-1)) return;
  // A block larger than the heap's top comes from a free block as large or
  // grows the heap by the block and the pad; free blocks run out first.
  // Bounded: where the heap cannot grow in place (a sanitizer's allocator,
  // a mapping just above it) no more than about the pad is asked for.
  std::vector<void*> blocks;
  std::size_t asked = 0;
  while (static_cast<char*>(::sbrk(0)) == start && asked < kPad) {
    const std::size_t size = std::min(mallinfo2().keepcost + kBlock, kLargestBlock);
    void* block = std::malloc(size);
    if (!block) break;
    blocks.push_back(block);
    asked += size;
  }
  for (void* block : blocks) std::free(block);
  char* const end = static_cast<char*>(::sbrk(0));  // after the frees, which may give some back
  if (end == reinterpret_cast<char*>(-1) || end <= start) return;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string ResolvePath(const std::string& path) {
  std::string result;
  std::size_t i = 0;
  if (!path.empty() && IsSeparator(path[0])) {
    result.push_back('/');
    i = 1;
  }
  bool resolving = true;
  while (i < path.size()) {
    std::size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const bool separator_behind = end < path.size();
    std::string component = path.substr(i, end - i);
    i = separator_behind ? end + 1 : end;
    if (component.empty()) continue;
    if (resolving && component != "." && component != ".." && !ExistsAsWritten(result + component)) {
      std::string match = FindFolded(result, component);
      if (match.empty()) {
        resolving = false;
      } else {
        component = std::move(match);
      }
    }
    result += component;
    if (separator_behind) result += '/';
  }
  return result;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(ResolvePath(path).c_str(), mode);
}

std::vector<DirEntry> ListDirectory(const std::string& directory) {
  std::vector<DirEntry> entries;
  const std::string resolved = directory.empty() ? std::string(".") : ResolvePath(directory);
  DIR* dir = ::opendir(resolved.c_str());
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries.push_back(DirEntry{entry->d_name, IsDirectory(resolved, entry)});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), ListingLess);
  return entries;
}

bool MatchesPattern(const std::string& name, const char* prefix, const char* suffix) {
  const std::string_view head = prefix ? prefix : "";
  const std::string_view tail = suffix ? suffix : "";
  return name.size() >= head.size() + tail.size() && ascii::StartsWithNoCase(name, head) &&
         ascii::EndsWithNoCase(name, tail);
}

std::string CurrentDirectory() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return {};
  return current.string();
}

CurrentDirectoryScope::CurrentDirectoryScope(const std::filesystem::path& directory) {
  std::error_code error;
  previous_ = std::filesystem::current_path(error);
  if (error) return;
  std::filesystem::current_path(directory, error);
  entered_ = !error;
}

CurrentDirectoryScope::~CurrentDirectoryScope() {
  if (!entered_) return;
  std::error_code error;
  std::filesystem::current_path(previous_, error);
}

void CreateDirectoryIfMissing(const char* path) {
  if (!path) return;
  const std::string resolved = ResolvePath(path);
  if (resolved.empty() || ExistsAsWritten(resolved)) return;
  ::mkdir(resolved.c_str(), 0777);
}

std::filesystem::path PathFromUtf16(std::u16string_view name) {
  std::string bytes = vux::code_page::Utf16ToUtf8(name);
  std::replace(bytes.begin(), bytes.end(), '\\', '/');
  return std::filesystem::path(bytes);
}

bool ReadRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& out, std::string& error) {
  return ReadRegular(path, limit, out, error);
}

bool ReadRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& out,
                     std::string& error) {
  return ReadRegular(path, limit, out, error);
}

bool CheckRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& error) {
  std::uint64_t size = 0;
  const int descriptor = OpenChecked(path, limit, size, error);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

std::FILE* OpenRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& error) {
  std::uint64_t size = 0;
  const int descriptor = OpenChecked(path, limit, size, error);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr) {
    error = file_message::CannotOpen(path, std::strerror(errno));
    ::close(descriptor);
  }
  return file;
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// "<pid>-<sequence>": what WriteFileAtomically puts behind the mark.
std::optional<long> TemporaryOwner(std::string_view tail) {
  const std::size_t dash = tail.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == tail.size()) return std::nullopt;
  long pid = 0;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (i == dash) continue;
    if (!ascii::IsDigit(tail[i])) return std::nullopt;
    if (i < dash && pid < 100000000) pid = pid * 10 + (tail[i] - '0');
  }
  return pid;
}

// A writer holds the lock of its temporary file from creation to rename, so
// an unlocked one belongs to no live writer: the lock alone decides, since
// the process id in the name may have been reused by an unrelated process.
// The file is unlinked while the lock is held, and a writer that finds its
// freshly created file unlinked before it got the lock starts over.
bool RemoveIfStale(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool removed = false;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    removed = ::unlink(file.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

// Removes what writers of `path` that were killed mid-way left behind.
void RemoveStaleTemporaries(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + std::string(kTemporaryMark);
  const std::filesystem::path directory = path.parent_path();
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !TemporaryOwner(name.substr(prefix.size()))) continue;
    candidates.push_back((directory / std::string(name)).string());
  }
  ::closedir(dir);
  for (const std::string& file : candidates) RemoveIfStale(file);
}

// Makes the rename durable: a rename lives in the directory, not in the file.
// Best effort, as some file systems cannot sync a directory.
void SyncDirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path directory = path.parent_path();
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool IsAtomicWriteTemporary(std::string_view name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  return mark != std::string_view::npos && mark > 0 && TemporaryOwner(name.substr(mark + kTemporaryMark.size()));
}

bool RemoveStaleTemporary(const std::filesystem::path& file) {
  return IsAtomicWriteTemporary(file.filename().string()) && RemoveIfStale(file.string());
}

namespace {

bool WriteAllTo(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Takes the lock that marks a temporary file as in use until its descriptor
// closes. False when another writer took the file for stale and unlinked it
// between its creation and the lock; a file system without locks passes.
bool LockNewTemporary(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return true;
  }
  struct stat info;
  return ::fstat(fd, &info) != 0 || info.st_nlink > 0;
}

// `produce(fd, produce_error)` writes the content: 0 done, 1 a write failed
// (errno set), 2 the producer gave up with its own message.
template <class Produce>
bool WriteAtomicallyWith(const std::filesystem::path& path, Produce&& produce, std::string& error) {
  const auto fail = [&](const char* step) {
    error = "cannot write " + path.string() + ": " + step + ": " + std::strerror(errno);
    return false;
  };
  struct stat old_info;
  const bool had_file = ::stat(path.c_str(), &old_info) == 0;
  RemoveStaleTemporaries(path);

  // A name of its own for every attempt: two writers of the same file never
  // share a temporary file, and a stale one from a crash is never reused.
  static std::atomic<std::uint64_t> sequence{0};
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = path;
    temporary += std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(++sequence);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail("cannot create a temporary file");
    if (fd >= 0 && !LockNewTemporary(fd)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return fail("cannot create a temporary file");

  const char* failed_step = nullptr;
  int failed_errno = 0;
  const auto note = [&](const char* step) {
    if (failed_step == nullptr) {
      failed_step = step;
      failed_errno = errno;
    }
  };
  std::string produce_error;
  int produced = 2;
  try {
    produced = produce(fd, produce_error);
  } catch (...) {
    // A producer that throws leaves neither a descriptor nor a temporary file.
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (produced == 1) note("write failed");
  if (failed_step == nullptr && produced == 0 && had_file && ::fchmod(fd, old_info.st_mode & 07777) != 0) {
    note("cannot keep the permissions");
  }
  if (failed_step == nullptr && produced == 0 && ::fsync(fd) != 0) note("sync failed");
  if (::close(fd) != 0) note("close failed");
  if (produced == 2) {
    ::unlink(temporary.c_str());
    error = produce_error;
    return false;
  }
  if (failed_step == nullptr && ::rename(temporary.c_str(), path.c_str()) != 0) note("cannot rename the temporary file");
  if (failed_step == nullptr) {
    SyncDirectoryOf(path);
    return true;
  }
  ::unlink(temporary.c_str());
  errno = failed_errno;
  return fail(failed_step);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  return WriteAtomicallyWith(
      path,
      [&](int fd, std::string&) {
        return WriteAllTo(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) ? 0 : 1;
      },
      error);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::size_t piece_size, const PieceFiller& next,
                         std::string& error) {
  return WriteAtomicallyWith(
      path,
      [&](int fd, std::string& produce_error) {
        std::vector<std::uint8_t> piece(std::max<std::size_t>(piece_size, 1));
        while (true) {
          std::size_t length = 0;
          if (!next(piece, length, produce_error)) return 2;
          if (length == 0) return 0;
          if (!WriteAllTo(fd, piece.data(), std::min(length, piece.size()))) return 1;
        }
      },
      error);
}

bool WriteFileAtomically(const std::filesystem::path& path, const PieceProducer& produce, std::string& error) {
  return WriteAtomicallyWith(
      path,
      [&](int fd, std::string& produce_error) {
        bool write_failed = false;
        int write_errno = 0;
        const PieceSink put = [&](std::string_view bytes) {
          if (write_failed) return;
          if (!WriteAllTo(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
            write_failed = true;
            write_errno = errno;
          }
        };
        if (!produce(put, produce_error)) return 2;
        errno = write_errno;
        return write_failed ? 1 : 0;
      },
      error);
}

}  // namespace vux::os

namespace vux::file_io {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The size by seeking to the end (64-bit offsets); -1 when unknown.
std::int64_t SizeOf(std::FILE* file) {
  if (::fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t size = ::ftello(file);
  if (size < 0) return -1;
  return static_cast<std::int64_t>(size);
}

}  // namespace

std::uint64_t FileSize(const char* path) {
  File file(vux::os::OpenFile(path, "rb"));
  if (!file) return 0;
  const std::int64_t size = SizeOf(file.get());
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

void* ReadAll(const char* path, void* (*allocate)(std::size_t), bool complement) {
  File file(vux::os::OpenFile(path, "rb"));
  if (!file) return nullptr;
  const std::int64_t size = SizeOf(file.get());
  if (size <= 0) return nullptr;
  if (static_cast<std::uint64_t>(size) >= SIZE_MAX) return nullptr;
  if (::fseeko(file.get(), 0, SEEK_SET) != 0) return nullptr;
  const auto length = static_cast<std::size_t>(size);
  auto* buffer = static_cast<unsigned char*>(allocate(length + 1));
  if (!buffer) return nullptr;
  // Read until the whole size is in; a file that shrank meanwhile leaves
  // zeros, never uninitialised bytes.
  std::size_t got = 0;
  while (got < length) {
    const std::size_t n = std::fread(buffer + got, 1, length - got, file.get());
    if (n == 0) break;
    got += n;
  }
  if (got < length) std::memset(buffer + got, 0, length - got);
  if (complement) {
    for (std::size_t i = 0; i < got; ++i) buffer[i] = static_cast<unsigned char>(~buffer[i]);
  }
  buffer[length] = '.';
  return buffer;
}

bool ReadInto(const char* path, void* buffer, std::size_t length) {
  File file(vux::os::OpenFile(path, "rb"));
  if (!file) return false;
  std::size_t got = 0;
  while (got < length) {
    const std::size_t n = std::fread(static_cast<unsigned char*>(buffer) + got, 1, length - got, file.get());
    if (n == 0) break;
    got += n;
  }
  return true;
}

unsigned int ReadScalar(unsigned int size, void* stream, unsigned int fallback,
                        unsigned long (*read)(void* buffer, unsigned long size, unsigned long count, void* stream)) {
  const unsigned int mask = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  // The item is read over a 32-bit word: a larger one would run past it.
  if (size > 4) return fallback & mask;
  unsigned char bytes[4] = {static_cast<unsigned char>(fallback), static_cast<unsigned char>(fallback >> 8),
                            static_cast<unsigned char>(fallback >> 16), static_cast<unsigned char>(fallback >> 24)};
  if (read(bytes, size, 1, stream) != 1) return fallback & mask;
  const unsigned int word = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned int>(bytes[3]) << 24);
  return word & mask;
}

}  // namespace vux::file_io
