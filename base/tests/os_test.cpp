/*
 * Exercises the operating system layer against real files: path lookup without regard to case,
 * directory listing, atomic writes guarded by locks, size-limited reads, reads through a caller's
 * allocator, and heap setup. The filesystem tests build their trees in a TempDir and compare what
 * the functions return with what is on disk afterwards. Some tests touch state of the whole
 * process, such as environment variables, the file size limit and a signal handler, and undo it
 * before they end. The heap test runs in a child process instead, because its effect cannot be
 * undone.
 */
#include "base/os.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::TempDir;

// Holds one tree with a single spelling of each name and, under multi, three spellings of the same
// name side by side, so both a unique match and a tie can be tested.
class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "data" / "Sprites");
    dir_.Write("data/Sprites/x.hdr", "h");
    // These three can exist together only on a case-sensitive file system, which the tie case
    // below relies on.
    fs::create_directories(dir_ / "multi" / "DATA");
    fs::create_directories(dir_ / "multi" / "Data");
    fs::create_directories(dir_ / "multi" / "data");
    root_ = dir_.path().string();
  }
  TempDir dir_;
  // A plain string, so the cases can append backslashes and doubled separators exactly as written.
  std::string root_;
};

TEST_F(ResolvePathTest, MatchesComponentsWithoutCase) {
  struct Case {
    std::string input;
    std::string want;
  };
  // Components that match take the spelling on disk and the others keep the caller's, so Y.HDR
  // stays as it is below data/Sprites. For dAtA all three directories match and DATA, the first in
  // byte order, is expected. After the missing nope the rest is left alone: SPRITES keeps its
  // capitals although a ".." precedes it. Runs of separators shrink to one, and a trailing one
  // stays.
  const Case cases[] = {
      {root_ + "/Data\\SPRITES\\X.HDR", root_ + "/data/Sprites/x.hdr"},
      {root_ + "\\Data\\SPRITES\\Y.HDR", root_ + "/data/Sprites/Y.HDR"},
      {root_ + "/multi/dAtA", root_ + "/multi/DATA"},
      {root_ + "/DATA/nope/../SPRITES", root_ + "/data/nope/../SPRITES"},
      {root_ + "//DATA\\\\sprites\\", root_ + "/data/Sprites/"},
      {root_ + "/data/./SPRITES/", root_ + "/data/./Sprites/"},
      {"/", "/"},
      {"\\", "/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(vux::os::ResolvePath(c.input), c.want) << c.input;
}

TEST_F(ResolvePathTest, OpenFileAndCreateDirectoryResolveFirst) {
  // On disk this is data/Sprites/x.hdr; the 'h' read back is the byte SetUp wrote there.
  std::FILE* file = vux::os::OpenFile(root_ + "\\DATA\\sprites\\X.Hdr", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), 'h');
  std::fclose(file);
  EXPECT_EQ(vux::os::OpenFile(root_ + "/data/missing", "rb"), nullptr);

  // The new directory must land in the existing data directory. Taken literally, the parent DATA
  // would not exist and nothing would be made.
  vux::os::CreateDirectoryIfMissing((root_ + "/DATA/New").c_str());
  EXPECT_TRUE(fs::is_directory(dir_ / "data" / "New"));
  vux::os::CreateDirectoryIfMissing((root_ + "/absent/deeper").c_str());  // no parents are made
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
}

TEST(ListDirectory, SortsWithoutCaseAndMarksDirectories) {
  TempDir dir;
  dir.Write("b", "");
  dir.Write("ab", "");
  fs::create_directories(dir / "A_x");
  // A link to a directory must be reported as a directory, so the type is that of the link's
  // target.
  fs::create_directory_symlink(dir / "A_x", dir / "link");
  const std::vector<vux::os::DirEntry> entries = vux::os::ListDirectory(dir.path().string());
  ASSERT_EQ(entries.size(), 4u);
  // The order shows that names are compared in upper case: 'B' (0x42) sorts before '_' (0x5F),
  // while a lower-case 'b' (0x62) would sort after it and put A_x first.
  const char* names[] = {"ab", "A_x", "b", "link"};
  const bool directories[] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(entries[i].is_directory, directories[i]) << names[i];
  }
  EXPECT_TRUE(vux::os::ListDirectory((dir / "missing").string()).empty());
}

TEST(MatchesPattern, PrefixAndSuffixWithoutCase) {
  struct Case {
    const char* name;
    const char* prefix;
    const char* suffix;
    bool want;
  };
  // Prefix and suffix may not share characters: "ab" with prefix "ab" and suffix "b" would need at
  // least 2 + 1 = 3 characters and fails, while "abb" has them and matches.
  const Case cases[] = {
      {"x.MP3", "", ".mp3", true},      {".mp3", "x", ".mp3", false},    {"Track1.mp3", "TRACK", ".MP3", true},
      {"a.mp", "", ".mp3", false},      {"ab", "ab", "b", false},        {"abb", "ab", "b", true},
      {"", "", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(vux::os::MatchesPattern(c.name, c.prefix, c.suffix), c.want) << c.name;
}

TEST(OsMisc, EnvironmentPathsAndDirectory) {
  ::setenv("VUX_H1_TEST_EMPTY", "", 1);
  ::unsetenv("VUX_H1_TEST_UNSET");
  // A variable set to an empty string is a value; only an unset one gives nullopt.
  EXPECT_EQ(vux::os::GetEnv("VUX_H1_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(vux::os::GetEnv("VUX_H1_TEST_UNSET"), std::nullopt);
  ::unsetenv("VUX_H1_TEST_EMPTY");

  // U+00E9 becomes the two UTF-8 bytes C3 A9, each backslash becomes a slash, and the trailing
  // separator survives.
  EXPECT_EQ(vux::os::PathFromUtf16(u"Saves\\Slot\u00E9\\").string(), "Saves/Slot\xC3\xA9/");
  EXPECT_EQ(vux::os::CurrentDirectory(), fs::current_path().string());
}

// Every name in `directory`, sorted, directories marked with '/'.
std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // is_directory follows links, so a link to a directory would get the '/' as well.
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  // A directory iterator gives no particular order, so comparing with a fixed list needs the sort.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFiles, AtomicWriteReplacesOrKeepsTheOldFileAndReadsItBack) {
  // What stands at the target path before the write.
  enum class Setup { kNothing, kFile0640, kSymlink, kDirectory };
  struct Case {
    const char* name;
    Setup setup;
    rlim_t size_limit;  // 0: none; else the write crosses it (as on a full disk)
    std::string bytes;
    bool ok;
    std::vector<std::string> names;  // the directory afterwards: no temporary file
  };
  // Far beyond the 4096 byte limit of the disk full case, so that write fails after part of the
  // data is out.
  const std::string big(100000, 'x');
  const Case cases[] = {
      {"new file", Setup::kNothing, 0, std::string("a\0b\r\n", 5), true, {"f"}},
      {"empty over old", Setup::kFile0640, 0, "", true, {"f"}},
      {"over old keeps permissions", Setup::kFile0640, 0, big, true, {"f"}},
      {"link replaced, its target kept", Setup::kSymlink, 0, "new", true, {"f", "other"}},
      {"disk full halfway", Setup::kFile0640, 4096, big, false, {"f"}},
      {"directory in the way", Setup::kDirectory, 0, "new", false, {"f/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so the listing afterwards shows only what this case left
    // behind.
    TempDir dir;
    const fs::path file = dir / "f";
    const std::string old_text = "old\r\ntext";
    if (c.setup == Setup::kFile0640) {
      dir.Write("f", old_text);
      // Set explicitly, since the mode a new file gets depends on the umask and the check below
      // wants exactly 0640.
      ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    } else if (c.setup == Setup::kSymlink) {
      dir.Write("other", old_text);
      // A relative target is looked up from the link's own directory, so this points to the
      // "other" file just written.
      fs::create_symlink("other", file);
    } else if (c.setup == Setup::kDirectory) {
      dir.Write("f/keep", old_text);
    }

    std::string error;
    bool ok;
    if (c.size_limit != 0) {
      rlimit saved{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
      rlimit limit = saved;
      // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
      // one again without privileges.
      limit.rlim_cur = c.size_limit;
      // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
      // ignored, the write fails with EFBIG and the function can report it.
      const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      // Only this call runs under the limit. It applies to every file the process writes, so it is
      // lifted before any check can print to a redirected log, and before the signal gets its old
      // handler back.
      ok = vux::os::WriteFileAtomically(file, c.bytes, error);
      ::setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, previous_handler);
    } else {
      ok = vux::os::WriteFileAtomically(file, c.bytes, error);
    }
    EXPECT_EQ(ok, c.ok);
    // The error text is empty exactly when the write succeeded.
    EXPECT_EQ(error.empty(), c.ok) << error;
    if (!c.ok) {
      // Only the start is compared, because the reason after it comes from the failure at hand.
      EXPECT_TRUE(error.starts_with("cannot write " + file.string() + ": ")) << error;
    }
    // A failed write must take its temporary file away too, or it would show up here.
    EXPECT_EQ(Names(dir.path()), c.names);

    // Read back in both forms; a failed read leaves the output alone.
    std::string text = "untouched";
    std::vector<std::uint8_t> bytes{1};
    if (c.setup == Setup::kDirectory) {
      std::string read_error;
      EXPECT_FALSE(vux::os::ReadRegularFile(file, vux::os::kDocumentLimit, text, read_error));
      EXPECT_FALSE(vux::os::ReadRegularFile(file, vux::os::kDocumentLimit, bytes, read_error));
      EXPECT_EQ(text, "untouched");
      EXPECT_EQ(bytes, std::vector<std::uint8_t>{1});
      EXPECT_EQ(vux::testsupport::ReadFile(dir / "f" / "keep"), old_text);
      continue;
    }
    // After a failed write the old content must still be there in full, not a part of the new.
    const std::string& want = c.ok ? c.bytes : old_text;
    std::string read_error;
    ASSERT_TRUE(vux::os::ReadRegularFile(file, vux::os::kDocumentLimit, text, read_error)) << read_error;
    ASSERT_TRUE(vux::os::ReadRegularFile(file, vux::os::kDocumentLimit, bytes, read_error)) << read_error;
    EXPECT_EQ(text, want);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(want.begin(), want.end()));
    // The write replaces the name itself. Had it gone through the link, the link would remain and
    // "other" would hold the new bytes.
    EXPECT_FALSE(fs::is_symlink(file));
    if (c.setup == Setup::kSymlink) {
      EXPECT_EQ(vux::testsupport::ReadFile(dir / "other"), old_text);
    }
    if (c.setup == Setup::kFile0640) {
      struct stat info;
      ASSERT_EQ(::stat(file.c_str(), &info), 0);
      // The mask drops the file type bits from st_mode. The check also covers the failed write,
      // whose old file must keep its mode.
      EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
  }
  std::string text;
  std::string read_error;
  EXPECT_FALSE(vux::os::ReadRegularFile("/nonexistent/vux/file", vux::os::kDocumentLimit, text, read_error));
  // Here text serves as the error output; its content no longer matters.
  EXPECT_FALSE(vux::os::WriteFileAtomically("/nonexistent/vux/file", "x", text));
}

// The pid of a process that has ended.
pid_t DeadPid() {
  const pid_t child = ::fork();
  // _exit leaves without running exit handlers or flushing the stdio buffers copied from the
  // parent, which would print pending output twice.
  if (child == 0) ::_exit(0);
  // The child must be waited for: until then it is a zombie, and its process id still counts as
  // existing.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Only the lock tells a live writer: the process id in a temporary's name may
// have been reused by an unrelated process, or be this one.
TEST(WholeFiles, AtomicWriteRemovesOnlyUnlockedTemporariesOfItsTarget) {
  TempDir dir;
  const std::string dead = std::to_string(DeadPid());
  // The parent process serves as a process that is surely running but is not this one.
  const std::string live = std::to_string(::getppid());
  const std::string own = std::to_string(::getpid());
  // A temporary's name is the target's name, ".tmp-", the writer's process id, "-" and a further
  // number.
  dir.Write("f.tmp-" + dead + "-1", "killed writer");
  dir.Write("f.tmp-" + dead + "-2", "killed writer, file still locked");
  dir.Write("f.tmp-" + live + "-3", "killed writer whose id a live process took");
  dir.Write("f.tmp-" + own + "-4", "killed writer whose id this process took");
  dir.Write("f.tmp-" + live + "-7", "writer still running");
  dir.Write("g.tmp-" + dead + "-5", "another target's");
  dir.Write("f.tmp-x-6", "not a temporary name");
  // A flock lock belongs to the open file description, so it also conflicts with a second open of
  // the same file in this process. That lets the test play the other writer, and a read-only
  // descriptor is enough for an exclusive lock.
  const int held = ::open((dir / ("f.tmp-" + dead + "-2")).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const int running = ::open((dir / ("f.tmp-" + live + "-7")).c_str(), O_RDONLY);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);

  std::string error;
  ASSERT_TRUE(vux::os::WriteFileAtomically(dir / "f", "new", error)) << error;
  ::close(held);
  // Numbers 1, 3 and 4 are gone although two of them carry the id of a running process. Numbers 2
  // and 7 stay because they are locked, x-6 because x is not a process id, and g's because it
  // belongs to another target.
  std::vector<std::string> expected = {"f", "f.tmp-" + dead + "-2", "f.tmp-" + live + "-7", "f.tmp-x-6",
                                       "g.tmp-" + dead + "-5"};
  // Process ids differ from run to run, so the sorted order cannot be written down in advance.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);

  // Once the lock is gone, the next write takes that one away too.
  ASSERT_TRUE(vux::os::WriteFileAtomically(dir / "f", "newer", error)) << error;
  // Closing the only descriptor released the lock on number 2, while number 7 is still held.
  EXPECT_FALSE(fs::exists(dir / ("f.tmp-" + dead + "-2")));
  EXPECT_TRUE(fs::exists(dir / ("f.tmp-" + live + "-7")));
  ::close(running);
}

// A name counts only with a non-empty target, ".tmp-", digits, "-" and digits up to the very end:
// ".tmp-1-2" has no target, "a.tmp--2" no first number, and "a.tmp-1-2x" has something after the
// last.
TEST(WholeFiles, AtomicWriteTemporaryNames) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {"pack.json.tmp-123-4", true}, {"a.tmp-1-1", true},       {"pack.json", false},
      {".tmp-1-2", false},           {"a.tmp-12", false},       {"a.tmp--2", false},
      {"a.tmp-1-", false},           {"a.tmp-1-2x", false},     {"a.tmp-x-2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vux::os::IsAtomicWriteTemporary(c.name), c.temporary) << c.name;
}

// What a careless or hostile user may leave where a file is read: only a
// regular file within the limit is read, everything else is refused at once,
// with the path and the reason.
TEST(RegularFiles, OnlyARegularFileWithinTheLimitIsRead) {
  TempDir dir;
  dir.Write("ok", "12345");
  fs::create_directory(dir / "folder");
  // A plain blocking open of a fifo for reading waits for a writer. None ever comes here, so such
  // an open would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // /dev/zero never reaches an end, so reading it until end of file would not stop.
  fs::create_symlink("/dev/zero", dir / "device");
  fs::create_symlink(dir / "ok", dir / "link");
  vux::testsupport::WriteFile(dir / "sparse", "");
  // 2 GiB in length but almost nothing on disk, and far above the document limit of 64 MiB.
  fs::resize_file(dir / "sparse", std::uint64_t{2} << 30);
  const struct {
    const char* name;
    std::uint64_t limit;
    // The limit is inclusive: the five bytes of "ok" pass with a limit of 5 and are refused with
    // 4.
    const char* reason;  // null: read
  } cases[] = {
      {"ok", 5, nullptr},
      {"link", 5, nullptr},
      {"ok", 4, "cannot open (larger than 4 bytes)"},
      {"missing", 5, "cannot open (No such file or directory)"},
      {"folder", 5, "cannot open (not a regular file)"},
      {"fifo", 5, "cannot open (not a regular file)"},
      {"device", 5, "cannot open (not a regular file)"},
      {"sparse", vux::os::kDocumentLimit, "cannot open (larger than 67108864 bytes)"},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / c.name;
    std::string text = "kept";
    std::vector<std::uint8_t> bytes{7};
    std::string error;
    // Both forms of the read, the check and the open get the same path and limit, and all must
    // reach the same verdict.
    const bool read = vux::os::ReadRegularFile(file, c.limit, text, error);
    EXPECT_EQ(vux::os::ReadRegularFile(file, c.limit, bytes, error), read) << c.name;
    // Handed to both calls below; on a refusal the comparison with error sees what it holds after
    // the second.
    std::string checked;
    EXPECT_EQ(vux::os::CheckRegularFile(file, c.limit, checked), read) << c.name;
    std::FILE* stream = vux::os::OpenRegularFile(file, c.limit, checked);
    EXPECT_EQ(stream != nullptr, read) << c.name;
    if (stream != nullptr) std::fclose(stream);
    if (c.reason == nullptr) {
      EXPECT_TRUE(read) << c.name << ": " << error;
      EXPECT_EQ(text, "12345");
      EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'1', '2', '3', '4', '5'}));
      continue;
    }
    EXPECT_FALSE(read) << c.name;
    EXPECT_EQ(error, file.string() + ": " + c.reason) << c.name;
    EXPECT_EQ(checked, error) << c.name;
    EXPECT_EQ(text, "kept") << c.name;
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{7}) << c.name;
  }
}

TEST(RegularFiles, RemoveStaleTemporaryTakesOnlyUnlockedTemporaries) {
  TempDir dir;
  const std::string dead = std::to_string(DeadPid());
  dir.Write("f.tmp-" + dead + "-1", "killed writer");
  dir.Write("f.tmp-" + dead + "-2", "live writer");
  dir.Write("f", "a target");
  const int held = ::open((dir / ("f.tmp-" + dead + "-2")).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_TRUE(vux::os::RemoveStaleTemporary(dir / ("f.tmp-" + dead + "-1")));
  EXPECT_FALSE(vux::os::RemoveStaleTemporary(dir / ("f.tmp-" + dead + "-2")));
  // Nobody locks "f", but its name is not that of a temporary, so it must stay.
  EXPECT_FALSE(vux::os::RemoveStaleTemporary(dir / "f"));
  ::close(held);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"f", "f.tmp-" + dead + "-2"}));
}

// Counts the calls of CountingAllocate, so a test can tell whether ReadAll asked for memory at
// all.
int g_allocations = 0;
void* CountingAllocate(std::size_t size) {
  ++g_allocations;
  return std::malloc(size);
}
// Stands for an allocator that has run out of memory.
void* RefusingAllocate(std::size_t) { return nullptr; }

TEST(FileIo, ReadAllReturnsTheWholeFileWithATrailingDot) {
  TempDir dir;
  // The length is given explicitly because the content starts with a NUL byte, which would end a C
  // string.
  const std::string path = dir.Write("Script.mvx", std::string("\x00\xFF\x41", 3)).string();
  struct Case {
    bool complement;
    std::string want;
  };
  // With complement set each byte of the file is inverted, 0x41 becoming 0xBE, but the dot added
  // at the end is not.
  for (const Case& c : {Case{false, std::string("\x00\xFF\x41.", 4)}, Case{true, std::string("\xFF\x00\xBE.", 4)}}) {
    void* data = vux::file_io::ReadAll(path.c_str(), CountingAllocate, c.complement);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), 4), c.want);
    // The block comes from the allocator passed in and belongs to the caller; CountingAllocate
    // uses malloc, so free releases it.
    std::free(data);
  }
  // Case-insensitive name, larger than one read.
  const std::string big(300000, 'q');
  dir.Write("big.bin", big);
  void* data = vux::file_io::ReadAll((dir.path().string() + "/BIG.BIN").c_str(), CountingAllocate, false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(data, big.data(), big.size()), 0);
  EXPECT_EQ(static_cast<char*>(data)[big.size()], '.');
  std::free(data);

  // The reads above have counted too, so the count starts again here. Empty and missing files must
  // give null before any memory is requested.
  g_allocations = 0;
  const std::string empty = dir.Write("empty", "").string();
  EXPECT_EQ(vux::file_io::ReadAll(empty.c_str(), CountingAllocate, false), nullptr);
  EXPECT_EQ(vux::file_io::ReadAll((dir / "missing").c_str(), CountingAllocate, false), nullptr);
  EXPECT_EQ(g_allocations, 0);
  EXPECT_EQ(vux::file_io::ReadAll(path.c_str(), RefusingAllocate, false), nullptr);
}

TEST(FileIo, FileSizeKeepsSixtyFourBits) {
  TempDir dir;
  const auto path = dir.Write("huge.dat", "");
  // Sparse: 4 GiB + 10 bytes take no disk space.
  std::error_code error;
  // A size cut to 32 bits would come out as 10.
  fs::resize_file(path, (std::uint64_t{1} << 32) + 10, error);
  if (error) GTEST_SKIP() << "cannot make a sparse file here: " << error.message();
  EXPECT_EQ(vux::file_io::FileSize(path.c_str()), (std::uint64_t{1} << 32) + 10);
  EXPECT_EQ(vux::file_io::FileSize((dir / "missing").c_str()), 0u);
}

TEST(FileIo, ReadIntoReadsWhatThereIs) {
  TempDir dir;
  const auto path = dir.Write("short", "abc");
  char buffer[8] = "zzzzzzz";
  // Asking for 6 bytes of a 3 byte file still succeeds, and the buffer behind the bytes read keeps
  // its old content.
  EXPECT_TRUE(vux::file_io::ReadInto(path.c_str(), buffer, 6));
  EXPECT_EQ(std::string(buffer, 7), "abczzzz");
  EXPECT_FALSE(vux::file_io::ReadInto((dir / "missing").c_str(), buffer, 6));
}

struct FakeStream {
  std::vector<unsigned char> bytes;
  // Lets the test tell a read that failed from one that was never tried.
  int calls = 0;
};
// Takes its arguments in the order of fread, but a request larger than the data copies nothing and
// returns 0, and each call starts again at the first byte.
unsigned long FakeRead(void* buffer, unsigned long size, unsigned long count, void* stream) {
  auto* fake = static_cast<FakeStream*>(stream);
  ++fake->calls;
  if (size * count > fake->bytes.size()) return 0;
  std::memcpy(buffer, fake->bytes.data(), size * count);
  return count;
}

TEST(FileIo, ReadScalarMasksBySize) {
  struct Case {
    unsigned size;
    std::vector<unsigned char> bytes;
    unsigned fallback;
    unsigned want;
    int reads;
  };
  // The bytes read overwrite the low end of the fallback, as on a little-endian machine. Sizes 1
  // and 2 then cut the result to 0xFF or 0xFFFF, but size 3 is not cut: 0xFF000000 with 01 02 03
  // gives 0xFF030201, the top byte coming from the fallback.
  const Case cases[] = {
      {1, {0xAB}, 0x12345678, 0xAB, 1},
      {2, {0x34, 0x12}, 0xFFFFFFFF, 0x1234, 1},
      {3, {0x01, 0x02, 0x03}, 0xFF000000, 0xFF030201, 1},
      {4, {0x78, 0x56, 0x34, 0x12}, 0, 0x12345678, 1},
      {2, {}, 0x12345678, 0x5678, 1},                            // failed read: masked fallback
      {8, {1, 2, 3, 4, 5, 6, 7, 8}, 0xCAFEF00D, 0xCAFEF00D, 0},  // would overrun the word: not read
  };
  for (const Case& c : cases) {
    FakeStream stream{c.bytes};
    EXPECT_EQ(vux::file_io::ReadScalar(c.size, &stream, c.fallback, FakeRead), c.want) << c.size;
    EXPECT_EQ(stream.calls, c.reads) << c.size;
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers bring their own malloc, whose blocks do not come from the C library's heap.
#define VUX_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
// The feature test sits in an #if of its own, because a compiler without __has_feature could not
// parse the line.
#define VUX_OWN_ALLOCATOR 1
#endif
#endif

// The address ranges of this process that ask for huge pages.
[[maybe_unused]] std::vector<std::pair<std::uintptr_t, std::uintptr_t>> HugePageRanges() {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  // Each mapping starts with a line such as "start-end rw-p ..." in hexadecimal, followed by lines
  // of details, among them VmFlags. The range is remembered until its flags arrive.
  while (std::getline(smaps, line)) {
    const std::size_t dash = line.find('-');
    if (dash != std::string::npos && dash > 0 && line.find(' ') > dash &&
        std::isxdigit(static_cast<unsigned char>(line[0]))) {
      start = std::stoull(line.substr(0, dash), nullptr, 16);
      // The rest of the line follows the number, but stoull stops at the first character that is
      // not a hexadecimal digit.
      end = std::stoull(line.substr(dash + 1), nullptr, 16);
    } else if (line.rfind("VmFlags:", 0) == 0 && (line + " ").find(" hg ") != std::string::npos) {
      // The kernel writes hg for a range advised to use huge pages. The space appended above lets
      // it match as the last flag too.
      ranges.emplace_back(start, end);
    }
  }
  return ranges;
}

// Of `blocks` above `floor`, how many lie in memory that asks for huge pages.
[[maybe_unused]] std::pair<std::size_t, std::size_t> OnHugePages(const std::vector<void*>& blocks, std::uintptr_t floor) {
  // Read once for all blocks, while they are still allocated.
  const auto ranges = HugePageRanges();
  std::size_t above = 0;
  std::size_t huge = 0;
  for (void* block : blocks) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    if (at < floor) continue;
    ++above;
    for (const auto& [start, end] : ranges) {
      // The end address of a mapping is exclusive.
      if (at >= start && at < end) {
        ++huge;
        break;
      }
    }
  }
  return {above, huge};
}

// A large document's blocks land in memory that asks for huge pages, and
// still do once it is freed and loaded again. In a child process: the heap's
// settings hold for the whole process.
TEST(PrepareHeap, LargeDocumentsLandOnHugePagesLoadAfterLoad) {
#if defined(VUX_OWN_ALLOCATOR) || !defined(__GLIBC__)
  GTEST_SKIP() << "the allocator is not the C library's";
#else
  // The file lists all modes and puts the active one in brackets, as in "always [madvise] never".
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(mode, modes);
  if (modes.empty() || modes.find("[never]") != std::string::npos) GTEST_SKIP() << "no transparent huge pages";
  const auto load_twice = [] {
    // Free blocks the process had before may take some of the document; the
    // memory the heap grows into, past the first huge page, must ask for them.
    const auto floor = reinterpret_cast<std::uintptr_t>(::sbrk(0)) + (std::uintptr_t{2} << 20);
    vux::os::PrepareHeap();
    for (int load = 0; load < 2; ++load) {
      // 48 MiB of small blocks, as a parsed save's nodes are.
      std::vector<void*> blocks(48 * 1024);
      for (void*& block : blocks) {
        block = std::malloc(1000);
        // Writing to the block makes the kernel back its pages with real memory.
        std::memset(block, 1, 1000);
      }
      const auto [above, huge] = OnHugePages(blocks, floor);
      for (void* block : blocks) std::free(block);
      // At least half of the 49152 blocks must lie in new heap memory; without that demand a run
      // with no block above the floor would pass with 0 of 0.
      if (above < blocks.size() / 2 || huge != above) {
        std::fprintf(stderr, "load %d: %zu of %zu blocks in new heap, %zu of them on huge pages\n", load, above,
                     blocks.size(), huge);
        std::exit(1);
      }
    }
    std::exit(0);
  };
  // The lambda always leaves through std::exit, and its exit code carries the verdict to the
  // parent.
  EXPECT_EXIT(load_twice(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
