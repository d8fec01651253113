/*
 * Builds one-line messages about files that cannot be opened, read or accepted, each starting with
 * the path, and reports damaged files that are skipped. The builders share one joining helper and
 * just return text. ReportPassedOver is the part with a lasting effect: it sends a message to the
 * log and to stderr the first time that exact text comes in.
 */
#include "base/file_message.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "base/log.h"

namespace vux::file_message {

namespace {

std::string Join(const std::filesystem::path& path, std::string_view middle, std::string_view tail,
                 std::string_view end) {
  std::string text = path.string();
  text += middle;
  text += tail;
  text += end;
  return text;
}

}  // namespace

std::string CannotOpen(const std::filesystem::path& path, std::string_view reason) {
  return Join(path, ": cannot open (", reason, ")");
}

std::string CannotRead(const std::filesystem::path& path, std::string_view reason) {
  return Join(path, ": cannot read (", reason, ")");
}

std::string InvalidJson(const std::filesystem::path& path, std::string_view detail) {
  return Join(path, ": invalid JSON (", detail, ")");
}

std::string Schema(const std::filesystem::path& path, std::string_view error_line) {
  // The validator writes the document's own location as the empty pointer.
  if (error_line.starts_with(": ")) error_line.remove_prefix(2);
  return Value(path, error_line);
}

std::string Value(const std::filesystem::path& path, std::string_view what) { return Join(path, ": ", what, ""); }

std::string AtLine(const std::filesystem::path& path, int line, std::string_view what) {
  return Join(path, ", line " + std::to_string(line) + ": ", what, "");
}

void ReportPassedOver(std::string_view message) {
  // Once per process: a file read again (frames are decoded anew after idle
  // times) says nothing new.
  static std::mutex lock;
  static std::set<std::string, std::less<>> reported;
  const std::string text(message);
  {
    // The insert tests and records in one step under the lock, so of two threads with the same
    // message one goes on to write. The lock is released before the writing.
    const std::lock_guard<std::mutex> hold(lock);
    if (!reported.insert(text).second) return;
  }
  log::Write("damaged file passed over: %s", text.c_str());
  std::fprintf(stderr, "damaged file passed over: %s\n", text.c_str());
}

}  // namespace vux::file_message
