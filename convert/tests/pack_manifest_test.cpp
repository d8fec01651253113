/*
 * Checks how the manifest of a converted pack is built and stored. The tests put files into a
 * MemorySink, describe the source installation with Identified, and then call either
 * BuildPackManifest, which fills a JSON value, or WritePackManifest, which also takes the schemas
 * and stores the result in the same sink as pack.json. Failures are checked by their error text
 * and by what must stay unchanged: the caller's JSON value, or a sink without pack.json. Smaller
 * tests pin down the tier given to a path and the digest that stands for the imported files.
 */
#include "convert/pack_manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "content_testsupport/save_schemas.h"
#include "convert/identify.h"
#include "convert/pack_sink.h"

namespace vux::convert {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Each file's content is derived from its own path, so a test can work out the expected digest of
// a file without reading it back from the sink.
MemorySink SinkWith(const std::vector<std::string>& paths) {
  MemorySink sink;
  std::string error;
  for (const std::string& path : paths) EXPECT_TRUE(sink.WriteText(path, "bytes of " + path, error));
  return sink;
}

// The digests are listed with b before a, out of sorted order, so code that forgot to sort them
// would give a different import reference.
Source Identified() {
  Source source;
  source.files = {{"Mirtavale.exe", std::string(64, 'b')}, {"Data/Sprites/MVSprite.hdr", std::string(64, 'a')}};
  return source;
}

// The path alone decides the tier. The names terrain.png and height.png give tier 1 only below
// maps/, so sprites/m/terrain.png is 2 like other images. The extension match is case-sensitive
// and needs its dot: x.PNG and png both fall back to 1.
TEST(PackManifestTest, Tiers) {
  const std::pair<const char*, int> cases[] = {
      {"maps/m1/terrain.png", 1}, {"maps/m1/height.png", 1},   {"maps/m1/color.png", 2},
      {"sprites/x.png", 2},       {"music/a.mp3", 2},          {"sounds/a.wav", 2},
      {"video/intro.mpg", 2},     {"x.ogg", 2},                {"scripts/object/a.obs", 1},
      {"x.PNG", 1},               {"png", 1},                  {"terrain.png", 2},
      {"maps/terrain.png", 1},    {"sprites/m/terrain.png", 2},
  };
  for (const auto& [path, tier] : cases) EXPECT_EQ(PackFileTier(path), tier) << path;
}

// The reference is the SHA-256 of the digests in sorted order, each followed by a line feed. Here
// the files arrive as b, a, but the hashed text is 64 a's, a line feed, 64 b's and a line feed,
// 130 bytes in all.
TEST(PackManifestTest, ImportReferenceHashesTheSortedDigestsOnly) {
  const std::string a(64, 'a'), b(64, 'b');
  const std::string reference = ImportReference({{"Mirtavale.exe", b}, {"Data/Sprites/MVSprite.hdr", a}});
  const std::string text = a + "\n" + b + "\n";
  EXPECT_EQ(reference, sha256::Hex(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size())));
  // Other names and swapped digests give the same reference, since names are not hashed and order
  // is removed by the sort.
  EXPECT_EQ(ImportReference({{"MIRTAVALE.EXE", a}, {"x", b}}), reference);
  EXPECT_NE(ImportReference({{"Mirtavale.exe", std::string(64, 'c')}, {"Data/Sprites/MVSprite.hdr", a}}),
            reference);
}

TEST(PackManifestTest, RefusesPathsThatAreNotPackPaths) {
  // Each bad path breaks one rule: a capital letter, a parent step, an empty segment, a dot
  // segment, a space. The sink itself accepts them, so the refusal has to come from the manifest
  // step. The valid text/en.json beside them rules out a missing language as the cause.
  for (const char* bad : {"Text/en.json", "text/../x.json", "text//x.json", "text/./x.json", "a b"}) {
    MemorySink sink = SinkWith({"text/en.json", bad});
    nlohmann::ordered_json manifest = "untouched";
    std::string error;
    EXPECT_FALSE(BuildPackManifest(sink, Identified(), std::nullopt, manifest, error, {}));
    EXPECT_EQ(error, std::string(bad) + ": not a valid pack path (lowercase [a-z0-9_.-], '/' separators)");
    EXPECT_EQ(manifest, "untouched");
  }
}

TEST(PackManifestTest, ChoosesTheLanguage) {
  struct Case {
    std::vector<std::string> paths;
    std::optional<std::string> given;
    std::string chosen;  // empty: fails with `error`
    std::string error;
  };
  // Without a given language, fr wins over de although de sorts first, so some codes are
  // preferred; between zz and aa the first in order is taken. A given language is used only if its
  // text file exists. Files deeper than text/ or in a folder such as texts/ do not count.
  const Case cases[] = {
      {{"text/de.json", "text/fr.json"}, std::nullopt, "fr", ""},
      {{"text/zz.json", "text/aa.json"}, std::nullopt, "aa", ""},
      {{"text/pl.json", "text/zz.json", "text/es.json"}, std::nullopt, "es", ""},
      {{"text/de.json", "text/fr.json"}, "de", "de", ""},
      {{"text/fr.json"}, "de", "", "language de: the pack has no text/de.json"},
      {{"text/en/extra.json", "texts/en.json"}, std::nullopt, "",
       "the pack has no text/<lang>.json; convert the texts first"},
      {{"text/.json"}, "", "", "pack.json: "},  // the empty code is found, then refused by the schema
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.paths));
    MemorySink sink = SinkWith(c.paths);
    int count = -1;
    std::string error;
    const bool ok = WritePackManifest(sink, Identified(), c.given, testsupport::EmbeddedSchemas(), count, error, {});
    if (c.chosen.empty()) {
      EXPECT_FALSE(ok);
      // Only the start is compared, because the schema's own message follows the "pack.json: "
      // prefix.
      EXPECT_TRUE(error.starts_with(c.error)) << error;
      EXPECT_FALSE(sink.Read("pack.json"));
      continue;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(nlohmann::ordered_json::parse(*sink.Read("pack.json"))["language"], c.chosen);
  }
}

TEST(PackManifestTest, WritesTheManifestInOrderAndReplacesAnEarlierOne) {
  MemorySink sink = SinkWith({"text/en.json", "maps/m1/terrain.png", "sprites/a.png", "catalog/index.json"});
  std::string error;
  // An earlier manifest is already in the sink. It must be replaced and must not be listed or
  // counted as a pack file, hence the count of 4 below.
  ASSERT_TRUE(sink.WriteText("pack.json", "old", error));
  int count = 0;
  ASSERT_TRUE(WritePackManifest(sink, Identified(), std::nullopt, testsupport::EmbeddedSchemas(), count, error, {}))
      << error;
  EXPECT_EQ(count, 4);
  const std::vector<std::uint8_t> text = *sink.Read("pack.json");
  EXPECT_EQ(text.back(), '\n');
  const nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(text);
  std::vector<std::string> members;
  for (const auto& [key, value] : manifest.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"format", "version", "id", "title", "content_version", "language",
                                               "provenance", "import", "converter", "files"}));
  EXPECT_EQ(manifest["id"], "mirtavale-2002");
  EXPECT_EQ(manifest["title"], "Mirta Vale (converted)");
  EXPECT_EQ(manifest["converter"], "vux-convert 1");
  EXPECT_EQ(manifest["import"]["reference"], ImportReference(Identified().files));
  std::vector<std::string> files;
  for (const auto& [key, value] : manifest["files"].items()) files.push_back(key);
  EXPECT_EQ(files, (std::vector<std::string>{"catalog/index.json", "maps/m1/terrain.png", "sprites/a.png",
                                             "text/en.json"}));
  EXPECT_EQ(manifest["files"]["sprites/a.png"]["tier"], 2);
  EXPECT_EQ(manifest["files"]["text/en.json"]["sha256"], sha256::Hex(Bytes("bytes of text/en.json")));
  // Parsing and dumping again must give the same bytes, which fixes the layout at two-space
  // indentation with one final line feed.
  EXPECT_EQ(manifest.dump(2) + "\n", std::string(text.begin(), text.end()));
}

TEST(PackManifestTest, ProgressEveryFiftyFilesAndAtTheEnd) {
  std::vector<std::string> paths = {"text/en.json"};
  // With text/en.json this makes 120 files. Progress is then reported at 0, 50 and 100, and once
  // more at the full total.
  for (int i = 1; i < 120; ++i) paths.push_back("data/f" + std::to_string(1000 + i));
  MemorySink sink = SinkWith(paths);
  std::vector<std::pair<int, int>> calls;
  nlohmann::ordered_json manifest;
  std::string error;
  ASSERT_TRUE(BuildPackManifest(sink, Identified(), std::nullopt, manifest, error,
                                [&](int done, int total) { calls.emplace_back(done, total); }));
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 120}, {50, 120}, {100, 120}, {120, 120}}));
}

// A sink that lists a file it cannot read, as when a file goes between the
// listing and the hashing.
class VanishingSink : public MemorySink {
 public:
  std::vector<std::string> Files() const override {
    std::vector<std::string> files = MemorySink::Files();
    // The name is a valid pack path and sorts last, so the path check passes and the failure comes
    // from reading it. Read is not overridden and finds nothing under this name.
    files.push_back("zz/gone.json");
    return files;
  }
};

TEST(PackManifestTest, AFileThatCannotBeReadFails) {
  VanishingSink sink;
  std::string error;
  ASSERT_TRUE(sink.WriteText("text/en.json", "x", error));
  int count = 0;
  EXPECT_FALSE(WritePackManifest(sink, Identified(), std::nullopt, testsupport::EmbeddedSchemas(), count, error, {}));
  EXPECT_EQ(error, "zz/gone.json: cannot read");
  EXPECT_FALSE(sink.Read("pack.json"));
}

}  // namespace
}  // namespace vux::convert
