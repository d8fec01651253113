/*
 * Rebuilds stand-alone icon and cursor files from the group resources of the game's executable and
 * hands them to the sink. ConvertResources guards Convert, which reads and parses the executable,
 * then calls BuildIconFile for one icon group and a fixed list of cursor groups. BuildIconFile
 * looks up the group and then each image it names through FindResourceData, which descends the
 * resource tree one directory at a time. Offsets inside the tree count from the start of the
 * section, and Fits checks a range before it is read.
 */
#include "convert/exe_resources.h"

#include <exception>
#include <optional>
#include <span>

#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert/game_executable.h"
#include "le_bytes.h"

namespace vux::convert {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Windows resource type numbers. A group resource only lists its images; the pixels are separate
// resources of the plain cursor or icon type, found by the id in the group entry.
constexpr std::uint32_t kTypeCursor = 1;
constexpr std::uint32_t kTypeIcon = 3;
constexpr std::uint32_t kTypeGroupCursor = 12;
constexpr std::uint32_t kTypeGroupIcon = 14;
// Set in an entry's offset field when it leads to another directory; the other 31 bits are then
// that directory's offset in the section.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::size_t kDirectoryBytes = 16;
constexpr std::size_t kEntryBytes = 8;
constexpr std::size_t kDataEntryBytes = 16;
constexpr std::size_t kGroupHeaderBytes = 6;
// The group entry ends in a 16-bit image id where the file entry has a 32-bit file offset, hence
// 14 bytes against 16.
constexpr std::size_t kGroupEntryBytes = 14;
constexpr std::size_t kFileEntryBytes = 16;
constexpr std::size_t kHotspotBytes = 4;
constexpr std::uint16_t kIconGroupId = 104;
constexpr std::uint16_t kCursorGroupIds[] = {101, 102, 103, 106, 107, 108, 111};

// Subtracting only after `at` is known to be inside keeps huge values from wrapping. With 100
// bytes, at 96 and n 8, 4 bytes remain and the answer is false.
bool Fits(Bytes section, std::uint64_t at, std::uint64_t n) { return at <= section.size() && section.size() - at >= n; }

// One directory entry: name or id, and the offset field with its top bit.
struct DirectoryEntry {
  std::uint32_t name = 0;
  std::uint32_t offset = 0;
};

// The entries of the directory at `at`, when its header and its whole entry
// table lie inside the section.
std::optional<std::vector<DirectoryEntry>> Directory(Bytes section, std::uint64_t at, std::size_t& named) {
  if (!Fits(section, at, kDirectoryBytes)) return std::nullopt;
  // Named entries come first in the table, so this count is also the index of the first numbered
  // entry.
  named = detail::LoadLE16(section.data() + at + 12);
  const std::size_t numbered = detail::LoadLE16(section.data() + at + 14);
  const std::uint64_t table = at + kDirectoryBytes;
  // Both counts are 16-bit, so the product stays near 1 MiB at most and cannot overflow.
  if (!Fits(section, table, kEntryBytes * (named + numbered))) return std::nullopt;
  std::vector<DirectoryEntry> entries(named + numbered);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* p = section.data() + table + kEntryBytes * i;
    entries[i] = DirectoryEntry{detail::LoadLE32(p), detail::LoadLE32(p + 4)};
  }
  return entries;
}

// The sub-directory offset of the numbered entry `id` of the directory at `at`.
std::optional<std::uint32_t> NumberedSubdirectory(Bytes section, std::uint64_t at, std::uint32_t id) {
  std::size_t named = 0;
  const std::optional<std::vector<DirectoryEntry>> entries = Directory(section, at, named);
  if (!entries) return std::nullopt;
  // Starts behind the named entries, whose first field is not an id and could match one by chance.
  for (std::size_t i = named; i < entries->size(); ++i) {
    const DirectoryEntry& e = (*entries)[i];
    if (e.name != id) continue;
    // The first entry with the id decides: if it leads to data instead of a directory, the lookup
    // fails without trying later entries.
    if ((e.offset & kSubdirectoryBit) == 0) return std::nullopt;
    return e.offset & ~kSubdirectoryBit;
  }
  return std::nullopt;
}

// The bytes of resource (type, id) in its first language. The walk has a
// fixed depth of three directories, so a tree that points back at itself ends
// at the language level, where a data entry is required.
std::optional<Bytes> FindResourceData(Bytes section, std::uint32_t section_va, std::uint32_t type, std::uint32_t id) {
  // The root directory, at offset 0, lists types; the next level lists ids and the last one
  // languages.
  const std::optional<std::uint32_t> names = NumberedSubdirectory(section, 0, type);
  if (!names) return std::nullopt;
  const std::optional<std::uint32_t> languages = NumberedSubdirectory(section, *names, id);
  if (!languages) return std::nullopt;
  std::size_t named = 0;
  const std::optional<std::vector<DirectoryEntry>> entries = Directory(section, *languages, named);
  if (!entries || entries->empty() || ((*entries)[0].offset & kSubdirectoryBit) != 0) return std::nullopt;
  const std::uint64_t data_entry = (*entries)[0].offset;
  if (!Fits(section, data_entry, kDataEntryBytes)) return std::nullopt;
  // The data entry holds an address relative to the image base, not a section offset. With the
  // section at 0x5000, an rva of 0x5120 means offset 0x120. An rva below the section is refused
  // first, because the unsigned subtraction would wrap.
  const std::uint32_t rva = detail::LoadLE32(section.data() + data_entry);
  const std::uint32_t size = detail::LoadLE32(section.data() + data_entry + 4);
  if (rva < section_va || !Fits(section, rva - section_va, size)) return std::nullopt;
  // A view into the executable's bytes, so it is valid only while they are.
  return section.subspan(rva - section_va, size);
}

// Writes the low 16 bits, low byte first: 0x1234 becomes 34 12.
void PutLE16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}

// The resource section: the last ".rsrc" of the table, cut at the file's end.
const PeSection* ResourceSection(const PeFile& pe) {
  const PeSection* found = nullptr;
  for (const PeSection& s : pe.sections()) {
    if (s.name == ".rsrc") found = &s;
  }
  return found;
}

// The directory entry of one image, written into `file`; `resource` is the
// image resource (a cursor's starts with its hotspot), `size` the bytes written.
void PutFileEntry(std::vector<std::uint8_t>& file, const std::uint8_t* group_entry, Bytes resource, bool cursor,
                  std::uint64_t size, std::uint64_t offset) {
  // A cursor's group entry has 16-bit width and height, and its height counts image and mask
  // together: 64 is written as 32. The hotspot takes the place that planes and bit depth have in
  // an icon entry.
  if (cursor) {
    file.push_back(group_entry[0]);                                               // width
    file.push_back(static_cast<std::uint8_t>(detail::LoadLE16(group_entry + 2) / 2));  // image without its mask
    file.push_back(0);
    file.push_back(0);
    PutLE16(file, detail::LoadLE16(resource.data()));      // hotspot x
    PutLE16(file, detail::LoadLE16(resource.data() + 2));  // hotspot y
  } else {
    // The first eight bytes of an icon entry have the same layout in group and file.
    file.insert(file.end(), group_entry, group_entry + 8);
  }
  PutLE32(file, static_cast<std::uint32_t>(size));
  PutLE32(file, static_cast<std::uint32_t>(offset));
}

}  // namespace

// `file` is complete only when this returns true; a failure midway leaves a partial header and
// table in it.
bool BuildIconFile(const PeFile& executable, std::uint16_t group_id, bool cursor, std::vector<std::uint8_t>& file,
                   std::string& error) {
  const PeSection* rsrc = ResourceSection(executable);
  if (rsrc == nullptr) {
    error = "no .rsrc section";
    return false;
  }
  // The span does no checking of its own and relies on the section's raw range lying inside the
  // file's bytes.
  const Bytes section(executable.bytes().data() + rsrc->raw_offset, rsrc->raw_size);
  const std::string kind = cursor ? "cursor" : "icon";
  const std::string name = kind + " " + std::to_string(group_id);
  const std::optional<Bytes> group =
      FindResourceData(section, rsrc->virtual_address, cursor ? kTypeGroupCursor : kTypeGroupIcon, group_id);
  if (!group) {
    error = "no group " + kind + " resource " + std::to_string(group_id);
    return false;
  }
  const std::size_t count = group->size() > 5 ? detail::LoadLE16(group->data() + 4) : 0;
  // The type word must agree with the kind asked for. Three images need 6 + 14 * 3 = 48 bytes of
  // group data.
  if (group->size() <= 5 || detail::LoadLE16(group->data() + 2) != (cursor ? 2 : 1) || count < 1 ||
      group->size() < kGroupHeaderBytes + kGroupEntryBytes * count) {
    error = "group " + name + " is truncated";
    return false;
  }
  file.clear();
  PutLE16(file, 0);
  PutLE16(file, cursor ? 2 : 1);
  PutLE16(file, static_cast<std::uint32_t>(count));
  std::vector<Bytes> images;
  // Image data begins behind the whole entry table: for three images at 6 + 16 * 3 = 54.
  std::uint64_t offset = kGroupHeaderBytes + kFileEntryBytes * count;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t* entry = group->data() + kGroupHeaderBytes + kGroupEntryBytes * k;
    const std::uint16_t image_id = detail::LoadLE16(entry + 12);
    const std::optional<Bytes> image =
        FindResourceData(section, rsrc->virtual_address, cursor ? kTypeCursor : kTypeIcon, image_id);
    // PutFileEntry reads four hotspot bytes from a cursor image, so a shorter one is refused here.
    if (!image || (cursor && image->size() < kHotspotBytes)) {
      error = "group " + name + " names the missing image " + std::to_string(image_id);
      return false;
    }
    // The hotspot moves into the file entry, so the image data is written without it.
    const Bytes written = cursor ? image->subspan(kHotspotBytes) : *image;
    // Entries may name one image many times; the file's offsets are 32-bit.
    if (offset + written.size() > UINT32_MAX) {
      error = "group " + name + " does not fit a 32-bit file";
      return false;
    }
    PutFileEntry(file, entry, *image, cursor, written.size(), offset);
    images.push_back(written);
    offset += written.size();
  }
  // The images follow in entry order, which is the order the offsets were counted in.
  for (const Bytes image : images) file.insert(file.end(), image.begin(), image.end());
  return true;
}

namespace {

bool Convert(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  std::string path;
  std::vector<std::uint8_t> bytes;
  if (!ReadGameExecutable(source, path, bytes, error)) return false;
  const std::optional<PeFile> pe = PeFile::Parse(std::move(bytes), error);
  if (!pe) {
    error = source.Describe(path) + ": " + error;
    return false;
  }
  std::vector<std::uint8_t> file;
  if (!BuildIconFile(*pe, kIconGroupId, false, file, error) || !sink.Write("icon.ico", file, error)) return false;
  // Counts only files the sink accepted, so after a failure it still tells how many were written.
  ++count;
  for (const std::uint16_t id : kCursorGroupIds) {
    if (!BuildIconFile(*pe, id, true, file, error)) return false;
    if (!sink.Write("cursor_" + std::to_string(id) + ".cur", file, error)) return false;
    ++count;
  }
  return true;
}

}  // namespace

bool ConvertResources(const ByteSource& source, PackSink& sink, int& count, std::string& error) {
  count = 0;
  // Exceptions from parsing, allocation or the sink end here as an ordinary error, and the count
  // reached so far is kept.
  try {
    return Convert(source, sink, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
