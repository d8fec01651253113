/*
 * Checks the reader for the tagged records of an old save, from single records through the header
 * to the text report. SaveStream walks a caller's buffer by raw pointer, so the bytes must outlive
 * it; Next reads one record and moves position, and ReadOldSaveHeader reads a run of them. Errors
 * carry the offset of the record's tag, which the tests compare exactly. HeaderOnly supplies a
 * slot cut off right after its header, on which the header and report tests build.
 */
#include "convert/old_save_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_testsupport/fixture_old_save.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::Bytes;

struct NextCase {
  const char* name;
  std::vector<std::uint8_t> input;
  bool ok;
  // Empty together with ok == false means the input ended cleanly between records.
  std::string error;
  std::uint32_t count;
};

TEST(OldSaveStream, NextReadsOrRefusesEachRecord) {
  // A counted record is a tag byte, a four-byte little-endian count and the payload. Tag 8 has
  // two-byte elements, so a count of 3 needs 6 bytes and five are refused. Tag 4 has no count
  // field: four payload bytes follow at once and the count is reported as 1. The bytes 0, 0, 0,
  // 0x80 set the top bit, which makes the count negative.
  const NextCase cases[] = {
      {"empty", {}, false, "", 0},
      {"counted tag alone", Bytes({1}), false, "offset 0: truncated record count", 0},
      {"three count bytes", Bytes({7, 0, 0, 0}), false, "offset 0: truncated record count", 0},
      {"empty counted record", Bytes({1, 0, 0, 0, 0}), true, "", 0},
      {"negative count", Bytes({10, 0, 0, 0, 0x80, 1, 2, 3}), false, "offset 0: negative record count", 0},
      {"wstring short by a byte", Bytes({8, 3, 0, 0, 0, 1, 2, 3, 4, 5}), false, "offset 0: truncated record payload", 0},
      {"wstring", Bytes({8, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6}), true, "", 3},
      {"plain int", Bytes({4, 1, 2, 3, 4}), true, "", 1},
      {"plain int short", Bytes({4, 1, 2, 3}), false, "offset 0: truncated record payload", 0},
      {"tag 14", Bytes({14}), false, "offset 0: unrecognized record tag 14", 0},
      {"tag 255", Bytes({255}), false, "offset 0: unrecognized record tag 255", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveStream stream{c.input.data(), c.input.size(), 0};
    SaveRecord record;
    // Next has to clear this on success and at the end of input too, not just replace it on
    // failure.
    std::string error = "stale";
    EXPECT_EQ(stream.Next(record, error), c.ok);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(record.count, c.count);
    if (!c.ok) {
      // A refused record is not consumed, not even in part.
      EXPECT_EQ(stream.position, 0u);
    }
  }
}

TEST(OldSaveStream, FailureNamesTheOffsetOfTheBadTag) {
  auto input = Bytes({1, 32, 0, 0, 0});  // a string of 32 bytes, then tag 14 at offset 37
  input.resize(37, 'x');
  input.push_back(14);
  SaveStream stream{input.data(), input.size(), 0};
  SaveRecord record;
  std::string error;
  // A clean end of input would stop this loop as well, so only the error text below proves the
  // refusal.
  while (stream.Next(record, error)) {
  }
  EXPECT_EQ(error, "offset 37: unrecognized record tag 14");
}

TEST(OldSaveStream, BitsAndClassNames) {
  const auto shorts = Bytes({5, 0xFF, 0xFF});
  SaveStream stream{shorts.data(), shorts.size(), 0};
  SaveRecord record;
  std::string error;
  ASSERT_TRUE(stream.Next(record, error));
  // The two bytes are widened without sign: 65535, not 0xFFFFFFFF.
  EXPECT_EQ(record.Bits(0), 65535u);
  EXPECT_EQ(record.Bits(1), 0u);

  // Elements of each width, little-endian; nothing past the count or the bytes.
  const auto payload = Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  struct Case {
    SaveTag tag;
    std::uint32_t count;
    std::uint64_t size;
    std::vector<std::uint32_t> bits;  // Bits(0), Bits(1), ...
  };
  // Each list of expected values ends with 0 for the first index out of reach. With 7 bytes, the
  // second int would need bytes 4 to 7 and is dropped whole; with a float count of 1, the four
  // further bytes are ignored although they are there.
  const Case cases[] = {
      {SaveTag::kByte, 1, 1, {0x01, 0}},
      {SaveTag::kByteArray, 3, 3, {0x01, 0x02, 0x03, 0}},
      {SaveTag::kWord, 1, 2, {0x0201, 0}},
      {SaveTag::kWString, 3, 6, {0x0201, 0x0403, 0x0605, 0}},
      {SaveTag::kDword, 1, 4, {0x04030201, 0}},
      {SaveTag::kIntArray, 2, 8, {0x04030201, 0x08070605, 0}},
      {SaveTag::kIntArray, 2, 7, {0x04030201, 0}},  // the second element is cut short
      {SaveTag::kFloatArray, 1, 8, {0x04030201, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SaveTagName(c.tag));
    SaveRecord r;
    r.tag = c.tag;
    r.count = c.count;
    r.data = payload.data();
    r.size = c.size;
    for (std::size_t i = 0; i < c.bits.size(); ++i) EXPECT_EQ(r.Bits(i), c.bits[i]) << i;
  }

  auto name_of = [](const std::string& payload) {
    SaveRecord r;
    r.data = reinterpret_cast<const std::uint8_t*>(payload.data());
    r.size = payload.size();
    r.count = static_cast<std::uint32_t>(payload.size());
    const auto name = r.ClassName();
    return std::string(name.begin(), name.end());
  };
  // The prefix is removed only when it matches exactly; the last case lacks the space before the
  // colon and stays whole.
  EXPECT_EQ(name_of("Class name : World"), "World");
  EXPECT_EQ(name_of("World"), "World");
  EXPECT_EQ(name_of("Class name : "), "");
  EXPECT_EQ(name_of("Class name: World"), "Class name: World");
}

// Reads the header just to learn where it ends, then cuts the slot at that position.
std::vector<std::uint8_t> HeaderOnly(const testsupport::OldSlotFixture& fixture = {}) {
  auto bytes = testsupport::OldSlotBytes(fixture);
  SaveStream stream{bytes.data(), bytes.size(), 0};
  OldSaveHeader header;
  std::string error;
  if (!ReadOldSaveHeader(stream, header, error)) throw std::runtime_error(error);
  bytes.resize(stream.position);
  return bytes;
}

TEST(OldSaveStream, HeaderOfTheFixtureSlot) {
  const auto bytes = HeaderOnly();
  SaveStream stream{bytes.data(), bytes.size(), 0};
  OldSaveHeader header;
  std::string error;
  ASSERT_TRUE(ReadOldSaveHeader(stream, header, error)) << error;
  EXPECT_EQ(header.saved_at, 1234u);
  EXPECT_EQ(header.day, 7);
  // The header keeps the float's bit pattern, so the comparison is exact.
  EXPECT_EQ(header.day_time, 0x41480000u);  // 12.5
  EXPECT_EQ(std::string(header.title.Text().begin(), header.title.Text().end()), "fixture_title");
  EXPECT_EQ(stream.position, bytes.size());
  // The header read also consumes the World class record, 5 bytes of tag and count plus 18 of
  // text; world_offset is where that record starts.
  EXPECT_EQ(header.world_offset + 5 + 18, bytes.size());  // "Class name : World"
}

TEST(OldSaveStream, HeaderRefusals) {
  struct Case {
    const char* name;
    std::size_t at;     // byte to change
    std::uint8_t value;
    std::string error;
  };
  const auto good = HeaderOnly();
  // Offsets: class(5+20) class(5+14) version at 44, saved_at 49, scenario 54.
  const Case cases[] = {
      {"string first", 0, 1, "offset 0: Binary Serial Stream: expected class"},
      {"version last bit", 45, 0xCC, "offset 44: unsupported save version (expected 1.6)"},
      {"negative scenario", 58, 0x80, "offset 54: negative scenario"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    bytes[c.at] = c.value;
    SaveStream stream{bytes.data(), bytes.size(), 0};
    OldSaveHeader header;
    // A refusal must reset the header, so this value has to turn into 0.
    header.day = 5;
    std::string error;
    EXPECT_FALSE(ReadOldSaveHeader(stream, header, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(header.day, 0);
  }
  SaveStream empty{nullptr, 0, 0};
  OldSaveHeader header;
  std::string error;
  EXPECT_FALSE(ReadOldSaveHeader(empty, header, error));
  EXPECT_EQ(error, "offset 0: missing Binary Serial Stream");
  testsupport::OldSlotFixture guests;
  guests.header_guests = -1;
  auto bytes = testsupport::OldSlotBytes(guests);
  SaveStream stream{bytes.data(), bytes.size(), 0};
  EXPECT_FALSE(ReadOldSaveHeader(stream, header, error));
  // Five-byte records from the version at 44 put the guest count, the seventh, at 44 + 6 * 5 = 74.
  EXPECT_EQ(error, "offset 74: negative guest count");
}

TEST(OldSaveStream, DescribeCountsTheBodyAndEscapesTheTitle) {
  testsupport::OldSlotFixture fixture;
  // The tab, the backslash and the byte above ASCII come out as \x escapes; the double quote is
  // left as it is.
  fixture.title = std::string("a\tb\\c\xE9\"");
  const auto bytes = HeaderOnly(fixture);
  std::string report;
  std::string error;
  ASSERT_TRUE(DescribeOldSave(bytes, report, error)) << error;
  EXPECT_NE(report.find("title     \"a\\x09b\\x5cc\\xe9\"\"\n"), std::string::npos) << report;
  // The last 23 bytes are the World class record, which counts as the single body record.
  EXPECT_NE(report.find("world at  " + std::to_string(bytes.size() - 23) + ", 1 body records, " +
                        std::to_string(bytes.size()) + " bytes\n  class    1\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.substr(0, 14), "version   1.6\n");

  auto broken = bytes;
  // The tag of a plain int with no payload after it, so the error offset is the old size.
  broken.push_back(4);
  EXPECT_FALSE(DescribeOldSave(broken, report, error));
  // The report still held the text of the successful call above, so failure has to empty it.
  EXPECT_EQ(report, "");
  EXPECT_EQ(error, "offset " + std::to_string(bytes.size()) + ": truncated record payload");
}

}  // namespace
}  // namespace vux::convert
