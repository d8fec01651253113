/*
 * Runs ConvertMedia, which copies soundtrack MP3s and one movie from a byte source to a pack sink
 * under lower-case key names, and pins the count, the written files and the error text. Small
 * installs pass from a fixture through a memory source into a memory sink. Large movies come from
 * a source that computes its bytes on demand and go into a directory sink, which shows the copy's
 * piece size and its cleanup after a failed read. Sources must hold a Data/Soundtrack entry and
 * the movie, or the conversion refuses at the start.
 */
#include "convert/media_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_assets.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::Mp3Track;
using testsupport::MpegProgramStream;
using Bytes = std::vector<std::uint8_t>;

MemorySource SourceOf(const testsupport::FixtureInstall& install) {
  MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  return source;
}

TEST(ConvertMediaTest, CopiesTracksAndMovieUnchanged) {
  const testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  const MemorySource source = SourceOf(install);
  MemorySink sink;
  // Starting at -1 proves that the call itself sets the count.
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertMedia(source, sink, count, error)) << error;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(sink.Files(),
            (std::vector<std::string>{"music/beach_party.mp3", "music/track01.mp3", "video/intro.mpg"}));
  EXPECT_EQ(sink.Read("music/track01.mp3"), install.files.at("Data/Soundtrack/Track01.MP3"));
  EXPECT_EQ(sink.Read("music/beach_party.mp3"), install.files.at("Data/Soundtrack/beach_party.mp3"));
  EXPECT_EQ(sink.Read("video/intro.mpg"), MpegProgramStream());
}

TEST(ConvertMediaTest, IgnoresWhatIsNoTrack) {
  MemorySource source;
  // Three near misses: a bare extension with no name before it, another extension, and a folder
  // whose name ends in .mp3. The movie is still needed, since an install without it is refused, so
  // the count is 1.
  source.Add("Data/Soundtrack/.mp3", Bytes{0});
  source.Add("Data/Soundtrack/notes.txt", Bytes{0});
  source.Add("Data/Soundtrack/extra.mp3/inside.bin", Bytes{0});
  source.Add("Data/Movies/QavloMovie.mpg", MpegProgramStream());
  MemorySink sink;
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertMedia(source, sink, count, error)) << error;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(sink.Files(), (std::vector<std::string>{"video/intro.mpg"}));
}

TEST(ConvertMediaTest, FailuresNameTheFileAndKeepEarlierCopies) {
  using Install = testsupport::FixtureInstall;
  // `written` follows from the listing order. "my song.mp3" sorts last, so both good tracks are
  // already copied; a bad "Track01.MP3" sorts before "beach_party.mp3", so nothing is. In the sync
  // case, 0xD0 has top bits 110 where an MPEG audio frame needs 111.
  struct Case {
    const char* what;
    std::function<void(Install&)> change;
    std::string error;
    std::vector<std::string> written;
  } cases[] = {
      // The memory source lists in byte order: "TRACK01.mp3", "Track01.MP3", "beach_party.mp3", "my song.mp3".
      {"name with a space", [](Install& i) { i.Set("Data/Soundtrack/my song.mp3", Mp3Track(1)); },
       "track my song.mp3 has a name that is not a content key", {"music/beach_party.mp3", "music/track01.mp3"}},
      {"no frame sync", [](Install& i) { i.Set("Data/Soundtrack/Track01.MP3", Bytes{0xFF, 0xD0, 0, 0, 0}); },
       "Data/Soundtrack/Track01.MP3 is not an MP3", {}},
      {"3-byte track", [](Install& i) { i.Set("Data/Soundtrack/Track01.MP3", Bytes{'I', 'D', '3'}); },
       "Data/Soundtrack/Track01.MP3 is not an MP3", {}},
      {"names differ only in case", [](Install& i) { i.Set("Data/Soundtrack/TRACK01.mp3", Mp3Track(1)); },
       "tracks TRACK01.mp3 and Track01.MP3 have the same key", {"music/track01.mp3"}},
      {"elementary video stream",
       [](Install& i) { i.Set("Data/Movies/QavloMovie.mpg", Bytes{0x00, 0x00, 0x01, 0xB3, 0}); },
       "Data/Movies/QavloMovie.mpg is not an MPEG-1 program stream",
       {"music/beach_party.mp3", "music/track01.mp3"}},
      {"no movie", [](Install& i) { i.files.erase("Data/Movies/QavloMovie.mpg"); },
       "missing installation Data/Soundtrack or Data/Movies/QavloMovie.mpg", {}},
  };
  for (const Case& c : cases) {
    Install install = testsupport::DefaultFixtureInstall();
    c.change(install);
    const MemorySource source = SourceOf(install);
    MemorySink sink;
    int count = -1;
    std::string error;
    EXPECT_FALSE(ConvertMedia(source, sink, count, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(sink.Files(), c.written) << c.what;
    // A failed conversion still reports how many files it wrote, so the count must agree with the
    // sink.
    EXPECT_EQ(count, static_cast<int>(c.written.size())) << c.what;
  }
}

// A movie generated on the fly: the source never holds it, and every read is
// recorded, so a copy that needed the whole file at once would show.
class LargeMovieSource : public MemorySource {
 public:
  // The default `fail_at` is the largest 64-bit value, which leaves the movie's size as the
  // effective limit on reads.
  explicit LargeMovieSource(std::uint64_t size, std::uint64_t fail_at = ~std::uint64_t{0})
      : size_(size), fail_at_(fail_at) {
    // The text file makes the soundtrack folder exist without adding a track. The empty movie
    // entry gets the path listed, while Size and Read below supply its length and contents.
    Add("Data/Soundtrack/readme.txt", Bytes{0});
    Add("Data/Movies/QavloMovie.mpg", Bytes{});
  }
  std::optional<std::uint64_t> Size(std::string_view path) const override {
    return path.ends_with(".mpg") ? std::optional<std::uint64_t>(size_) : MemorySource::Size(path);
  }
  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (!path.ends_with(".mpg")) return MemorySource::Read(path, offset, out);
    // Recorded before the bounds test, so refused reads count too. The member is mutable because
    // Read is const.
    largest_read_ = std::max<std::uint64_t>(largest_read_, out.size());
    // A read may end exactly at `fail_at_`; ending one byte later fails.
    if (offset + out.size() > size_ || offset + out.size() > fail_at_) return false;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Byte(offset + i);
    return true;
  }
  std::uint8_t Byte(std::uint64_t at) const {
    // The MPEG pack start code, needed to pass the program stream check.
    static constexpr std::uint8_t kHead[] = {0x00, 0x00, 0x01, 0xBA};
    // Neighbouring bytes differ by 16 or 17, so a shifted copy shows: offset 8 gives 1048 >> 3 =
    // 131.
    return at < 4 ? kHead[at] : static_cast<std::uint8_t>(at * 131 >> 3);
  }
  std::uint64_t LargestRead() const { return largest_read_; }

 private:
  std::uint64_t size_;
  std::uint64_t fail_at_;
  mutable std::uint64_t largest_read_ = 0;
};

TEST(ConvertMediaTest, CopiesALargeMovieInBoundedPieces) {
  testsupport::TempDir dir;
  // With no read above kCopyPieceBytes, this size takes at least four reads and cannot end on a
  // piece boundary.
  const std::uint64_t size = 3 * kCopyPieceBytes + 17;
  const LargeMovieSource source(size);
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
  int count = 0;
  std::string error;
  ASSERT_TRUE(ConvertMedia(source, *sink, count, error)) << error;
  EXPECT_EQ(count, 1);
  EXPECT_LE(source.LargestRead(), kCopyPieceBytes);
  const Bytes copied = testsupport::ReadFileBytes(dir / "video/intro.mpg");
  // Fatal on a mismatch, because the loop below indexes `copied` up to `size`.
  ASSERT_EQ(copied.size(), size);
  bool same = true;
  for (std::uint64_t i = 0; i < size && same; ++i) same = copied[i] == source.Byte(i);
  EXPECT_TRUE(same);
}

TEST(ConvertMediaTest, FailedReadLeavesNoPartialFile) {
  testsupport::TempDir dir;
  // A first read of kCopyPieceBytes ends one byte before the limit and succeeds; the next full
  // piece fails, so the copy breaks off midway.
  const LargeMovieSource source(2 * kCopyPieceBytes + 5, kCopyPieceBytes + 1);
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
  int count = 0;
  std::string error;
  EXPECT_FALSE(ConvertMedia(source, *sink, count, error));
  EXPECT_EQ(error, "cannot copy Data/Movies/QavloMovie.mpg to " + (dir / "video/intro.mpg").string());
  EXPECT_EQ(count, 0);
  // is_empty throws for a missing path, so this also requires that the video folder was created,
  // and it would catch a leftover temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "video"));

  // The same through the memory sink.
  MemorySink memory;
  EXPECT_FALSE(ConvertMedia(source, memory, count, error));
  EXPECT_EQ(error, "cannot copy Data/Movies/QavloMovie.mpg to video/intro.mpg");
  EXPECT_TRUE(memory.Files().empty());
}

}  // namespace
}  // namespace vux::convert
