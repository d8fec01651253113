/*
 * Lists and extracts the files of a cabinet made of one header and numbered data volumes beside
 * it. Open loads the header into memory and reads its layout, directory names, group names and
 * file descriptors in that order, because the file step looks up the two earlier lists by index;
 * the first failing step sets the reason and ends the work. Extract goes back to the source for
 * the volume, copies or inflates the stored bytes, and feeds each piece to an MD5 and to the
 * caller's sink. The digest is compared only at the end, so output already delivered counts only
 * when Extract returns true.
 */
#include "convert/cabinet.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "base/ascii.h"
#include "base/codepage.h"

namespace vux::convert {

// ---------------------------------------------------------------------------
// MD5

namespace {

constexpr std::uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// Indexed by step like the table above. Each row of sixteen serves one of the four rounds and
// repeats its four counts.
constexpr int kMd5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// `s` must lie between 1 and 31, as the counts in the table do; a shift by 32 would be undefined.
inline std::uint32_t RotateLeft(std::uint32_t v, int s) { return v << s | v >> (32 - s); }

}  // namespace

void Md5::Compress(const std::uint8_t* block) {
  std::uint32_t m[16];
  for (int k = 0; k < 16; ++k) {
    // Words are assembled byte by byte as little-endian, so the result does not depend on the byte
    // order of the machine.
    m[k] = std::uint32_t{block[4 * k]} | std::uint32_t{block[4 * k + 1]} << 8 |
           std::uint32_t{block[4 * k + 2]} << 16 | std::uint32_t{block[4 * k + 3]} << 24;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int k = 0; k < 64; ++k) {
    std::uint32_t f;
    int g;
    if (k < 16) {
      f = (b & c) | (~b & d);
      g = k;
    } else if (k < 32) {
      f = (d & b) | (~d & c);
      // Each round visits all sixteen words in its own order. Here k = 16 picks word 1 and k = 17
      // picks word 6, since 86 & 15 is 6.
      g = (5 * k + 1) & 15;
    } else if (k < 48) {
      f = b ^ c ^ d;
      g = (3 * k + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * k) & 15;
    }
    // Computed before the shuffle below, which overwrites the values it uses.
    std::uint32_t next = b + RotateLeft(a + f + kMd5Sines[k] + m[g], kMd5Shifts[k]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

// Accepts the message in pieces of any size and gives the same result as one call. With 60 bytes
// buffered, a piece of 10 first adds 4 to fill the block, which is compressed, and the last 6 wait
// in the buffer.
void Md5::Update(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  total_ += n;
  if (buffered_ > 0) {
    std::size_t take = std::min(n, 64 - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
    // The whole piece fitted into the buffer, and compressing a partly filled block would spoil
    // the state.
    if (buffered_ < 64) return;
    Compress(buffer_);
    buffered_ = 0;
  }
  // Whole blocks are compressed straight from the caller's memory, without a copy through the
  // buffer.
  for (; n >= 64; p += 64, n -= 64) Compress(p);
  if (n > 0) std::memcpy(buffer_, p, n);
  buffered_ = n;
}

// Finishes the message by feeding padding through Update, which changes the state. Call it once,
// after the last Update.
std::array<std::uint8_t, 16> Md5::Digest() {
  // Must be taken before the padding, because Update adds the padding to total_ as well.
  const std::uint64_t bits = total_ * 8;
  std::uint8_t pad[72] = {0x80};
  // Pads to 56 bytes within a block, leaving room for the 8 length bytes. With 10 bytes buffered
  // it adds 46; with 60 it adds 60 and so runs into a further block. The longest padding is 64
  // bytes, at 56 buffered.
  std::size_t pad_length = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
  Update(std::span<const std::uint8_t>(pad, pad_length));
  std::uint8_t length[8];
  for (int k = 0; k < 8; ++k) length[k] = static_cast<std::uint8_t>(bits >> (8 * k));
  Update(length);
  std::array<std::uint8_t, 16> digest{};
  for (int k = 0; k < 16; ++k) digest[k] = static_cast<std::uint8_t>(state_[k / 4] >> (8 * (k % 4)));
  return digest;
}

std::array<std::uint8_t, 16> Md5Of(std::span<const std::uint8_t> bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Digest();
}

std::string HexOf(const std::array<std::uint8_t, 16>& digest) {
  std::string hex;
  hex.reserve(32);
  for (std::uint8_t byte : digest) {
    hex += ascii::HexDigit(byte >> 4u);
    hex += ascii::HexDigit(byte);
  }
  return hex;
}

// ---------------------------------------------------------------------------
// Header

namespace {

constexpr std::uint32_t kSignature = 0x28635349;  // "ISc("
constexpr std::uint32_t kVersion = 0x0100600C;
// ReadFiles checks this whole span once per entry; its last field, the volume number at 85, ends
// exactly here.
constexpr std::uint64_t kDescriptorSize = 87;
constexpr int kGroupSlots = 71;
// The largest uncompressed read and the size of the inflate output buffer, so no sink call gets
// more than this.
constexpr std::size_t kPiece = 65536;

// Bounds-checked little-endian reads of the header held in memory.
class HeaderBytes {
 public:
  explicit HeaderBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }

  bool Has(std::uint64_t offset, std::uint64_t width) const {
    // Subtracting instead of adding offset and width means a huge offset cannot wrap around and
    // pass.
    return offset <= bytes_.size() && bytes_.size() - offset >= width;
  }
  bool U16(std::uint64_t offset, std::uint16_t& value) const {
    if (!Has(offset, 2)) return false;
    value = static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    return true;
  }
  bool U32(std::uint64_t offset, std::uint32_t& value) const {
    if (!Has(offset, 4)) return false;
    value = 0;
    // Goes from the highest byte down, so the first byte in the header ends up lowest.
    for (int k = 3; k >= 0; --k) value = value << 8 | bytes_[offset + k];
    return true;
  }
  bool U64(std::uint64_t offset, std::uint64_t& value) const {
    if (!Has(offset, 8)) return false;
    value = 0;
    for (int k = 7; k >= 0; --k) value = value << 8 | bytes_[offset + k];
    return true;
  }
  // A Windows-1252 string ending in a NUL byte inside the header, as UTF-8.
  bool String(std::uint64_t offset, std::string& text) const {
    if (offset >= bytes_.size()) return false;
    // The search stops at the end of the header, so a string without its NUL is refused instead of
    // read past the end.
    const void* nul = std::memchr(bytes_.data() + offset, 0, bytes_.size() - offset);
    if (nul == nullptr) return false;
    const std::uint8_t* begin = bytes_.data() + offset;
    const std::uint8_t* end = static_cast<const std::uint8_t*>(nul);
    std::u16string wide;
    wide.reserve(static_cast<std::size_t>(end - begin));
    for (const std::uint8_t* p = begin; p < end; ++p) {
      wide += static_cast<char16_t>(code_pages::CodePoint(false, *p));
    }
    text = code_page::Utf16ToUtf8(wide);
    return true;
  }

 private:
  // Only a reference: the vector must outlive this object, and Open keeps both in the same
  // function.
  const std::vector<std::uint8_t>& bytes_;
};

std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Where the cab descriptor puts its tables, checked against the header.
struct Layout {
  std::uint64_t descriptor = 0;  // offset of the cab descriptor
  std::uint64_t table = 0;       // offset of the file table
  std::uint32_t directory_count = 0;
  std::uint32_t file_count = 0;
  std::uint64_t descriptors = 0;  // offset of the first file descriptor
};

// Names are copied per directory, per file and per group member, so many
// entries pointing at one long string would let a small header claim
// gigabytes; what the listing keeps is capped like the header itself.
class ListingBudget {
 public:
  // False once the listing would pass the cap.
  bool Take(std::size_t bytes) {
    // The sum grows even when the answer is false, so a listing that has passed the cap stays
    // refused.
    listed_ += bytes;
    return listed_ <= Cabinet::kListingCap;
  }
  static std::string TooLarge() { return "listing larger than " + std::to_string(Cabinet::kListingCap) + " bytes"; }

 private:
  std::uint64_t listed_ = 0;
};

// Checks the identity of the header, then reads the offsets and counts that the later steps rely
// on. The directory count is not limited here; a wrong one shows up when ReadDirectories runs out
// of readable entries.
bool ReadLayout(const HeaderBytes& h, Layout& layout, std::string& why) {
  std::uint32_t signature = 0, version = 0;
  if (!h.U32(0, signature) || signature != kSignature) {
    why = "not an InstallShield cabinet header";
    return false;
  }
  if (!h.U32(4, version) || version != kVersion) {
    why = "unsupported InstallShield version (only that of the Mirta Vale CDs is read)";
    return false;
  }
  std::uint32_t d32 = 0, table32 = 0, first32 = 0;
  if (!h.U32(12, d32) || d32 < 20 || !h.U32(std::uint64_t{d32} + 0x0C, table32) ||
      !h.U32(std::uint64_t{d32} + 0x1C, layout.directory_count) || !h.U32(std::uint64_t{d32} + 0x28, layout.file_count) ||
      !h.U32(std::uint64_t{d32} + 0x2C, first32)) {
    why = "truncated cab descriptor";
    return false;
  }
  // Dividing avoids an overflowing product. A header of 8700 bytes can hold at most 100
  // descriptors, and this bound must come before ReadGroups allocates a string for each file.
  if (layout.file_count > h.size() / kDescriptorSize) {
    why = "truncated file table";
    return false;
  }
  layout.descriptor = d32;
  // The offsets are chained: the table counts from the cab descriptor and the first file
  // descriptor from the table. With d32 = 512, table32 = 512 and first32 = 100, the table is at
  // 1024 and the descriptors start at 1124. The sums are 64-bit, so they cannot wrap.
  layout.table = layout.descriptor + table32;
  layout.descriptors = layout.table + first32;
  return true;
}

// Directory names; the loop ends at the latest where the entries leave the header.
bool ReadDirectories(const HeaderBytes& h, const Layout& layout, ListingBudget& budget,
                     std::vector<std::string>& directories, std::string& why) {
  for (std::uint32_t i = 0; i < layout.directory_count; ++i) {
    std::uint32_t name_offset = 0;
    std::string name;
    // Entry i is a 4-byte offset at the start of the table, and the name it points to is again
    // counted from the table.
    if (!h.U32(layout.table + 4 * std::uint64_t{i}, name_offset) || !h.String(layout.table + name_offset, name)) {
      why = "bad directory name " + std::to_string(i);
      return false;
    }
    if (!budget.Take(name.size())) {
      why = ListingBudget::TooLarge();
      return false;
    }
    // The position in this vector is the directory index that the file descriptors use, so no
    // entry may be skipped.
    directories.push_back(std::move(name));
  }
  return true;
}

// One group descriptor of a chain: its name given to the files first..last.
bool ReadGroup(const HeaderBytes& h, const Layout& layout, std::uint32_t descriptor, ListingBudget& budget,
               std::vector<std::string>& groups, std::set<std::uint64_t>& named, std::string& why) {
  const std::uint64_t d = layout.descriptor;
  std::uint32_t name_offset = 0, first = 0, last = 0;
  std::string name;
  const bool read = h.U32(d + descriptor, name_offset) && h.String(d + name_offset, name) &&
                    h.U32(d + descriptor + 0x16, first) && h.U32(d + descriptor + 0x1A, last);
  // `last` is inclusive, so it must be below the file count; the loop below indexes `groups` with
  // it unchecked.
  if (!read || first > last || last >= layout.file_count) {
    why = "bad file group descriptor";
    return false;
  }
  if (name.empty()) {
    // An unnamed group names nothing: only a clash with a named index
    // matters, found without walking a range that a looping chain could
    // bring back once per file.
    auto clash = named.lower_bound(first);
    // With indices 3 and 9 named, an unnamed group 4..8 finds 9, which lies beyond its range, and
    // passes; a group 4..9 clashes.
    if (clash != named.end() && *clash <= last) {
      why = "file " + std::to_string(*clash) + " is in two groups";
      return false;
    }
    return true;
  }
  for (std::uint64_t index = first; index <= last; ++index) {
    // A non-empty name marks the index as taken. A chain that loops back to a named group
    // therefore stops here at its first file.
    if (!groups[index].empty()) {
      why = "file " + std::to_string(index) + " is in two groups";
      return false;
    }
    groups[index] = name;
    named.insert(index);
    if (!budget.Take(name.size())) {
      why = ListingBudget::TooLarge();
      return false;
    }
  }
  return true;
}

// File groups: each chain is bounded by the file count, so a looping chain ends.
bool ReadGroups(const HeaderBytes& h, const Layout& layout, ListingBudget& budget, std::vector<std::string>& groups,
                std::string& why) {
  const std::uint64_t d = layout.descriptor;
  groups.assign(layout.file_count, std::string());
  std::set<std::uint64_t> named;  // the indices that have a group name
  for (int slot = 0; slot < kGroupSlots; ++slot) {
    std::uint32_t node = 0;
    // Each slot holds a 4-byte offset from the cab descriptor, the first at 0x3E; zero means an
    // empty chain.
    if (!h.U32(d + 0x3E + 4 * static_cast<std::uint64_t>(slot), node)) {
      why = "truncated file group table";
      return false;
    }
    for (std::uint64_t count = 0; node != 0; ++count) {
      std::uint32_t descriptor = 0, next = 0;
      // A node has the offset of its group descriptor at 4 and that of the next node at 8, both
      // counted from the cab descriptor. A next offset of zero ends the chain.
      if (!h.U32(d + node + 4, descriptor) || !h.U32(d + node + 8, next) || count > layout.file_count) {
        why = "bad file group list";
        return false;
      }
      if (!ReadGroup(h, layout, descriptor, budget, groups, named, why)) return false;
      node = next;
    }
  }
  return true;
}

// Directory and name as one '/'-separated path. A backslash in either is the
// separator it is on Windows, and the empty components that doubled or
// trailing directory separators make are dropped. A leading separator stays,
// and so does a trailing one after an empty name: such paths are unsafe and
// refused file by file, never for the whole cabinet.
std::string JoinPath(const std::string& directory, const std::string& name) {
  // The directory "A\\B\" with the name "c.txt" becomes "A/B/c.txt": the added separator joins
  // those already there, and runs of them shrink to one.
  std::string joined = directory.empty() ? name : directory + "/" + name;
  std::replace(joined.begin(), joined.end(), '\\', '/');
  std::string path;
  path.reserve(joined.size());
  for (char c : joined) {
    if (c == '/' && !path.empty() && path.back() == '/') continue;
    path += c;
  }
  return path;
}

// The file descriptors; invalid entries are left out.
bool ReadFiles(const HeaderBytes& h, const std::vector<std::uint8_t>& bytes, const Layout& layout,
               const std::vector<std::string>& directories, const std::vector<std::string>& groups,
               ListingBudget& budget, std::vector<CabinetFile>& files, std::string& why) {
  for (std::uint32_t i = 0; i < layout.file_count; ++i) {
    const std::uint64_t at = layout.descriptors + kDescriptorSize * i;
    // Covers the field reads and the raw MD5 copy below, which is why their results are not tested
    // one by one.
    if (!h.Has(at, kDescriptorSize)) {
      why = "truncated file table";
      return false;
    }
    CabinetFile file;
    std::uint32_t name_offset = 0;
    std::uint16_t directory_index = 0;
    h.U16(at, file.flags);
    // Tested before the name, so an invalid entry with a bad name or directory does not fail the
    // cabinet.
    if (file.flags & CabinetFile::kInvalid) continue;
    h.U64(at + 2, file.expanded_size);
    h.U64(at + 10, file.compressed_size);
    h.U64(at + 18, file.offset);
    std::memcpy(file.md5.data(), bytes.data() + at + 26, 16);
    h.U32(at + 58, name_offset);
    h.U16(at + 62, directory_index);
    h.U16(at + 85, file.volume);
    std::string name;
    if (!h.String(layout.table + name_offset, name) || directory_index >= directories.size()) {
      why = "bad name of file " + std::to_string(i);
      return false;
    }
    file.path = JoinPath(directories[directory_index], name);
    if (!budget.Take(file.path.size())) {
      why = ListingBudget::TooLarge();
      return false;
    }
    file.group = groups[i];
    // The position in the header's table, which differs from the position in `files` once an
    // invalid entry has been left out.
    file.index = i;
    files.push_back(std::move(file));
  }
  return true;
}

}  // namespace

// Gives a cabinet only if all four steps succeed. An error names the header as the source
// describes it, followed by the reason from the failing step.
std::optional<Cabinet> Cabinet::Open(const ByteSource& source, std::string_view header, std::string& error) {
  error.clear();
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(source, header, kHeaderCap, bytes, error)) return std::nullopt;
  const HeaderBytes h(bytes);
  Layout layout;
  ListingBudget budget;
  std::vector<std::string> directories, groups;
  Cabinet cabinet;
  std::string why;
  if (!ReadLayout(h, layout, why) || !ReadDirectories(h, layout, budget, directories, why) ||
      !ReadGroups(h, layout, budget, groups, why) ||
      !ReadFiles(h, bytes, layout, directories, groups, budget, cabinet.files, why)) {
    error = source.Describe(header) + ": " + why;
    return std::nullopt;
  }
  // Kept as a plain pointer, so the source must outlive the cabinet unless `owner` holds it.
  cabinet.source = &source;
  const std::size_t slash = header.rfind('/');
  // The volumes are looked up in this directory: "disc/data1.hdr" gives "disc", and a header at
  // the root gives an empty string.
  cabinet.directory = slash == std::string_view::npos ? std::string() : std::string(header.substr(0, slash));
  return cabinet;
}

std::optional<Cabinet> Cabinet::Open(const std::filesystem::path& header, std::string& error) {
  // A bare file name lies in the current directory; an empty root would list nothing,
  // and the volumes beside the header would not be found.
  const std::filesystem::path parent = header.parent_path();
  std::shared_ptr<const ByteSource> owner = OpenDirectorySource(parent.empty() ? "." : parent);
  std::optional<Cabinet> cabinet = Open(*owner, header.filename().string(), error);
  // Moving the shared pointer does not move the source itself, so the pointer that Open stored
  // stays valid, and the cabinet now keeps the source alive.
  if (cabinet) cabinet->owner = std::move(owner);
  return cabinet;
}

bool CabinetFile::HasSafePath() const { return ascii::IsSafeRelativePath(path); }

namespace {

std::string UnsafePath(const CabinetFile& file) { return "unsafe path in the cabinet: " + file.path; }

}  // namespace

// Compares without regard to case and goes through the whole list, since a second match makes the
// request ambiguous and is an error rather than a choice. A null result comes with `error` set; on
// success `error` is left as it was.
const CabinetFile* Cabinet::Find(std::string_view path, std::string& error) const {
  const CabinetFile* found = nullptr;
  for (const CabinetFile& file : files) {
    if (!ascii::EqualsNoCase(file.path, path)) continue;
    if (found != nullptr) {
      error = std::string(path) + " is in more than one file group (" + found->group + ", " + file.group + ")";
      return nullptr;
    }
    found = &file;
  }
  if (found == nullptr) {
    error = std::string(path) + " is not in the cabinet";
  } else if (!found->HasSafePath()) {
    error = UnsafePath(*found);
    return nullptr;
  }
  return found;
}

// ---------------------------------------------------------------------------
// Extraction

namespace {

// Owns the zlib state for one extraction. Copying is disabled because two copies would both
// release the same state.
class Inflater {
 public:
  Inflater() = default;
  ~Inflater() {
    // Only a successful Init leaves something to release.
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool Init() {
    // The negative window size tells zlib to expect raw deflate data without its header and
    // checksum; corruption that still decodes is left for the MD5 to find.
    ready_ = inflateInit2(&stream_, -15) == Z_OK;
    return ready_;
  }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

// Checks everything the descriptor claims before the first piece is delivered, then streams the
// file with bounded memory. The sink may have received data by the time this returns false, so the
// caller must discard it then.
bool Cabinet::Extract(const CabinetFile& file, const std::function<bool(std::span<const std::uint8_t>)>& sink,
                      std::string& error) const {
  auto fail = [&](const std::string& message) {
    error = file.path + ": " + message;
    return false;
  };
  // The path comes from the CD and may end up as a path on disk.
  if (!file.HasSafePath()) {
    error = UnsafePath(file);
    return false;
  }
  const bool compressed = (file.flags & CabinetFile::kCompressed) != 0;
  if (!compressed && file.offset == 0) return fail("not stored in the cabinet (it lies next to it on the CD)");
  if (file.flags & (CabinetFile::kSplit | CabinetFile::kObfuscated)) {
    return fail("split or obfuscated files are not supported");
  }
  const std::string volume_name = "data" + std::to_string(file.volume) + ".cab";
  std::optional<std::string> volume =
      FindFile(*source, directory.empty() ? volume_name : directory + "/" + volume_name);
  if (!volume) return fail(volume_name + " not found next to the header");
  std::uint8_t head[20];
  // The volume must carry the same signature and version as the header, which stops the offsets
  // from being applied to some other file.
  if (!source->Read(*volume, 0, head) || LoadU32(head) != kSignature || LoadU32(head + 4) != kVersion) {
    return fail(volume_name + " is not a matching cabinet volume");
  }
  const std::uint64_t stored = compressed ? file.compressed_size : file.expanded_size;
  std::optional<std::uint64_t> volume_size = source->Size(*volume);
  // Data cannot begin inside the 20 bytes just read. Comparing the offset with the size first
  // keeps the subtraction from wrapping.
  if (!volume_size || file.offset < 20 || file.offset > *volume_size || *volume_size - file.offset < stored) {
    return fail("stored bytes lie outside " + volume_name);
  }

  Md5 md5;
  std::uint64_t delivered = 0;
  // Each piece is checked against the listed size before the sink sees it.
  auto deliver = [&](std::span<const std::uint8_t> piece) {
    md5.Update(piece);
    delivered += piece.size();
    // The size test comes first, so a piece that would exceed the listed size never reaches the
    // sink. A false result can thus mean either cause, and kAborted names both.
    return delivered <= file.expanded_size && sink(piece);
  };
  const char* const kAborted = "output aborted or larger than listed";
  std::uint64_t position = file.offset;
  std::vector<std::uint8_t> buffer(kPiece);

  if (compressed) {
    Inflater inflater;
    if (!inflater.Init()) return fail("inflateInit2 failed");
    z_stream& z = inflater.stream();
    std::vector<std::uint8_t> chunk;
    std::uint64_t remaining = file.compressed_size;
    // Compressed data is a row of chunks, each a 2-byte little-endian length and then that many
    // bytes. A stored size of 300 could be a chunk of 100 and one of 196, using 102 and 198 bytes.
    while (remaining > 0) {
      std::uint8_t length_bytes[2];
      // A single byte left cannot hold a length; refusing it here also keeps `remaining - 2` from
      // wrapping.
      if (remaining == 1 || !source->Read(*volume, position, length_bytes)) return fail("truncated chunk header");
      position += 2;
      const std::uint32_t length = length_bytes[0] | length_bytes[1] << 8;
      if (length > remaining - 2) return fail("chunk runs past the stored size");
      chunk.resize(length);
      if (!source->Read(*volume, position, chunk)) return fail("read error");
      position += length;
      // Each chunk is a deflate stream of its own, so the decoder starts afresh while its
      // allocated state is reused.
      inflateReset(&z);
      z.next_in = chunk.data();
      z.avail_in = length;
      // One chunk may inflate to more than the buffer holds, so the same input is continued until
      // the output is drained.
      while (true) {
        const uInt input_before = z.avail_in;
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        const int result = inflate(&z, Z_SYNC_FLUSH);
        const std::size_t produced = buffer.size() - z.avail_out;
        // Z_BUF_ERROR is harmless when the input is used up and nothing came out. This happens
        // when the previous call filled the buffer exactly and one more call was needed to see
        // that no output was pending.
        if (result != Z_OK && result != Z_STREAM_END &&
            !(result == Z_BUF_ERROR && produced == 0 && z.avail_in == 0)) {
          return fail("corrupt compressed data");
        }
        if (produced > 0 && !deliver(std::span<const std::uint8_t>(buffer.data(), produced))) return fail(kAborted);
        // Used-up input alone is not enough to stop: a full output buffer may mean that zlib still
        // holds data back.
        if (result == Z_STREAM_END || (z.avail_in == 0 && z.avail_out != 0)) break;
        // zlib always makes progress on good data; never spin on bad data.
        if (produced == 0 && z.avail_in == input_before) return fail("corrupt compressed data");
      }
      // Subtracts the full chunk and its length bytes even if the stream ended early, in step with
      // `position`.
      remaining -= std::uint64_t{length} + 2;
    }
  } else {
    std::uint64_t remaining = file.expanded_size;
    while (remaining > 0) {
      // A file of 150000 bytes is read as two pieces of 65536 and one of 18928.
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kPiece));
      std::span<std::uint8_t> out(buffer.data(), piece);
      if (!source->Read(*volume, position, out)) return fail("read error");
      position += piece;
      remaining -= piece;
      if (!deliver(out)) return fail(kAborted);
    }
  }

  // Only a shortfall can get this far, because `deliver` has already stopped any excess.
  if (delivered != file.expanded_size) {
    return fail("size differs from the listed " + std::to_string(file.expanded_size) + " bytes");
  }
  // Digest finishes the running MD5, so it must come after the last piece.
  if (md5.Digest() != file.md5) return fail("MD5 mismatch (damaged CD or cabinet)");
  return true;
}

// Extract with a sink that appends to `bytes`. If Extract fails midway, `bytes` keeps the pieces
// delivered until then, so use it only after a true result.
bool Cabinet::ExtractToMemory(const CabinetFile& file, std::vector<std::uint8_t>& bytes, std::string& error,
                              std::uint64_t cap) const {
  bytes.clear();
  if (!file.HasSafePath()) {
    error = UnsafePath(file);
    return false;
  }
  // The listed size comes from the header, so it is held against the cap before memory is reserved
  // for it; Extract then prevents the output from growing beyond that size.
  if (cap < file.expanded_size) {
    error = file.path + ": " + std::to_string(file.expanded_size) + " bytes is too large to extract into memory";
    return false;
  }
  bytes.reserve(static_cast<std::size_t>(file.expanded_size));
  return Extract(
      file,
      [&bytes](std::span<const std::uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
      },
      error);
}

}  // namespace vux::convert
