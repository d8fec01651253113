#include "fixture_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

namespace vux::testsupport {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[] = "vux-fixture-cache 1\n";
constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

std::uint64_t Fnv(std::uint64_t hash, std::string_view bytes) {
  for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

std::string Hex(std::uint64_t hash) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::mutex g_remembered_mutex;
std::set<std::string> g_remembered;

// The running program's path and a key that changes whenever it is rebuilt;
// false when either cannot be read.
bool ProgramStamp(fs::path& program, std::string& key) {
  std::error_code ec;
  program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return false;
  const std::string text = program.string() + "\n" + std::to_string(st.st_size) + "\n" +
                           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  key = Hex(Fnv(kFnvStart, text));
  return true;
}

void PutSize(std::string& out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
}

bool GetSize(const std::string& in, std::size_t& at, std::uint64_t& n) {
  if (in.size() - at < 8) return false;
  n = 0;
  for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += 8;
  return true;
}

bool GetBytes(const std::string& in, std::size_t& at, std::string_view& bytes) {
  std::uint64_t n = 0;
  if (!GetSize(in, at, n) || n > in.size() - at) return false;
  bytes = std::string_view(in).substr(at, static_cast<std::size_t>(n));
  at += static_cast<std::size_t>(n);
  return true;
}

// Reads an entry; false (and nothing set) when it is missing or damaged.
bool ReadEntry(const fs::path& path, CachedFiles& cached) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string_view magic(kMagic);
  if (in.compare(0, magic.size(), magic) != 0) return false;
  std::size_t at = magic.size();
  std::string_view text;
  std::uint64_t count = 0;
  if (!GetBytes(in, at, text) || !GetSize(in, at, count)) return false;
  FixtureInstall read;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string_view name, bytes;
    if (!GetBytes(in, at, name) || !GetBytes(in, at, bytes)) return false;
    read.files.emplace(std::string(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  if (at != in.size()) return false;
  cached.install = std::move(read);
  cached.note = std::string(text);
  return true;
}

// Writes an entry beside its final name and renames it there, so a reader
// never sees half of one.
void WriteEntry(const fs::path& path, const CachedFiles& cached) {
  std::string out(kMagic);
  PutSize(out, cached.note.size());
  out += cached.note;
  PutSize(out, cached.install.files.size());
  for (const auto& [name, bytes] : cached.install.files) {
    PutSize(out, name.size());
    out += name;
    PutSize(out, bytes.size());
    out.append(bytes.begin(), bytes.end());
  }
  const fs::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) {
      std::error_code ec;
      fs::remove(temporary, ec);
      return;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) fs::remove(temporary, ec);
}

// Removes the entries of `prefix` made by other builds of the program (whose
// names do not end in its `key`).
void RemoveOlderEntries(const fs::path& root, const std::string& prefix, const std::string& key) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) == 0 && !file.ends_with("." + key) && !file.ends_with(".lock")) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}

}  // namespace

CachedFiles CachedFixtureInstall(const std::string& name, const std::string& variant,
                                 const std::function<CachedFiles()>& build, bool* from_cache) {
  if (from_cache != nullptr) *from_cache = false;
#ifdef VUX_FIXTURE_CACHE_DIR
  fs::path program;
  std::string key;
  const fs::path root = VUX_FIXTURE_CACHE_DIR;
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec || !ProgramStamp(program, key)) return build();
  const std::string prefix = program.filename().string() + "." + name + ".";
  const fs::path entry = root / (prefix + variant + "." + key);
  CachedFiles cached;
  if (ReadEntry(entry, cached)) {
    if (from_cache != nullptr) *from_cache = true;
    return cached;
  }
  // One process builds while the others of a parallel run wait for its entry.
  const int lock = ::open((root / (prefix + variant + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return build();
  ::flock(lock, LOCK_EX);
  if (ReadEntry(entry, cached)) {
    if (from_cache != nullptr) *from_cache = true;
  } else {
    cached = build();
    if (cached.keep) {
      WriteEntry(entry, cached);
      RemoveOlderEntries(root, prefix, key);
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return cached;
#else
  (void)name;
  (void)variant;
  return build();
#endif
}

std::string InstallKey(const FixtureInstall& install) {
  std::uint64_t hash = kFnvStart;
  for (const auto& [name, bytes] : install.files) {
    const std::string size = "\n" + std::to_string(name.size()) + "\n" + std::to_string(bytes.size()) + "\n";
    hash = Fnv(Fnv(Fnv(hash, size), name), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  return Hex(hash);
}

void RememberInstall(const FixtureInstall& install) {
  const std::string key = InstallKey(install);
  const std::lock_guard<std::mutex> hold(g_remembered_mutex);
  g_remembered.insert(key);
}

bool IsRememberedInstall(const FixtureInstall& install, std::string& key) {
  {
    const std::lock_guard<std::mutex> hold(g_remembered_mutex);
    if (g_remembered.empty()) return false;
  }
  key = InstallKey(install);
  const std::lock_guard<std::mutex> hold(g_remembered_mutex);
  return g_remembered.count(key) != 0;
}

}  // namespace vux::testsupport
