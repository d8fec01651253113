// Atomic writes of files handed over piece by piece.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/os.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Counts direct entries, so a result of 1 means the target stands alone and no temporary was left
// beside it.
std::size_t FilesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriteFileAtomicallyPiecesTest, WritesEveryPieceInOrder) {
  vux::testsupport::TempDir dir;
  const fs::path file = dir / "movie.mpg";
  std::size_t calls = 0;
  std::size_t largest = 0;
  // Offers up to 5 bytes a call, but the piece size of 4 caps each at 4: three calls give aaaa,
  // bbbb and cccc. The fourth returns true with length 0, which ends the file successfully.
  const vux::os::PieceFiller next = [&](std::span<std::uint8_t> piece, std::size_t& length, std::string&) {
    largest = std::max(largest, piece.size());
    length = calls < 3 ? std::min<std::size_t>(piece.size(), 5) : 0;
    for (std::size_t i = 0; i < length; ++i) piece[i] = static_cast<std::uint8_t>('a' + calls);
    ++calls;
    return true;
  };
  std::string error;
  ASSERT_TRUE(vux::os::WriteFileAtomically(file, 4, next, error)) << error;
  EXPECT_EQ(largest, 4u);
  EXPECT_EQ(vux::testsupport::ReadFile(file), "aaaabbbbcccc");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(WriteFileAtomicallyPiecesTest, AbandonedFileLeavesThePreviousOneAndNoTemporary) {
  vux::testsupport::TempDir dir;
  const fs::path file = dir.Write("track.mp3", "old");
  int calls = 0;
  // The first call claims a full piece, so the failure comes with data already accepted. The
  // piece's bytes are not set, as none of them may reach the target.
  const vux::os::PieceFiller next = [&](std::span<std::uint8_t> piece, std::size_t& length, std::string& e) {
    if (++calls == 2) {
      e = "cannot read the source";
      return false;
    }
    length = piece.size();
    return true;
  };
  std::string error;
  EXPECT_FALSE(vux::os::WriteFileAtomically(file, 8, next, error));
  EXPECT_EQ(error, "cannot read the source");
  EXPECT_EQ(vux::testsupport::ReadFile(file), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// Bytes handed over while they are made: written in order; a producer that
// gives up or throws leaves the previous file and no temporary; a failed
// write is reported only after the producer has ended, and what follows it
// is dropped.
TEST(WriteFileAtomicallyPiecesTest, ProducedBytes) {
  // The three runs share one target: the first replaces "old", and the later two must leave the
  // first run's text in place.
  vux::testsupport::TempDir dir;
  const fs::path file = dir.Write("save.json", "old");
  std::string error;
  ASSERT_TRUE(vux::os::WriteFileAtomically(
      file,
      [](const vux::os::PieceSink& put, std::string&) {
        put("{");
        // An empty piece is allowed and adds nothing; it does not end the file, unlike a zero
        // length from a PieceFiller.
        put("");
        put("\"a\": 1}\n");
        return true;
      },
      error))
      << error;
  EXPECT_EQ(vux::testsupport::ReadFile(file), "{\"a\": 1}\n");

  EXPECT_FALSE(vux::os::WriteFileAtomically(
      file,
      [](const vux::os::PieceSink& put, std::string& e) {
        put("half");
        e = "the document is not valid";
        return false;
      },
      error));
  EXPECT_EQ(error, "the document is not valid");
  EXPECT_EQ(vux::testsupport::ReadFile(file), "{\"a\": 1}\n");
  EXPECT_EQ(FilesIn(dir.path()), 1u);

  // The producer's exception must reach the caller, with the temporary removed on the way.
  EXPECT_THROW(vux::os::WriteFileAtomically(
                   file,
                   [](const vux::os::PieceSink& put, std::string&) -> bool {
                     put("half");
                     throw std::runtime_error("out of memory");
                   },
                   error),
               std::runtime_error);
  EXPECT_EQ(vux::testsupport::ReadFile(file), "{\"a\": 1}\n");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(WriteFileAtomicallyPiecesTest, AFailedWriteIsReportedAfterTheProducer) {
  vux::testsupport::TempDir dir;
  const fs::path file = dir.Write("save.json", "old");
  // Files of this process may not grow past 4 bytes.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  // Only the soft limit is lowered, so the process can raise it again without privileges.
  limit.rlim_cur = 4;
  // Going past the limit raises SIGXFSZ, which by default kills the process; when it is ignored,
  // the write fails with an error instead.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::vector<std::string> handed;
  std::string error;
  // The result is kept and checked later, because the limit covers the whole process and has to be
  // lifted before anything else writes a file. The pieces total 10 bytes, and the second already
  // takes the sum from 3 to 8, past the limit of 4.
  const bool ok = vux::os::WriteFileAtomically(
      file,
      [&](const vux::os::PieceSink& put, std::string&) {
        for (const char* piece : {"abc", "defgh", "ij"}) {
          put(piece);
          handed.push_back(piece);
        }
        return true;
      },
      error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Restored after the limit, so that no write can meet the limit while the signal is deadly.
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(handed.size(), 3u);  // the producer ran to its end
  // Only the start is compared; the system's own reason follows it.
  EXPECT_TRUE(error.starts_with("cannot write " + file.string() + ": write failed: ")) << error;
  EXPECT_EQ(vux::testsupport::ReadFile(file), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
