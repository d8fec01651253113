#include "convert_testsupport/fixture_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "testsupport/temp_dir.h"

namespace vux::testsupport {
namespace {

namespace fs = std::filesystem;

// The first line of an entry's "entry" file, which is written last: the
// digest of its files, then its note.
constexpr char kMagic[] = "vux-fixture-cache 2";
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

// A key of the program file's path, size and modification time, which
// changes whenever it is relinked; false when it cannot be read.
bool ProgramKey(const fs::path& program, std::string& key) {
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return false;
  const std::string text = program.string() + "\n" + std::to_string(st.st_size) + "\n" +
                           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  key = Hex(Fnv(kFnvStart, text));
  return true;
}

// The entries of one program's build under `name`: "<program>.<name>.<variant>.<key>".
struct Owner {
  fs::path root;
  std::string prefix, key;

  fs::path Entry(const std::string& variant) const { return root / (prefix + variant + "." + key); }
  fs::path Lock(const std::string& variant) const { return root / (prefix + variant + ".lock"); }
};

bool FindOwner(const fs::path& root, const fs::path& program, const std::string& name, Owner& owner) {
  if (root.empty() || program.empty() || !ProgramKey(program, owner.key)) return false;
  owner.root = root;
  owner.prefix = program.filename().string() + "." + name + ".";
  return true;
}

// Every regular file below `root` by its relative path; false when one
// cannot be read.
bool ReadTree(const fs::path& root, FixtureInstall& install) {
  FixtureInstall read;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return false;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream file(it->path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) return false;
    read.files.emplace(fs::relative(it->path(), root, ec).generic_string(), std::move(bytes));
  }
  if (ec) return false;
  install = std::move(read);
  return true;
}

// An entry whose files are all as they were made; false (nothing set) when
// it is missing, half made or damaged.
bool ReadEntry(const fs::path& entry, CachedTree& tree, FixtureInstall* contents) {
  std::ifstream file(entry / "entry", std::ios::binary);
  std::string magic, digest;
  if (!std::getline(file, magic) || magic != kMagic || !std::getline(file, digest)) return false;
  const std::string note((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  FixtureInstall files;
  if (!ReadTree(entry / "files", files) || InstallKey(files) != digest) return false;
  tree.files = entry / "files";
  tree.note = note;
  tree.made = false;
  if (contents != nullptr) *contents = std::move(files);
  return true;
}

// Makes the conversion in `folder`: its files below "files", then the
// "entry" file that vouches for them.
bool MakeInto(const fs::path& folder, const MakeTree& make, CachedTree& tree, std::string& error,
              FixtureInstall* contents) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder / "files", ec);
  std::string note;
  if (ec) {
    error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  bool made = false;
  try {
    made = make(folder / "files", note, error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!made) return false;
  FixtureInstall files;
  if (!ReadTree(folder / "files", files)) {
    error = "cannot read back " + (folder / "files").string();
    return false;
  }
  std::ofstream out(folder / "entry", std::ios::binary | std::ios::trunc);
  out << kMagic << "\n" << InstallKey(files) << "\n" << note;
  if (!out.flush()) {
    error = "cannot write " + (folder / "entry").string();
    return false;
  }
  tree.files = folder / "files";
  tree.note = note;
  tree.made = true;
  if (contents != nullptr) *contents = std::move(files);
  return true;
}

// A conversion made for this process alone, when nothing can be kept.
bool MakeTemporary(const MakeTree& make, CachedTree& tree, std::string& error, FixtureInstall* contents) {
  static std::mutex mutex;
  static std::list<TempDir> folders;
  const std::lock_guard<std::mutex> hold(mutex);
  return MakeInto(folders.emplace_back().path() / "entry", make, tree, error, contents);
}

// Makes the entry beside its final name and renames it there, so that a
// reader never finds half of one; a damaged entry is replaced.
bool MakeEntry(const fs::path& entry, const MakeTree& make, CachedTree& tree, std::string& error,
               FixtureInstall* contents) {
  const fs::path temporary = entry.string() + ".tmp" + std::to_string(::getpid());
  if (!MakeInto(temporary, make, tree, error, contents)) {
    std::error_code ec;
    fs::remove_all(temporary, ec);
    return false;
  }
  std::error_code ec;
  fs::remove_all(entry, ec);
  fs::rename(temporary, entry, ec);
  // Not kept: the process goes on with the folder it made.
  if (!ec) tree.files = entry / "files";
  return true;
}

// Removes the entries under the owner's prefix made by other builds of its
// program (names without its key).
void RemoveOlderEntries(const Owner& owner) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(owner.root, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(owner.prefix) && file.find("." + owner.key) == std::string::npos &&
        !file.ends_with(".lock")) {
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
    }
  }
}

}  // namespace

FixtureCache::FixtureCache(fs::path root, fs::path own, fs::path shared)
    : root_(std::move(root)), own_(std::move(own)), shared_(std::move(shared)) {}

FixtureCache& FixtureCache::Process() {
  static FixtureCache cache = [] {
    fs::path root;
#ifdef VUX_FIXTURE_CACHE_DIR
    root = VUX_FIXTURE_CACHE_DIR;
#endif
    const char* off = std::getenv(kCacheOffVariable);
    if (off != nullptr && std::string_view(off) == "off") root.clear();
    std::error_code ec;
    const fs::path own = fs::read_symlink("/proc/self/exe", ec);
    const char* shared = std::getenv(kSharedDemoVariable);
    return FixtureCache(root, ec ? fs::path() : own, shared != nullptr ? fs::path(shared) : fs::path());
  }();
  return cache;
}

bool FixtureCache::Find(const std::string& name, const std::string& variant, const MakeTree& make, CachedTree& tree,
                        std::string& error, FixtureInstall* contents) {
  Owner owner;
  if (FindOwner(root_, shared_, name, owner) && ReadEntry(owner.Entry(variant), tree, contents)) return true;
  std::error_code ec;
  bool kept = FindOwner(root_, own_, name, owner);
  if (kept) fs::create_directories(root_, ec);
  if (!kept || ec) return MakeTemporary(make, tree, error, contents);
  const fs::path entry = owner.Entry(variant);
  if (ReadEntry(entry, tree, contents)) return true;
  // One process makes the entry while the others of a parallel run wait for it.
  const int lock = ::open(owner.Lock(variant).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return MakeTemporary(make, tree, error, contents);
  ::flock(lock, LOCK_EX);
  bool found = ReadEntry(entry, tree, contents);
  if (!found) {
    found = MakeEntry(entry, make, tree, error, contents);
    if (found) RemoveOlderEntries(owner);
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return found;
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
