#pragma once
// The process-wide log: one file opened for appending, an optional tap that
// sees every bare message, an optional debug sink that sees every whole line,
// and a lock-free emergency writer for fatal paths.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace vux::log {

// Functions the platform layer installs so that EmergencyWrite can reach the
// log file without locks or heap memory.
struct EmergencyBackend {
  // A new descriptor for the open log stream, -1 on failure.
  std::int64_t (*dup_descriptor)(std::FILE* file) = nullptr;
  // Writes `length` bytes to `descriptor`; the count written or a negative value.
  long (*raw_write)(std::int64_t descriptor, const void* bytes, std::size_t length) = nullptr;
  // Writes the line prefix into `buffer` (at most `size` characters with the
  // terminator); the characters written, negative on failure.
  int (*line_prefix)(char* buffer, std::size_t size) = nullptr;
};

// Longest message kept by Write and EmergencyWrite (the rest is cut).
inline constexpr std::size_t kMessageBytes = 2048;
inline constexpr std::size_t kLineBytes = 2200;

// Opens `path` for appending when no file is open; a second Open does nothing.
// A failed open leaves the log without a file and reports nothing but
// WriteFailure.
void Open(const std::filesystem::path& path);
// The system's error number (errno) of the first failed open or write of the
// log file, 0 while none failed: a full disk otherwise loses every line
// without a trace.
int WriteFailure();
// Closes the file; the emergency descriptor stays valid.
void Close();
// Must be called before Open: the emergency descriptor is taken when a file opens.
void SetEmergencyBackend(const EmergencyBackend& backend);
// Tap and sink run under the log lock and must not log themselves. Null removes.
void SetTap(void (*tap)(const char* message));
void SetDebugSink(void (*sink)(const char* line));

// One line "[hh:mm:ss.mmm][thread] message\n" to the tap, the sink and the file.
void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line through the emergency backend only: no lock, no allocation.
void EmergencyWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vux::log
