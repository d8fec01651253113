// The process-wide log.
#include "base/log.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>

namespace vux::log {
namespace {

// All statics are constant-initialised, so logging works before main and
// during static destruction of other objects.
std::mutex g_lock;
std::FILE* g_file = nullptr;
// The tap gets the bare message, the sink the finished line with time and thread.
void (*g_tap)(const char*) = nullptr;
void (*g_sink)(const char*) = nullptr;
EmergencyBackend g_backend;
// Atomic because EmergencyWrite reads it without the lock; -1 means there is none.
std::atomic<std::int64_t> g_emergency_descriptor{-1};
std::atomic<int> g_write_failure{0};

void NoteFailure(int error) {
  int none = 0;
  // Swaps only from 0, so the first failure is the one kept. A zero error is stored as EIO, since
  // 0 means that nothing failed.
  g_write_failure.compare_exchange_strong(none, error != 0 ? error : EIO);
}

thread_local bool t_thread_set = false;
thread_local std::uint64_t t_thread_number = 0;

std::uint64_t ThreadNumber() {
  if (!t_thread_set) {
    t_thread_number = static_cast<std::uint64_t>(pthread_self());
    t_thread_set = true;
  }
  return t_thread_number;
}

}  // namespace

void Open(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> hold(g_lock);
  // A second call while a file is open changes nothing, even with another path.
  if (g_file) return;
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) {
    NoteFailure(errno);
    return;
  }
  // Unbuffered: a crash must not lose a line.
  std::setvbuf(file, nullptr, _IONBF, 0);
  g_file = file;
  // The duplicate is taken once and outlives Close. The backend has to be set before Open, or
  // there is no descriptor for emergency lines.
  if (g_emergency_descriptor.load(std::memory_order_acquire) == -1 && g_backend.dup_descriptor) {
    g_emergency_descriptor.store(g_backend.dup_descriptor(file), std::memory_order_release);
  }
}

void Close() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_file) {
    std::fclose(g_file);
    g_file = nullptr;
  }
}

void SetEmergencyBackend(const EmergencyBackend& backend) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_backend = backend;
}

void SetTap(void (*tap)(const char*)) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_tap = tap;
}

void SetDebugSink(void (*sink)(const char*)) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_sink = sink;
}

// Formats into stack buffers before taking the lock, so threads wait for each other only during
// output. Text that is too long is cut.
void Write(const char* format, ...) {
  char message[kMessageBytes];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);

  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The remainder within the second: 1234567890 microseconds give 1234 seconds and 567
  // milliseconds.
  const int millis = static_cast<int>((micros / 1000) % 1000);

  char line[kLineBytes];
  std::snprintf(line, sizeof line, "[%02d:%02d:%02d.%03d][%5lu] %s\n", local.tm_hour, local.tm_min,
                local.tm_sec, millis, static_cast<unsigned long>(ThreadNumber()), message);

  std::lock_guard<std::mutex> hold(g_lock);
  // Both callbacks run with the lock held, so they must not call Write or the setters, which lock
  // the same mutex.
  if (g_tap) g_tap(message);
  if (g_sink) g_sink(line);
  if (g_file) {
    const std::size_t length = std::strlen(line);
    // Cleared so that an older error is not blamed for a short write; if it stays 0, NoteFailure
    // records EIO.
    errno = 0;
    if (std::fwrite(line, 1, length, g_file) != length) NoteFailure(errno);
  }
}

int WriteFailure() { return g_write_failure.load(); }

// Takes no lock, so it gets through even when the calling thread was stopped while holding it. It
// bypasses the file stream, tap and sink, and reads the backend unguarded, so that should be set
// up early.
void EmergencyWrite(const char* format, ...) {
  char message[kMessageBytes];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);

  char line[kLineBytes];
  std::size_t used = 0;
  line[0] = '\0';
  if (g_backend.line_prefix) {
    const int written = g_backend.line_prefix(line, sizeof line);
    // A negative length from the prefix callback drops the whole message.
    if (written < 0) return;
    // A prefix that claims more than the buffer leaves no room for the message.
    if (static_cast<std::size_t>(written) >= sizeof line) return;
    used = static_cast<std::size_t>(written);
  }
  // Continues right behind the prefix and is cut to the room left.
  const int appended = std::snprintf(line + used, sizeof line - used, "%s\n", message);
  if (appended < 1) return;

  const std::int64_t descriptor = g_emergency_descriptor.load(std::memory_order_acquire);
  if (descriptor != -1 && g_backend.raw_write) {
    g_backend.raw_write(descriptor, line, std::strlen(line));
  }
}

}  // namespace vux::log
