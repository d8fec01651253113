/*
 * Checks what reaches the log's tap, debug sink and file, and how its emergency writer behaves.
 * Two hooks append what they receive to global vectors, which the fixture empties and connects
 * before a test and disconnects after it. The tests compare these vectors with text read back from
 * a temporary directory. The emergency test uses no fixture: a child process installs a backend of
 * plain descriptor functions and writes, then the parent checks the files by line order and thread
 * number.
 */
#include "base/log.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/temp_dir.h"

namespace {

// Guards the pushes of both hooks; the fixture's tests log from one thread only and so read the
// vectors without it.
std::mutex g_seen_lock;
std::vector<std::string> g_tapped;
std::vector<std::string> g_sunk;

void Tap(const char* message) {
  std::lock_guard<std::mutex> hold(g_seen_lock);
  g_tapped.emplace_back(message);
}
void Sink(const char* line) {
  std::lock_guard<std::mutex> hold(g_seen_lock);
  g_sunk.emplace_back(line);
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_tapped.clear();
    g_sunk.clear();
    vux::log::SetTap(Tap);
    vux::log::SetDebugSink(Sink);
  }
  // An Open is ignored while a file is open, so closing here lets the next test open its own; the
  // failed-write test relies on this, as it never closes.
  void TearDown() override {
    vux::log::SetTap(nullptr);
    vux::log::SetDebugSink(nullptr);
    vux::log::Close();
  }
  vux::testsupport::TempDir dir_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Group 1 is the thread number without its padding, group 2 the message. The dot does not match a
// newline, so this fits lines already split by Lines.
const std::regex kLine(R"(\[\d\d:\d\d:\d\d\.\d{3}\]\[ *(\d{5,})\] (.*))");

TEST_F(LogTest, TapSeesTheMessageSinkAndFileTheWholeLine) {
  const auto file = dir_ / "zandrovia.log";
  vux::log::Write("before %s", "open");
  vux::log::Open(file);
  vux::log::Open(dir_ / "second.log");  // a second Open does nothing
  vux::log::Write("init %s", "done");
  vux::log::Close();
  vux::log::Write("after close");

  EXPECT_EQ(g_tapped, (std::vector<std::string>{"before open", "init done", "after close"}));
  ASSERT_EQ(g_sunk.size(), 3u);
  const std::string text = vux::testsupport::ReadFile(file);
  // Entries 0 and 2 were written with no file open: they reached the sink but must not be here.
  EXPECT_EQ(text, g_sunk[1]) << "the file holds exactly the one line written while open";
  std::smatch match;
  ASSERT_TRUE(std::regex_match(g_sunk[1], match, std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\]\[ *\d{5,}\] init done\n)")))
      << g_sunk[1];
  EXPECT_FALSE(std::filesystem::exists(dir_ / "second.log"));
}

TEST_F(LogTest, LongMessageIsCutTo2047Bytes) {
  const auto file = dir_ / "zandrovia.log";
  vux::log::Open(file);
  const std::string long_message(3000, 'x');
  vux::log::Write("%s", long_message.c_str());
  vux::log::Close();
  ASSERT_EQ(g_tapped.size(), 1u);
  EXPECT_EQ(g_tapped[0], std::string(2047, 'x'));
  const std::string text = vux::testsupport::ReadFile(file);
  ASSERT_GT(text.size(), 2048u);
  // The tail is "] " (2 bytes), the message (2047) and the newline (1), 2050 in all: the cut
  // shortens the message, not the line's frame.
  EXPECT_EQ(text.substr(text.size() - 2050), "] " + std::string(2047, 'x') + "\n");
}

// Lifecycle of the emergency writer, run in a child process because the
// emergency descriptor, once taken, stays for the life of the process.
std::int64_t DupDescriptor(std::FILE* file) { return ::dup(::fileno(file)); }
long RawWrite(std::int64_t fd, const void* bytes, std::size_t length) {
  return static_cast<long>(::write(static_cast<int>(fd), bytes, length));
}
int Prefix(char* buffer, std::size_t size) {
  return std::snprintf(buffer, size, "[EMERGENCY][%5lu] ", static_cast<unsigned long>(pthread_self()));
}
// A negative length reports a failed prefix; the emergency test expects such a line to be dropped
// whole.
int FailingPrefix(char*, std::size_t) { return -1; }

// A full disk loses every line; the first failed write keeps the reason.
TEST_F(LogTest, AFailedWriteKeepsTheSystemsReason) {
  // A reason held from an earlier failure in this process is not replaced, so ENOSPC, the error of
  // /dev/full, is expected only if none was held.
  const int before = vux::log::WriteFailure();
  vux::log::Open("/dev/full");
  vux::log::Write("lost");
  EXPECT_EQ(g_tapped, std::vector<std::string>{"lost"});
  EXPECT_EQ(vux::log::WriteFailure(), before != 0 ? before : ENOSPC);
}

TEST(LogEmergency, WritesThroughTheDuplicateAfterClose) {
  vux::testsupport::TempDir dir;
  const auto file = dir / "zandrovia.log";
  const auto reopened = dir / "reopened.log";
  // The child leaves through _exit, which runs no destructors, so its copy of dir does not clean
  // up before the parent reads the files.
  EXPECT_EXIT(
      {
        vux::log::EmergencyBackend backend;
        backend.dup_descriptor = DupDescriptor;
        backend.raw_write = RawWrite;
        backend.line_prefix = Prefix;
        vux::log::SetEmergencyBackend(backend);
        vux::log::EmergencyWrite("before open");  // no descriptor yet: nothing
        vux::log::Open(file);
        vux::log::Write("main ordinary");
        vux::log::EmergencyWrite("main emergency");
        std::thread other([] {
          vux::log::Write("other ordinary");
          vux::log::EmergencyWrite("other emergency");
        });
        other.join();
        vux::log::Close();
        // A later Open does not take a new emergency descriptor: fatal lines
        // keep going to the first file.
        vux::log::Open(reopened);
        vux::log::EmergencyWrite("after close %d", 7);
        backend.line_prefix = FailingPrefix;
        vux::log::SetEmergencyBackend(backend);
        vux::log::EmergencyWrite("suppressed");
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");

  // The second Open did create its file, yet "after close 7" went to the first one.
  EXPECT_TRUE(std::filesystem::exists(reopened));
  EXPECT_EQ(vux::testsupport::ReadFile(reopened), "");
  const std::vector<std::string> lines = Lines(vux::testsupport::ReadFile(file));
  ASSERT_EQ(lines.size(), 5u) << vux::testsupport::ReadFile(file);
  std::smatch match;
  std::string thread_of[2];
  const char* ordinary[] = {"main ordinary", "other ordinary"};
  for (int i = 0; i < 2; ++i) {
    const std::string& line = lines[i == 0 ? 0 : 2];
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    EXPECT_EQ(match[2], ordinary[i]);
    thread_of[i] = match[1];
  }
  EXPECT_NE(thread_of[0], thread_of[1]);
  const std::regex emergency(R"(\[EMERGENCY\]\[ *(\d+)\] (.*))");
  const char* expected[] = {"main emergency", "other emergency", "after close 7"};
  const int index[] = {1, 3, 4};
  const int thread[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::regex_match(lines[index[i]], match, emergency)) << lines[index[i]];
    EXPECT_EQ(match[2], expected[i]);
    EXPECT_EQ(match[1], thread_of[thread[i]]) << "ordinary and emergency lines carry the same thread number";
  }
}

}  // namespace
