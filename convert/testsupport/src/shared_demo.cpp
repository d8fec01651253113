/*
 * Lets test processes share one converted demo instead of each importing it again. WriteSharedDemo
 * builds the directory and finishes by writing a stamp with the program's build and the keys of
 * both installs. FindSharedDemo finds the directory through an environment variable and accepts it
 * only while the stamp matches the program file. The two readers then use it if their keys match
 * and otherwise return false, so that the caller can do the work itself.
 */
#include "convert_testsupport/shared_demo.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "convert/exe_resources.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_harness_resort.h"
#include "convert_testsupport/fixture_import.h"
#include "fixture_cache.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {
namespace {

namespace fs = std::filesystem;

constexpr char kStampMagic[] = "vux-shared-demo 1";

struct Stamp {
  std::string program, build, demo_key, harness_key;
};

// The size and modification time of a program file: they change whenever it
// is relinked. False when it cannot be read.
bool ProgramBuild(const fs::path& program, std::string& build) {
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return false;
  // The nanoseconds tell apart two links within the same second that give the same size.
  build = std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  return true;
}

// Leaves the caller's stamp untouched unless the first line matches and all four fields are
// present.
bool ReadStamp(const fs::path& file, Stamp& stamp) {
  std::ifstream in(file);
  std::string magic;
  if (!std::getline(in, magic) || magic != kStampMagic) return false;
  Stamp read;
  std::string field, value;
  // The field name ends at white space and the value takes the rest of the line, so a program path
  // may contain spaces. Unknown fields are skipped.
  while (in >> field && std::getline(in >> std::ws, value)) {
    if (field == "program") read.program = value;
    if (field == "build") read.build = value;
    if (field == "demo") read.demo_key = value;
    if (field == "harness") read.harness_key = value;
  }
  if (read.program.empty() || read.build.empty() || read.demo_key.empty() || read.harness_key.empty()) return false;
  stamp = read;
  return true;
}

// A stamp whose program is still the build that wrote it.
bool CurrentStamp(const fs::path& file, Stamp& stamp) {
  std::string build;
  return ReadStamp(file, stamp) && ProgramBuild(stamp.program, build) && build == stamp.build;
}

// Returns null if the variable is unset or empty, the stamp is not current or the media note
// cannot be opened.
std::unique_ptr<SharedDemo> LoadSharedDemo() {
  const char* root = std::getenv(kSharedDemoVariable);
  if (root == nullptr || *root == '\0') return nullptr;
  Stamp stamp;
  auto shared = std::make_unique<SharedDemo>();
  shared->root = root;
  if (!CurrentStamp(shared->root / "stamp", stamp)) return nullptr;
  shared->demo_key = stamp.demo_key;
  shared->harness_key = stamp.harness_key;
  std::ifstream note(shared->root / "demo" / "media-note.txt", std::ios::binary);
  if (!note) return nullptr;
  std::stringstream text;
  text << note.rdbuf();
  shared->media_note = text.str();
  return shared;
}

}  // namespace

// Loads once per process and keeps the result, null included, so later changes to the variable or
// the directory go unnoticed.
const SharedDemo* FindSharedDemo() {
  static const std::unique_ptr<SharedDemo> shared = LoadSharedDemo();
  return shared.get();
}

// Collects the files in a local install first, so both outputs stay as they were when it returns
// false.
bool ReadSharedDemoInstall(FixtureInstall& install, std::string& media_note) {
  const SharedDemo* shared = FindSharedDemo();
  if (shared == nullptr) return false;
  FixtureInstall read;
  std::error_code ec;
  const fs::path root = shared->installation();
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream file(it->path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) return false;
    // Keys are paths relative to the root with forward slashes, the form the fixtures use, so that
    // InstallKey can match.
    read.files.emplace(fs::relative(it->path(), root, ec).generic_string(), std::move(bytes));
  }
  // Every file as the set-up wrote it, or none at all.
  if (ec || InstallKey(read) != shared->demo_key) return false;
  install = std::move(read);
  media_note = shared->media_note;
  return true;
}

// Picks the demo or the harness pack by install key; an unknown key returns false before the
// target is touched.
bool CopySharedPack(const std::string& key, const fs::path& pack) {
  const SharedDemo* shared = FindSharedDemo();
  if (shared == nullptr) return false;
  fs::path from;
  if (key == shared->demo_key) from = shared->pack();
  if (key == shared->harness_key) from = shared->harness_pack();
  if (from.empty()) return false;
  std::error_code ec;
  const bool existed = fs::exists(pack, ec);
  fs::create_directories(pack, ec);
  if (!ec) fs::copy(from, pack, fs::copy_options::recursive, ec);
  if (!ec) return true;
  // Left as it was found, for the caller's own import.
  fs::remove_all(pack, ec);
  if (existed) fs::create_directories(pack, ec);
  return false;
}

// Returns true with converted false when the existing directory can be reused, and true with
// converted true after a rebuild. On failure error holds the reason.
bool WriteSharedDemo(const fs::path& root, bool& converted, std::string& error) {
  converted = false;
  // This process makes what the others read.
  ::unsetenv(kSharedDemoVariable);
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  Stamp stamp;
  if (ec || !ProgramBuild(program, stamp.build)) {
    error = "cannot read the running program's file";
    return false;
  }
  stamp.program = program.string();
  const fs::path stamp_file = root / "stamp";
  Stamp written;
  // The stamp must also name this program: one left by another program is rebuilt even if that
  // program has not changed.
  if (CurrentStamp(stamp_file, written) && written.program == stamp.program) return true;

  // The stamp goes first, so a run that stops halfway leaves no stamp to vouch for incomplete
  // directories.
  fs::remove(stamp_file, ec);
  fs::remove_all(root / "demo", ec);
  fs::remove_all(root / "harness", ec);
  const fs::path demo = root / "demo";
  std::string note;
  const FixtureInstall install = DemoResortInstall(&note);
  const convert::MemorySource source = InstallSource(install);
  install.Write(demo / "installation");
  WriteFile(demo / "media-note.txt", note);
  if (!ImportFixtureInstall(source, demo / "pack", error)) return false;
  std::unique_ptr<convert::PackSink> resources = convert::OpenDirectorySink(demo / "remaster");
  int count = 0;
  if (!convert::ConvertResources(source, *resources, count, error)) return false;
  const FixtureInstall harness = HarnessResortInstall();
  if (!ImportFixtureInstall(InstallSource(harness), root / "harness" / "pack", error)) return false;

  // The keys come from the installs in memory; ReadSharedDemoInstall later compares the files on
  // disk with the demo key.
  stamp.demo_key = InstallKey(install);
  stamp.harness_key = InstallKey(harness);
  // Written under another name and then renamed within the same directory, so a reader does not
  // meet a half-written stamp. This comes last, once both packs are in place.
  const fs::path temporary = root / "stamp.tmp";
  WriteFile(temporary, std::string(kStampMagic) + "\nprogram " + stamp.program + "\nbuild " + stamp.build +
                           "\ndemo " + stamp.demo_key + "\nharness " + stamp.harness_key + "\n");
  fs::rename(temporary, stamp_file, ec);
  if (ec) {
    error = "cannot write " + stamp_file.string() + ": " + ec.message();
    return false;
  }
  converted = true;
  return true;
}

}  // namespace vux::testsupport
