/*
 * Checks IsCdRoot and OpenCdSource, which shows the files packed in a CD's cabinet as a ByteSource
 * with ordinary paths. Cd builds a cabinet from CdFiles, puts it in a CountingSource and opens
 * sources over that root and a memory spool. The tests judge caching by the reads of the cabinet
 * volume: a count that stands still means the bytes came from memory or the spool, a higher one
 * means an extraction. Under the limit of 1000 bytes, the 1000-byte files go through the memory
 * cache and the 1001-byte file through the spool.
 */
#include "convert/cd_source.h"

#include <gtest/gtest.h>

#include <map>
#include <atomic>
#include <mutex>
#include <thread>

#include "convert/spool.h"
#include "convert_testsupport/fixture_install.h"

namespace vux::convert {
namespace {

using testsupport::BuildCabinetFixture;
using testsupport::CabinetFixture;
using testsupport::CabinetFixtureFile;

// Counts the reads of each path, to see when a cabinet file is extracted.
class CountingSource : public MemorySource {
 public:
  // Counts before reading, so a read that fails is counted too.
  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    {
      // The lock ends with this block, before the base class reads, so that reads from several
      // threads can still overlap.
      std::lock_guard<std::mutex> lock(mutex_);
      ++reads_[std::string(path)];
    }
    return MemorySource::Read(path, offset, out);
  }
  // The path must be spelt as the reader passed it, since the map's keys are case-sensitive. A
  // path never read gives 0 and adds no entry.
  int Reads(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = reads_.find(path);
    return it == reads_.end() ? 0 : it->second;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, int> reads_;
};

CabinetFixtureFile File(std::string dir, std::string name, std::size_t size, std::string group = "Program Files") {
  CabinetFixtureFile file;
  file.directory = std::move(dir);
  file.name = std::move(name);
  file.bytes.resize(size);
  // The cast keeps the low eight bits: in big.bin, whose name has 7 characters, byte 0 is 7 and
  // byte 1000 is 7007 mod 256 = 95.
  for (std::size_t i = 0; i < size; ++i) file.bytes[i] = static_cast<std::uint8_t>(i * 7 + name.size());
  file.group = std::move(group);
  return file;
}

// The sprite header (index 0), two files of 1000 bytes (1, 2), one of 1001
// (3), a file beside the cabinet (4), and a file of another group (5).
std::vector<CabinetFixtureFile> CdFiles() {
  // The order matters: tests reach the files by position, and 3 is also the number in the spool
  // name "cabinet-3" and the index of the file damaged below. A file inserted before big.bin would
  // shift all of these.
  std::vector<CabinetFixtureFile> files = {File("Data\\Sprites", "MVSprite.hdr", 40),
                                           File("Data\\Sounds", "a.bin", 1000), File("Data", "b.bin", 1000),
                                           File("Data", "big.bin", 1001)};
  CabinetFixtureFile beside = File("", "readme.txt", 10);
  beside.beside_cabinet = true;
  beside.compressed = false;
  files.push_back(beside);
  files.push_back(File("Extras", "setup.bin", 10, "Extras"));
  return files;
}

// An opened source goes on reading root and spool after Open returns, so a Cd must outlive its
// sources; the tests declare it first for that reason.
struct Cd {
  std::vector<CabinetFixtureFile> files = CdFiles();
  CountingSource root;
  std::unique_ptr<Spool> spool = OpenMemorySpool();
  Cd() {
    CabinetFixture fixture = BuildCabinetFixture(files);
    // Capitals here make Open depend on a lookup that ignores case, and Describe later repeats
    // this spelling.
    root.Add("DATA1.HDR", fixture.header);
    for (auto& [name, bytes] : fixture.volumes) root.Add(name, bytes);
    root.Add("Mirtavale.exe", std::vector<std::uint8_t>(123, 0x4D));
  }
  // The first limit is both the memory cache's capacity and the largest file size it takes; the
  // second says whether extracted spool files stay after the source is destroyed.
  std::unique_ptr<ByteSource> Open(CdSourceLimits limits = {1000, false}) {
    std::string error;
    std::unique_ptr<ByteSource> cd = OpenCdSource(root, *spool, error, limits);
    EXPECT_TRUE(cd) << error;
    return cd;
  }
  int VolumeReads() const { return root.Reads("data1.cab"); }
};

// A failed read is reported here and yields an empty vector, so the caller's comparison can still
// run.
std::vector<std::uint8_t> ReadWhole(const ByteSource& source, std::string_view path) {
  std::optional<std::vector<std::uint8_t>> bytes = source.ReadAll(path);
  EXPECT_TRUE(bytes) << path;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(CdSourceTest, TellsACdRootFromAnInstallation) {
  struct Case {
    std::vector<std::string> files;
    bool cd;
  };
  const Case cases[] = {
      {{"data1.hdr"}, true},
      {{"DATA1.HDR"}, true},
      {{"data1.hdr", "data/sprites/mvsprite.hdr"}, false},
      {{"Data/Sprites/MVSprite.hdr"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    MemorySource source;
    // One byte is no valid header, so the answer can rest only on which names are present.
    for (const std::string& path : c.files) source.Add(path, {1});
    EXPECT_EQ(IsCdRoot(source), c.cd) << testing::PrintToString(c.files);
  }
}

TEST(CdSourceTest, OpeningFailsWithoutHeaderOrSpriteHeader) {
  std::unique_ptr<Spool> spool = OpenMemorySpool();
  std::string error;
  MemorySource empty;
  EXPECT_FALSE(OpenCdSource(empty, *spool, error, {}));
  EXPECT_EQ(error, "data1.hdr not found under ");

  // The volumes are left out on purpose: the missing sprite header must be noticed from the
  // cabinet's header alone.
  MemorySource no_sprites;
  CabinetFixture fixture = BuildCabinetFixture({File("Data", "x.bin", 5)});
  no_sprites.Add("data1.hdr", fixture.header);
  EXPECT_FALSE(OpenCdSource(no_sprites, *spool, error, {}));
  EXPECT_EQ(error, "Data/Sprites/MVSprite.hdr is not in the cabinet");
}

TEST(CdSourceTest, ShowsTheSpriteGroupAndTheExecutable) {
  Cd cd;
  std::unique_ptr<ByteSource> source = cd.Open();
  std::optional<std::vector<DirEntry>> root = source->List("");
  ASSERT_TRUE(root);
  ASSERT_EQ(root->size(), 2u);  // no readme beside the cabinet, no Extras group
  EXPECT_EQ((*root)[0].name, "Data");
  EXPECT_TRUE((*root)[0].is_directory);
  EXPECT_EQ((*root)[1].name, "Mirtavale.exe");
  EXPECT_FALSE((*root)[1].is_directory);
  std::optional<std::vector<DirEntry>> data = source->List("Data");
  ASSERT_TRUE(data);
  // Sprites, Sounds, b.bin and big.bin. Sprites comes first although Sounds sorts before it, so
  // the listing is not alphabetical.
  ASSERT_EQ(data->size(), 4u);
  EXPECT_EQ((*data)[0].name, "Sprites");
  EXPECT_EQ((*data)[3].name, "big.bin");
  EXPECT_FALSE(source->List("Extras"));
  EXPECT_FALSE(source->List("Data/b.bin"));

  EXPECT_EQ(source->Size("Mirtavale.exe"), 123u);
  EXPECT_EQ(source->Size("Data/big.bin"), 1001u);
  EXPECT_FALSE(source->Size("data/big.bin"));  // exact paths; FindFile resolves case
  EXPECT_EQ(FindFile(*source, "data/BIG.bin"), "Data/big.bin");
  EXPECT_FALSE(source->Size("readme.txt"));
  EXPECT_EQ(source->Describe("Data/b.bin"), "DATA1.HDR: Data/b.bin");
  EXPECT_EQ(source->Describe("Mirtavale.exe"), "Mirtavale.exe");
  EXPECT_EQ(ReadWhole(*source, "Mirtavale.exe"), std::vector<std::uint8_t>(123, 0x4D));
}

TEST(CdSourceTest, SmallFilesAreCachedInMemoryLeastRecentlyUsedFirstOut) {
  Cd cd;
  std::unique_ptr<ByteSource> source = cd.Open();
  EXPECT_EQ(ReadWhole(*source, "Data/Sounds/a.bin"), cd.files[1].bytes);
  // One extraction may take several reads of the volume, so the test compares counts instead of
  // expecting a fixed number.
  const int one_extraction = cd.VolumeReads();
  ASSERT_GT(one_extraction, 0);
  EXPECT_EQ(ReadWhole(*source, "Data/Sounds/a.bin"), cd.files[1].bytes);
  EXPECT_EQ(cd.VolumeReads(), one_extraction);  // served from memory

  EXPECT_EQ(ReadWhole(*source, "Data/b.bin"), cd.files[2].bytes);  // pushes a.bin out (cap 1000)
  const int two_extractions = cd.VolumeReads();
  EXPECT_GT(two_extractions, one_extraction);
  std::vector<std::uint8_t> piece(10);
  // Bytes 990 to 999 are the last ten, so a read that stops exactly at the end must succeed.
  ASSERT_TRUE(source->Read("Data/Sounds/a.bin", 990, piece));
  EXPECT_GT(cd.VolumeReads(), two_extractions);  // extracted again
  EXPECT_EQ(piece, std::vector<std::uint8_t>(cd.files[1].bytes.begin() + 990, cd.files[1].bytes.end()));
}

TEST(CdSourceTest, ReadsPastTheEndFailWithoutExtracting) {
  Cd cd;
  std::unique_ptr<ByteSource> source = cd.Open();
  std::vector<std::uint8_t> ten(10);
  // 995 + 10 = 1005 passes the end at 1000. The next read asks for no bytes at all, yet fails
  // because its offset is already beyond the end.
  EXPECT_FALSE(source->Read("Data/Sounds/a.bin", 995, ten));
  EXPECT_FALSE(source->Read("Data/Sounds/a.bin", 1001, std::span<std::uint8_t>()));
  EXPECT_FALSE(source->Read("Extras/setup.bin", 0, ten));
  EXPECT_EQ(cd.VolumeReads(), 0);
}

TEST(CdSourceTest, LargeFilesGoToTheSpoolOnce) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Cd cd;
    std::unique_ptr<ByteSource> source = cd.Open({1000, keep});
    EXPECT_EQ(ReadWhole(*source, "Data/big.bin"), cd.files[3].bytes);
    EXPECT_TRUE(cd.spool->Has("cabinet-3"));
    const int extracted = cd.VolumeReads();
    std::vector<std::uint8_t> tail(1);
    // Offset 1000 is the last byte of the 1001, read from the spool without touching the volume
    // again.
    ASSERT_TRUE(source->Read("Data/big.bin", 1000, tail));
    EXPECT_EQ(tail[0], cd.files[3].bytes[1000]);
    EXPECT_EQ(cd.VolumeReads(), extracted);
    // Destroying the source is what removes its spool file, unless keep is set.
    source.reset();
    EXPECT_EQ(cd.spool->Has("cabinet-3"), keep);
    if (!keep) continue;
    // A later source over the same spool takes the kept file as it is.
    std::unique_ptr<ByteSource> again = cd.Open({1000, false});
    EXPECT_EQ(ReadWhole(*again, "Data/big.bin"), cd.files[3].bytes);
    EXPECT_EQ(cd.VolumeReads(), extracted);
    again.reset();
    EXPECT_TRUE(cd.spool->Has("cabinet-3"));  // not its own file: left alone
  }
}

TEST(CdSourceTest, AFailedExtractionLeavesNoSpoolFile) {
  std::vector<CabinetFixtureFile> files = CdFiles();
  // Damages the checksum of file 3, big.bin. Opening still succeeds, because the mismatch only
  // shows once the file is extracted.
  CabinetFixture fixture = BuildCabinetFixture(files, {testsupport::CabinetDamage::kWrongMd5, 3});
  MemorySource root;
  root.Add("data1.hdr", fixture.header);
  for (auto& [name, bytes] : fixture.volumes) root.Add(name, bytes);
  std::unique_ptr<Spool> spool = OpenMemorySpool();
  std::string error;
  std::unique_ptr<ByteSource> source = OpenCdSource(root, *spool, error, {1000, false});
  ASSERT_TRUE(source) << error;
  std::vector<std::uint8_t> one(1);
  EXPECT_FALSE(source->Read("Data/big.bin", 0, one));
  // A leftover here would be taken as good by a later source over the same spool.
  EXPECT_FALSE(spool->Has("cabinet-3"));
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(ReadBoundedFile(*source, "Data/big.bin", 4096, bytes, error));
  EXPECT_EQ(error, "cannot read data1.hdr: Data/big.bin");
}

TEST(CdSourceTest, ConcurrentReadsSeeTheSameBytes) {
  Cd cd;
  std::unique_ptr<ByteSource> source = cd.Open({1000, false});
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        // Staggers the threads: thread 0 reads files 1, 2, 3 in turn while thread 1 reads 2, 3, 1.
        // As a.bin and b.bin do not fit in the cache together, they keep displacing each other
        // during the reads.
        const int which = 1 + (t + i) % 3;
        // The empty first entry only fills the place of index 0, so that one index serves both
        // paths and cd.files.
        static const char* paths[] = {"", "Data/Sounds/a.bin", "Data/b.bin", "Data/big.bin"};
        std::optional<std::vector<std::uint8_t>> bytes = source->ReadAll(paths[which]);
        // Threads only raise an atomic counter; the check waits until all have been joined.
        if (!bytes || *bytes != cd.files[static_cast<std::size_t>(which)].bytes) ++bad;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace vux::convert
