#pragma once
// Operating-system services: case-insensitive path resolution for names from
// Mirtavale's data, directory listing, environment, clock, whole-file reads and
// atomic file replacement.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::os {

struct DirEntry {
  std::string name;           // file name without directory
  bool is_directory = false;  // symbolic links followed
};

// Monotonic milliseconds, cut to 32 bits (wraps after about 49.7 days).
unsigned int TickMs();
// Sets the process heap up for the game's large documents (a resort's save
// is a tree of hundreds of thousands of small blocks): freed blocks are
// merged with their neighbours as they are freed, rather than kept aside and
// merged in one long pass over the whole heap at the next large request.
// Freeing a loaded save takes about half the time. The heap also grows at
// once by a pad it keeps (256 MiB of address space, paid for as touched)
// over which huge pages are asked for: a large load touches a few hundred
// pages rather than tens of thousands. Once, before the game starts; a no-op
// where the C library offers no such setting.
void PrepareHeap();
// The variable's value (an empty value is a value); nothing when unset.
std::optional<std::string> GetEnv(const char* name);

// The path as it exists on disk: accepts '/' and '\', matches each component
// without ASCII case (the byte-wise smallest match wins) and writes '/'. A
// component that matches nothing ends the resolution; the rest is kept as written.
std::string ResolvePath(const std::string& path);
// fopen of the resolved path; null on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);
// Entries of the resolved directory ("." when empty) without "." and "..",
// sorted by name without ASCII case. Empty when it cannot be opened.
std::vector<DirEntry> ListDirectory(const std::string& directory);
// Name begins with `prefix` and ends with `suffix` (ASCII case ignored) and is
// at least as long as both together.
bool MatchesPattern(const std::string& name, const char* prefix, const char* suffix);
// The current directory; empty when it cannot be determined.
std::string CurrentDirectory();
// Makes `directory` the current directory for the scope's life and puts the
// previous one back when it ends, whatever way the scope is left. `entered`
// is false when the change failed (nothing is then restored).
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const std::filesystem::path& directory);
  ~CurrentDirectoryScope();
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;
  bool entered() const { return entered_; }

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};
// Creates that one directory (resolved) when nothing exists there; errors ignored.
void CreateDirectoryIfMissing(const char* path);
// UTF-16 name to a UTF-8 path with every '\' turned into '/'; no case resolution.
std::filesystem::path PathFromUtf16(std::u16string_view name);

// Files of outside data (the pack, the mod layer, saves, settings) are read
// only when they are regular files (symbolic links followed) no larger than a
// limit fitting their kind, so that a FIFO, a device or a huge file named in
// their place is refused at once instead of blocking or filling the memory.
inline constexpr std::uint64_t kDocumentLimit = std::uint64_t{64} << 20;   // JSON documents, scripts, texts, settings
inline constexpr std::uint64_t kPictureLimit = std::uint64_t{256} << 20;   // PNG pictures, cursors, icons
inline constexpr std::uint64_t kSoundLimit = std::uint64_t{64} << 20;      // samples, read whole
inline constexpr std::uint64_t kSaveLimit = std::uint64_t{256} << 20;      // saved games
inline constexpr std::uint64_t kStreamLimit = std::uint64_t{1} << 30;      // music and movies, read piece by piece

// The whole file (no case resolution). False, with `out` left as it was and
// `error` set to a file_message text naming the path, when it cannot be
// opened ("<path>: cannot open (<strerror>)"), is not a regular file
// ("... (not a regular file)"), holds more than `limit` bytes ("... (larger
// than <limit> bytes)", also when it grows past the limit while being read)
// or a read fails ("<path>: cannot read (<strerror>)"). Opening never waits.
bool ReadRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& out, std::string& error);
bool ReadRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& out,
                     std::string& error);

// The same checks for a file read piece by piece: an open stream ("rb"),
// which the caller closes, or null with `error` set as above.
std::FILE* OpenRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& error);

// The same checks for a file that a library opens by its path: true when
// OpenRegularFile would give a stream.
bool CheckRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& error);

// Replaces the file at `path` with `bytes` so that no reader ever sees a
// partial file: the bytes go to a new temporary file in the same directory,
// which gets the permission bits of the file it replaces, is synced to disk
// and renamed over `path`. A symbolic link at `path` is replaced, not followed.
// On failure the previous file is untouched, the temporary file is removed and
// `error` says what failed; no directories are created. After the rename the
// directory is synced, so that the rename survives a power cut. Temporary
// files of `path` left by writers that were killed mid-way are removed first;
// one that a live writer holds never is.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The same for a file too large to hold in memory: `next` is called again and
// again to fill `piece` with the following bytes, setting `length` to how
// many it gave; a length of 0 ends the file. When `next` returns false the
// file is not replaced and `error` keeps the message `next` put there.
using PieceFiller = std::function<bool(std::span<std::uint8_t> piece, std::size_t& length, std::string& error)>;
bool WriteFileAtomically(const std::filesystem::path& path, std::size_t piece_size, const PieceFiller& next,
                         std::string& error);

// The same for bytes made while the file is written: `produce` hands them
// over in order through `put` and returns true to end the file, or false to
// give up with its message in `error` (the file is then not replaced). After
// a write has failed, `put` drops what it is given, and the failure is
// reported once `produce` has returned true.
using PieceSink = std::function<void(std::string_view bytes)>;
using PieceProducer = std::function<bool(const PieceSink& put, std::string& error)>;
bool WriteFileAtomically(const std::filesystem::path& path, const PieceProducer& produce, std::string& error);

// True for the name of a temporary file WriteFileAtomically writes beside its
// target ("<target name>.tmp-<process>-<number>"): listings of written
// directories leave such files out.
bool IsAtomicWriteTemporary(std::string_view name);

// Removes `file` when it is such a temporary file that no live writer holds
// (a writer killed mid-way left it); true when it was removed.
bool RemoveStaleTemporary(const std::filesystem::path& file);

}  // namespace vux::os

namespace vux::file_io {

// Size of the file opened with OpenFile(path, "rb"); 0 when it cannot be
// opened or measured.
std::uint64_t FileSize(const char* path);
// The whole file in a buffer of size + 1 bytes from `allocate`, the byte
// behind the data set to '.'; every byte complemented when `complement` (the
// encoding of Mirtavale's scripts). Null when the file cannot be opened or is
// empty, or `allocate` gives null. Bytes a shrinking file no longer holds
// read as 0. The caller owns the buffer.
void* ReadAll(const char* path, void* (*allocate)(std::size_t size), bool complement);
// Reads up to `length` bytes from the start of the file; false only when the
// file cannot be opened.
bool ReadInto(const char* path, void* buffer, std::size_t length);
// Reads one little-endian item of `size` bytes (at most 4) through `read`
// over the low end of `fallback`; masked to 8 bits for size 1, 16 for size 2.
// A failed read, or a size above 4, gives the (masked) fallback.
unsigned int ReadScalar(unsigned int size, void* stream, unsigned int fallback,
                        unsigned long (*read)(void* buffer, unsigned long size, unsigned long count,
                                              void* stream));

}  // namespace vux::file_io
