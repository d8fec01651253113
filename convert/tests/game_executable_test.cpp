/*
 * Checks that ReadGameExecutable finds the executable whatever the case of its name, hands back
 * its path and bytes, and refuses a missing file, a directory or an oversized file with an exact
 * message. Each table row fills its own temporary directory, which is opened as a ByteSource and
 * read. The success flag, the error text and the outputs are then compared.
 */
#include "convert/game_executable.h"

#include <gtest/gtest.h>

#include <functional>

#include "convert/byte_source.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;

TEST(GameExecutable, ReadsThroughTheCappedReader) {
  struct Case {
    const char* name;
    std::function<void(const testsupport::TempDir&)> make;
    bool ok;
    std::string message;  // with "<dir>" for the directory's description
  };
  const std::vector<Case> cases = {
      {"any case", [](const auto& d) { d.Write("MIRTAVALE.EXE", "MZ"); }, true, ""},
      {"missing", [](const auto& d) { d.Write("other.exe", "MZ"); }, false, "Mirtavale.exe not found in <dir>"},
      {"a directory", [](const auto& d) { d.Write("Mirtavale.exe/x", ""); }, false,
       "cannot read <dir>/Mirtavale.exe (not a regular file)"},
      {"one byte above the cap",
       [](const auto& d) {
         d.Write("Mirtavale.exe", "");
         fs::resize_file(d / "Mirtavale.exe", kGameExecutableCap + 1);  // sparse: never read
       },
       false, "<dir>/Mirtavale.exe: larger than 67108864 bytes"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    c.make(dir);
    std::unique_ptr<ByteSource> source = OpenDirectorySource(dir.path());
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(ReadGameExecutable(*source, path, bytes, error), c.ok) << c.name;
    std::string expected = c.message;
    // The directory differs from run to run, so the five-character placeholder is swapped for the
    // source's own description. The empty message of the passing row has no placeholder and stays
    // empty.
    if (const std::size_t at = expected.find("<dir>"); at != std::string::npos) {
      expected.replace(at, 5, source->Describe(""));
    }
    EXPECT_EQ(error, expected) << c.name;
    if (c.ok) {
      // The path keeps the spelling found on disk, not the one the messages use.
      EXPECT_EQ(path, "MIRTAVALE.EXE");
      EXPECT_EQ(bytes.size(), 2u);
    } else {
      EXPECT_TRUE(bytes.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace vux::convert
