/*
 * Checks how an installation is recognised: the sprite header's build stamp gives the data
 * revision, and the executable's SHA-256, looked up in a table of known builds, gives the
 * executable build. IdentifySource joins the two and records a digest for each file it used,
 * reading either installed files or a CD's cabinet. The fixture passes its own table of known
 * digests, so a short made-up byte string can stand for a supported executable.
 */
#include "convert/identify.h"

#include <gtest/gtest.h>

#include "base/sha256.h"
#include "convert/byte_source.h"
#include "convert_testsupport/fixture_install.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A stamp is 19 characters, so the terminator lands at byte 19 and the header needs at least 20
// bytes. `rest` stands for whatever follows the stamp in a real header.
std::vector<std::uint8_t> Stamped(std::string_view stamp, char terminator = '\0', std::string_view rest = "hdr") {
  std::string text(stamp);
  text.push_back(terminator);
  text += rest;
  return Bytes(text);
}

const std::vector<std::uint8_t> kExe = Bytes("MZ pretend executable");

std::string Digest(const std::vector<std::uint8_t>& bytes) { return sha256::Hex(bytes); }

TEST(IdentifyTest, BuildStampsNameTheDataRevision) {
  struct Case {
    std::vector<std::uint8_t> header;
    std::optional<DataRevision> revision;
  };
  // The case with a NUL inside passes the length 18 because a plain C string would end at the NUL.
  // Its literal is split after \0, since "\014" would be read as one octal escape; adding "1"
  // brings it back to 19 characters.
  const Case cases[] = {
      {Stamped("2002:08:20 14:19:21", '\0', ""), DataRevision::kEu2002_08},  // exactly 20 bytes
      {Stamped("2002:08:06 16:16:02"), DataRevision::kUk2002_08},
      {Bytes("2002:08:20 14:19:21"), std::nullopt},                    // 19 bytes
      {Stamped("2002:08:20 14:19:21", 'x'), std::nullopt},            // byte 19 not NUL
      {Stamped(std::string("2002:08:20\0""14:19:2", 18) + "1"), std::nullopt},  // NUL inside
      {Stamped("2002:08:20 14:19:22"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdentifyData(c.header), c.revision) << std::string(c.header.begin(), c.header.end());
  }
}

TEST(IdentifyTest, NamesAndKnownExecutables) {
  EXPECT_EQ(Name(ExeBuild::kDigital2002_10), "digital-2002-10");
  // A value outside the enumerators still gets a name: 7 gives the CD build here, and -1 gives the
  // UK revision below.
  EXPECT_EQ(Name(static_cast<ExeBuild>(7)), "cd-2002-08");
  EXPECT_EQ(Name(DataRevision::kEu2002_08), "eu-2002-08");
  EXPECT_EQ(Name(static_cast<DataRevision>(-1)), "uk-2002-08");
  // Whatever file the build was configured with: at most four rows, only the
  // first may be the digital release, every digest as sha256::Hex writes it.
  ASSERT_LE(SupportedExes().size(), 4u);
  // Row 0 may be either build, so only the rows after it are held to the CD build.
  for (std::size_t i = 0; i < SupportedExes().size(); ++i) {
    const KnownExe& row = SupportedExes()[i];
    if (i > 0) {
      EXPECT_EQ(row.build, ExeBuild::kCd2002_08);
    }
    EXPECT_EQ(row.sha256.size(), 64u);
    EXPECT_EQ(row.sha256.find_first_not_of("0123456789abcdef"), std::string_view::npos) << row.sha256;
  }

  const std::string digest = Digest(kExe);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Two rows share the digest but name different builds, so the answer shows which one wins. The
  // "ab" row must be passed over, as a digest has to match in full.
  const KnownExe known[] = {{"ab", ExeBuild::kDigital2002_10}, {digest, ExeBuild::kCd2002_08},
                            {digest, ExeBuild::kDigital2002_10}};
  EXPECT_EQ(IdentifyExe(digest, known), ExeBuild::kCd2002_08);  // the first row that matches
  EXPECT_FALSE(IdentifyExe(upper, known));                       // no case folding
  EXPECT_FALSE(IdentifyExe(digest.substr(0, 63), known));
}

// Shares one known executable between the tests. out_ and error_ live across calls, so a test can
// fill them beforehand or run Identify twice and compare.
class IdentifySourceTest : public testing::Test {
 protected:
  void SetUp() override {
    digest_ = Digest(kExe);
    known_ = {KnownExe{digest_, ExeBuild::kCd2002_08}};
  }
  bool Identify(const ByteSource& source) { return IdentifySource(source, out_, error_, known_); }

  std::string digest_;
  std::vector<KnownExe> known_;
  Source out_;
  std::string error_;
};

TEST_F(IdentifySourceTest, InstalledFilesAreHashedUnderTheirOwnSpelling) {
  MemorySource source;
  source.Add("MIRTAVALE.EXE", kExe);
  // The lookup ignores case. The executable's digest is then filed under the spelling found, but
  // the header's under the fixed path "Data/Sprites/MVSprite.hdr".
  source.Add("DATA/sprites/mvsprite.HDR", Stamped("2002:08:06 16:16:02"));
  ASSERT_TRUE(Identify(source)) << error_;
  EXPECT_EQ(out_.exe_build, ExeBuild::kCd2002_08);
  EXPECT_EQ(out_.data_revision, DataRevision::kUk2002_08);
  const std::map<std::string, std::string> files = {
      {"Data/Sprites/MVSprite.hdr", Digest(Stamped("2002:08:06 16:16:02"))}, {"MIRTAVALE.EXE", digest_}};
  EXPECT_EQ(out_.files, files);
}

TEST_F(IdentifySourceTest, TheCdCabinetGivesTheSameFiles) {
  testsupport::FixtureInstall install;
  install.Set("Mirtavale.exe", kExe);
  install.Set("Data/Sprites/MVSprite.hdr", Stamped("2002:08:20 14:19:21"));
  MemorySource installed, cd;
  for (const auto& [path, bytes] : install.files) installed.Add(path, bytes);
  for (const auto& [path, bytes] : testsupport::FixtureCd(install).files) cd.Add(path, bytes);
  ASSERT_TRUE(Identify(installed)) << error_;
  // Copied because the second Identify call overwrites out_.
  const Source from_directory = out_;
  ASSERT_TRUE(Identify(cd)) << error_;
  // Equal maps mean equal paths and equal digests, so the header taken from the cabinet has the
  // same bytes and name as the installed one.
  EXPECT_EQ(out_.files, from_directory.files);
  EXPECT_EQ(out_.data_revision, DataRevision::kEu2002_08);
}

TEST_F(IdentifySourceTest, FailuresNameTheFileAndResetTheResult) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // Left empty where the wording is not fixed by the test; some message is still required.
    std::string error;
  };
  const std::vector<std::uint8_t> other = Bytes("another executable");
  const Case cases[] = {
      {"no executable", {}, "Mirtavale.exe not found under "},
      {"unknown executable",
       {{"Mirtavale.exe", other}},
       "Mirtavale.exe is not a supported Mirtavale.exe (sha256 " + Digest(other) + ")"},
      {"no header",
       {{"Mirtavale.exe", kExe}},
       "Data/Sprites/MVSprite.hdr (or a CD's data1.hdr) not found under "},
      {"bad stamp",
       {{"Mirtavale.exe", kExe}, {"Data/Sprites/MVSprite.hdr", Stamped("1999:01:01 00:00:00")}},
       "Data/Sprites/MVSprite.hdr has an unrecognized build stamp"},
      {"cabinet without the header",
       {{"Mirtavale.exe", kExe}, {"data1.hdr", Bytes("not a cabinet")}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source;
    for (const auto& [path, bytes] : c.files) source.Add(path, bytes);
    // Values from an earlier success must not show through a failure. The build goes back to
    // kDigital2002_10, so setting the CD build first makes the reset visible.
    out_.files["stale"] = "x";
    out_.exe_build = ExeBuild::kCd2002_08;
    EXPECT_FALSE(Identify(source));
    if (!c.error.empty()) {
      EXPECT_EQ(error_, c.error);
    }
    EXPECT_FALSE(error_.empty());
    EXPECT_TRUE(out_.files.empty());
    EXPECT_EQ(out_.exe_build, ExeBuild::kDigital2002_10);
  }
}

// Each part of the path is matched without regard to case, and the result is spelled as on disk.
// An empty path gives the root itself, and a part that isn't there gives no result: "Data" matches
// "DATA", but "Sounds" matches nothing.
TEST(IdentifyTest, FindInstalledFileGivesTheSpellingOnDisk) {
  testsupport::TempDir dir;
  dir.Write("DATA/Sprites/mvsprite.hdr", "x");
  EXPECT_EQ(FindInstalledFile(dir.path(), "Data/Sprites/MVSprite.hdr"), dir / "DATA/Sprites/mvsprite.hdr");
  EXPECT_EQ(FindInstalledFile(dir.path(), ""), dir.path());
  EXPECT_FALSE(FindInstalledFile(dir.path(), "Data/Sounds"));
}

}  // namespace
}  // namespace vux::convert
