// The map conversion end to end: files, count, stamp and its reuse, the same
// bytes for any number of workers, failures, progress, shards, and the game's
// own map readers loading what was written.
#include "convert/map_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "content/map_pack.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/ordered_executor.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_map_scenarios.h"
#include "convert_testsupport/fixture_maps.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

// Kept in the order Files() returns, because the tests compare whole vectors; the stamp lists its
// files in this order too. The stamp itself is not an entry, so tests erase it from the sink's
// list before comparing.
const std::vector<std::string> kMapFiles = {
    "maps/island1/color.png",  "maps/island1/depth.png", "maps/island1/height.png", "maps/island1/map.json",
    "maps/island1/terrain.png", "maps/props.json",       "maps/water/1.json",       "maps/water/1.png"};

struct Outcome {
  bool ok = false;
  // Starts at -1, so a count that was never set cannot pass for a run that wrote 0 files.
  int written = -1;
  bool up_to_date = false;
  std::string error;
};

class MapConvertTest : public testing::Test {
 protected:
  MapConvertTest() { Load(testsupport::MapFixtureInstall()); }

  // Replaces the source instead of adding to it; otherwise a file erased from the install would
  // still be there from the previous load.
  void Load(const testsupport::FixtureInstall& install) {
    source_ = MemorySource();
    for (const auto& [path, bytes] : install.files) source_.Add(path, bytes);
  }

  // Passes the outcome's own fields as output arguments, so a failed run still shows how many
  // files it wrote. Without an exchange the whole conversion runs locally.
  Outcome Convert(PackSink& sink, int jobs, const MapProgress& progress = {}, const UnitExchange* exchange = nullptr) {
    Outcome run;
    run.ok = ConvertMaps(source_, sink, testsupport::EmbeddedSchemas(), run.written, run.error, progress,
                         &run.up_to_date, jobs, exchange);
    return run;
  }

  // Gives an empty string when there is no stamp, so a caller must check the length before cutting
  // pieces out of the result.
  static std::string Stamp(const PackSink& sink) {
    const std::optional<std::vector<std::uint8_t>> bytes = sink.Read("maps/conversion.stamp");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }

  MemorySource source_;
};

TEST_F(MapConvertTest, WritesEveryMapFileAndAStampThatListsThem) {
  MemorySink sink;
  const Outcome run = Convert(sink, 4);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_FALSE(run.up_to_date);
  // The count leaves out the stamp: 8 files are counted while the sink holds 9.
  EXPECT_EQ(run.written, 8);
  std::vector<std::string> files = sink.Files();
  std::erase(files, "maps/conversion.stamp");
  EXPECT_EQ(files, kMapFiles);

  // The stamp is this header, a digest of 64 hex digits with a newline (the 65 used below), one
  // "file" line for each output and a closing "end" line.
  std::string expected = "vux.map output 1\ninputs ";
  const std::string stamp = Stamp(sink);
  // substr throws when its start lies past the end, so a short stamp has to stop the test here.
  ASSERT_GT(stamp.size(), expected.size() + 65);
  EXPECT_EQ(stamp.substr(0, expected.size()), expected);
  // Checks only the digest's form. Its value depends on the fixture's bytes and is compared
  // between runs in the next test.
  EXPECT_TRUE(std::regex_match(stamp.substr(expected.size(), 65), std::regex("[0-9a-f]{64}\n")));
  std::string listed;
  for (const std::string& path : kMapFiles) listed += "file " + path + "\n";
  EXPECT_EQ(stamp.substr(expected.size() + 65), listed + "end\n");
}

TEST_F(MapConvertTest, AnUnchangedInstallationIsUpToDateUntilAnOutputOrInputChanges) {
  MemorySink sink;
  ASSERT_TRUE(Convert(sink, 4).ok);
  const std::string stamp = Stamp(sink);

  Outcome again = Convert(sink, 4);
  EXPECT_TRUE(again.ok);
  EXPECT_TRUE(again.up_to_date);
  // A current stamp makes the run succeed without writing, so 0 together with ok is a normal
  // result.
  EXPECT_EQ(again.written, 0);

  // A listed file that is gone converts everything again.
  ASSERT_TRUE(sink.Remove("maps/island1/terrain.png"));
  again = Convert(sink, 4);
  EXPECT_TRUE(again.ok) << again.error;
  EXPECT_FALSE(again.up_to_date);
  // All 8 files are written again, not just the missing one; there is no partial repair.
  EXPECT_EQ(again.written, 8);
  EXPECT_EQ(Stamp(sink), stamp);

  // A stamp that is not whole is not current.
  const std::string tails[] = {stamp.substr(0, stamp.size() - 4), stamp.substr(0, stamp.size() - 4) + "x\nend\n"};
  // The stamp ends in "end" and a newline, 4 characters. The first variant drops that line; the
  // second puts a line "x" before it, which is no file line. Both must count as out of date.
  for (const std::string& damaged : tails) {
    std::string error;
    ASSERT_TRUE(sink.WriteText("maps/conversion.stamp", damaged, error));
    again = Convert(sink, 2);
    EXPECT_FALSE(again.up_to_date) << damaged;
    EXPECT_EQ(again.written, 8);
    // The rewritten stamp equals the first one, since the inputs and the list of outputs have not
    // changed.
    EXPECT_EQ(Stamp(sink), stamp);
  }

  // One changed byte of an input changes the digest.
  testsupport::FixtureInstall install = testsupport::MapFixtureInstall();
  // Flips the lowest bit of the last byte, so the file keeps its size and only its content can
  // reveal the change.
  install.files[testsupport::kFixtureMapHeightPath].back() ^= 1;
  Load(install);
  again = Convert(sink, 4);
  EXPECT_FALSE(again.up_to_date);
  EXPECT_EQ(again.written, 8);
  EXPECT_NE(Stamp(sink), stamp);
}

TEST_F(MapConvertTest, OneWorkerAndEightWriteTheSameBytes) {
  MemorySink one;
  MemorySink eight;
  ASSERT_TRUE(Convert(one, 1).ok);
  ASSERT_TRUE(Convert(eight, 8).ok);
  ASSERT_EQ(one.Files(), eight.Files());
  // The file lists include the stamp, so it is compared as well. Comparing inside EXPECT_TRUE
  // prints just the path on a mismatch, not two whole images.
  for (const std::string& path : one.Files()) EXPECT_TRUE(*one.Read(path) == *eight.Read(path)) << path;
}

TEST_F(MapConvertTest, ABrokenBlockTableFailsAndLeavesNoStamp) {
  MemorySink sink;
  ASSERT_TRUE(Convert(sink, 2).ok);  // a stamp from an earlier run
  testsupport::FixtureInstall install = testsupport::MapFixtureInstall();
  // A reference into the install's own map, so the edit below changes the install; it has to
  // happen before Load.
  std::vector<std::uint8_t>& biz = install.files[testsupport::kFixtureMapBizPath];
  testsupport::SetMapBizEntry(biz, 5, 8191, 16);
  Load(install);
  const Outcome run = Convert(sink, 4);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, "invalid BIZ block range");
  // written counts the files that reached the sink before the failure, so it can be above 0 when
  // the run fails.
  EXPECT_EQ(run.written, 2);  // terrain.png and height.png come before the island in the plan
  // The earlier run left a stamp, so this run must have removed it. If it stayed and the old
  // installation came back, its digest would match again and vouch for files written by the failed
  // run.
  EXPECT_FALSE(sink.Read("maps/conversion.stamp"));
}

TEST_F(MapConvertTest, MissingSourcesFailWithTheirPath) {
  struct Case {
    const char* erased;
    std::string error;
  };
  const Case cases[] = {
      {testsupport::kFixtureMapGridPath, "missing map source: data/maps/island1grid.dat"},
      {testsupport::kFixtureMapWaterPath, "missing map source: data/wateranims/wateranim1.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.erased);
    testsupport::FixtureInstall install = testsupport::MapFixtureInstall();
    install.files.erase(c.erased);
    Load(install);
    MemorySink sink;
    const Outcome run = Convert(sink, 3);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, c.error);
    EXPECT_FALSE(sink.Read("maps/conversion.stamp"));
  }
}

// A pack whose files cannot be removed.
class StuckSink : public MemorySink {
 public:
  // Refuses even when there is nothing to remove. The test below uses an empty sink and still
  // fails, so the converter calls Remove without looking for a stamp first, and a sink must return
  // true for an absent file.
  bool Remove(std::string_view) override { return false; }
};

TEST_F(MapConvertTest, AStampThatCannotBeRemovedStopsTheConversion) {
  // Converting on would leave the old stamp claiming files that a failed
  // run may not have written.
  StuckSink sink;
  const Outcome run = Convert(sink, 2);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, "cannot remove maps/conversion.stamp");
  // Nothing was written, which shows that the old stamp is removed before the first output.
  EXPECT_TRUE(sink.Files().empty());
}

// Records the order of writes and progress calls.
class RecordingSink : public MemorySink {
 public:
  // Keeps a reference, so the vector must outlive the sink. The test shares it with its progress
  // callback to get one common order.
  explicit RecordingSink(std::vector<std::string>& events) : events_(events) {}
  // Records the path before passing the call on, so a write that fails would appear in the list
  // too.
  bool Write(std::string_view path, std::span<const std::uint8_t> bytes, std::string& error) override {
    events_.emplace_back(path);
    return MemorySink::Write(path, bytes, error);
  }

 private:
  std::vector<std::string>& events_;
};

TEST_F(MapConvertTest, ProgressIsReportedBetweenTheScenariosCommits) {
  testsupport::FixtureInstall install = testsupport::MapFixtureInstall();
  // Adds a second scenario without new map files, which raises the total to 2 but gives no further
  // image to convert.
  install.Set("Data/Scenario/Scenario2/Scenario2.pis", testsupport::MapScenarioPis());
  Load(install);
  std::vector<std::string> events;
  RecordingSink sink(events);
  const Outcome run =
      Convert(sink, 4, [&](int done, int total) { events.push_back(std::to_string(done) + "/" + std::to_string(total)); });
  ASSERT_TRUE(run.ok) << run.error;
  // The first scenario's seven files lie between 0/2 and 1/2, and 2/2 follows at once because the
  // second adds none. The stamp comes last, so its presence means that every file it lists was
  // written.
  EXPECT_EQ(events, (std::vector<std::string>{"0/2", "maps/island1/terrain.png", "maps/island1/height.png",
                                              "maps/island1/color.png", "maps/island1/depth.png",
                                              "maps/island1/map.json", "maps/water/1.png", "maps/water/1.json", "1/2",
                                              "2/2", "maps/props.json", "maps/conversion.stamp"}));
}

TEST_F(MapConvertTest, ShardsAndACoordinatorWriteWhatOneRunWrites) {
  MemorySink local;
  ASSERT_TRUE(Convert(local, 2).ok);

  // Two shards publish their units.
  std::map<std::uint64_t, UnitOutputs> published;
  std::vector<int> shard_progress;
  UnitExchange exchange;
  exchange.publish = [&](std::string_view kind, std::uint64_t unit, UnitOutputs& outputs) {
    EXPECT_EQ(kind, "maps");
    // Stores a copy, since outputs is the converter's object and the coordinator below needs the
    // results after both shard runs are over.
    published[unit] = outputs;
  };
  for (std::int32_t index : {0, 1}) {
    const Shard shard{index, 2};
    // The exchange holds a pointer to a variable of this loop pass, so it is set anew each time
    // and must not be used after the loop.
    exchange.shard = &shard;
    MemorySink nothing;
    const Outcome run = Convert(nothing, 2, [&](int done, int) { shard_progress.push_back(done); }, &exchange);
    EXPECT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(nothing.Files().empty());  // a shard writes nothing, not even a stamp
  }
  // The island (unit 2) alone on shard 0; terrain, height and water on shard 1.
  EXPECT_EQ(shard_progress, (std::vector<int>{0, 1, 0, 1, 2, 3}));
  // Four units stand for more files than that, because one unit can carry several: the water unit
  // brings both its PNG and its JSON.
  ASSERT_EQ(published.size(), 4u);

  UnitExchange coordinator;
  coordinator.fetch = [&](std::string_view, std::uint64_t unit, UnitOutputs& outputs) {
    auto it = published.find(unit);
    // False tells the converter that nobody delivered this unit, which it must treat as a failure
    // and not as a unit without files.
    if (it == published.end()) return false;
    outputs = it->second;
    return true;
  };
  MemorySink gathered;
  const Outcome run = Convert(gathered, 4, {}, &coordinator);
  ASSERT_TRUE(run.ok) << run.error;
  // Equal lists mean that the coordinator also writes the stamp, which neither shard did.
  ASSERT_EQ(gathered.Files(), local.Files());
  for (const std::string& path : local.Files()) EXPECT_TRUE(*gathered.Read(path) == *local.Read(path)) << path;

  // A unit that no worker delivered.
  published.erase(3);
  MemorySink partial;
  const Outcome missing = Convert(partial, 4, {}, &coordinator);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "no result from the worker that converted map image 3");
  // Units are committed in order, so the island of unit 2 is already in the sink when unit 3
  // fails. The files stay there; only the missing unit's output is absent.
  EXPECT_TRUE(partial.Read("maps/island1/map.json"));
  EXPECT_FALSE(partial.Read("maps/water/1.json"));
}

TEST_F(MapConvertTest, AShardReportsAFailedUnitThroughItsOutputs) {
  testsupport::FixtureInstall install = testsupport::MapFixtureInstall();
  install.files.erase(testsupport::kFixtureMapWaterPath);
  Load(install);
  std::map<std::uint64_t, UnitOutputs> published;
  const Shard shard{1, 2};
  UnitExchange exchange;
  exchange.shard = &shard;
  exchange.publish = [&](std::string_view, std::uint64_t unit, UnitOutputs& outputs) { published[unit] = outputs; };
  MemorySink sink;
  const Outcome run = Convert(sink, 1, {}, &exchange);
  // The run itself succeeds although its unit failed. The error travels in the published outputs,
  // so whoever collects them has to look there and not at the shard's result.
  EXPECT_TRUE(run.ok);
  // Has to come before published[3], because operator[] would create an empty entry and hide that
  // the unit was never published.
  ASSERT_TRUE(published.count(3));
  EXPECT_EQ(published[3].error, "missing map source: data/wateranims/wateranim1.bin");
  EXPECT_TRUE(published[3].files.empty());
}

TEST(MapConvertRoundTrip, TheGamesMapReadersLoadTheConvertedMap) {
  testsupport::TempDir dir;
  const testsupport::FixtureInstall install = testsupport::MapFixtureInstall();
  install.Write(dir / "inst");
  // Uses real directories on both sides, since the map readers take a path on disk and not a sink.
  std::unique_ptr<ByteSource> source = OpenDirectorySource(dir / "inst");
  std::unique_ptr<PackSink> sink = OpenDirectorySink(dir / "pack");
  int written = 0;
  std::string error;
  ASSERT_TRUE(ConvertMaps(*source, *sink, testsupport::EmbeddedSchemas(), written, error, {}, nullptr, 4, nullptr))
      << error;
  const std::filesystem::path pack = dir / "pack";
  // Written with backslashes and capitals, while the pack stores maps/island1; the readers have to
  // find one from the other.
  const std::string grid = "Data\\Maps\\Island1Grid.dat";

  map_pack::IslandPlanes planes;
  ASSERT_TRUE(map_pack::ReadIslandPlanes(pack, "island1", planes, error)) << error;
  // Mismatches are counted and checked once after the loops, so a wrong plane gives one number
  // instead of a failure for every cell.
  int wrong_color = 0;
  int wrong_depth = 0;
  for (int row = 0; row < map_pack::kIslandSize; ++row) {
    for (int column = 0; column < map_pack::kIslandSize; ++column) {
      // Planes are stored row by row: row 2, column 3 lies at 2 * kIslandSize + 3. The cast makes
      // the multiplication run in size_t.
      const std::size_t at = static_cast<std::size_t>(row) * map_pack::kIslandSize + column;
      wrong_color += planes.color[at] != testsupport::FixtureBizColor(column, row);
      wrong_depth += planes.depth[at] != testsupport::FixtureBizDepth(column, row);
    }
  }
  EXPECT_EQ(wrong_color, 0);
  EXPECT_EQ(wrong_depth, 0);

  std::vector<std::uint32_t> words;
  ASSERT_TRUE(map_pack::ReadTerrainWords(pack, grid, words, error)) << error;
  const std::vector<std::uint8_t> grid_bytes = testsupport::MapGridFixture();
  // Four grid bytes make one word. Equal sizes also keep the loop below inside grid_bytes.
  ASSERT_EQ(words.size(), grid_bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Puts the word together with its lowest byte first: 01 02 03 04 becomes 0x04030201. The cast
    // keeps the top byte unsigned; shifted as an int, a value of 0x80 or more would reach the sign
    // bit.
    const std::uint32_t word = grid_bytes[4 * i] | grid_bytes[4 * i + 1] << 8 | grid_bytes[4 * i + 2] << 16 |
                               static_cast<std::uint32_t>(grid_bytes[4 * i + 3]) << 24;
    ASSERT_EQ(words[i], word) << i;
  }

  std::array<int, 4> area{};
  ASSERT_TRUE(map_pack::ReadEventArea(pack, grid, area, error)) << error;
  EXPECT_EQ(area, (std::array<int, 4>{2884, 5054, 3951, 6962}));
  // Starts as false, so a reader that succeeds without setting it fails the check.
  bool has_height = false;
  ASSERT_TRUE(map_pack::HasHeightMap(pack, grid, has_height, error)) << error;
  EXPECT_TRUE(has_height);

  map_pack::HeightSamples heights;
  ASSERT_TRUE(map_pack::ReadHeightSamples(pack, grid, heights, error)) << error;
  // The loops index by width and height, so the vector must have exactly that many samples before
  // they start.
  ASSERT_EQ(heights.samples.size(), std::size_t{heights.width} * heights.height);
  for (std::uint32_t y = 0; y < heights.height; ++y) {
    for (std::uint32_t x = 0; x < heights.width; ++x) {
      ASSERT_EQ(heights.samples[y * heights.width + x],
                testsupport::FixtureHeight(static_cast<int>(x), static_cast<int>(y)))
          << x << "," << y;
    }
  }

  std::vector<std::uint8_t> sheet;
  ASSERT_TRUE(map_pack::ReadWaterSheet(pack, "data\\wateranims\\WaterAnim1.bin", sheet, error)) << error;
  // The sheet has one byte for each pixel, 1920 * 512 = 983040 in all; the loops below depend on
  // this size and row length.
  ASSERT_EQ(sheet.size(), std::size_t{1920} * 512);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 1920; ++x) {
      // ASSERT stops at the first wrong sample and prints its position, so a shifted sheet does
      // not report every pixel.
      ASSERT_EQ(sheet[static_cast<std::size_t>(y) * 1920 + x], testsupport::FixtureWaterSample(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vux::convert
