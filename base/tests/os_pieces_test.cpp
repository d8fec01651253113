// Atomic writes of files handed over piece by piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/os.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::size_t FilesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriteFileAtomicallyPiecesTest, WritesEveryPieceInOrder) {
  vux::testsupport::TempDir dir;
  const fs::path file = dir / "movie.mpg";
  std::size_t calls = 0;
  std::size_t largest = 0;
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

}  // namespace
