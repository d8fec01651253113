/*
 * Runs an external converter once for each numbered old save and swaps the result in.
 * ConvertOldSaves walks the save directory, and for each slot without a converted file it starts
 * the converter, waits for it with a time limit and hands its output to Install. The converter
 * writes to a ".partial" name, so a half-written file is never taken for a finished save. A failed
 * step throws inside that slot's try block, which deletes the partial file, notes the failure and
 * goes on with the next slot.
 */
#include "host/old_saves.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/ascii.h"
#include "base/os.h"

extern char** environ;

namespace vux::launcher {
namespace {

namespace fs = std::filesystem;

struct OldSlot {
  fs::path path;
  std::string slot;  // the digits as written
};

// Thrown inside one slot's conversion; the text is what the report says.
struct SlotFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool IsRegular(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Looks at the link itself, not its target, so a dangling symlink still counts as a name in use.
bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

void RemoveQuietly(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
}

// "007" becomes "7"; "000" has no other digit and becomes "0".
std::string WithoutLeadingZeros(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

// Compares the digits as text, so a slot number too long for an integer still sorts: after
// stripping zeros the shorter one is smaller, which puts "2" before "10". "07" and "7" tie and
// fall back to the raw text, "07" first, which keeps the order strict for std::sort.
bool SlotBefore(const OldSlot& a, const OldSlot& b) {
  const std::string x = WithoutLeadingZeros(a.slot);
  const std::string y = WithoutLeadingZeros(b.slot);
  if (x.size() != y.size()) return x.size() < y.size();
  if (x != y) return x < y;
  return a.slot < b.slot;
}

bool IsLeftOverPartial(const std::string& name) {
  return name.size() >= 14 && ascii::StartsWithNoCase(name, "save") && name.ends_with(".partial");
}

// Old slots sorted by number, left-over partial files deleted, and the names
// present (lower-cased) for the converted-file test.
std::vector<OldSlot> WalkSaveDirectory(const fs::path& directory, std::set<std::string>& names) {
  // The whole name must match in either case: "SAVE12.DAT" yields slot "12", while "save12.2.dat"
  // is ignored.
  static const std::regex kOldSlot("save([0-9]+)\\.dat", std::regex::ECMAScript | std::regex::icase);
  std::vector<OldSlot> slots;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    names.insert(ascii::ToLower(name));
    if (!IsRegular(entry.path())) continue;
    std::smatch match;
    if (IsLeftOverPartial(name)) RemoveQuietly(entry.path());
    else if (std::regex_match(name, match, kOldSlot)) slots.push_back({entry.path(), match[1].str()});
  }
  std::sort(slots.begin(), slots.end(), SlotBefore);
  return slots;
}

// Passes absolute paths and returns the child's pid, which the caller must hand to
// WaitForConverter so that the process is reaped.
pid_t StartConverter(const fs::path& converter, const OldSlot& slot, const fs::path& pack, const fs::path& partial) {
  std::vector<std::string> arguments = {fs::absolute(converter).string(), "save", fs::absolute(slot.path).string(),
                                        fs::absolute(pack).string(), fs::absolute(partial).string()};
  std::vector<char*> argv;
  // These pointers borrow the strings' own buffers, so `arguments` must be complete before this
  // loop and outlive the spawn call.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // posix_spawn finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) throw SlotFailure("cannot start converter");
  return child;
}

// Polls every 20 ms without blocking, so the time limit can be enforced. Returns the exit code; a
// child ended by a signal has none and counts as 1, a failure.
int WaitForConverter(pid_t child, int timeout_ms) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (done < 0) throw SlotFailure("converter wait failed");
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout_ms)) {
      kill(child, SIGKILL);
      // Blocks until the killed child is gone. This reaps it and ensures it no longer writes to
      // the partial file when the caller deletes that.
      waitpid(child, &status, 0);
      throw SlotFailure("converter timed out");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Finds a free name, because a rename would replace an existing file. If "save3.dat" is taken in
// legacy, it tries "save3.2.dat", then "save3.3.dat".
fs::path LegacyName(const fs::path& legacy, const fs::path& old_file, const std::string& base) {
  fs::path candidate = legacy / old_file.filename();
  for (int n = 2; Exists(candidate); ++n) candidate = legacy / (base + "." + std::to_string(n) + ".dat");
  return candidate;
}

bool MakeLegacyDirectory(const fs::path& legacy) {
  // An existing directory is no error here, so success is judged by the error code and not by the
  // return value.
  std::error_code error;
  fs::create_directories(legacy, error);
  return !error && fs::is_directory(legacy, error);
}

bool Rename(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

// Puts the converted save and the old file in place, or leaves everything as
// it was: the old file moves only once the converted save is installed, and a
// failed move takes the converted save back out.
fs::path Install(const fs::path& save_directory, const OldSlot& slot, const std::string& base,
                 const fs::path& partial, const fs::path& converted) {
  const fs::path legacy = save_directory / "legacy";
  // Everything that can fail without touching a save comes before the first rename.
  if (!MakeLegacyDirectory(legacy)) throw SlotFailure("cannot create the legacy directory");
  const fs::path legacy_name = LegacyName(legacy, slot.path, base);
  if (!Rename(partial, converted)) throw SlotFailure("cannot install the converted save");
  if (!Rename(slot.path, legacy_name)) {
    // A converted save left here would make the next run skip the slot. Back under its partial
    // name, it is deleted by ConvertOldSaves' handler; if even that rename fails, it is deleted
    // directly.
    if (!Rename(converted, partial)) RemoveQuietly(converted);
    throw SlotFailure("cannot move the old file to legacy/");
  }
  return legacy_name;
}

void Report(const std::function<void(const std::string&)>& report, const std::string& line) {
  if (report) report(line);
}

}  // namespace

bool MoveToLegacy(const fs::path& save_directory, const fs::path& old_file) {
  const fs::path legacy = save_directory / "legacy";
  if (!MakeLegacyDirectory(legacy)) return false;
  return Rename(old_file, LegacyName(legacy, old_file, old_file.stem().string()));
}

// Takes the resolved path only when it differs and is a directory. Otherwise the plain "savegames"
// path is returned, whether or not it exists.
fs::path SaveDirectory(const fs::path& game_directory) {
  const std::string wanted = (game_directory / "savegames").string();
  const std::string resolved = os::ResolvePath(wanted);
  std::error_code error;
  if (resolved != wanted && fs::is_directory(resolved, error)) return resolved;
  return wanted;
}

// A missing save directory gives an empty result. Slots that already have a converted file are
// skipped and appear in neither result list.
OldSaveResult ConvertOldSaves(const fs::path& save_directory, const fs::path& pack_directory,
                              const fs::path& converter, const std::function<void(const std::string&)>& report,
                              int timeout_ms) {
  OldSaveResult result;
  std::error_code error;
  if (!fs::is_directory(save_directory, error)) return result;
  std::set<std::string> names;
  const std::vector<OldSlot> slots = WalkSaveDirectory(save_directory, names);
  for (const OldSlot& slot : slots) {
    const std::string base = "save" + slot.slot;
    const std::string old_name = slot.path.filename().string();
    const fs::path converted = save_directory / (base + ".vux.save");
    // The set catches names that differ only in case, such as "SAVE3.VUX.SAVE". The second test
    // sees files made since the walk: if "SAVE1.DAT" and "save1.dat" both exist, the first one
    // converted blocks the other.
    if (names.count(ascii::ToLower(converted.filename().string())) != 0 || Exists(converted)) continue;
    const fs::path partial = save_directory / (base + ".vux.save.partial");
    // With any earlier partial file gone, the check after the run can only find what this
    // converter wrote.
    RemoveQuietly(partial);
    try {
      const int code = WaitForConverter(StartConverter(converter, slot, pack_directory, partial), timeout_ms);
      if (code != 0) throw SlotFailure("converter exit code " + std::to_string(code));
      if (!IsRegular(partial)) throw SlotFailure("converter produced no partial file");
      const fs::path legacy_name = Install(save_directory, slot, base, partial, converted);
      result.converted.push_back(old_name);
      Report(report, old_name + " -> " + converted.filename().string() + ", the old file in legacy/" +
                         legacy_name.filename().string());
    } catch (const std::exception& failure) {
      RemoveQuietly(partial);
      result.failed.push_back(old_name);
      Report(report, old_name + ": not converted, left in place: " + failure.what());
    }
  }
  return result;
}

}  // namespace vux::launcher
