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
// Creates that one directory (resolved) when nothing exists there; errors ignored.
void CreateDirectoryIfMissing(const char* path);
// UTF-16 name to a UTF-8 path with every '\' turned into '/'; no case resolution.
std::filesystem::path PathFromUtf16(std::u16string_view name);

// The whole file, read to its end (no case resolution). False when it cannot
// be opened or a read fails (a directory opens but cannot be read); `out` is
// then left as it was.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out);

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
