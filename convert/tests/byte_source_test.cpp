/*
 * Checks how files are found and read through a ByteSource, with the in-memory source and a
 * directory on disk held to the same results. FindFile resolves a path by listing one directory
 * after another, Read fills a whole span or fails, and ReadAll and ReadBoundedFile put a size
 * limit in front of the reading. TempDir provides real directories, so the disk cases also meet
 * the system's own error texts.
 */
#include "convert/byte_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "convert_testsupport/fixture_install.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::Bytes;
using testsupport::TempDir;

// Takes the characters as raw bytes without a terminating zero, so Text("abc") is three bytes
// long.
std::vector<std::uint8_t> Text(std::string_view s) { return {s.begin(), s.end()}; }

// The result is the stored spelling and not the one asked for: maps/beach.map gives
// Maps/Beach.MAP. Callers can therefore pass it on to a source that tells upper and lower case
// apart.
TEST(FindFileTest, ResolvesComponentByComponentWithoutAsciiCase) {
  MemorySource source;
  // Byte order lists "DATA" before "data".
  source.Add("DATA/x.bin", Text("upper"));
  source.Add("data/x.bin", Text("lower"));
  source.Add("Maps/Beach.MAP", Text("m"));
  source.Add("Maps/\xC9t\xE9.txt", Text("e"));
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  } cases[] = {
      {"", ""},
      {"data/x.bin", "data/x.bin"},   // an exact match wins wherever it stands
      {"Data/X.BIN", "DATA/x.bin"},   // else the first folded match in listing order
      {"maps/beach.map", "Maps/Beach.MAP"},
      {"maps/", "Maps"},              // a trailing '/' is accepted
      {"/maps", std::nullopt},        // empty components match nothing
      {"maps//beach.map", std::nullopt},
      {"maps/beach.map/more", std::nullopt},  // below a file
      {"maps/\xE9t\xE9.txt", std::nullopt},   // only A to Z fold
      {"maps/missing", std::nullopt},
      {"maps\\beach.map", std::nullopt},      // a backslash is an ordinary byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFile(source, c.path), c.expected) << c.path;
  }
}

// The first two lookups differ in case from the files on disk, so where the file system tells case
// apart they succeed only through the directory listings.
TEST(FindFileTest, WorksOnTheFixtureInstallationOnDisk) {
  TempDir dir;
  testsupport::DefaultFixtureInstall().Write(dir.path());
  std::unique_ptr<ByteSource> source = OpenDirectorySource(dir.path());
  EXPECT_EQ(FindFile(*source, "data/script/gameparameters.pis"), "Data/Script/GameParameters.pis");
  EXPECT_EQ(FindFile(*source, "MIRTAVALE.EXE"), "Mirtavale.exe");
  EXPECT_EQ(FindFile(*source, "data/sprites/nothing.hdr"), std::nullopt);
}

// A memory source is given files alone, and its directories exist as prefixes of their paths:
// adding a/b/c.txt brings in a and a/b. The root can be listed even when there are no files.
TEST(MemorySourceTest, ListsDirectoriesImpliedByPaths) {
  MemorySource empty;
  ASSERT_TRUE(empty.List("").has_value());
  EXPECT_TRUE(empty.List("")->empty());
  EXPECT_FALSE(empty.List("a").has_value());

  MemorySource source;
  source.Add("a/b/c.txt", Text("abc"));
  source.Add("a/b/d.txt", Text("abd"));
  source.Add("a/e.txt", Text("ae"));
  // Dereferences the listing unchecked, so it may be called just for directories that exist.
  auto names = [&](std::string_view dir) {
    std::vector<std::pair<std::string, bool>> out;
    // Held in a variable because, before C++23, a loop directly over *source.List(dir) would walk
    // a vector whose optional is already destroyed.
    const std::optional<std::vector<DirEntry>> entries = source.List(dir);
    for (const DirEntry& e : *entries) out.emplace_back(e.name, e.is_directory);
    return out;
  };
  using V = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(names(""), (V{{"a", true}}));
  EXPECT_EQ(names("a"), (V{{"b", true}, {"e.txt", false}}));
  EXPECT_EQ(names("a/b"), (V{{"c.txt", false}, {"d.txt", false}}));
  EXPECT_FALSE(source.List("a/b/c.txt").has_value());
  // The text a/b/c is a prefix of a/b/c.txt but no directory, so a match has to end at a '/'.
  EXPECT_FALSE(source.List("a/b/c").has_value());
  EXPECT_FALSE(source.Size("a/b").has_value());
  EXPECT_EQ(source.Size("a/b/c.txt"), 3u);
}

// Both plain sources answer reads the same way.
TEST(ByteSourceTest, ReadsFillTheWholeSpanOrFail) {
  TempDir dir;
  dir.Write("f.bin", std::string_view("0123456789"));
  MemorySource memory;
  memory.Add("f.bin", Text("0123456789"));
  std::unique_ptr<ByteSource> disk = OpenDirectorySource(dir.path());
  for (const ByteSource* source : std::vector<const ByteSource*>{&memory, disk.get()}) {
    std::uint8_t four[4];
    // Offset 6 plus 4 bytes ends exactly at the file's 10 bytes. Offset 7 would need an eleventh
    // byte, and that is a failure, not a shorter read.
    EXPECT_TRUE(source->Read("f.bin", 6, four));
    EXPECT_EQ(std::string(four, four + 4), "6789");
    EXPECT_FALSE(source->Read("f.bin", 7, four));
    EXPECT_TRUE(source->Read("f.bin", 10, std::span<std::uint8_t>()));  // empty span at the end
    EXPECT_TRUE(source->Read("f.bin", 0, four));                        // after a failed read
    EXPECT_EQ(std::string(four, four + 4), "0123");
    EXPECT_FALSE(source->Read("g.bin", 0, four));
    EXPECT_EQ(source->ReadAll("f.bin"), Text("0123456789"));
    EXPECT_FALSE(source->ReadAll("g.bin").has_value());
  }
  EXPECT_EQ(disk->Describe("f.bin"), (dir.path() / "f.bin").string());
  EXPECT_EQ(disk->Describe(""), dir.path().string());
  EXPECT_FALSE(disk->Size("").has_value());  // a directory has no size
  // Opening a directory that does not exist still returns a source; the absence shows when it is
  // listed.
  EXPECT_FALSE(OpenDirectorySource(dir / "missing")->List("").has_value());
}

// Both threads share one source, so the reading position in one file must not disturb the other.
TEST(ByteSourceTest, ConcurrentReadsOfDifferentFilesStayApart) {
  TempDir dir;
  std::vector<std::uint8_t> a(1 << 16), b(1 << 16);
  // The factors give each file its own pattern, 0, 7, 14 against 1, 14, 27, so a piece that came
  // from the other file is noticed.
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<std::uint8_t>(i * 7);
    b[i] = static_cast<std::uint8_t>(i * 13 + 1);
  }
  dir.Write("a.bin", a);
  dir.Write("b.bin", b);
  std::unique_ptr<ByteSource> source = OpenDirectorySource(dir.path());
  auto reader = [&](const char* path, const std::vector<std::uint8_t>& expected, bool& ok) {
    ok = true;
    std::uint8_t piece[257];
    // A step of 97 with pieces of 257 bytes makes the reads overlap, and the bound keeps the last
    // piece whole.
    for (std::uint64_t offset = 0; offset + sizeof piece <= expected.size(); offset += 97) {
      if (!source->Read(path, offset, piece) || std::memcmp(piece, expected.data() + offset, sizeof piece) != 0) {
        ok = false;
      }
    }
  };
  bool ok_a = false, ok_b = false;
  // std::thread copies its arguments; std::ref is what lets the thread write to this flag. It is
  // read only after join.
  std::thread t1(reader, "a.bin", std::cref(a), std::ref(ok_a));
  std::thread t2(reader, "b.bin", std::cref(b), std::ref(ok_b));
  t1.join();
  t2.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);
}

// A source whose Size comes from outside data (a cabinet header) must not
// make ReadAll allocate whatever it says.
class HugeSource : public MemorySource {
 public:
  // 1 TiB, so a reader that allocated before comparing with its limit would ask for all of it.
  std::optional<std::uint64_t> Size(std::string_view) const override { return std::uint64_t{1} << 40; }
  bool Read(std::string_view, std::uint64_t, std::span<std::uint8_t>) const override {
    ADD_FAILURE() << "ReadAll must refuse before reading";
    return false;
  }
};

TEST(ByteSourceTest, ReadAllRefusesSizesAboveItsCap) {
  HugeSource source;
  EXPECT_FALSE(source.ReadAll("movie.mpg").has_value());
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(ReadBoundedFile(source, "movie.mpg", 1 << 20, bytes, error));
  EXPECT_EQ(error, "movie.mpg: larger than 1048576 bytes");
}

TEST(ReadBoundedFileTest, CapsAndMessagesForSourcesAndFiles) {
  TempDir dir;
  dir.Write("ten.bin", std::string_view("0123456789"));
  dir.Write("empty.bin", std::string_view());
  dir.Write("sub/x.bin", std::string_view("x"));
  MemorySource memory;
  memory.Add("ten.bin", Text("0123456789"));
  memory.Add("empty.bin", {});
  memory.Add("sub/x.bin", Text("x"));
  std::unique_ptr<ByteSource> disk = OpenDirectorySource(dir.path());

  // "<d>" stands for how the reader names the file: the memory source by its
  // name, the directory source and the file system by the full path. A source
  // says why it cannot read where the system told it.
  struct Case {
    const char* file;
    // Inclusive: ten bytes pass with a cap of 10 and fail with 9, and an empty file passes with a
    // cap of 0.
    std::uint64_t cap;
    bool ok;
    std::size_t size;
    const char* memory_error;
    const char* directory_error;
    const char* file_error;
  } cases[] = {
      {"ten.bin", 10, true, 10, "", "", ""},
      {"ten.bin", 9, false, 0, "<d>: larger than 9 bytes", "<d>: larger than 9 bytes",
       "<d>: cannot open (larger than 9 bytes)"},
      {"empty.bin", 0, true, 0, "", "", ""},
      {"missing.bin", 100, false, 0, "cannot read <d>", "cannot read <d> (No such file or directory)",
       "<d>: cannot open (No such file or directory)"},
      // A directory is no file, whatever size it reports.
      {"sub", 1 << 20, false, 0, "cannot read <d>", "cannot read <d> (not a regular file)",
       "<d>: cannot open (not a regular file)"},
  };
  // Puts the reader's name for the file in place of the three characters <d>; a message without
  // them stays as it is.
  auto expected_error = [](std::string message, const std::string& desc) {
    if (const std::size_t at = message.find("<d>"); at != std::string::npos) message.replace(at, 3, desc);
    return message;
  };
  for (const Case& c : cases) {
    const struct {
      const ByteSource* source;
      const char* error;
    } sources[] = {{&memory, c.memory_error}, {disk.get(), c.directory_error}};
    for (const auto& s : sources) {
      // Both outputs start with leftovers. A success has to replace the bytes and not append to
      // them, and a failure has to leave the vector empty and overwrite the message.
      std::vector<std::uint8_t> bytes = Bytes({1, 2, 3});
      std::string error = "stale";
      EXPECT_EQ(ReadBoundedFile(*s.source, c.file, c.cap, bytes, error), c.ok) << c.file << " cap " << c.cap;
      EXPECT_EQ(bytes.size(), c.size);
      if (!c.ok) {
        EXPECT_EQ(error, expected_error(s.error, s.source->Describe(c.file)));
      }
    }
    std::vector<std::uint8_t> bytes = Bytes({1, 2, 3});
    std::string error;
    const std::filesystem::path path = dir / c.file;
    // The overload for a plain path goes through the same table, but puts the reason for a refusal
    // behind "cannot open".
    EXPECT_EQ(ReadBoundedFile(path, c.cap, bytes, error), c.ok) << c.file << " cap " << c.cap;
    EXPECT_EQ(bytes.size(), c.size);
    if (!c.ok) {
      EXPECT_EQ(error, expected_error(c.file_error, path.string()));
    }
  }
}

}  // namespace
}  // namespace vux::convert
