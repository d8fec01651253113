/*
 * Checks the two implementations of PackSink, one that keeps a pack in a directory and one that
 * keeps it in memory. The directory tests work below a TempDir and compare the sink's answers with
 * the disk itself, through ReadFile and Tree. They establish that a write replaces a file as a
 * whole by way of a temporary file and a rename, that a failed write leaves neither damage nor
 * leftovers, and that paths which would leave the root are refused by every operation taking part.
 */
#include "convert/pack_sink.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

// The span points into the caller's characters without copying them, so the text must outlive it.
// The string literals passed here do.
std::span<const std::uint8_t> View(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Every regular file below `root`, relative, sorted.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders are listed too, with a trailing slash, so a stray empty folder shows up in a
    // comparison as well as a stray file.
    out.push_back(fs::relative(entry.path(), root).generic_string() + (entry.is_directory() ? "/" : ""));
  }
  // Directory iteration has no defined order, so the list must be sorted before it can be
  // compared.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DirectorySinkTest, WritesReadsRemovesAndLists) {
  TempDir dir;
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir / "pack");
  std::string error;
  EXPECT_TRUE(sink->Files().empty());  // missing root
  ASSERT_TRUE(sink->WriteText("a/b/c.json", "first", error)) << error;
  ASSERT_TRUE(sink->WriteText("a/b/c.json", "second", error)) << error;
  ASSERT_TRUE(sink->WriteText("x.json", "", error)) << error;
  EXPECT_EQ(ReadFile(dir / "pack/a/b/c.json"), "second");
  // An empty file reads as an empty vector, which is distinct from the empty optional given for a
  // folder or a missing file below.
  EXPECT_EQ(sink->Read("x.json"), std::vector<std::uint8_t>());
  EXPECT_FALSE(sink->Read("a/b").has_value());
  EXPECT_FALSE(sink->Read("missing").has_value());
  // Removing a file that is not there counts as success, so a caller need not check for it first.
  EXPECT_TRUE(sink->Remove("missing"));

  std::vector<std::string> files = sink->Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a/b/c.json", "x.json"}));
  // No temporary files are left behind.
  EXPECT_EQ(Tree(dir / "pack"), (std::vector<std::string>{"a/", "a/b/", "a/b/c.json", "x.json"}));

  EXPECT_TRUE(sink->Remove("x.json"));
  EXPECT_FALSE(fs::exists(dir / "pack/x.json"));
  EXPECT_EQ(sink->Describe("x.json"), (dir / "pack" / "x.json").string());
}

TEST(DirectorySinkTest, LeftoversOfKilledWritesAreNoPackFiles) {
  TempDir dir;
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
  std::string error;
  ASSERT_TRUE(sink->WriteText("sprites/a.json", "a", error)) << error;
  // What a write killed between creating its temporary file and the rename leaves.
  dir.Write("sprites/a.json.tmp-2147480000-7", "half");
  dir.Write("pack.json.tmp-2147480000-8", "half");
  // Names ending in .tmp- and two numbers are left out of the listing, at the root as well as in a
  // subfolder.
  EXPECT_EQ(sink->Files(), (std::vector<std::string>{"sprites/a.json"}));
}

TEST(DirectorySinkTest, WritingOverADirectoryFailsWithTheFullPath) {
  TempDir dir;
  fs::create_directories(dir / "pack/images/screens");
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir / "pack");
  std::string error;
  // The content goes to a temporary file first, and it is the rename onto the existing folder that
  // fails. The tree check below shows that the temporary file is removed again.
  EXPECT_FALSE(sink->WriteText("images/screens", "png", error));
  EXPECT_EQ(error, (dir / "pack/images/screens").string() +
                       ": cannot write (cannot rename the temporary file: Is a directory)");
  EXPECT_EQ(Tree(dir / "pack"), (std::vector<std::string>{"images/", "images/screens/"}));

  // A folder of the path that is a file: named, with the system's reason.
  testsupport::WriteFile(dir / "pack/maps", std::string_view("file"));
  EXPECT_FALSE(sink->WriteText("maps/island1/color.png", "png", error));
  EXPECT_TRUE(error.starts_with((dir / "pack/maps/island1").string() + ": cannot create the folder (")) << error;
  // The system's wording is not fixed here; the brackets only have to hold some text.
  EXPECT_TRUE(error.ends_with(")") && !error.ends_with("()")) << error;
}

TEST(DirectorySinkTest, RefusesPathsThatLeaveThePack) {
  TempDir dir;
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir / "out/pack");
  fs::create_directories(dir / "out/pack/sub");
  // This file lies beside the pack, one level above its root, where a path that climbs out would
  // land: sub/../../x.json would become out/x.json. Comparing the whole of out/ at the end reveals
  // any such write.
  testsupport::WriteFile(dir / "out/keep.json", std::string_view("keep"));
  const char* cases[] = {"",       "/tmp/x.json", "../x.json",  "sub/../../x.json", "a//b.json", "./x.json",
                         "sub/.",  "sub/..",      "a\\b.json",  "..\\x.json",       "sub/",      "keep.json/.."};
  for (const char* path : cases) {
    std::string error;
    EXPECT_FALSE(sink->WriteText(path, "evil", error)) << path;
    EXPECT_EQ(error, std::string("unsafe pack path: ") + path);
    EXPECT_FALSE(sink->Remove(path)) << path;
    EXPECT_FALSE(sink->Read(path).has_value()) << path;
  }
  std::string error;
  // The explicit length of 11 keeps the NUL and what follows it in the view; built from the
  // literal alone, the view would end after "ok".
  EXPECT_FALSE(sink->WriteText(std::string_view("ok\0/../../x", 11), "evil", error));  // NUL cuts OS paths
  EXPECT_EQ(Tree(dir / "out"), (std::vector<std::string>{"keep.json", "pack/", "pack/sub/"}));
  EXPECT_EQ(ReadFile(dir / "out/keep.json"), "keep");
}

// A write that fails half-way (here: the file size limit) must leave the
// earlier file intact rather than truncated.
TEST(DirectorySinkTest, FailedWriteKeepsThePreviousFile) {
  TempDir dir;
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
  std::string error;
  ASSERT_TRUE(sink->WriteText("doc.json", "previous", error));

  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered, since a process may raise that again up to its hard limit
  // without special rights.
  small.rlim_cur = 4096;
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with "File too large" and the sink can report it.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string big(100000, 'x');
  const bool ok = sink->WriteText("doc.json", big, error);
  // The limit and the handler are restored before the result is checked, so a failing expectation
  // cannot leave them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(error, (dir / "doc.json").string() + ": cannot write (write failed: File too large)");
  EXPECT_EQ(ReadFile(dir / "doc.json"), "previous");
  EXPECT_EQ(Tree(dir.path()), (std::vector<std::string>{"doc.json"}));
}

// A file whose read fails half-way gives nothing rather than an exception or
// a short file; /proc/self/mem fails its first read at address 0.
TEST(DirectorySinkTest, FailedReadGivesNothing) {
  if (!fs::is_regular_file("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  std::unique_ptr<PackSink> sink = OpenDirectorySink("/proc/self");
  std::optional<std::vector<std::uint8_t>> bytes;
  EXPECT_NO_THROW(bytes = sink->Read("mem"));
  EXPECT_FALSE(bytes.has_value());
}

TEST(MemorySinkTest, KeepsFilesInByteOrder) {
  MemorySink sink;
  std::string error = "untouched";
  EXPECT_TRUE(sink.Write("b.json", View("1"), error));
  EXPECT_TRUE(sink.Write("B.json", View("2"), error));
  EXPECT_TRUE(sink.Write("b.json", View("3"), error));
  EXPECT_TRUE(sink.WriteText("a/x.png", "", error));
  EXPECT_EQ(error, "untouched");
  // Order is by byte value, so the capital B (0x42) comes before a (0x61) and b (0x62). The second
  // write to b.json replaced the first, so it is listed once.
  EXPECT_EQ(sink.Files(), (std::vector<std::string>{"B.json", "a/x.png", "b.json"}));
  EXPECT_EQ(sink.Read("b.json"), std::vector<std::uint8_t>{'3'});
  EXPECT_TRUE(sink.Remove("b.json"));
  EXPECT_TRUE(sink.Remove("b.json"));
  EXPECT_FALSE(sink.Read("b.json").has_value());
  EXPECT_EQ(sink.Describe("a/x.png"), "a/x.png");
}

}  // namespace
}  // namespace vux::convert
