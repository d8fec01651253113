// The fixture cache decides in one place whether a conversion kept by the
// suite's set-up program, or by this program, is up to date, and otherwise
// makes it: a stale, half-written or damaged entry is never read.
#include "convert_testsupport/fixture_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "testsupport/temp_dir.h"

namespace vux::testsupport {
namespace {

namespace fs = std::filesystem;

// A cache folder with two stand-in program files: the set-up's and the test
// program's own. `make` writes a conversion and counts its calls.
struct CacheFixture {
  TempDir dir;
  fs::path root = dir / "cache", setup = dir / "vux-shared-demo", own = dir / "tests";
  int made = 0;
  std::string content = "made by the set-up";

  CacheFixture() {
    WriteFile(setup, "set-up program");
    WriteFile(own, "test program");
  }

  MakeTree Make() {
    return [this](const fs::path& files, std::string& note, std::string&) {
      ++made;
      WriteFile(files / "sub" / "a.txt", content);
      WriteFile(files / "b.txt", "second file");
      note = "note " + std::to_string(made);
      return true;
    };
  }

  // The set-up's entry, as the suite's set-up test leaves it.
  fs::path SetUpEntry() {
    FixtureCache cache(root, setup, {});
    CachedTree tree;
    std::string error;
    EXPECT_TRUE(cache.Find("demo", "1", Make(), tree, error)) << error;
    content = "made by the test";
    return tree.files.parent_path();
  }
};

TEST(FixtureCache, TheSetUpsEntryIsReadOnlyWhenItsBuildAndEveryFileAreAsMade) {
  struct Case {
    const char* name;
    bool variable;  // VUX_SHARED_DEMO names the set-up program
    std::function<void(CacheFixture&, const fs::path& entry)> spoil;
    bool from_setup;
  };
  const Case cases[] = {
      {"up to date", true, [](CacheFixture&, const fs::path&) {}, true},
      {"no variable (a run outside ctest)", false, [](CacheFixture&, const fs::path&) {}, false},
      {"the set-up program relinked since",
       true,
       [](CacheFixture& f, const fs::path&) { WriteFile(f.setup, "set-up program, another build"); },
       false},
      {"half written: no entry file", true, [](CacheFixture&, const fs::path& entry) { fs::remove(entry / "entry"); },
       false},
      {"a file missing", true, [](CacheFixture&, const fs::path& entry) { fs::remove(entry / "files/b.txt"); },
       false},
      {"a file changed", true,
       [](CacheFixture&, const fs::path& entry) { WriteFile(entry / "files/sub/a.txt", "made by the sEt-up"); },
       false},
      {"a file added", true, [](CacheFixture&, const fs::path& entry) { WriteFile(entry / "files/c.txt", ""); },
       false},
      {"left by a killed set-up (never renamed)", true,
       [](CacheFixture&, const fs::path& entry) { fs::rename(entry, entry.string() + ".tmp123"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheFixture f;
    const fs::path entry = f.SetUpEntry();
    c.spoil(f, entry);
    FixtureCache cache(f.root, f.own, c.variable ? f.setup : fs::path());
    CachedTree tree;
    std::string error;
    ASSERT_TRUE(cache.Find("demo", "1", f.Make(), tree, error)) << error;
    EXPECT_EQ(tree.made, !c.from_setup);
    EXPECT_EQ(f.made, c.from_setup ? 1 : 2);
    EXPECT_EQ(ReadFile(tree.files / "sub/a.txt"), c.from_setup ? "made by the set-up" : "made by the test");
    EXPECT_EQ(tree.note, c.from_setup ? "note 1" : "note 2");
    EXPECT_EQ(tree.files.parent_path() == entry, c.from_setup);
  }
}

// This program's own entries: made once per build, found afterwards, made
// again after a relink (the older build's entry goes), replaced when
// damaged; a failed conversion keeps nothing.
TEST(FixtureCache, OwnEntriesAreMadeOncePerBuildOfTheProgram) {
  CacheFixture f;
  FixtureCache cache(f.root, f.own, {});
  CachedTree tree;
  FixtureInstall contents;
  std::string error;
  ASSERT_TRUE(cache.Find("demo", "1", f.Make(), tree, error, &contents)) << error;
  EXPECT_TRUE(tree.made);
  ASSERT_TRUE(cache.Find("demo", "1", f.Make(), tree, error, &contents)) << error;
  EXPECT_FALSE(tree.made);
  EXPECT_EQ(f.made, 1);
  ASSERT_EQ(contents.files.size(), 2u);
  EXPECT_EQ(std::string(contents.files["sub/a.txt"].begin(), contents.files["sub/a.txt"].end()), "made by the set-up");
  const fs::path first = tree.files.parent_path();

  WriteFile(first / "files/b.txt", "damaged");
  ASSERT_TRUE(cache.Find("demo", "1", f.Make(), tree, error)) << error;
  EXPECT_TRUE(tree.made);
  EXPECT_EQ(tree.files.parent_path(), first);
  EXPECT_EQ(ReadFile(first / "files/b.txt"), "second file");

  // Another variant of the same build stays; the relinked program's entry
  // replaces the older build's.
  ASSERT_TRUE(cache.Find("demo", "2", f.Make(), tree, error)) << error;
  const fs::path other_variant = tree.files.parent_path();
  WriteFile(f.own, "test program, relinked");
  ASSERT_TRUE(cache.Find("demo", "1", f.Make(), tree, error)) << error;
  EXPECT_TRUE(tree.made);
  EXPECT_EQ(f.made, 4);
  EXPECT_NE(tree.files.parent_path(), first);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(other_variant));

  const MakeTree fails = [](const fs::path& files, std::string&, std::string& message) {
    WriteFile(files / "half.txt", "x");
    message = "the encoder is missing";
    return false;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    error.clear();
    EXPECT_FALSE(cache.Find("failing", "1", fails, tree, error));
    EXPECT_EQ(error, "the encoder is missing");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(f.root)) {
    EXPECT_FALSE(entry.is_directory() && entry.path().filename().string().starts_with("tests.failing"))
        << entry.path();
  }
}

// Without a program file to key entries on, nothing is kept: each call makes
// the conversion for its process.
TEST(FixtureCache, NothingIsKeptWithoutAProgram) {
  CacheFixture f;
  FixtureCache cache(f.root, {}, {});
  CachedTree tree;
  std::string error;
  for (int call = 1; call <= 2; ++call) {
    ASSERT_TRUE(cache.Find("demo", "1", f.Make(), tree, error)) << error;
    EXPECT_TRUE(tree.made);
    EXPECT_EQ(f.made, call);
    EXPECT_EQ(ReadFile(tree.files / "b.txt"), "second file");
  }
  EXPECT_FALSE(fs::exists(f.root));
}

}  // namespace
}  // namespace vux::testsupport
