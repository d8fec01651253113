/*
 * Builds small PE images in memory with chosen resources and checks the icon and cursor files made
 * from them. IconGroupFixture yields a group resource followed by its images, ResourceData lays
 * them out as a resource section, and Executable wraps and parses that section for BuildIconFile.
 * ConvertResources is tested one level up, from a byte source to a sink, together with its file
 * count. Failure cases spoil either the fixture list before layout or the finished section bytes,
 * and then compare whole messages.
 */
#include "convert/exe_resources.h"

#include <gtest/gtest.h>

#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert_testsupport/fixture_exe.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::BuildPeFixture;
using testsupport::IconFixtureImage;
using testsupport::IconGroupFixture;
using testsupport::ResourceFixture;
using testsupport::ResourceSectionData;

// The section header and ResourceSectionData both take this address. Resource data entries hold
// image-relative addresses, not section offsets, so the two uses must agree or no data would be
// found.
constexpr std::uint32_t kRsrc = 0x6000;

std::uint32_t LE16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t LE32(const std::vector<std::uint8_t>& b, std::size_t at) { return LE16(b, at) | LE16(b, at + 2) << 16; }

std::vector<std::uint8_t> Filled(std::size_t n, std::uint8_t value) { return std::vector<std::uint8_t>(n, value); }

std::vector<std::uint8_t> ResourceData(const std::vector<ResourceFixture>& resources) {
  return ResourceSectionData(kRsrc, resources);
}

PeFile Executable(std::vector<std::uint8_t> rsrc_data, const char* name = ".rsrc") {
  std::string error;
  std::optional<PeFile> pe =
      PeFile::Parse(BuildPeFixture({{".text", 0x1000, Filled(32, 0x90), 0}, {name, kRsrc, std::move(rsrc_data), 0}}), error);
  EXPECT_TRUE(pe) << error;
  return std::move(*pe);
}

std::vector<ResourceFixture> Join(std::vector<ResourceFixture> a, const std::vector<ResourceFixture>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ExeResources, LaysOutAGroupIcon) {
  const PeFile pe = Executable(ResourceData(
      IconGroupFixture(104, false, {{1, Filled(744, 0xA1), 32, 32, 0, 0}, {2, Filled(296, 0xB2), 16, 16, 0, 0}})));
  // The output starts with three stale bytes: the size of 1078 below, not 1081, shows that they
  // are replaced and not appended to.
  std::vector<std::uint8_t> file = Filled(3, 0);
  std::string error;
  ASSERT_TRUE(BuildIconFile(pe, 104, false, file, error)) << error;
  ASSERT_EQ(file.size(), 1078u);
  EXPECT_EQ(LE16(file, 0), 0u);
  EXPECT_EQ(LE16(file, 2), 1u);
  EXPECT_EQ(LE16(file, 4), 2u);
  EXPECT_EQ(file[6], 32);  // the group entry's first 8 bytes
  EXPECT_EQ(file[22], 16);
  EXPECT_EQ(LE16(file, 6 + 6), 4u);
  EXPECT_EQ(LE32(file, 6 + 8), 744u);
  EXPECT_EQ(LE32(file, 6 + 12), 38u);
  EXPECT_EQ(LE32(file, 22 + 8), 296u);
  // The images lie back to back after a 6-byte header and two 16-byte entries: 38 + 744 = 782, and
  // 782 + 296 = 1078 is the file size.
  EXPECT_EQ(LE32(file, 22 + 12), 782u);
  EXPECT_EQ(file[38], 0xA1);
  EXPECT_EQ(file[781], 0xA1);
  EXPECT_EQ(file[782], 0xB2);
}

TEST(ExeResources, LaysOutAGroupCursorWithItsHotspot) {
  const PeFile pe = Executable(ResourceData(IconGroupFixture(101, true, {{10, Filled(300, 0xC3), 32, 32, 5, 7}})));
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(BuildIconFile(pe, 101, true, file, error)) << error;
  ASSERT_EQ(file.size(), 6u + 16 + 300);
  EXPECT_EQ(LE16(file, 2), 2u);
  EXPECT_EQ(file[6], 32);
  EXPECT_EQ(file[7], 32);  // half the stored height of image and mask
  // A cursor entry holds the hotspot in the two words where an icon entry has planes and bit
  // count. The resource keeps it in front of the image instead, so it has to move here.
  EXPECT_EQ(LE16(file, 10), 5u);
  EXPECT_EQ(LE16(file, 12), 7u);
  EXPECT_EQ(LE32(file, 14), 300u);  // the image resource less its hotspot
  EXPECT_EQ(LE32(file, 18), 22u);
  EXPECT_EQ(file[22], 0xC3);
}

TEST(ExeResources, TakesTheFirstLanguage) {
  std::vector<ResourceFixture> resources = IconGroupFixture(104, false, {{1, Filled(40, 0x11)}});
  ResourceFixture german = resources[1];
  german.language = 1031;
  german.data = Filled(80, 0x22);
  // Image 1 is now present twice, 80 bytes ahead of 40. The group was built for the 40-byte one,
  // so the expected size also shows that the length follows the image found.
  resources.insert(resources.begin() + 1, german);
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_TRUE(BuildIconFile(Executable(ResourceData(resources)), 104, false, file, error)) << error;
  EXPECT_EQ(file.size(), 6u + 16 + 80);
}

TEST(ExeResources, Failures) {
  std::vector<ResourceFixture> wrong_type = IconGroupFixture(101, true, {{10, Filled(8, 1)}});
  // The word at offset 2 of the group header is the type, 1 for icons and 2 for cursors. A
  // mismatch gives the same message as a short group.
  wrong_type[0].data[2] = 1;
  std::vector<ResourceFixture> short_group = IconGroupFixture(104, false, {{1, Filled(8, 1)}});
  short_group[0].data[4] = 2;  // two images named, one entry stored
  std::vector<ResourceFixture> no_hotspot = IconGroupFixture(101, true, {{10, {}}});
  // A hotspot takes four bytes, so an image resource of three cannot hold it and counts as
  // missing.
  no_hotspot[1].data.resize(3);
  std::vector<ResourceFixture> missing_image = IconGroupFixture(104, false, {{1, Filled(8, 1)}, {2, Filled(8, 2)}});
  missing_image.pop_back();
  std::vector<std::uint8_t> outside = ResourceData(IconGroupFixture(104, false, {{1, Filled(8, 1)}}));
  // A resource directory has a 16-byte header and 8-byte entries, so the second entry starts at 24
  // and its offset field at 28. The high bit marks a subdirectory, here at 0xFFF0.
  testsupport::PutLE32(outside, 24 + 4, 0x8000FFF0u);  // type 14 (the second root entry) lies past the section
  std::vector<std::uint8_t> data_outside = ResourceData(IconGroupFixture(104, false, {{1, Filled(8, 1)}}));
  // Every data entry's size made huge: the group's data no longer fits.
  for (std::size_t at = 0; at + 16 <= data_outside.size(); at += 4) {
    // A data entry is recognised by an address inside the section and the code page 1252 eight
    // bytes on; the size lies between them, at + 4.
    if (LE32(data_outside, at) >= kRsrc && LE32(data_outside, at) < kRsrc + data_outside.size() &&
        LE32(data_outside, at + 8) == 1252) {
      testsupport::PutLE32(data_outside, at + 4, 0x7FFFFFFF);
    }
  }
  // 4097 entries naming one image of 1 MiB: more than 32-bit offsets reach.
  std::vector<ResourceFixture> repeated = IconGroupFixture(104, false, {{1, Filled(1 << 20, 1)}});
  // A separate copy, because inserting a vector's own range into itself would read through
  // iterators that its growth invalidates.
  const std::vector<std::uint8_t> one_entry(repeated[0].data.begin() + 6, repeated[0].data.end());
  for (int i = 1; i < 4097; ++i) repeated[0].data.insert(repeated[0].data.end(), one_entry.begin(), one_entry.end());
  // 4097 x 1,048,576 = 4,296,015,872 bytes, above the 4,294,967,295 that 32 bits can hold.
  testsupport::PutLE16(repeated[0].data, 4, 4097);
  // The group's language directory points back at itself instead of at data.
  std::vector<std::uint8_t> loop = ResourceData(IconGroupFixture(104, false, {{1, Filled(8, 1)}}));
  std::size_t group_entry = 0;  // the first data entry belongs to the group
  while (LE32(loop, group_entry + 8) != 1252 || LE32(loop, group_entry) < kRsrc) group_entry += 4;
  // A language entry is the id 1033 followed by the offset of its data entry. The directory starts
  // 16 bytes before the id, so that offset with the high bit set leads the lookup back into the
  // same directory. It must end in a failure and not loop.
  for (std::size_t at = 4; at + 4 <= loop.size(); at += 4) {
    if (LE32(loop, at - 4) == 1033 && LE32(loop, at) == group_entry) {
      testsupport::PutLE32(loop, at, 0x80000000u | static_cast<std::uint32_t>(at - 4 - 16));
    }
  }
  struct Case {
    const char* name;
    std::vector<std::uint8_t> rsrc;
    std::uint16_t id;
    bool cursor;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no group", ResourceData(IconGroupFixture(104, false, {{1, Filled(8, 1)}})), 105, false, "no group icon resource 105"},
      {"icon where a cursor is asked", ResourceData(IconGroupFixture(101, false, {{1, Filled(8, 1)}})), 101, true,
       "no group cursor resource 101"},
      {"cursor group of type 1", ResourceData(wrong_type), 101, true, "group cursor 101 is truncated"},
      {"more images than entries", ResourceData(short_group), 104, false, "group icon 104 is truncated"},
      {"cursor image without a hotspot", ResourceData(no_hotspot), 101, true,
       "group cursor 101 names the missing image 10"},
      {"missing image", ResourceData(missing_image), 104, false, "group icon 104 names the missing image 2"},
      {"directory outside the section", outside, 104, false, "no group icon resource 104"},
      {"data outside the section", data_outside, 104, false, "no group icon resource 104"},
      {"empty section", {}, 104, false, "no group icon resource 104"},
      {"a directory that points at itself", loop, 104, false, "no group icon resource 104"},
      {"images past 4 GiB", ResourceData(repeated), 104, false, "group icon 104 does not fit a 32-bit file"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file;
    std::string error;
    EXPECT_FALSE(BuildIconFile(Executable(c.rsrc), c.id, c.cursor, file, error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
  }
  std::vector<std::uint8_t> file;
  std::string error;
  // The section is looked up by name: an empty .rsrc gives the missing-group message above, a
  // section with another name gives this one.
  EXPECT_FALSE(BuildIconFile(Executable(Filled(64, 0), ".rdata"), 104, false, file, error));
  EXPECT_EQ(error, "no .rsrc section");
}

TEST(ExeResources, ConvertsTheIconAndSevenCursors) {
  MemorySource source;
  source.Add("MIRTAVALE.EXE", testsupport::FixtureExecutable());
  MemorySink sink;
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertResources(source, sink, count, error)) << error;
  EXPECT_EQ(count, 8);
  EXPECT_EQ(sink.Files(), (std::vector<std::string>{"cursor_101.cur", "cursor_102.cur", "cursor_103.cur",
                                                    "cursor_106.cur", "cursor_107.cur", "cursor_108.cur",
                                                    "cursor_111.cur", "icon.ico"}));
  EXPECT_EQ(sink.Read("icon.ico")->size(), 1078u);
}

TEST(ExeResources, ConversionFailures) {
  // Cursor 106 missing: the icon and the cursors before it are kept.
  std::vector<ResourceFixture> resources = IconGroupFixture(104, false, {{1, Filled(8, 1)}});
  std::uint16_t image = 10;
  // Each cursor gets an image number of its own, 10 to 12, so that no group picks up another's
  // image.
  for (const std::uint16_t id : {101, 102, 103}) resources = Join(resources, IconGroupFixture(id, true, {{image++, Filled(8, 2)}}));
  MemorySource partial;
  partial.Add("Mirtavale.exe", BuildPeFixture({{".rsrc", kRsrc, ResourceData(resources), 0}}));
  MemorySource not_pe;
  not_pe.Add("Mirtavale.exe", Filled(100, 0));
  const MemorySource empty;
  MemorySource no_rsrc;
  no_rsrc.Add("Mirtavale.exe", BuildPeFixture({{".text", 0x1000, Filled(16, 0), 0}}));
  struct Case {
    const char* name;
    const MemorySource& source;
    std::string message;
    int count;
  };
  const std::vector<Case> cases = {
      {"cursor 106 missing", partial, "no group cursor resource 106", 4},
      {"not an executable", not_pe, "Mirtavale.exe: not an MZ executable", 0},
      {"no resources", no_rsrc, "no .rsrc section", 0},
      {"no executable", empty, "Mirtavale.exe not found in ", 0},
  };
  for (const Case& c : cases) {
    MemorySink sink;
    int count = -1;
    std::string error;
    EXPECT_FALSE(ConvertResources(c.source, sink, count, error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    // The count is set on failure too and equals the files already written: the icon and cursors
    // 101 to 103 make 4. Starting from -1 shows that a 0 comes from the call.
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(static_cast<int>(sink.Files().size()), c.count) << c.name;
  }
}

TEST(ExeResources, AnUnreadableExecutableIsReportedAsSuch) {
  testsupport::TempDir dir;
  // Writing a file below it makes Mirtavale.exe a directory. The name exists but cannot be read,
  // which must not be reported as not found.
  dir.Write("Mirtavale.exe/inside", "");
  std::unique_ptr<ByteSource> source = OpenDirectorySource(dir.path());
  MemorySink sink;
  int count = 0;
  std::string error;
  EXPECT_FALSE(ConvertResources(*source, sink, count, error));
  EXPECT_EQ(error, "cannot read " + source->Describe("Mirtavale.exe") + " (not a regular file)");
}

}  // namespace
}  // namespace vux::convert
