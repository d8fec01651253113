/*
 * Checks how the sprite archive, a header plus a data file, becomes JSON documents, palette
 * pictures and animation sheets, and when a repeated run may skip the work. The fixture holds an
 * editable installation, and each run rebuilds an in-memory source from it, so a test changes a
 * file and simply runs again. The conversion stamp is the thread through most tests: it is written
 * after a complete run, compared at the start of the next, and must be absent after a failure.
 * Other tests cover job counts, filters, damaged input, and work split between shards and a
 * coordinator.
 */
#include "convert/sprite_archive.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "content/sprite_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/ordered_executor.h"
#include "convert/pack_sink.h"
#include "convert/sprite_bank.h"
#include "convert_testsupport/fixture_assets.h"
#include "convert_testsupport/fixture_path_tiles.h"
#include "convert_testsupport/fixture_texts.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;
using testsupport::ArchiveSpriteFixture;
using testsupport::FixtureInstall;

// A guest-set script whose one guest type uses `sprite`.
std::vector<std::uint8_t> GuestSetUsing(const std::string& sprite) {
  return testsupport::ComplementedScript("\"GUEST_A\" \"A_GENDER\" \"M\" \"A_SPRITE\" \"" + sprite + "\"\r\n");
}

// An absent file gets a text of its own, so it cannot pass for an empty one and shows up in
// failure messages.
std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<absent>");
}

// A source that cannot tell the size of any file.
class SizelessSource : public ByteSource {
 public:
  explicit SizelessSource(const ByteSource& inner) : inner_(inner) {}
  std::optional<std::vector<DirEntry>> List(std::string_view dir) const override { return inner_.List(dir); }
  std::optional<std::uint64_t> Size(std::string_view path) const override {
    // Only paths ending in .dat lose their size. The header and the scripts keep theirs, so the
    // archive still opens and the block check is what meets the unknown size.
    if (path.ends_with(".dat")) return std::nullopt;
    return inner_.Size(path);
  }
  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return inner_.Read(path, offset, out);
  }

 private:
  // Not owned: the inner source must outlive this wrapper.
  const ByteSource& inner_;
};

// A source whose reads of the data file past its head throw.
class ThrowingSource : public SizelessSource {
 public:
  using SizelessSource::SizelessSource;
  std::optional<std::uint64_t> Size(std::string_view path) const override {
    // Reports 1 MiB, so the blocks count as lying inside the file and the conversion gets as far
    // as reading them.
    return path.ends_with(".dat") ? std::optional<std::uint64_t>(1 << 20) : SizelessSource::Size(path);
  }
  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // Reads at offset 0 still work, because opening compares the start of the data file with the
    // header. The exception therefore comes during conversion, not during opening.
    if (path.ends_with(".dat") && offset > 0) throw std::runtime_error("the disk went away");
    return SizelessSource::Read(path, offset, out);
  }
};

// Holds one installation that the tests edit between runs. The helpers reset the shared stats_ and
// error_, so the values a test checks belong to its latest run.
class SpriteArchiveTest : public testing::Test {
 protected:
  // The default is five sprites without a path tile, plus one guest set that uses Gull, which
  // gives that sprite tone group 1.
  SpriteArchiveTest() {
    SetSprites(testsupport::ResortSprites(false));
    install_.Set("Data/Script/guests01.mvx", GuestSetUsing("Gull"));
  }

  // Keeps archive_ and the installed files in step. Tests read archive_ to know the expected
  // bytes, so a test that edits archive_ directly must install it again itself.
  void SetSprites(const std::vector<ArchiveSpriteFixture>& sprites) {
    archive_ = testsupport::BuildSpriteArchive(sprites);
    testsupport::SetSpriteArchive(install_, archive_);
  }

  // Builds a new source from the current files and drops the previous one. A reference from an
  // earlier call is dead after this, and so is a wrapper around it.
  const ByteSource& Source() {
    source_ = std::make_unique<MemorySource>();
    for (const auto& [path, bytes] : install_.files) source_->Add(path, bytes);
    return *source_;
  }

  bool Run(PackSink& sink, std::string_view filter = "", int jobs = 4) {
    stats_ = SpriteConversionStats{};
    stats_.jobs = jobs;
    // Records every report, so tests can compare the whole sequence and not just the last pair.
    stats_.progress = [this](std::int32_t done, std::int32_t total) { progress_.emplace_back(done, total); };
    progress_.clear();
    error_.clear();
    return ConvertSprites(Source(), sink, testsupport::EmbeddedSchemas(), filter, stats_, error_);
  }

  // Opens the archive as it is now and converts with `exchange`.
  bool RunWith(PackSink& sink, const UnitExchange& exchange) {
    SpriteArchive archive;
    if (!SpriteArchive::Open(Source(), archive, error_)) return false;
    stats_ = SpriteConversionStats{};
    // stats_ keeps this pointer after the call returns, so the exchange must not be followed
    // through it later; the next run resets it.
    stats_.exchange = &exchange;
    return archive.Convert(sink, testsupport::EmbeddedSchemas(), "", stats_, error_);
  }

  std::string Stamp() {
    SpriteArchive archive;
    EXPECT_TRUE(SpriteArchive::Open(Source(), archive, error_)) << error_;
    return archive.Stamp();
  }

  ordered_json Document(const MemorySink& sink, const std::string& key) {
    // A missing document reads as "<absent>", which is not JSON, so the parse throws and the test
    // fails.
    return ordered_json::parse(Text(sink.Read("sprites/" + key + ".json")));
  }

  FixtureInstall install_;
  testsupport::SpriteArchiveFixture archive_;
  std::unique_ptr<MemorySource> source_;
  SpriteConversionStats stats_;
  std::vector<std::pair<std::int32_t, std::int32_t>> progress_;
  std::string error_;
};

TEST_F(SpriteArchiveTest, ConvertsEverySpriteThenFindsThePackUpToDate) {
  MemorySink sink;
  ASSERT_TRUE(Run(sink)) << error_;
  EXPECT_FALSE(stats_.up_to_date);
  EXPECT_EQ(stats_.sprites, 5);
  EXPECT_EQ(stats_.animations, 8);
  EXPECT_EQ(stats_.unique_frames, 10);
  EXPECT_EQ(stats_.files_written, 18);  // 5 documents, 5 palettes pictures, 8 sheets
  EXPECT_EQ(sink.Files().size(), 19u);  // and the stamp
  // The stamp is in the sink but not in files_written, hence 18 there and 19 listed.
  EXPECT_EQ(progress_.back(), std::make_pair(5, 5));
  const std::string stamp = Text(sink.Read("sprites/conversion.stamp"));
  // Only the start of the stamp is fixed here: the output version, the header's hash and the data
  // size. The lines after it depend on further inputs.
  EXPECT_EQ(stamp.rfind("vux.sprite output 4\nheader " + sha256::Hex(archive_.header) + "\ndata bytes " +
                            std::to_string(archive_.data.size()) + "\n",
                        0),
            0u)
      << stamp;
  // No sprite in this set is a path tile, so the tile table does not enter the stamp.
  EXPECT_EQ(stamp.find("path tiles"), std::string::npos);
  EXPECT_EQ(Document(sink, "gull")["tone_group"], 1);
  // No guest set uses bar, so the member is left out rather than set to zero.
  EXPECT_FALSE(Document(sink, "bar").contains("tone_group"));
  EXPECT_EQ(Document(sink, "splash")["animations"][0]["run_length"], 4);

  const std::vector<std::string> files = sink.Files();
  // Nothing changed since the first run: the stamp matches, no file is written and the pack stays
  // as it was.
  ASSERT_TRUE(Run(sink)) << error_;
  EXPECT_TRUE(stats_.up_to_date);
  EXPECT_EQ(stats_.files_written, 0);
  EXPECT_EQ(sink.Files(), files);
  EXPECT_EQ(Text(sink.Read("sprites/conversion.stamp")), stamp);
}

TEST_F(SpriteArchiveTest, AnyNumberOfJobsWritesTheSameFiles) {
  MemorySink serial;
  ASSERT_TRUE(Run(serial, "", 1)) << error_;
  // More jobs than sprites, and a job count of 0, must work as well. The serial run is the
  // reference for both the file list and the bytes.
  for (int jobs : {2, 16, 0}) {
    MemorySink parallel;
    ASSERT_TRUE(Run(parallel, "", jobs)) << error_;
    ASSERT_EQ(parallel.Files(), serial.Files()) << jobs;
    for (const std::string& path : serial.Files()) EXPECT_EQ(*parallel.Read(path), *serial.Read(path)) << path;
  }
}

TEST_F(SpriteArchiveTest, TheGamesSpriteReaderRebuildsTheArchivesFrames) {
  testsupport::TempDir dir;
  // A real directory is needed because the sprite reader takes file paths, not a source or a sink.
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
  ASSERT_TRUE(Run(*sink)) << error_;
  SpriteBank bank;
  ASSERT_TRUE(ParseSpriteBank(archive_.header, bank, error_)) << error_;
  // Goes the whole way back: each animation is read from the pack, coded again and compared byte
  // for byte with its block in the archive, so a loss in the pictures, the frame map or the coding
  // shows.
  for (const SpriteRecord& record : bank.sprites) {
    sprite_pack::Sprite sprite;
    const std::string key = LowerAscii(record.name);
    ASSERT_TRUE(sprite_pack::ReadSprite(dir.path() / "sprites", key, false, sprite, error_, sprite_pack::kWithPalettes))
        << error_;
    EXPECT_EQ(sprite.kind, record.type) << key;
    EXPECT_EQ(sprite.palette_count, static_cast<std::int32_t>(record.palettes.size())) << key;
    ASSERT_EQ(sprite.animations.size(), record.animations.size()) << key;
    for (std::size_t i = 0; i < record.animations.size(); ++i) {
      const SpriteAnimRecord& a = record.animations[i];
      const sprite_pack::Anim& anim = sprite.animations[i];
      std::vector<std::uint8_t> coded;
      // Needs its full length beforehand, since the encoder fills one offset per unique frame.
      std::vector<std::uint32_t> offsets(a.unique_frames);
      ASSERT_TRUE(sprite_pack::EncodeFrames(dir.path() / "sprites", anim, 0, a.unique_frames, 0, coded, offsets, error_))
          << error_;
      // The block's frame map, offsets and coded frames, exactly.
      const std::size_t map_bytes = 2 * std::size_t{a.frames} * a.directions;
      std::vector<std::uint8_t> block(map_bytes);
      // Two bytes per entry, low byte first: entry 300 is stored as 0x2C, 0x01. The block has room
      // for frames times directions entries, so the map read back must have no more than that.
      for (std::size_t m = 0; m < anim.frame_map.size(); ++m) {
        block[2 * m] = static_cast<std::uint8_t>(anim.frame_map[m]);
        block[2 * m + 1] = static_cast<std::uint8_t>(anim.frame_map[m] >> 8);
      }
      // Four bytes per offset, again low byte first, directly behind the map.
      for (std::uint32_t o : offsets) {
        for (int b = 0; b < 4; ++b) block.push_back(static_cast<std::uint8_t>(o >> (8 * b)));
      }
      block.insert(block.end(), coded.begin(), coded.end());
      // Block offsets count from the start of the data file, so its head is included.
      const auto stored = archive_.data.begin() + a.block_offset;
      EXPECT_EQ(block, std::vector<std::uint8_t>(stored, stored + static_cast<std::ptrdiff_t>(SpriteBlockSize(a))))
          << key << " " << a.name;
    }
  }
}

TEST_F(SpriteArchiveTest, RefusesADataFileOfAnotherRevisionBeforeWritingAnything) {
  // Flipping one bit near the start makes the data file disagree with the header, whatever value
  // the byte had. The check belongs to opening, so the sink stays empty.
  install_.files["Data/Sprites/MVSprite.dat"][3] ^= 1;
  MemorySink sink;
  EXPECT_FALSE(Run(sink));
  EXPECT_EQ(error_, "MVSprite.dat does not start with the stamp and version of MVSprite.hdr (files of different revisions)");
  EXPECT_TRUE(sink.Files().empty());
}

TEST_F(SpriteArchiveTest, AFilterConvertsMatchingSpritesWithoutTouchingTheStamp) {
  MemorySink sink;
  ASSERT_TRUE(sink.WriteText("sprites/conversion.stamp", "from another run", error_));
  // The filter is a substring matched without regard to case.
  ASSERT_TRUE(Run(sink, "U")) << error_;
  EXPECT_FALSE(stats_.up_to_date);
  EXPECT_EQ(stats_.sprites, 3);  // cursor, gull, umbrella
  // The total remains all 5 sprites, so a filtered run ends at 3 of 5.
  EXPECT_EQ(progress_, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 5}, {2, 5}, {3, 5}}));
  EXPECT_TRUE(sink.Read("sprites/umbrella.json"));
  EXPECT_FALSE(sink.Read("sprites/bar.json"));
  // A filtered run neither trusts nor replaces the stamp, since it says nothing about the sprites
  // it skipped.
  EXPECT_EQ(Text(sink.Read("sprites/conversion.stamp")), "from another run");
}

TEST_F(SpriteArchiveTest, NamesThatDifferOnlyInCaseStopAfterTheSpritesBeforeThem) {
  // The third sprite clashes with the first once both names are lowered, and would overwrite its
  // files.
  SetSprites({{"Tree", 6, {"Open"}}, {"Gull", 3, {"Fly"}}, {"TREE", 6, {"Open"}}, {"Rock", 6, {"Open"}}});
  for (int jobs : {1, 4}) {
    MemorySink sink;
    EXPECT_FALSE(Run(sink, "", jobs));
    EXPECT_EQ(error_, "sprite tree occurs twice (names differ only in case)");
    // Tree and Gull come before the clash, so the count is 2. It is the same with 4 jobs, which
    // means results are taken in archive order however the work was spread.
    EXPECT_EQ(stats_.sprites, 2) << jobs;
    EXPECT_TRUE(sink.Read("sprites/gull.json"));
    EXPECT_FALSE(sink.Read("sprites/rock.json"));
    EXPECT_FALSE(sink.Read("sprites/conversion.stamp"));
  }
}

TEST_F(SpriteArchiveTest, ASpriteWithoutAnimationsKeepsItsPictureAndFailsItsSchema) {
  SetSprites({{"Gull", 3, {"Fly"}}, {"Rock", 6, {}}});
  MemorySink sink;
  EXPECT_FALSE(Run(sink));
  EXPECT_EQ(error_.rfind("sprites/rock.json: vux.sprite schema:", 0), 0u) << error_;
  // The palette picture is written before the document is validated, so it remains after the
  // failure. The missing stamp keeps the next run from taking the pack as complete.
  EXPECT_TRUE(sink.Read("sprites/rock.palettes.png"));
  EXPECT_FALSE(sink.Read("sprites/conversion.stamp"));
}

TEST_F(SpriteArchiveTest, BlocksMustLieInsideTheDataFile) {
  // The block of "Arrow" begins 24 bytes into the data file; its header field
  // sits right before the pixel-byte and unique-frame fields at the end of
  // the cursor's record.
  auto offset_field = std::search(archive_.header.begin(), archive_.header.end(), std::begin("Arrow"), std::end("Arrow") - 1);
  ASSERT_NE(offset_field, archive_.header.end());
  // The result points at the first byte of the block offset, 16 bytes after the start of the name.
  offset_field += 5 + 11;  // name, then frames, directions, size and hotspot
  // Offset + size wraps to a small number in 32 bits.
  std::fill_n(offset_field, 4, 0xFF);
  // Installs the edited header, since the installation does not follow changes to archive_. The
  // wrapped sum is the point: with 32-bit arithmetic 0xFFFFFFFF + 40 would be 39 and seem to lie
  // inside the file.
  testsupport::SetSpriteArchive(install_, archive_);
  MemorySink sink;
  EXPECT_FALSE(Run(sink, "cursor"));
  EXPECT_EQ(error_, "sprite cursor: animation Arrow: block outside MVSprite.dat");

  SetSprites(testsupport::ResortSprites(false));
  // Called only to rebuild source_ from the restored archive, which the wrapper below then refers
  // to.
  Source();
  SizelessSource sizeless(*source_);
  stats_ = SpriteConversionStats{};
  EXPECT_FALSE(ConvertSprites(sizeless, sink, testsupport::EmbeddedSchemas(), "", stats_, error_));
  // An unknown size is treated like a block that does not fit, so the conversion stops instead of
  // reading blindly.
  EXPECT_EQ(error_, "sprite cursor: animation Arrow: block outside MVSprite.dat");
}

TEST_F(SpriteArchiveTest, AnExceptionWhileConvertingBecomesTheError) {
  // One job and several must end alike: the exception must not escape the call, and its text
  // becomes the error.
  for (int jobs : {1, 4}) {
    Source();
    ThrowingSource throwing(*source_);
    MemorySink sink;
    stats_ = SpriteConversionStats{};
    stats_.jobs = jobs;
    EXPECT_FALSE(ConvertSprites(throwing, sink, testsupport::EmbeddedSchemas(), "", stats_, error_));
    EXPECT_EQ(error_, "the disk went away") << jobs;
    EXPECT_EQ(stats_.sprites, 0) << jobs;
    EXPECT_FALSE(sink.Read("sprites/conversion.stamp"));
  }
}

TEST_F(SpriteArchiveTest, TheStampNoticesEverythingTheSpritesDependOn) {
  MemorySink sink;
  ASSERT_TRUE(Run(sink)) << error_;
  const std::string first = Text(sink.Read("sprites/conversion.stamp"));

  // The same size, one index byte changed: the sheets change, so everything converts again.
  std::vector<std::uint8_t>& data = install_.files["Data/Sprites/MVSprite.dat"];
  const std::vector<std::uint8_t> sheet = *sink.Read("sprites/cursor/arrow.png");
  // The block starts at 24. Its single map entry takes 2 bytes and its single offset 4, so the
  // first run length is at 30 and its index at 31.
  ASSERT_EQ(data[24 + 6 + 1], 'a');  // after the frame map and offset: run 1, index 'a'
  data[24 + 6 + 1] = 'z';
  ASSERT_TRUE(Run(sink)) << error_;
  EXPECT_FALSE(stats_.up_to_date);
  EXPECT_EQ(stats_.sprites, 5);
  EXPECT_NE(*sink.Read("sprites/cursor/arrow.png"), sheet);
  const std::string second = Text(sink.Read("sprites/conversion.stamp"));
  EXPECT_NE(second, first);
  // Up to the data hash the stamps agree, because header and size did not change. Size alone would
  // have missed the edit.
  EXPECT_EQ(second.substr(0, second.find("data sha256")), first.substr(0, first.find("data sha256")));

  // Other guest sets give other tone groups.
  install_.Set("Data/Script/sandboxh_guests.mvx", GuestSetUsing("bar"));
  ASSERT_TRUE(Run(sink)) << error_;
  EXPECT_EQ(stats_.sprites, 5);
  EXPECT_EQ(Document(sink, "bar")["tone_group"], 1);
  EXPECT_EQ(Document(sink, "gull")["tone_group"], 2);

  // A stamp of the earlier output version proves nothing about the data file.
  std::string old = Text(sink.Read("sprites/conversion.stamp"));
  // Puts an older version line in place of the first line and drops everything from the data hash
  // on; the header and size lines in between stay valid.
  old = "vux.sprite output 3\n" + old.substr(old.find('\n') + 1, old.find("data sha256") - old.find('\n') - 1);
  ASSERT_TRUE(sink.WriteText("sprites/conversion.stamp", old, error_));
  ASSERT_TRUE(Run(sink)) << error_;
  EXPECT_EQ(stats_.sprites, 5);
}

TEST_F(SpriteArchiveTest, AChangedPathTileTableRefreshesOnlyThePathTileDocuments) {
  SetSprites(testsupport::ResortSprites(true));
  // With a path tile sprite in the archive, the tile table becomes a required input.
  testsupport::AddPathTilesFixture(install_);
  MemorySink sink;
  ASSERT_TRUE(Run(sink)) << error_;
  EXPECT_EQ(stats_.sprites, 6);
  ordered_json tile = Document(sink, "pathtile_sand");
  // The index is a set of eight neighbour bits, so 255 has all of them set.
  EXPECT_EQ(tile["autotile"]["masks"][255], 67);
  EXPECT_EQ(tile["autotile"]["masks"][2], -1);
  EXPECT_EQ(tile["autotile"]["full"], 67);
  EXPECT_FALSE(Document(sink, "umbrella").contains("autotile"));
  const std::string stamp = Text(sink.Read("sprites/conversion.stamp"));
  const std::string tiles_line = "path tiles " + sha256::Hex(install_.files["Data/pathtiles.mvx"]) + "\n";
  // The table's hash is the last line, so the part before it can be compared on its own.
  EXPECT_TRUE(stamp.ends_with(tiles_line)) << stamp;

  // A path-tile-only run leaves every picture as it is.
  const std::vector<std::uint8_t> sheet = *sink.Read("sprites/pathtile_sand/tiles.png");
  // Removed to show what the next run leaves alone: the document is still missing afterwards, so a
  // refresh neither rewrites nor looks for the documents of other sprites.
  ASSERT_TRUE(sink.Remove("sprites/umbrella.json"));
  // Eight ones followed by a tile number: with all neighbours set, masks[255] must become 12.
  install_.Set("Data/pathtiles.mvx", testsupport::Complemented("1 1 1 1 1 1 1 1 12\r\n"));
  ASSERT_TRUE(Run(sink)) << error_;
  EXPECT_EQ(stats_.sprites, 1);
  EXPECT_EQ(stats_.files_written, 1);
  tile = Document(sink, "pathtile_sand");
  EXPECT_EQ(tile["autotile"]["masks"][255], 12);
  EXPECT_EQ(tile["autotile"]["masks"][2], 0);
  EXPECT_EQ(tile.back(), tile["autotile"]);  // the last member
  EXPECT_FALSE(sink.Read("sprites/umbrella.json"));
  EXPECT_EQ(*sink.Read("sprites/pathtile_sand/tiles.png"), sheet);
  const std::string refreshed = Text(sink.Read("sprites/conversion.stamp"));
  // Everything before the table's line is unchanged, which is what allowed the short run.
  EXPECT_EQ(refreshed.substr(0, refreshed.find("path tiles")), stamp.substr(0, stamp.find("path tiles")));
  EXPECT_NE(refreshed, stamp);

  // A refresh that cannot read the document leaves no stamp behind.
  ASSERT_TRUE(sink.Remove("sprites/pathtile_sand.json"));
  install_.Set("Data/pathtiles.mvx", testsupport::Complemented("1 1 1 1 1 1 1 1 13\r\n"));
  EXPECT_FALSE(Run(sink));
  EXPECT_EQ(error_.rfind("sprites/pathtile_sand.json: ", 0), 0u) << error_;
  EXPECT_FALSE(sink.Read("sprites/conversion.stamp"));

  MemorySink filtered;
  ASSERT_TRUE(Run(filtered, "PathTile")) << error_;
  // One of six sprites matches, and a fresh sink gets no stamp from a filtered run.
  EXPECT_EQ(progress_, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 6}}));
  EXPECT_FALSE(filtered.Read("sprites/conversion.stamp"));
}

TEST_F(SpriteArchiveTest, ShardsAndACoordinatorWriteWhatALocalRunWrites) {
  MemorySink local;
  ASSERT_TRUE(Run(local, "", 1)) << error_;
  // The exchange runs below write no stamp, so it is removed here to make the file lists
  // comparable.
  ASSERT_TRUE(local.Remove("sprites/conversion.stamp"));

  // Stands in for the shared store between processes: workers add results under the sprite's
  // number, and the coordinator looks them up.
  std::map<std::uint64_t, UnitOutputs> published;
  for (std::int32_t index : {0, 1}) {
    const Shard shard{index, 2};
    UnitExchange worker;
    worker.shard = &shard;
    worker.publish = [&published](std::string_view kind, std::uint64_t unit, UnitOutputs& outputs) {
      EXPECT_EQ(kind, "sprites");
      // No sprite may be converted by both shards. Together with the total of 5 below, this proves
      // that the shards split the archive completely.
      EXPECT_FALSE(published.contains(unit));
      published[unit] = outputs;
    };
    MemorySink untouched;
    ASSERT_TRUE(RunWith(untouched, worker)) << error_;
    // A worker hands over its outputs only through publish; its own sink gets nothing.
    EXPECT_TRUE(untouched.Files().empty());
  }
  ASSERT_EQ(published.size(), 5u);

  UnitExchange coordinator;
  coordinator.fetch = [&published](std::string_view, std::uint64_t unit, UnitOutputs& outputs) {
    auto it = published.find(unit);
    if (it == published.end()) return false;
    // Copies the result, so the map stays complete for the second coordinator run.
    outputs = it->second;
    return true;
  };
  MemorySink joined;
  ASSERT_TRUE(RunWith(joined, coordinator)) << error_;
  EXPECT_EQ(stats_.sprites, 5);
  ASSERT_EQ(joined.Files(), local.Files());
  for (const std::string& path : local.Files()) EXPECT_EQ(*joined.Read(path), *local.Read(path)) << path;

  // Numbers count from zero, so 2 is the third sprite.
  published.erase(2);  // gull, the third sprite
  MemorySink partial;
  EXPECT_FALSE(RunWith(partial, coordinator));
  EXPECT_EQ(error_, "sprite gull: no result from the worker that converted it");
  // The coordinator writes in archive order and stops at the gap instead of converting the sprite
  // itself, so just the two sprites before it are in the sink.
  EXPECT_EQ(stats_.sprites, 2);
  EXPECT_TRUE(partial.Read("sprites/splash.json"));
  EXPECT_FALSE(partial.Read("sprites/gull.json"));
}

TEST_F(SpriteArchiveTest, OpenAndPrepareNameWhatIsMissing) {
  FixtureInstall empty;
  // Swaps the fixture's files out, so Source() yields a source without any files; the second swap
  // brings them back.
  std::swap(install_, empty);
  SpriteArchive archive;
  EXPECT_FALSE(SpriteArchive::Open(Source(), archive, error_));
  EXPECT_EQ(error_, "no Data/Sprites/MVSprite.hdr and MVSprite.dat under ");
  EXPECT_FALSE(PrepareSpriteData(Source(), error_));
  EXPECT_EQ(error_, "no readable Data/Sprites/MVSprite.dat under ");
  std::swap(install_, empty);
  EXPECT_TRUE(PrepareSpriteData(Source(), error_)) << error_;

  // Adds a path tile sprite but no tile table. Opening already refuses this, before any conversion
  // begins.
  SetSprites(testsupport::ResortSprites(true));
  EXPECT_FALSE(SpriteArchive::Open(Source(), archive, error_));
  EXPECT_EQ(error_, "no Data/pathtiles.mvx under ");

  // An archive that was never opened has no header bytes, so converting it ends in the parser's
  // error and not in an empty success.
  const SpriteArchive closed;
  MemorySink sink;
  SpriteConversionStats stats;
  EXPECT_FALSE(closed.Convert(sink, testsupport::EmbeddedSchemas(), "", stats, error_));
  EXPECT_EQ(error_, "sprite header: truncated file header");
}

TEST(LowerAsciiTest, LowersOnlyAToZ) {
  // The characters @ and [ sit directly before A and after Z, and the backquote directly before a,
  // so an off-by-one range would change them. The byte 0xC4 is outside ASCII and must pass
  // unchanged.
  EXPECT_EQ(LowerAscii("PathTile_Sand-\xC4Z@[`"), "pathtile_sand-\xC4z@[`");
}

}  // namespace
}  // namespace vux::convert
