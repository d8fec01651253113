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
#include <system_error>

namespace vux::testsupport {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[] = "vux-fixture-cache 1\n";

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
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  key = hex;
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
bool ReadEntry(const fs::path& path, FixtureInstall& install, std::string& note) {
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
  install = std::move(read);
  note = std::string(text);
  return true;
}

// Writes an entry beside its final name and renames it there, so a reader
// never sees half of one.
void WriteEntry(const fs::path& path, const FixtureInstall& install, const std::string& note) {
  std::string out(kMagic);
  PutSize(out, note.size());
  out += note;
  PutSize(out, install.files.size());
  for (const auto& [name, bytes] : install.files) {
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

// Removes the entries of `prefix` other than `keep`: those of earlier builds.
void RemoveOlderEntries(const fs::path& root, const std::string& prefix, const fs::path& keep) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) == 0 && entry.path() != keep && !file.ends_with(".lock")) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}

}  // namespace

FixtureInstall CachedFixtureInstall(const std::string& name,
                                    const std::function<FixtureInstall(std::string& note)>& build, std::string& note) {
#ifdef VUX_FIXTURE_CACHE_DIR
  fs::path program;
  std::string key;
  const fs::path root = VUX_FIXTURE_CACHE_DIR;
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec || !ProgramStamp(program, key)) return build(note);
  const std::string prefix = program.filename().string() + "." + name + ".";
  const fs::path entry = root / (prefix + key);
  FixtureInstall install;
  if (ReadEntry(entry, install, note)) return install;
  // One process builds while the others of a parallel run wait for its entry.
  const int lock = ::open((root / (prefix + "lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return build(note);
  ::flock(lock, LOCK_EX);
  if (!ReadEntry(entry, install, note)) {
    install = build(note);
    WriteEntry(entry, install, note);
    RemoveOlderEntries(root, prefix, entry);
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return install;
#else
  (void)name;
  return build(note);
#endif
}

}  // namespace vux::testsupport
