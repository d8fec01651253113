/*
 * Presents the files packed in a CD's cabinet as an ordinary ByteSource, along with the game
 * executable that lies beside it. OpenCdSource picks the cabinet group that holds the sprite
 * header and registers its files, then adds the executable, and from then on the set of paths is
 * fixed. Reads of the executable pass straight to the root source. Cabinet files are extracted
 * whole on first use, into a memory cache if they fit the cap and into the spool if not, and one
 * mutex guards both stores. The root source and the spool are held by reference and must outlive
 * the returned object.
 */
#include "convert/cd_source.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "base/ascii.h"
#include "convert/cabinet.h"
#include "convert/spool.h"

namespace vux::convert {

namespace {

constexpr std::string_view kCabinetHeader = "data1.hdr";
constexpr std::string_view kSpriteHeader = "Data/Sprites/MVSprite.hdr";
constexpr std::string_view kExecutable = "Mirtavale.exe";

// An uncompressed entry at offset 0 counts as having no data in the cabinet and is left out of the
// listing.
bool IsStored(const CabinetFile& file) {
  return (file.flags & CabinetFile::kCompressed) != 0 || file.offset != 0;
}

std::string SpoolName(std::uint32_t index) { return "cabinet-" + std::to_string(index); }

class CdSource final : public ByteSource {
 public:
  CdSource(const ByteSource& root, Spool& spool, Cabinet cabinet, std::string header, CdSourceLimits limits)
      : root_(root), spool_(spool), cabinet_(std::move(cabinet)), header_(std::move(header)), limits_(limits) {
    // Creates the root directory up front, so listing "" gives an empty list and not nullopt even
    // before a file is added.
    tree_[""];
  }

  // Removes only what this object extracted. Entries that were already in the spool are not in
  // spooled_ and stay.
  ~CdSource() override {
    if (limits_.keep_spooled) return;
    for (std::uint32_t index : spooled_) spool_.Remove(SpoolName(index));
  }

  // When two entries share a path, the first one added wins. Paths that are not safe and relative
  // are skipped without an error.
  void AddCabinetFile(std::size_t position) {
    const std::string& path = cabinet_.files[position].path;
    if (!ascii::IsSafeRelativePath(path)) return;
    if (!mapped_.emplace(path, position).second) return;
    AddToTree(path);
  }

  // A cabinet file with the same path takes precedence, which works only if the cabinet files are
  // added first.
  void AddPlainFile(const std::string& path) {
    if (mapped_.count(path) != 0) return;
    plain_.insert(path);
    AddToTree(path);
  }

  std::optional<std::vector<DirEntry>> List(std::string_view dir) const override {
    auto it = tree_.find(dir);
    if (it == tree_.end()) return std::nullopt;
    return it->second;
  }

  std::optional<std::uint64_t> Size(std::string_view path) const override {
    if (plain_.count(path) != 0) return root_.Size(path);
    auto it = mapped_.find(path);
    if (it == mapped_.end()) return std::nullopt;
    return cabinet_.files[it->second].expanded_size;
  }

  std::string Describe(std::string_view path) const override {
    if (path.empty() || plain_.count(path) != 0) return root_.Describe(path);
    return root_.Describe(header_) + ": " + std::string(path);
  }

  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (plain_.count(path) != 0) return root_.Read(path, offset, out);
    auto it = mapped_.find(path);
    if (it == mapped_.end()) return false;
    const CabinetFile& file = cabinet_.files[it->second];
    // Subtracting after the first test avoids the overflow that offset + size could cause. With
    // 100 bytes, offset 90 and a 20-byte request, 10 is less than 20 and the read fails.
    if (offset > file.expanded_size || file.expanded_size - offset < out.size()) return false;
    // Held during extraction as well, so two threads asking for the same file do not both unpack
    // it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (file.expanded_size > limits_.memory_cap) return ReadSpooled(file, offset, out);
    return ReadCached(file, offset, out);
  }

 private:
  struct CachedFile {
    std::uint32_t index = 0;
    std::vector<std::uint8_t> bytes;
  };

  // Registers each level of the path under its parent: "Data/Sprites/a.spr" adds Data to "",
  // Sprites to "Data" and a.spr to "Data/Sprites". All but the last part are marked as
  // directories.
  void AddToTree(std::string_view path) {
    std::string dir;
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = path.find('/', start);
      const bool last = slash == std::string_view::npos;
      const std::string name(path.substr(start, last ? std::string_view::npos : slash - start));
      std::vector<DirEntry>& entries = tree_[dir];
      const bool present =
          std::any_of(entries.begin(), entries.end(), [&](const DirEntry& e) { return e.name == name; });
      if (!present) entries.push_back({name, !last});
      if (last) return;
      dir = dir.empty() ? name : dir + "/" + name;
      start = slash + 1;
    }
  }

  // Called with the mutex held.
  bool ReadSpooled(const CabinetFile& file, std::uint64_t offset, std::span<std::uint8_t> out) const {
    const std::string name = SpoolName(file.index);
    if (spooled_.count(file.index) == 0 && !spool_.Has(name)) {
      std::string ignored;
      const bool extracted =
          spool_.Create(name) &&
          cabinet_.Extract(file, [&](std::span<const std::uint8_t> piece) { return spool_.Append(name, piece); },
                           ignored);
      // A partly written entry must go, or the next call would find it through Has and read
      // truncated data.
      if (!extracted) {
        spool_.Remove(name);
        return false;
      }
      spooled_.insert(file.index);
    }
    return spool_.Read(name, offset, out);
  }

  // Called with the mutex held.
  bool ReadCached(const CabinetFile& file, std::uint64_t offset, std::span<std::uint8_t> out) const {
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const CachedFile& c) { return c.index == file.index; });
    if (it != cache_.end()) {
      // Moves the hit to the front without copying its bytes. Both branches leave the wanted file
      // at the front, where the code below picks it up.
      cache_.splice(cache_.begin(), cache_, it);
    } else {
      CachedFile entry{file.index, {}};
      std::string ignored;
      if (!cabinet_.ExtractToMemory(file, entry.bytes, ignored, limits_.memory_cap)) return false;
      cached_bytes_ += entry.bytes.size();
      cache_.push_front(std::move(entry));
      // Drops the least recently used files from the back, never the one just added. With a cap of
      // 100, 70 bytes cached and 50 new ones, 120 is too many, so the older 70 go.
      while (cache_.size() > 1 && cached_bytes_ > limits_.memory_cap) {
        cached_bytes_ -= cache_.back().bytes.size();
        cache_.pop_back();
      }
    }
    const std::vector<std::uint8_t>& bytes = cache_.front().bytes;
    // Checks again against the bytes really extracted, since the caller's check used the size
    // stated in the cabinet.
    if (offset > bytes.size() || bytes.size() - offset < out.size()) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size());
    return true;
  }

  const ByteSource& root_;
  Spool& spool_;
  Cabinet cabinet_;
  std::string header_;
  CdSourceLimits limits_;
  std::map<std::string, std::size_t, std::less<>> mapped_;
  std::set<std::string, std::less<>> plain_;
  std::map<std::string, std::vector<DirEntry>, std::less<>> tree_;
  mutable std::mutex mutex_;
  mutable std::list<CachedFile> cache_;
  mutable std::uint64_t cached_bytes_ = 0;
  mutable std::set<std::uint32_t> spooled_;
};

}  // namespace

// A loose sprite header means the data is already unpacked, so such a folder is not a CD root even
// if it also has a cabinet.
bool IsCdRoot(const ByteSource& source) {
  return !FindFile(source, kSpriteHeader) && FindFile(source, kCabinetHeader).has_value();
}

std::unique_ptr<ByteSource> OpenCdSource(const ByteSource& source, Spool& spool, std::string& error,
                                         CdSourceLimits limits) {
  std::optional<std::string> header = FindFile(source, kCabinetHeader);
  if (!header) {
    error = std::string(kCabinetHeader) + " not found under " + source.Describe("");
    return nullptr;
  }
  std::optional<Cabinet> cabinet = Cabinet::Open(source, *header, error);
  if (!cabinet) return nullptr;
  const CabinetFile* sprite_header = cabinet->Find(kSpriteHeader, error);
  if (!sprite_header) return nullptr;
  // Positions are collected before the cabinet is moved into the CdSource, because sprite_header
  // points into its file list. They stay valid afterwards, as the list keeps its order.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < cabinet->files.size(); ++i) {
    const CabinetFile& file = cabinet->files[i];
    if (file.group == sprite_header->group && IsStored(file)) shown.push_back(i);
  }
  auto cd = std::make_unique<CdSource>(source, spool, std::move(*cabinet), *header, limits);
  for (std::size_t position : shown) cd->AddCabinetFile(position);
  // The executable is optional here: without it the source still opens and simply does not list
  // it.
  if (std::optional<std::string> exe = FindFile(source, kExecutable)) cd->AddPlainFile(*exe);
  return cd;
}

}  // namespace vux::convert
