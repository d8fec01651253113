// The fixture cabinets held against Debian's `unshield`, an independent reader
// of InstallShield cabinets: it must accept them as real cabinets, and list
// and extract the same files with the same bytes as our reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "base/codepage.h"
#include "convert/cabinet.h"
#include "convert_testsupport/fixture_install.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;
using testsupport::CabinetFixtureFile;
using testsupport::TempDir;

std::vector<std::uint8_t> Text(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

CabinetFixtureFile File(std::string directory, std::string name, std::vector<std::uint8_t> bytes, bool compressed,
                        std::uint16_t volume = 1, std::string group = "Program Files") {
  CabinetFixtureFile f;
  f.directory = std::move(directory);
  f.name = std::move(name);
  f.bytes = std::move(bytes);
  f.compressed = compressed;
  f.volume = volume;
  f.group = std::move(group);
  return f;
}

// Stored and deflated files (one over several chunks), three volumes, nested
// folders, empty files of both kinds, mixed case, Windows-1252 names, two
// groups, and entries unshield skips as we do (invalid) or lists not at all
// (beside the cabinet).
std::vector<CabinetFixtureFile> MixedFiles() {
  std::vector<CabinetFixtureFile> files;
  files.push_back(File("Data\\Sprites", "MVSprite.HDR", Text(std::string(5000, 's')), true));
  files.push_back(File("Data\\Sprites", "mvsprite.dat", Noise(100000, 1), true));
  files.push_back(File("Data\\Sprites", "Big.dat", Noise(70000, 2), false));
  files.back().chunk_input = 4000;
  files.push_back(File("Data", "Empty.bin", {}, false));
  files.push_back(File("Data", "EmptyDeflated.bin", {}, true));
  files.push_back(File("Data", "never.bin", Text("invalid"), true));
  files.back().invalid = true;
  files.push_back(File("", "ReadMe.TXT", Text("Mirtavale\r\n"), false));
  files.push_back(File("Data\\Texte", "\xC9t\xE9 \xE0 la plage.txt", Text("\xE9t\xE9"), true, 2));
  files.push_back(File("Donn\xE9" "es\\Caf\xE9", "Men\xFC.ini", Text("[Men\xFC]"), false, 2));
  files.push_back(File("Setup", "setup.ini", Text("[Setup]"), true, 3, "Setup Files"));
  files.push_back(File("Setup", "last.bin", Noise(300, 3), false, 3, "Setup Files"));
  files.push_back(File("", "Mirtavale.exe", Text("MZ"), false, 1, "Setup Files"));
  files.back().beside_cabinet = true;
  return files;
}

// Names that are odd but safe: a backslash inside a file name, a directory
// with a trailing backslash.
std::vector<CabinetFixtureFile> OddNames() {
  std::vector<CabinetFixtureFile> files;
  files.push_back(File("Data\\", "f.txt", Text("trailing"), false));
  files.push_back(File("Data", "sub\\file.txt", Text("inner"), true));
  files.push_back(File("Data", "z.txt", Text("last"), false));
  return files;
}

// The installation as it lies on the CD (the executable beside the cabinet).
std::vector<CabinetFixtureFile> InstallationFiles() {
  std::vector<CabinetFixtureFile> files;
  for (const auto& [path, bytes] : testsupport::DefaultFixtureInstall().files) {
    const std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash);
    std::replace(directory.begin(), directory.end(), '/', '\\');
    files.push_back(File(directory, path.substr(slash + 1), bytes, files.size() % 2 == 0));
  }
  return files;
}

struct Outcome {
  int code = -1;
  std::string out;
};

Outcome Unshield(const fs::path& work, const std::string& arguments) {
  const std::string command = "cd '" + work.string() + "' && unshield " + arguments + " >unshield.out 2>&1";
  const int status = std::system(command.c_str());
  Outcome run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = testsupport::ReadFile(work / "unshield.out");
  return run;
}

// unshield prints names byte for byte from the header (Windows-1252) with
// backslashes; ours are UTF-8 with '/'.
std::string AsOurs(std::string_view unshield_path) {
  std::string path = code_page::Utf16ToUtf8(code_page::Widen(unshield_path));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// "group/path size" for every file of "unshield l".
std::vector<std::string> UnshieldListing(const std::string& out) {
  static const std::regex line(R"(^ +(\d+)  (.*)$)");
  std::vector<std::string> listed;
  std::istringstream lines(out);
  std::string text;
  std::smatch match;
  while (std::getline(lines, text)) {
    if (std::regex_match(text, match, line)) listed.push_back(AsOurs(match[2].str()) + " " + match[1].str());
  }
  return listed;
}

// What "unshield -R x" wrote below `root`: the path below the group's
// directory (the group itself is compared by the listing) and the bytes.
std::map<std::string, std::vector<std::uint8_t>> UnshieldExtracted(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> extracted;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), root).string();
    extracted[AsOurs(relative.substr(relative.find('/') + 1))] = testsupport::ReadFileBytes(entry.path());
  }
  return extracted;
}

TEST(CabinetUnshieldTest, ListsAndExtractsTheFixtureCabinetsAsWeDo) {
  ASSERT_EQ(Unshield(fs::temp_directory_path(), "-V").code, 0)
      << "unshield is not installed; scripts/install-deps.sh installs it";
  const struct {
    const char* name;
    std::vector<CabinetFixtureFile> files;
  } cases[] = {{"mixed", MixedFiles()}, {"odd names", OddNames()}, {"installation", InstallationFiles()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testsupport::BuildCabinetFixture(c.files).Write(dir / "cd");
    std::string error;
    std::optional<Cabinet> cabinet = Cabinet::Open(dir / "cd/data1.hdr", error);
    ASSERT_TRUE(cabinet) << error;

    // unshield lists what lies in the cabinet: not the files beside it.
    std::vector<std::string> listed;
    std::map<std::string, std::vector<std::uint8_t>> extracted;
    for (const CabinetFile& file : cabinet->files) {
      if (file.offset == 0) continue;
      listed.push_back(file.group + "/" + file.path + " " + std::to_string(file.expanded_size));
      ASSERT_TRUE(file.HasSafePath()) << file.path;
      ASSERT_TRUE(cabinet->ExtractToMemory(file, extracted[file.path], error, 1 << 20)) << error;
    }
    ASSERT_FALSE(listed.empty());

    const Outcome list = Unshield(dir / "cd", "l data1.hdr");
    ASSERT_EQ(list.code, 0) << list.out;
    EXPECT_EQ(UnshieldListing(list.out), listed) << list.out;

    // -R: names byte for byte, as the header has them.
    const Outcome extract = Unshield(dir / "cd", "-R -d ../out x data1.hdr");
    ASSERT_EQ(extract.code, 0) << extract.out;
    EXPECT_EQ(UnshieldExtracted(dir / "out"), extracted) << extract.out;
  }
}

}  // namespace
}  // namespace vux::convert
