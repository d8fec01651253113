/*
 * Checks how PeFile parses a 32-bit Windows executable held in memory and reads it by virtual
 * address. Images are built with BuildPeFixture, sometimes patched at fixed header offsets, and
 * handed to PeFile::Parse, mostly through MustParse. One group damages the headers and compares
 * the exact error text. The others place sections so that an address falls on a boundary, then
 * check which section owns it and whether file bytes stand behind it.
 */
#include "convert/pe_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "convert_testsupport/fixture_exe.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using testsupport::BuildPeFixture;
using testsupport::kFixtureImageBase;
using testsupport::kPeFixtureHeader;
using testsupport::PeFixtureSection;
using testsupport::PutLE16;
using testsupport::PutLE32;

constexpr std::size_t kPe = kPeFixtureHeader;
// The signature and COFF header take 4 + 20 bytes and the PE32 optional header 224. Section
// headers follow at 40 bytes each, so adding 40 reaches the second one; within a header, raw size
// is at 16 and raw offset at 20.
constexpr std::size_t kFirstSectionHeader = kPe + 24 + 224;

std::vector<std::uint8_t> Filled(std::size_t n, std::uint8_t value) { return std::vector<std::uint8_t>(n, value); }

std::vector<std::uint8_t> TwoSections() {
  return BuildPeFixture({{".text", 0x1000, Filled(0x40, 0x11), 0}, {".data", 0x2000, Filled(0x20, 0x22), 0x100}});
}

// ASSERT_* cannot be used in a function that returns a value, so a failed parse is recorded with
// EXPECT_TRUE and the test goes on with an empty PeFile.
PeFile MustParse(std::vector<std::uint8_t> bytes) {
  std::string error;
  std::optional<PeFile> pe = PeFile::Parse(std::move(bytes), error);
  EXPECT_TRUE(pe) << error;
  return pe ? std::move(*pe) : PeFile();
}

TEST(PeFile, ParsesImageBaseAndSectionTable) {
  const PeFile pe = MustParse(TwoSections());
  EXPECT_EQ(pe.image_base(), kFixtureImageBase);
  ASSERT_EQ(pe.sections().size(), 2u);
  const PeSection& data = pe.sections()[1];
  EXPECT_EQ(data.name, ".data");
  EXPECT_EQ(data.virtual_address, 0x2000u);
  EXPECT_EQ(data.virtual_size, 0x100u);
  EXPECT_EQ(data.raw_size, 0x20u);
  // The two sections have different fill bytes, so 0x22 shows that raw_offset leads to .data and
  // not to .text.
  EXPECT_EQ(pe.bytes()[data.raw_offset], 0x22);
}

TEST(PeFile, RefusesMalformedHeaders) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string message;
  };
  const std::string optional = "not a PE32 optional header or truncated section table";
  const std::vector<Case> cases = {
      {"63 bytes", [](auto& b) { b.resize(63); }, "not an MZ executable"},
      {"no MZ", [](auto& b) { b[1] = 'X'; }, "not an MZ executable"},
      {"e_lfanew past the end", [](auto& b) { PutLE32(b, 0x3C, 0xFFFFFFF0u); }, "no PE header"},
      {"23 bytes after e_lfanew",
       [](auto& b) {
         // One byte short of the signature plus COFF header (4 + 20). With 24 bytes that check
         // passes and the missing optional header is reported instead.
         b.resize(kPe + 23);
       },
       "no PE header"},
      {"24 bytes after e_lfanew", [](auto& b) { b.resize(kPe + 24); }, optional},
      {"no signature", [](auto& b) { b[kPe + 1] = 'X'; }, "no PE header"},
      {"AMD64", [](auto& b) { PutLE16(b, kPe + 4, 0x8664); }, "not an i386 image"},
      {"PE32+", [](auto& b) { PutLE16(b, kPe + 24, 0x20B); }, optional},
      {"optional header of 95 bytes", [](auto& b) { PutLE16(b, kPe + 20, 95); }, optional},
      {"section table past the end", [](auto& b) { PutLE16(b, kPe + 6, 2000); }, optional},
      {"raw data past the end", [](auto& b) { PutLE32(b, kFirstSectionHeader + 40 + 16, 0x10000); },
       "section .data lies outside the file"},
      {"raw offset past the end", [](auto& b) { PutLE32(b, kFirstSectionHeader + 20, 0xFFFFFF00u); },
       "section .text lies outside the file"},
      {"size and offset that wrap", [](auto& b) {
         // Added to the raw offset in 32 bits, this size would wrap: 0xFFFFFF00 + 0x200 gives
         // 0x100, which looks like an end inside the file.
         PutLE32(b, kFirstSectionHeader + 16, 0xFFFFFF00u);
       }, "section .text lies outside the file"},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh image, so one case cannot cause the next one's error.
    std::vector<std::uint8_t> bytes = TwoSections();
    c.damage(bytes);
    // The old text must be replaced, not kept or appended to.
    std::string error = "stale";
    EXPECT_FALSE(PeFile::Parse(bytes, error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
  }
}

TEST(PeFile, NameOfEightBytesHasNoNul) {
  std::vector<std::uint8_t> bytes = BuildPeFixture({{"ABCDEFGH", 0x1000, Filled(4, 1), 0}});
  EXPECT_EQ(MustParse(bytes).sections()[0].name, "ABCDEFGH");
}

TEST(PeFile, ReadsByVirtualAddressWithinOneSection) {
  std::vector<std::uint8_t> text = Filled(0x40, 0);
  // The value fills the section's last four bytes, 0x3C to 0x3F.
  PutLE32(text, 0x3C, 0xA1B2C3D4u);
  // .data begins at 0x1040, exactly where .text ends, so only the section limit can stop a read
  // that runs on.
  const PeFile pe = MustParse(BuildPeFixture({{".text", 0x1000, text, 0}, {".data", 0x1040, Filled(0x20, 0x22), 0}}));
  const std::uint32_t text_va = kFixtureImageBase + 0x1000;
  EXPECT_EQ(pe.ReadU32(text_va + 0x3C), 0xA1B2C3D4u);
  EXPECT_FALSE(pe.ReadU32(text_va + 0x3D)) << "last 3 bytes of the section";
  EXPECT_EQ(pe.Read(text_va + 0x38, 8).size(), 8u);
  EXPECT_TRUE(pe.Read(text_va + 0x3C, 8).empty()) << "reads never cross into the next section";
  EXPECT_EQ(pe.Read(text_va + 0x40, 1)[0], 0x22);
  EXPECT_EQ(pe.Read(text_va + 0x40, 0).size(), 0u);
  EXPECT_EQ(pe.SectionAt(kFixtureImageBase + 0x1040)->name, ".data");
  // Below the image base, the subtraction that gives the relative address would wrap to
  // 0xFFFFFFFF.
  EXPECT_EQ(pe.SectionAt(kFixtureImageBase - 1), nullptr);
  EXPECT_EQ(pe.SectionAt(kFixtureImageBase + 0x1060), nullptr);
  const std::uint32_t offset = *pe.FileOffsetOf(text_va + 0x3C);
  // The value is stored little-endian, so its lowest byte, 0xD4, comes first.
  EXPECT_EQ(pe.bytes()[offset], 0xD4);
  EXPECT_EQ(pe.VaOfFileOffset(offset), text_va + 0x3C);
  // Offset 0 belongs to the file headers, which no section's raw data covers.
  EXPECT_FALSE(pe.VaOfFileOffset(0));
}

TEST(PeFile, FirstSectionDecidesEvenInItsZeroFilledTail) {
  const PeFile pe = MustParse(
      BuildPeFixture({{".bss", 0x1000, Filled(0x10, 0x33), 0x100}, {".data", 0x1000, Filled(0x100, 0x44), 0}}));
  // This is 0x20 bytes into .bss: past its 0x10 file bytes but inside its virtual size of 0x100.
  // .data has real bytes for the same address, yet the lookup must not fall through to it.
  const std::uint32_t va = kFixtureImageBase + 0x1020;
  EXPECT_EQ(pe.SectionAt(va)->name, ".bss");
  EXPECT_FALSE(pe.FileOffsetOf(va));
  EXPECT_FALSE(pe.ReadU32(va));
  EXPECT_FALSE(pe.CString(va, 96));
  EXPECT_EQ(pe.Read(kFixtureImageBase + 0x1000, 4)[0], 0x33);
}

TEST(PeFile, EmptySectionAtTheEndOfTheFileIsFoundButUnreadable) {
  std::vector<std::uint8_t> bytes = BuildPeFixture({{".text", 0x1000, Filled(0x10, 1), 0}, {".bss", 0x2000, {}, 0x80}});
  // Moves the raw offset of .bss to the file size. An empty range that starts exactly at the end
  // still counts as inside the file.
  PutLE32(bytes, kFirstSectionHeader + 40 + 20, static_cast<std::uint32_t>(bytes.size()));
  const PeFile pe = MustParse(bytes);
  EXPECT_EQ(pe.SectionAt(kFixtureImageBase + 0x2000)->name, ".bss");
  EXPECT_TRUE(pe.Read(kFixtureImageBase + 0x2000, 1).empty());
  EXPECT_EQ(pe.Read(kFixtureImageBase + 0x2000, 0).size(), 0u);
}

TEST(PeFile, NoSectionsParsesAndFindsNothing) {
  const PeFile pe = MustParse(BuildPeFixture({}));
  EXPECT_EQ(pe.SectionAt(kFixtureImageBase), nullptr);
  EXPECT_FALSE(pe.ReadU32(kFixtureImageBase));
}

TEST(PeFile, CStringStopsAtItsSectionAndItsLength) {
  struct Case {
    std::size_t nul_at;  // index of the NUL from the string's start; npos: none
    std::optional<std::size_t> length;
  };
  // The limit of 96 counts characters without the NUL, so a NUL at index 96 is still found and one
  // at 97 is not.
  const std::vector<Case> cases = {{0, 0}, {5, 5}, {96, 96}, {97, std::nullopt}, {std::string::npos, std::nullopt}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data = Filled(200, 'a');
    if (c.nul_at != std::string::npos) data[c.nul_at] = 0;
    const PeFile pe = MustParse(BuildPeFixture({{".rdata", 0x3000, data, 0}}));
    const std::optional<std::string_view> s = pe.CString(kFixtureImageBase + 0x3000, 96);
    EXPECT_EQ(s.has_value(), c.length.has_value()) << c.nul_at;
    if (s && c.length) {
      EXPECT_EQ(s->size(), *c.length);
    }
  }
  // A string that runs to the section's last byte without a NUL.
  const PeFile pe = MustParse(BuildPeFixture({{".rdata", 0x3000, Filled(8, 'b'), 0}}));
  // Four bytes are left from 0x3004, none of them a NUL; 0x3008 is the first address after the
  // section.
  EXPECT_FALSE(pe.CString(kFixtureImageBase + 0x3004, 96));
  EXPECT_FALSE(pe.CString(kFixtureImageBase + 0x3008, 96));
}

}  // namespace
}  // namespace vux::convert
