/*
 * Runs the same create, append, read and remove sequence on the memory spool and the directory
 * spool, then checks what is special to each. The directory tests look at the real file names on
 * disk, at two spools sharing one directory, and at the cleanup when a spool is destroyed.
 */
#include "convert/spool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "directory_spool.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Views the characters without copying them, so the text must outlive the span; the calls here
// pass literals.
std::span<const std::uint8_t> View(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Sorted because directory iteration has no defined order. The directory must exist, or the
// iterator throws.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct SpoolKind {
  const char* name;
  // The memory spool ignores the path, which lets both kinds run through one loop.
  std::function<std::unique_ptr<Spool>(const fs::path&)> open;
};

std::vector<SpoolKind> Kinds() {
  return {{"memory", [](const fs::path&) { return OpenMemorySpool(); }},
          {"directory", [](const fs::path& dir) {
             std::string error;
             std::unique_ptr<Spool> spool = OpenDirectorySpool(dir, error);
             EXPECT_TRUE(spool) << error;
             return spool;
           }}};
}

TEST(SpoolTest, CreateAppendReadRemoveOnBothKinds) {
  for (const SpoolKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // Declared before the spool, so the spool is destroyed first and can still remove its files
    // from an existing directory.
    TempDir dir;
    std::unique_ptr<Spool> spool = kind.open(dir / "spool");
    std::uint8_t one[1], four[4];
    // Names that were never created: appending and reading fail, and removing must do no harm.
    EXPECT_FALSE(spool->Append("never", View("x")));
    EXPECT_FALSE(spool->Read("never", 0, one));
    spool->Remove("never");

    ASSERT_TRUE(spool->Create("cabinet-17"));
    ASSERT_TRUE(spool->Append("cabinet-17", View("0123")));
    ASSERT_TRUE(spool->Append("cabinet-17", View("4567")));
    EXPECT_TRUE(spool->Read("cabinet-17", 4, four));  // ends exactly at the end
    EXPECT_EQ(std::string(four, four + 4), "4567");
    // The file holds 8 bytes and 5 + 4 = 9. A read that does not fit fails as a whole, and it must
    // not block the next one.
    EXPECT_FALSE(spool->Read("cabinet-17", 5, four));  // one byte further
    EXPECT_TRUE(spool->Read("cabinet-17", 2, four));   // reads again after a failure
    EXPECT_EQ(std::string(four, four + 4), "2345");
    ASSERT_TRUE(spool->Append("cabinet-17", View("89")));  // appends after reads
    EXPECT_TRUE(spool->Read("cabinet-17", 6, four));
    EXPECT_EQ(std::string(four, four + 4), "6789");

    ASSERT_TRUE(spool->Create("cabinet-17"));  // truncates
    EXPECT_FALSE(spool->Read("cabinet-17", 0, one));
    ASSERT_TRUE(spool->Append("cabinet-17", View("z")));
    EXPECT_TRUE(spool->Read("cabinet-17", 0, one));
    EXPECT_EQ(one[0], 'z');

    spool->Remove("cabinet-17");
    EXPECT_FALSE(spool->Read("cabinet-17", 0, one));
    EXPECT_FALSE(spool->Append("cabinet-17", View("z")));
  }
}

TEST(SpoolTest, OnlyAMemorySpoolOffersItsFilesToNewReaders) {
  TempDir dir;
  std::unique_ptr<Spool> memory = OpenMemorySpool();
  ASSERT_TRUE(memory->Create("a"));
  EXPECT_TRUE(memory->Has("a"));
  EXPECT_FALSE(memory->Has("b"));
  std::string error;
  std::unique_ptr<Spool> directory = OpenDirectorySpool(dir.path(), error);
  ASSERT_TRUE(directory->Create("a"));
  // A directory spool answers no even for a file it has just created itself.
  EXPECT_FALSE(directory->Has("a"));
}

TEST(DirectorySpoolTest, NamesFilesByARandomPrefixAndLeavesNothingBehind) {
  TempDir dir;
  const fs::path spool_dir = dir / "nested/spool";
  std::string error;
  {
    std::unique_ptr<Spool> first = OpenDirectorySpool(spool_dir, error);
    // Both spools use one directory and the same logical name, so only their differing prefixes
    // keep the files apart.
    std::unique_ptr<Spool> second = OpenDirectorySpool(spool_dir, error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_FALSE(fs::exists(spool_dir));  // created by the first Create only
    ASSERT_TRUE(first->Create("cabinet-17"));
    ASSERT_TRUE(first->Append("cabinet-17", View("first")));
    ASSERT_TRUE(first->Create("cabinet-3"));
    ASSERT_TRUE(second->Create("cabinet-17"));
    ASSERT_TRUE(second->Append("cabinet-17", View("second")));

    std::vector<std::string> names = Names(spool_dir);
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
      EXPECT_TRUE(name.starts_with("spool-")) << name;
      // The search starts after the 6 characters of "spool-" and takes the first dash, since the
      // logical name has a dash too. "spool-123-cabinet-17" splits into 123 and cabinet-17.
      const std::size_t dash = name.find('-', 6);
      ASSERT_NE(dash, std::string::npos);
      EXPECT_EQ(name.substr(6, dash - 6).find_first_not_of("0123456789"), std::string::npos) << name;
      EXPECT_TRUE(name.substr(dash + 1) == "cabinet-17" || name.substr(dash + 1) == "cabinet-3") << name;
    }
    std::uint8_t five[5];
    ASSERT_TRUE(first->Read("cabinet-17", 0, five));
    EXPECT_EQ(std::string(five, five + 5), "first");
    // Destroying a spool removes its own files only: of three, the two of the first spool remain.
    // When the scope ends those go as well, while the directory stays.
    second.reset();
    EXPECT_EQ(Names(spool_dir).size(), 2u);
  }
  EXPECT_TRUE(fs::is_directory(spool_dir));
  EXPECT_TRUE(Names(spool_dir).empty());
}

TEST(DirectorySpoolTest, RefusesToStartWithoutRandomBytes) {
  TempDir dir;
  dir.Write("two-bytes", std::string_view("ab"));
  // Neither a missing device nor one with just two bytes will do. The call returns null and names
  // the device instead of falling back to predictable names.
  for (const fs::path& device : {dir / "missing", dir / "two-bytes"}) {
    std::string error;
    EXPECT_EQ(detail::OpenDirectorySpool(dir / "spool", device, error), nullptr);
    EXPECT_EQ(error, "cannot read " + device.string() + " for the spool's file names");
  }
}

}  // namespace
}  // namespace vux::convert
